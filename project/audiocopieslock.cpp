#include "audiocopieslock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kAudioCopiesLockName = ".lvcopies.lock";

bool AudioCopiesLock::take(const QString& folder)
{
    release();
    if (folder.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(folder + "/" + kAudioCopiesLockName);
    // Never a link, and nothing that could block an open (a FIFO of that name).
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0666);
    // A folder this program may not write to: the lock of a file that is there.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.constData(), O_RDONLY | flags);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void AudioCopiesLock::release()
{
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with the last descriptor of the open file
    fd_ = -1;
}
