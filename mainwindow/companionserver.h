// Where the link to the companion program listens: the socket "lorvaneqt" in
// the user's own runtime folder (XDG_RUNTIME_DIR, which only the user can
// enter), or in the user's data folder where there is none; never in the
// shared temporary folder, where another local user could take the name
// first. The companion is started with the path in its environment
// (LORVANE_COMPANION_SERVER).
#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

inline QString CompanionServerPath()
{
    // Qt is asked only for a runtime folder the environment names: for none
    // it would make one in /tmp, with a warning.
    QString folder;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {  // none, or not the user's own: the user's data folder, private too
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
    }
    return folder + QStringLiteral("/lorvaneqt");
}

constexpr const char* kCompanionServerVariable = "LORVANE_COMPANION_SERVER";
