// Asks the desktop's own package installer to install distribution packages.
//
// The installer is PackageKit's session interface on the D-Bus session bus
// (service org.freedesktop.PackageKit, object /org/freedesktop/PackageKit),
// which GNOME Software and KDE Discover provide: interface Modify2 where it
// answers, else the older Modify. The user confirms and follows the install
// in that installer; the request returns at once and never waits for it.
// Everything here runs on the thread that asks (the GUI thread).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

enum class PackageRequest {
    Sent,         // the installer is there and was asked
    NoInstaller,  // no session bus, or no package installer on it
};

// Asks for the packages. Where the installer turns out never to come up
// after all (it could not be started, not in time, or went away before it
// answered) or to answer neither interface (it is too old), `unanswered` is
// called later with what went wrong, unless `context` has gone by then. A
// refusal or cancel by the user, or any other answer of the installer's own,
// is the installer's to show.
PackageRequest RequestPackageInstall(const QStringList& packages, const QString& desktopId, QObject* context,
                                     std::function<void(const QString& why)> unanswered);
