// Test support for the updater: the test update server, a program folder with
// a stand-in main program that prints its version, and a Backend driven
// in-process through its window's item "param" and message dialog.
#pragma once

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

#include "backend.h"

// update_server.py on 127.0.0.1, serving files below its root folder.
class TestUpdateServer {
public:
    TestUpdateServer();
    ~TestUpdateServer();
    bool running() const { return port_ > 0; }
    QString root() const { return root_; }
    // The base address for one behaviour ("ok", "prog-truncate", ...).
    QString base(const QString& mode) const;
    // Publishes a version: "updates/version.txt" holds `versionText`; the
    // program of `version` prints `printed`, signed with the test key unless
    // `signature` is given.
    void publish(const QString& versionText, const QString& version, const QString& printed,
                 const QByteArray* signature = nullptr);

private:
    QProcess process_;
    QString root_;
    int port_ = 0;
};

// The test's own key pair (made when the tests were built).
QByteArray testPublicKey();
QByteArray testSecretKey();

// A stand-in main program: a script that prints `version` (also for
// "--version"); started without arguments it appends `version` to the file
// named by LV_TEST_STARTS, when set.
QByteArray programPrinting(const QString& version);
bool writeProgram(const QString& path, const QString& version);
// What the program at `path` prints (trimmed), or "<not runnable>".
QString runProgram(const QString& path);

// One updater run in its own program and data folders.
class UpdaterRun {
public:
    // `installed`: the version the stand-in program prints and the settings
    // record as current (none: no settings file).
    explicit UpdaterRun(const QString& installed);
    BackendOptions options(const QString& base) const;
    // Starts the updater as "lvupdater --silence" or "lvupdater ''".
    Backend* start(const QString& base, bool silent);

    QString folder;     // program folder
    QString data;       // data folder
    QString exe() const { return folder + "/lorvane5"; }
    QString setting(const QString& key) const;
    // Names in the program folder, sorted.
    QStringList folderEntries() const;

    // Limits: generous for a busy machine; tests of servers that never
    // finish make them short.
    int timeoutMs = 10000;
    int downloadTimeoutMs = 20000;
    qint64 maxDownloadBytes = qint64(16) << 20;

    std::unique_ptr<Backend> backend;
    int endedCode = -1;   // the exit code the backend asked for (-1: none)

    // Sends an action as the window would.
    void act(const QString& name);
    // Waits until the message dialog is up and returns its type (empty on time-out).
    QString waitDialog(int ms = 20000);
    QString dialogText() const;
    QString errorText() const;
    // Presses a button of the open dialog ("yes", "no", "apply", "cancel", "close").
    void answer(const QString& button);
    bool windowVisible() const;
    QString layer() const;
    void pump(int ms);
    // Processes events until `done` holds (for at most a generous minute).
    bool pumpUntil(const std::function<bool()>& done, int ms = 60000);
    QObject* dialog() const;
};
