// LVUpdater: keeps the main program beside it up to date.
//   lvupdater --silence   check for an update, showing only the verdict dialogs
//   lvupdater ""          the window with Check for Updates and Rollback
#include <QApplication>
#include <QStandardPaths>

#include "backend.h"
#include "serveraddress.h"
#include "trace.h"
#include "updatekey.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Its data folder and settings file are named after this, whatever the file is called.
    QApplication::setApplicationName("lvupdater");

    BackendOptions options;
    options.programFolder = QCoreApplication::applicationDirPath();
    options.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString note;
    options.baseAddress = chooseBaseAddress(LV_UPDATE_BASE_ADDRESS, qEnvironmentVariable("LVUPDATER_SERVER"), &note);
    if (!note.isEmpty()) LV_ERROR(note);
    options.installerAddress = LV_INSTALLER_ADDRESS;
    options.publicKey = QByteArray::fromHex(LV_UPDATE_PUBLIC_KEY);

    Backend backend(&application, application.arguments(), options);
    if (!backend.started()) return 1;
    QObject::connect(&backend, &Backend::ended, &application, &QApplication::exit, Qt::QueuedConnection);
    return application.exec();
}
