/*
 * Replaces a file's content so that the old content stays until the new one is complete. open()
 * creates a temporary file in the target's folder, and writes collect in a 256 KiB buffer before
 * going to its descriptor. commit() writes out the buffer, syncs and closes the file, then puts
 * the temporary file under the target's name; commitUnderFreeName puts it under the first free
 * name instead. The first failure is recorded with its step, error number and path, and it removes
 * the temporary file, so later writes, seeks and commits fail. close() and the destructor discard
 * an uncommitted temporary file. A process-wide fault injector, guarded by a mutex, can fail any
 * step with a chosen error number.
 */
#include "atomicfile.h"

#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kBufferBytes = 256 * 1024;
constexpr qint64 kCopyBlock = 1024 * 1024;

QMutex& injectorLock()
{
    static QMutex lock;
    return lock;
}

AtomicFile::FaultInjector& injector()
{
    static AtomicFile::FaultInjector f;
    return f;
}

int injectedError(FileWriteStep step, const QString& path)
{
    QMutexLocker locker(&injectorLock());
    // A nonzero result is the error number to fail with. With no injector set, 0 is returned and
    // no fault is injected.
    return injector() ? injector()(step, path) : 0;
}

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

}  // namespace

AtomicFile::AtomicFile(const QString& path, QObject* parent) : QIODevice(parent), target_(path) {}

AtomicFile::~AtomicFile()
{
    if (temporary_.held() || fd_ >= 0) removeTemporary();
}

AtomicFile::FaultInjector AtomicFile::setFaultInjector(FaultInjector f)
{
    QMutexLocker locker(&injectorLock());
    FaultInjector before = std::move(injector());
    // The injector that was set before is returned, so the caller can put it back.
    injector() = std::move(f);
    return before;
}

bool AtomicFile::open(OpenMode mode)
{
    // Only a fresh write-only, non-appending open is allowed.
    if (isOpen() || !(mode & WriteOnly) || (mode & ReadOnly) || (mode & Append)) {
        setErrorString(QStringLiteral("An AtomicFile opens for writing a whole new content only"));
        return false;
    }
    failure_ = FileWriteFailure();
    finished_ = false;
    buffer_.clear();
    QIODevice::open(WriteOnly | Unbuffered);
    if (createTemporary()) return true;
    QIODevice::close();
    return false;
}

bool AtomicFile::createTemporary()
{
    // A symbolic link stays one: the file it points at is replaced.
    const QFileInfo link(target_);
    // The link itself is not replaced; the file it points at is, in the folder of that file.
    if (link.isSymLink()) target_ = link.symLinkTarget();
    const QFileInfo info(target_);
    const QString folder = info.absolutePath();
    if (const int e = injectedError(FileWriteStep::Create, target_)) return fail(FileWriteStep::Create, e);
    // The final name is checked before anything is created. A name the folder cannot hold
    // therefore fails at the Create step with ENAMETOOLONG.
    if (info.fileName().toUtf8().size() > MaxFileNameBytes(folder))
        return fail(FileWriteStep::Create, ENAMETOOLONG);
    // A short name of its own, which fits beside any name the folder holds,
    // held while it is written; a writer's leftovers are removed first.
    if (!temporary_.create(folder, QStringLiteral(".lvsave-"), QStringLiteral(".tmp")))
        return fail(FileWriteStep::Create, errno);
    // fd_ is a close-on-exec duplicate of the temporary file's descriptor, and this class writes,
    // syncs and closes it itself.
    fd_ = ::fcntl(temporary_.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return fail(FileWriteStep::Create, errno);
    // The new file keeps the access rights of the one it replaces.
    struct stat old;
    // Rights are copied only when the target exists as a regular file. The mask keeps the
    // permission bits along with setuid, setgid and sticky.
    if (::stat(nativePath(target_).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
    return true;
}

qint64 AtomicFile::writeData(const char* data, qint64 length)
{
    if (failure_.failed() || fd_ < 0 || finished_) return -1;
    // For example, with 200 KiB buffered, a 100 KiB write does not fit. The 200 KiB are written
    // out and the 100 KiB are buffered, while a write of 256 KiB or more goes straight to the file
    // after the buffer.
    if (buffer_.size() + length <= kBufferBytes) {
        buffer_.append(data, int(length));
        return length;
    }
    if (!flushBuffer()) return -1;
    if (length < kBufferBytes) {
        buffer_.append(data, int(length));
        return length;
    }
    return writeAll(data, length) ? length : -1;
}

bool AtomicFile::seek(qint64 position)
{
    // Buffered bytes are written first, so they land at the old position before the file offset
    // moves.
    if (failure_.failed() || fd_ < 0 || finished_ || position < 0 || !flushBuffer()) return false;
    if (::lseek(fd_, position, SEEK_SET) < 0) return fail(FileWriteStep::Write, errno);
    return QIODevice::seek(position);
}

bool AtomicFile::flushBuffer()
{
    const bool ok = writeAll(buffer_.constData(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool AtomicFile::writeAll(const char* p, qint64 left)
{
    while (left > 0) {
        if (const int e = injectedError(FileWriteStep::Write, target_)) return fail(FileWriteStep::Write, e);
        // Each call writes at most 1 MiB. A write interrupted by a signal is retried, and a write
        // returning 0 counts as EIO.
        const ssize_t n = ::write(fd_, p, size_t(std::min<qint64>(left, kCopyBlock)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(FileWriteStep::Write, n < 0 ? errno : EIO);
        p += n;
        left -= n;
    }
    return true;
}

bool AtomicFile::finish()
{
    // Calling again after success returns true. It returns false if a failure, such as a failed
    // rename, was recorded afterwards.
    if (finished_) return !failure_.failed();
    if (failure_.failed() || fd_ < 0) return false;
    if (!flushBuffer()) return false;
    if (const int e = injectedError(FileWriteStep::Flush, target_)) return fail(FileWriteStep::Flush, e);
    // A file system that cannot sync (EINVAL) has nothing more to write.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP) return fail(FileWriteStep::Flush, errno);
    if (const int e = injectedError(FileWriteStep::Close, target_)) return fail(FileWriteStep::Close, e);
    const int fd = fd_;
    // fd_ is cleared first, so a failed close does not lead removeTemporary to close the
    // descriptor a second time.
    fd_ = -1;
    if (::close(fd) != 0) return fail(FileWriteStep::Close, errno);
    finished_ = true;
    return true;
}

bool AtomicFile::commit()
{
    if (!isOpen() || !finish()) {
        QIODevice::close();
        return false;
    }
    int e = injectedError(FileWriteStep::Rename, target_);
    // A rename error reported by the temporary file is taken from errno.
    if (!e && !temporary_.commit(target_)) e = errno;
    if (e) {
        fail(FileWriteStep::Rename, e);
        QIODevice::close();
        return false;
    }
    QIODevice::close();
    return true;
}

int AtomicFile::claimName(const QString& name)
{
    if (const int e = injectedError(FileWriteStep::Rename, name)) return e;
    return temporary_.claimAs(name);
}

QString AtomicFile::commitUnderFreeName(int first, const std::function<QString(int)>& nameOf)
{
    if (!isOpen() || !finish()) {
        QIODevice::close();
        return QString();
    }
    int error = 0;
    // Each name tried goes through claimName, so the injector can fail single names. An empty
    // result means no name could be claimed, and error holds why.
    const QString name = ClaimFreeName(first, nameOf, [this](const QString& n) { return claimName(n); }, &error);
    if (name.isEmpty()) {
        fail(FileWriteStep::Rename, error);
        QIODevice::close();
        return QString();
    }
    // target_ becomes the name actually used, and that name is returned.
    target_ = name;
    QIODevice::close();
    return name;
}

void AtomicFile::cancelWriting()
{
    removeTemporary();
    QIODevice::close();
}

// Closing without commit discards what was written and keeps the old file.
void AtomicFile::close() { cancelWriting(); }

bool AtomicFile::fail(FileWriteStep step, int error, const QString& path)
{
    // Only the first failure is kept. An error of 0 becomes EIO, and the path defaults to the
    // target.
    if (!failure_.failed()) {
        failure_.step = step;
        failure_.error = error ? error : EIO;
        failure_.path = path.isEmpty() ? target_ : path;
        setErrorString(QString::fromLocal8Bit(std::strerror(failure_.error)));
    }
    removeTemporary();
    return false;
}

void AtomicFile::removeTemporary()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    temporary_.remove();
    buffer_.clear();
}

bool CopyFileInto(const QString& from, AtomicFile& out)
{
    const int fd = OpenRegularFile(from);  // a FIFO or device never holds the copy
    // Read failures are recorded with the source's path instead of the target's.
    if (fd < 0) return out.fail(FileWriteStep::Read, errno, from);
    QByteArray block(int(kCopyBlock), Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = out.fail(FileWriteStep::Read, errno, from);
            break;
        }
        if (n == 0) break;
        // A short write means out has already recorded the failure and removed its temporary file.
        if (out.write(block.constData(), n) != n) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, FileWriteFailure* failure)
{
    AtomicFile file(path);
    // The evaluation short-circuits, so commit runs only after every byte was accepted. Otherwise
    // the destructor removes the temporary file.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && failure) *failure = file.failure();
    return ok;
}

bool CopyFileAtomically(const QString& from, const QString& to, FileWriteFailure* failure)
{
    AtomicFile file(to);
    const bool ok = file.open(QIODevice::WriteOnly) && CopyFileInto(from, file) && file.commit();
    if (!ok && failure) *failure = file.failure();
    return ok;
}

int MaxFileNameBytes(const QString& folder)
{
    const long n = ::pathconf(nativePath(folder).constData(), _PC_NAME_MAX);
    // An unknown limit (-1) or an implausible one of 65536 or more falls back to 255 bytes.
    return n > 0 && n < 1 << 16 ? int(n) : 255;
}
