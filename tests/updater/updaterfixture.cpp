// Test support for the updater.
#include "updaterfixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include "signing.h"
#include "testsupport.h"
#include "updatekey.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to callers.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates any missing parent folders first, so the server's nested paths such as
    // "updates/<version>/" can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Succeeds only if the open worked and every byte was written; a short write counts as
    // failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

QByteArray testPublicKey() { return QByteArray::fromHex(LV_UPDATE_PUBLIC_KEY); }
QByteArray testSecretKey() { return readAll(LV_TEST_UPDATE_SECRET); }

TestUpdateServer::TestUpdateServer()
{
    root_ = lvtest::MakeTempDir("server");
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // The server gets its root folder as its only argument; its standard output is read below to
    // learn the port.
    process_.start("python3", {LV_TEST_UPDATE_SERVER, root_});
    // If the process never starts, port_ stays 0 and running() reports false.
    if (!process_.waitForStarted(20000)) return;
    QDeadlineTimer deadline(20000);
    QByteArray line;
    // readLine may return part of a line, so pieces are gathered until a newline arrives or 20 s
    // pass.
    while (!deadline.hasExpired() && !line.endsWith('\n')) {
        process_.waitForReadyRead(200);
        line += process_.readLine();
    }
    // For example "PORT 8123\n" gives mid(5) = "8123\n", trimmed to 8123; any other first line
    // leaves port_ at 0.
    if (line.startsWith("PORT ")) port_ = line.mid(5).trimmed().toInt();
}

TestUpdateServer::~TestUpdateServer()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();   // the server ends when its input closes
    // A server that ignores the closed input is killed after 5 s and then reaped.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString TestUpdateServer::base(const QString& mode) const
{
    return QString("http://127.0.0.1:%1/%2").arg(port_).arg(mode);
}

void TestUpdateServer::publish(const QString& versionText, const QString& version, const QString& printed,
                               const QByteArray* signature)
{
    writeFile(root_ + "/updates/version.txt", versionText.toUtf8());
    // Each version's program lives at updates/<version>/lorvane5, with its signature beside it as
    // lorvane5.sig.
    const QString program = root_ + "/updates/" + version + "/lorvane5";
    writeFile(program, programPrinting(printed));
    // Written after the program, whose path signUpdateFile receives; a caller's `signature`
    // replaces this, which lets tests publish bad signatures.
    writeFile(program + ".sig", signature ? *signature : signUpdateFile(program, version, testSecretKey()));
}

QByteArray programPrinting(const QString& version)
{
    // Started without arguments (as a user would) it also notes that it ran.
    const QByteArray v = version.toUtf8();
    // The script echoes the version on every run; the `$# -eq 0` test keeps runs with arguments
    // such as "--version" out of the starts file.
    return "#!/bin/sh\necho " + v + "\nif [ $# -eq 0 ] && [ -n \"$LV_TEST_STARTS\" ]; then echo " + v +
           " >> \"$LV_TEST_STARTS\"; fi\n";
}

bool writeProgram(const QString& path, const QString& version)
{
    // Fails if either the write or the owner-only read, write and execute permission step fails.
    return writeFile(path, programPrinting(version)) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString runProgram(const QString& path)
{
    // Directories and non-executable files are rejected before any attempt to run them.
    if (!QFileInfo(path).isExecutable() || QFileInfo(path).isDir()) return "<not runnable>";
    const lvtest::ProcessResult r = lvtest::Run(path, {}, 20000);
    // A non-zero exit or a crash also counts as not runnable; otherwise the echoed newline is
    // trimmed away.
    if (r.exitCode != 0 || r.crashed) return "<not runnable>";
    return QString::fromUtf8(r.out).trimmed();
}

UpdaterRun::UpdaterRun(const QString& installed)
{
    folder = lvtest::MakeTempDir("program folder");
    data = lvtest::MakeTempDir("data");
    writeProgram(exe(), installed.isEmpty() ? "0.0.9" : installed);
    if (!installed.isEmpty()) {
        // Same ini file that setting() reads back.
        QSettings settings(data + "/lvupdater.ini", QSettings::IniFormat);
        settings.setValue("current", installed);
    }
}

// Limits are taken from the public fields at call time, so a test must change them before start().
BackendOptions UpdaterRun::options(const QString& base) const
{
    BackendOptions o;
    o.programFolder = folder;
    o.dataFolder = data;
    o.baseAddress = base;
    o.installerAddress = "https://www.lorvane.com/download";
    o.publicKey = testPublicKey();
    o.timeoutMs = timeoutMs;
    o.downloadTimeoutMs = downloadTimeoutMs;
    o.maxDownloadBytes = maxDownloadBytes;
    return o;
}

Backend* UpdaterRun::start(const QString& base, bool silent)
{
    const QStringList args{"lvupdater", silent ? "--silence" : ""};
    // The previous backend is destroyed and endedCode cleared before the new one is built, so a
    // code from an earlier run is never seen as this run's.
    backend.reset();
    endedCode = -1;
    auto* b = new Backend(qApp, args, options(base));
    QObject::connect(b, &Backend::ended, [this](int code) { endedCode = code; });
    backend.reset(b);
    return b;
}

QString UpdaterRun::setting(const QString& key) const
{
    QSettings settings(data + "/lvupdater.ini", QSettings::IniFormat);
    return settings.value(key).toString();
}

QStringList UpdaterRun::folderEntries() const
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

void UpdaterRun::act(const QString& name)
{
    QMetaObject::invokeMethod(backend->params(), "doAction", Q_ARG(QString, name));
}

QObject* UpdaterRun::dialog() const
{
    return backend && backend->window() ? backend->window()->findChild<QObject*>("messageBox") : nullptr;
}

void UpdaterRun::pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // Sleeps 2 ms between passes so the loop does not spin while waiting for the full time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

bool UpdaterRun::pumpUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // done() is checked once more after the loop, so a condition that became true at the deadline
    // still counts as success.
    return done();
}

QString UpdaterRun::waitDialog(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject* box = dialog();
        // A dialog that exists but is hidden keeps the wait going; only a visible one returns its
        // "kind".
        if (box && box->property("visible").toBool()) return box->property("kind").toString();
        QThread::msleep(2);
    }
    return QString();
}

QString UpdaterRun::dialogText() const
{
    return dialog() ? dialog()->property("text").toString() : QString();
}

QString UpdaterRun::errorText() const
{
    return backend->params() ? backend->params()->property("messageBoxError").toString() : QString();
}

void UpdaterRun::answer(const QString& button)
{
    QMetaObject::invokeMethod(dialog(), "answer", Q_ARG(QVariant, button));
    // Let the dialog close and whatever the answer started get under way.
    pump(50);
}

bool UpdaterRun::windowVisible() const
{
    return backend->window() && backend->window()->property("visible").toBool();
}

QString UpdaterRun::layer() const
{
    return backend->params() ? backend->params()->property("show").toString() : QString();
}
