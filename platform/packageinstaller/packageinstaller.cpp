// The package request over the session bus.
#include "packageinstaller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <climits>

#include "logging.h"

namespace {
const char* const kService = "org.freedesktop.PackageKit";
const char* const kObject = "/org/freedesktop/PackageKit";
const char* const kModify2 = "org.freedesktop.PackageKit.Modify2";
const char* const kModify = "org.freedesktop.PackageKit.Modify";
// The user confirms the install and sees it through in the installer.
const char* const kInteraction = "show-confirm-install,show-progress,show-finished,show-warning";
// The installer answers when the install is over, which may take minutes;
// nobody waits for that answer, so it may take as long as it takes.
constexpr int kNoTimeLimit = INT_MAX;

using Unanswered = std::function<void(const QString&)>;

bool InstallerIsThere(const QDBusConnection& bus)
{
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return false;
    if (daemon->isServiceRegistered(kService).value()) return true;
    const QDBusReply<QStringList> activatable = daemon->call("ListActivatableNames");
    return activatable.isValid() && activatable.value().contains(kService);
}

// An error that says this call is not known there (an older installer).
bool CallUnknown(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::InvalidSignature:
        return true;
    default:
        return false;
    }
}

// An error of the bus, not of the installer, that says the installer never
// came up to take the request: it could not be found or started (by the bus
// itself, by dbus-broker or by systemd), not in time, the bus's policy let
// the request not through, or it went away before it answered. What the
// installer itself answers (the user cancelled, no such package) it shows
// the user.
bool NobodyAnswered(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::TimedOut:
    case QDBusError::Timeout:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::LimitsExceeded:
    case QDBusError::AccessDenied:
        return true;
    default:
        break;
    }
    const QString name = error.name();
    return CallUnknown(error) || name == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           name.startsWith("org.freedesktop.DBus.Error.Spawn.") || name.startsWith("org.freedesktop.systemd1.");
}

void Send(const QDBusMessage& call, QObject* context, std::function<void(const QDBusError&)> failed)
{
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, kNoTimeLimit);
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, failed = std::move(failed)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         const QDBusError error = watcher->error();
                         LV_DEBUGV("The package installer answered",
                                   watcher->isError() ? error.name() + ": " + error.message() : QString("done"));
                         if (watcher->isError()) failed(error);
                     });
}

void AskOlderInterface(const QStringList& packages, QObject* context, Unanswered unanswered)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kModify, "InstallPackageNames");
    call << uint(0) << packages << QString(kInteraction);
    Send(call, context, [unanswered = std::move(unanswered)](const QDBusError& error) {
        if (NobodyAnswered(error)) unanswered(error.message());
    });
}
}  // namespace

PackageRequest RequestPackageInstall(const QStringList& packages, const QString& desktopId, QObject* context,
                                     std::function<void(const QString& why)> unanswered)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !InstallerIsThere(bus)) {
        LV_ERRORV("No package installer on the session bus", bus.lastError().message());
        return PackageRequest::NoInstaller;
    }
    LV_DEBUGV("Asking the package installer for", packages.join(' '));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kModify2, "InstallPackageNames");
    call << packages << QString(kInteraction) << desktopId << QVariantMap();
    // The answer reaches `context` only while it lives: its watchers go with it.
    Send(call, context, [packages, context, unanswered = std::move(unanswered)](const QDBusError& error) {
        if (CallUnknown(error)) {
            AskOlderInterface(packages, context, unanswered);
            return;
        }
        if (NobodyAnswered(error)) unanswered(error.message());
    });
    return PackageRequest::Sent;
}
