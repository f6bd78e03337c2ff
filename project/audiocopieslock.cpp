#include "audiocopieslock.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kAudioCopiesLockName = ".lvcopies.lock";

namespace {

// Opens the lock file, made when it is not there; -1 when it cannot be had.
int openLockFile(const QByteArray& path)
{
    // Never a link, and nothing that could block an open (a FIFO of that name).
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0666);
    // A folder this program may not write to: the lock of a file that is there.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.constData(), O_RDONLY | flags);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The name leads to the file that fd has open.
bool namesFile(const QByteArray& path, int fd)
{
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

LockTakeHook& takeHook()
{
    static LockTakeHook hook;
    return hook;
}

void pause(int ms)
{
    const struct timespec t = {ms / 1000, long(ms % 1000) * 1000000L};
    ::nanosleep(&t, nullptr);
}

}  // namespace

AudioCopiesLock::Taken TakeAdvisoryLock(const QByteArray& path, const std::function<int()>& open, LockWait& wait,
                                        int* held)
{
    QElapsedTimer waited;
    waited.start();
    const auto spent = [&] { wait.spend(waited.elapsed()); };
    int fd = open();
    if (fd < 0) return AudioCopiesLock::Taken::Unavailable;
    // Asked again and again rather than waited for in the kernel, so that
    // the wait ends when the time is up.
    for (int pauseMs = 1;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (namesFile(path, fd)) {
                *held = fd;
                spent();
                return AudioCopiesLock::Taken::Held;
            }
            // Removed or replaced meanwhile: the lock of the file there now.
            ::close(fd);
            fd = open();
            if (fd < 0) {
                spent();
                return AudioCopiesLock::Taken::Unavailable;
            }
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EWOULDBLOCK) {
            ::close(fd);
            spent();
            return AudioCopiesLock::Taken::Unavailable;
        }
        const qint64 left = wait.leftMs() - waited.elapsed();
        if (left <= 0) {
            ::close(fd);
            spent();
            return AudioCopiesLock::Taken::Busy;
        }
        pause(int(std::min<qint64>(pauseMs, left)));
        pauseMs = std::min(pauseMs * 2, 16);
    }
}

AudioCopiesLock::Taken AudioCopiesLock::take(const QString& folder, LockWait& wait)
{
    release();
    const int leftMs = wait.leftMs();
    Taken taken = Taken::Unavailable;
    if (!folder.isEmpty()) {
        const QByteArray path = QFile::encodeName(folder + "/" + kAudioCopiesLockName);
        taken = TakeAdvisoryLock(path, [&] { return openLockFile(path); }, wait, &fd_);
        if (taken == Taken::Held) path_ = path;
    }
    if (takeHook()) takeHook()(leftMs, taken);
    return taken;
}

bool AudioCopiesLock::stillHeld() const { return fd_ >= 0 && namesFile(path_, fd_); }

void AudioCopiesLock::release()
{
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with the last descriptor of the open file
    fd_ = -1;
    path_.clear();
}

LockTakeHook SetLockTakeHook(LockTakeHook hook)
{
    LockTakeHook before = std::move(takeHook());
    takeHook() = std::move(hook);
    return before;
}
