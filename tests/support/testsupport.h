// Test support shared by every test executable.
//
// The test main (testmain.cpp) gives each test executable a private HOME whose
// name holds non-ASCII letters, sets the application name "Lorvane 5", creates
// a QApplication (offscreen) and answers every message box automatically.
#pragma once

#include <QString>
#include <QStringList>
#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

#include "messageservice.h"

class QProcess;

namespace lvtest {

// Folder of the repository and of the build tree.
QString SourceDir();
QString BinaryDir();

// The private HOME of this test process (also XDG_* folders below it).
QString HomeDir();
// A fresh, empty folder below the private HOME.
QString MakeTempDir(const QString& name = "t");
// The bytes of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);

// Records every message box and answers it; restores the previous responder
// when destroyed.
class MessageRecorder {
public:
    MessageRecorder();  // answers with MessageService::automaticAnswer
    explicit MessageRecorder(MessageService::Responder answer);
    ~MessageRecorder();
    const std::vector<MessageRequest>& requests() const { return requests_; }
    void clear() { requests_.clear(); }
private:
    std::vector<MessageRequest> requests_;
    MessageService::Responder previous_;
};

// Counts the Qt messages (the program's log lines, Qt's own warnings) that
// contain `text`, from any thread, while it lives; one counter at a time.
class MessageCounter {
public:
    explicit MessageCounter(const QString& text);
    ~MessageCounter();
    int count() const;
    void reset();
};

struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    int signal = 0;          // the terminating signal when crashed
    QByteArray out;
    QByteArray err;
};
// Runs a program (argument list, never a shell string) and waits. sox runs
// repeatable (-R): the same input makes the same file on every run.
ProcessResult Run(const QString& program, const QStringList& args, int timeoutMs = 60000,
                  const QStringList& extraEnv = {});

// The command line that runs a program under strace, killed (SIGKILL) at
// the first of the system calls `calls` ("unlink,unlinkat") that names
// `path`, tracing nothing else; append the program and its arguments. Empty
// when strace is not installed.
QStringList KilledAtSystemCall(const QString& calls, const QString& path);

// Makes an audio file with sox: e.g. MakeSox(path, {"synth","2","sine","440"}).
// Returns false (and the test should fail) when sox fails.
bool MakeSox(const QString& path, const QStringList& synthArgs, int rate = 44100, int channels = 2,
             int bits = 16);

// Damaged files, made with dd: DamageFile writes `bytes` bytes of garbage (a
// fixed pseudo-random pattern, the same on every run) over the file from
// `offset` on; CutFile copies the first `bytes` bytes of `source` to `target`.
bool DamageFile(const QString& path, qint64 offset, int bytes);
bool CutFile(const QString& source, const QString& target, qint64 bytes);

// A second process (util-linux "flock") that holds an advisory lock on the
// existing file `path` until it is destroyed or let go: a program that still
// writes the file.
class LockHolder {
public:
    explicit LockHolder(const QString& path);
    ~LockHolder();
    bool holding() const { return holding_; }  // the lock was taken
    void letGo();                              // the process ends
private:
    std::unique_ptr<QProcess> process_;
    bool holding_ = false;
};
// A file beside what a test writes (a temporary file a writer left, or
// another program's file): whether a second process holds its lock, and
// whether it is to stay.
struct LeftoverRow {
    const char* name;  // below the folder, may hold subfolders
    bool held;
    bool stays;
};
// Writes each row's file below `folder` and holds those marked held (each by
// a LockHolder of its own, returned; check holding()).
std::vector<std::unique_ptr<LockHolder>> PlaceLeftovers(const QString& folder, const std::vector<LeftoverRow>& rows);
// The names of the rows whose file is there but should be gone, or gone
// but should stay.
QStringList MisplacedLeftovers(const QString& folder, const std::vector<LeftoverRow>& rows);
// Whether a process may take the lock on `path` now (asked of "flock" in a
// process of its own, as another program would).
bool LockIsFree(const QString& path);
// Whether the process `pid` waits now to take the advisory lock (flock) on
// the file at `path` that another holds (as the kernel lists it in /proc/locks).
bool WaitsForLock(qint64 pid, const QString& path);

// The bytes this process has read from files so far, all its threads
// together (the kernel's count of read() calls, "rchar" in /proc/self/io).
qint64 BytesRead();

// Releases a wait that only the code under test should end: unless stopped
// within `seconds`, it calls `release` on a thread of its own (and again every
// `againMs` until stopped, when that is above 0), so that a test of a faulty
// program fails instead of hanging. `release` runs beside the test's thread.
class Watchdog {
public:
    Watchdog(int seconds, std::function<void()> release, int againMs = 0);
    ~Watchdog();
    // Ends the watch; true when it had to release the wait.
    bool stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Should the code under test wait on a named pipe after all, this opens the
// pipes' other ends (again and again once `seconds` have passed, until
// stopped), so that the test fails instead of hanging.
class PipeWatchdog {
public:
    PipeWatchdog(const QStringList& pipes, int seconds);
    // Ends the watch; true when the pipes had to be opened.
    bool stop() { return watchdog_.stop(); }

private:
    Watchdog watchdog_;
};

}  // namespace lvtest
