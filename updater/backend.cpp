// Backend: construction, the command line and the window's actions.
#include "backend.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QTimer>

#include "signature.h"
#include "trace.h"

bool isSilentRun(const QStringList& arguments)
{
    return arguments.size() >= 2 && arguments.at(1) == "--silence";
}

Backend::Backend(QApplication* app, const QStringList& arguments, const BackendOptions& options,
                 QObject* parent)
    : QObject(parent), application(app), options_(options)
{
    silent = isSilentRun(arguments);
    baseParts = QStringList{options_.baseAddress, "updates"};
    requestKind = 0;
    // Quitting is decided here: a silent run ends with its last dialog, a
    // window run with its window, never because a dialog closed over a hidden window.
    application->setQuitOnLastWindowClosed(false);

    QDir().mkpath(options_.dataFolder);
    auto lock = std::make_unique<QLockFile>(options_.dataFolder + "/lvupdater.lock");
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            LV_ERROR("Another LV Updater is running (lock file " + options_.dataFolder + "/lvupdater.lock)");
        else
            LV_ERROR("Could not make the lock file " + options_.dataFolder + "/lvupdater.lock");
        return;
    }
    lock_ = std::move(lock);

    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &Backend::serverTimeout);

    recoverInterrupted();
    if (silent) {
        versionCheck();
    } else {
        qmlInit();
        showLayer("user");
    }
}

Backend::~Backend()
{
    dropReply();
    delete engine;
}

QString Backend::settingsPath() const
{
    return options_.dataFolder + "/lvupdater.ini";
}

QString Backend::journalPath() const
{
    return options_.dataFolder + "/lvupdater.journal";
}

bool Backend::updatesSetUp() const
{
    return !options_.baseAddress.isEmpty() && options_.publicKey.size() == kUpdateKeyBytes;
}

void Backend::qmlActions(QString name)
{
    LV_TRACE("QML: " + name);
    if (name == "start") {
        startProgram();
        return;
    }
    if (working_) return;   // the buttons are hidden while work runs; a stray action waits for nothing
    if (name == "check") {
        versionCheck();
    } else if (name == "undo") {
        fileUndo();
    } else if (name == "download") {
        fileRequest();
    } else if (name == "replace") {
        fileReplace();
    } else if (name == "cancel") {
        if (silent) {
            emit ended(0);
            return;
        }
        qmlInit();
        showLayer("user");
    }
}

void Backend::qmlDialogDone(QString kind)
{
    LV_TRACE("dialog closed: " + kind);
    if (working_) return;   // the road goes on (download or replacement started)
    const bool failed = kind.startsWith("error") || kind == "notsetup";
    if (silent) {
        emit ended(failed ? 1 : 0);
        return;
    }
    const QString layer = param ? param->property("show").toString() : QString();
    if (layer != "user") showLayer("user");
}
