/*
 * Helpers the tests share: the private HOME set by the test main and folders below it, message-box
 * and Qt-log interception, and child processes run through QProcess. The interceptors replace a
 * global responder or handler and put the previous one back when destroyed. Several helpers drive
 * outside tools (sox, dd, flock, strace) or read the kernel's /proc files. Watchdog runs a thread
 * that calls a release function unless stopped in time, and PipeWatchdog uses it on named pipes.
 */
#include "testsupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QUuid>

namespace lvtest {

// Set once by main before any test runs; every path from MakeTempDir lies below it.
static QString g_home;

void SetHomeDirForTestMain(const QString& home) { g_home = home; }

QString SourceDir() { return QString::fromUtf8(qgetenv("LV_TEST_SOURCE_DIR")); }
QString BinaryDir() { return QString::fromUtf8(qgetenv("LV_TEST_BINARY_DIR")); }
QString HomeDir() { return g_home; }

QString MakeTempDir(const QString& name)
{
    QString path = g_home + "/tmp/" + name + "_" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    // An empty file and an unreadable one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MessageRecorder::MessageRecorder()
    : MessageRecorder([](const MessageRequest& r) { return MessageService::automaticAnswer(r); })
{
}

MessageRecorder::MessageRecorder(MessageService::Responder answer)
{
    // The lambda captures this, so the recorder must stay where it is while installed; nested
    // recorders must be destroyed in reverse order to restore the chain.
    previous_ = MessageService::setResponder([this, answer](const MessageRequest& r) {
        requests_.push_back(r);
        return answer(r);
    });
}

MessageRecorder::~MessageRecorder() { MessageService::setResponder(previous_); }

namespace {
// These are globals shared by every MessageCounter, which is why only one may live at a time.
QAtomicInt g_counted;
QString g_countedText;
QtMessageHandler g_previousHandler = nullptr;

void CountingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(g_countedText)) g_counted.fetchAndAddOrdered(1);
    // Chaining to the previous handler keeps messages visible in the test output while they are
    // counted.
    if (g_previousHandler) g_previousHandler(type, context, text);
}
}  // namespace

MessageCounter::MessageCounter(const QString& text)
{
    g_countedText = text;
    g_counted.storeRelease(0);
    g_previousHandler = qInstallMessageHandler(CountingHandler);
}

MessageCounter::~MessageCounter() { qInstallMessageHandler(g_previousHandler); }

int MessageCounter::count() const { return g_counted.loadAcquire(); }

void MessageCounter::reset() { g_counted.storeRelease(0); }

ProcessResult Run(const QString& program, const QStringList& args, int timeoutMs,
                  const QStringList& extraEnv)
{
    ProcessResult result;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : extraEnv) {
        int eq = kv.indexOf('=');
        // Only entries of the form KEY=VALUE with a non-empty key are applied; others are ignored.
        if (eq > 0) env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    // sox dithers and makes noise from a random seed unless told otherwise,
    // so each run would make another file: a test's sound is the same on
    // every run.
    p.start(program, program == "sox" ? QStringList{"-R"} + args : args);
    if (!p.waitForStarted(10000)) {
        // exitCode stays -1 here; RunOnSmallDisk recognizes this error text.
        result.err = "could not start " + program.toUtf8();
        return result;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        result.err = "timed out";
    }
    result.out = p.readAllStandardOutput();
    // Appended, so after a timeout err reads "timed out" followed by whatever the child wrote to
    // stderr.
    result.err += p.readAllStandardError();
    result.crashed = p.exitStatus() == QProcess::CrashExit;
    result.exitCode = p.exitCode();
    if (result.crashed) result.signal = p.exitCode();  // QProcess keeps the signal number there
    return result;
}

QStringList KilledAtSystemCall(const QString& calls, const QString& path)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) return {};
    // -P limits tracing to calls naming path, and the injection kills the traced process at the
    // first matching call; -f follows children.
    return {strace, "-f", "-qq", "-o", "/dev/null", "-P", path, "-e", "trace=" + calls,
            "-e", "inject=" + calls + ":signal=KILL:when=1"};
}

bool MakeSox(const QString& path, const QStringList& synthArgs, int rate, int channels, int bits)
{
    QStringList args{"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b",
                     QString::number(bits), path};
    args += synthArgs;
    ProcessResult r = Run("sox", args);
    return r.exitCode == 0 && !r.crashed && QFile::exists(path);
}

bool DamageFile(const QString& path, qint64 offset, int bytes)
{
    const QString garbage = MakeTempDir("garbage") + "/garbage.bin";
    QFile file(garbage);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray pattern(bytes, Qt::Uninitialized);
    // A xorshift generator from a fixed seed, so the same garbage is written on every run.
    quint32 x = 2463534242u;
    for (char& c : pattern) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x & 0xFF);
    }
    if (file.write(pattern) != pattern.size()) return false;
    file.close();
    // bs=1 with seek lands exactly on offset, and conv=notrunc keeps the bytes after the damaged
    // range.
    const ProcessResult r = Run("dd", {"if=" + garbage, "of=" + path, "bs=1", "seek=" + QString::number(offset),
                                       "conv=notrunc", "status=none"});
    return r.exitCode == 0 && !r.crashed;
}

bool CutFile(const QString& source, const QString& target, qint64 bytes)
{
    const ProcessResult r = Run("dd", {"if=" + source, "of=" + target, "bs=" + QString::number(bytes), "count=1",
                                       "status=none"});
    // A source shorter than bytes leaves a shorter target, so the size check returns false.
    return r.exitCode == 0 && !r.crashed && QFileInfo(target).size() == bytes;
}

LockHolder::LockHolder(const QString& path) : process_(std::make_unique<QProcess>())
{
    // The lock is taken before "held" is written; it is held until the input ends.
    process_->start("flock", {"--exclusive", path, "sh", "-c", "echo held; exec cat"});
    // holding_ is false if flock cannot start, the lock is not taken within a minute, or the first
    // output is not "held".
    holding_ = process_->waitForStarted(20000) && process_->waitForReadyRead(60000) &&
               process_->readAllStandardOutput().startsWith("held");
}

LockHolder::~LockHolder() { letGo(); }

void LockHolder::letGo()
{
    if (process_->state() == QProcess::NotRunning) return;
    // Closing stdin ends cat, the shell exits and flock drops the lock.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(60000)) process_->kill();
    process_->waitForFinished(20000);
    holding_ = false;
}

bool LockIsFree(const QString& path)
{
    // A held lock makes flock exit 75 instead of waiting, and a failure to start gives -1; both
    // read as not free.
    return Run("flock", {"--exclusive", "--nonblock", "--conflict-exit-code", "75", path, "true"}, 60000).exitCode ==
           0;
}

qint64 BytesRead()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

bool WaitsForLock(qint64 pid, const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // "2: -> FLOCK  ADVISORY  WRITE 19124 fe:00:10952835 0 EOF": a waiter,
    // its process, and the file's device (hexadecimal) and inode.
    const QString file = QString(":%1").arg(quint64(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(' ', Qt::SkipEmptyParts);
        // The waiter's pid is field 5; field 6 is device:inode, so an inode of 10952835 matches
        // "fe:00:10952835" by its ":10952835" ending.
        if (f.size() >= 7 && f[1] == "->" && f[2] == "FLOCK" && f[5].toLongLong() == pid && f[6].endsWith(file))
            return true;
    }
    return false;
}

std::vector<std::unique_ptr<LockHolder>> PlaceLeftovers(const QString& folder, const std::vector<LeftoverRow>& rows)
{
    std::vector<std::unique_ptr<LockHolder>> holders;
    for (const LeftoverRow& row : rows) {
        const QString path = folder + "/" + QString::fromUtf8(row.name);
        // Makes parent folders so a row name may hold subfolders; each file gets the content
        // "left".
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("left");
        f.close();
        // A lock lasts only while the caller keeps the returned holder.
        if (row.held) holders.push_back(std::make_unique<LockHolder>(path));
    }
    return holders;
}

QStringList MisplacedLeftovers(const QString& folder, const std::vector<LeftoverRow>& rows)
{
    QStringList wrong;
    for (const LeftoverRow& row : rows)
        if (QFileInfo::exists(folder + "/" + QString::fromUtf8(row.name)) != row.stays)
            wrong << QString::fromUtf8(row.name) + (row.stays ? " is gone" : " is there");
    return wrong;
}

// Shared by the watch thread and stop(); done is guarded by mutex, fired is atomic so stop() may
// read it after the join.
struct Watchdog::State {
    std::function<void()> release;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> fired{false};
};

Watchdog::Watchdog(int seconds, std::function<void()> release, int againMs) : state_(std::make_unique<State>())
{
    state_->release = std::move(release);
    State* s = state_.get();
    s->thread = std::thread([s, seconds, againMs] {
        std::unique_lock<std::mutex> lock(s->mutex);
        // A true result means stop() set done in time, and the thread ends without calling
        // release.
        if (s->wake.wait_for(lock, std::chrono::seconds(seconds), [s] { return s->done; })) return;
        s->fired = true;
        do {
            // release runs with the mutex held, so stop() blocks until a running release returns.
            s->release();
        } while (againMs > 0 && !s->wake.wait_for(lock, std::chrono::milliseconds(againMs), [s] { return s->done; }));
    });
}

Watchdog::~Watchdog() { stop(); }

bool Watchdog::stop()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->done = true;
    }
    state_->wake.notify_all();
    // Joining makes stop() return only after the thread has ended, so release never runs
    // afterwards.
    if (state_->thread.joinable()) state_->thread.join();
    return state_->fired;
}

PipeWatchdog::PipeWatchdog(const QStringList& pipes, int seconds)
    : watchdog_(
          seconds,
          [pipes] {
              for (const QString& pipe : pipes) {
                  // Opening read-write and non-blocking succeeds without a peer and counts as both
                  // ends, which lets a process blocked opening either end go on; the descriptor is
                  // closed at once.
                  const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) ::close(fd);
              }
          },
          200)
{
}

}  // namespace lvtest
