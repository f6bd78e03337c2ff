#include "heldtemporary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// The temporary files this process holds. On a file system that maps flock
// onto process-wide record locks (NFS), the process would otherwise get its
// own temporary files' locks and take them for stale.
QMutex& heldLock()
{
    static QMutex lock;
    return lock;
}

QSet<QString>& heldHere()
{
    static QSet<QString> held;
    return held;
}

void noteHeld(const QString& path, bool held)
{
    QMutexLocker locker(&heldLock());
    if (held) heldHere().insert(path);
    else heldHere().remove(path);
}

bool isHeldHere(const QString& path)
{
    QMutexLocker locker(&heldLock());
    return heldHere().contains(path);
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // a file system that cannot sync a folder still renamed the file
    ::close(fd);
}

// The name still leads to the file that fd has open.
bool stillNamed(int fd, const QString& path)
{
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(nativePath(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// This program's temporary names, the one definition of the names made and
// the names swept: one of these prefixes, eight hexadecimal digits (lower
// case) and the suffix of the file the temporary stands for, made of at most
// kSuffixLength letters, digits, "_", "-" and "~" (".wav", ".mp3~",
// ".backup"; other characters are left out), or none. A user's file that
// merely begins like one (".lvexport-master.wav") is no such name.
const QStringList& temporaryPrefixes()
{
    static const QStringList prefixes{QStringLiteral(".lvsave-"), QStringLiteral(".lvexport-"),
                                      QStringLiteral(".lvpart-"), QStringLiteral(".lvrip-")};
    return prefixes;
}

constexpr int kSuffixLength = 16;

bool suffixCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_') || c == QLatin1Char('-') ||
           c == QLatin1Char('~');
}

QString temporaryName(const QString& prefix, quint32 number, const QString& suffix)
{
    QString kept;
    for (const QChar c : suffix)
        if (suffixCharacter(c) && kept.size() < kSuffixLength) kept += c;
    return prefix + QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')) +
           (kept.isEmpty() ? QString() : QLatin1Char('.') + kept);
}

bool isTemporaryName(const QString& name)
{
    for (const QString& prefix : temporaryPrefixes()) {
        if (!name.startsWith(prefix)) continue;
        const QStringView rest = QStringView(name).mid(prefix.size());
        if (rest.size() < 8) return false;
        for (const QChar c : rest.left(8))
            if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
                return false;
        const QStringView suffix = rest.mid(8);
        if (suffix.isEmpty()) return true;
        if (suffix.front() != QLatin1Char('.') || suffix.size() < 2 || suffix.size() > 1 + kSuffixLength) return false;
        for (const QChar c : suffix.mid(1))
            if (!suffixCharacter(c)) return false;
        return true;
    }
    return false;
}

}  // namespace

bool IsProgramTemporaryName(const QString& fileName) { return isTemporaryName(fileName); }

HeldTemporary::~HeldTemporary() { release(); }

bool HeldTemporary::claim(const std::function<int(const QString& name)>& make, const QString& folder,
                          const QString& prefix, const QString& suffix)
{
    release();
    if (!temporaryPrefixes().contains(prefix)) {
        errno = EINVAL;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder + "/" + temporaryName(prefix, QRandomGenerator::global()->generate(), suffix);
        const int fd = make(name);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Held before anybody may take it for stale; a sweep that came
        // between the making and the lock removed it: another name then.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, name)) {
            fd_ = fd;
            path_ = name;
            noteHeld(path_, true);
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
}

bool HeldTemporary::create(const QString& folder, const QString& prefix, const QString& suffix)
{
    RemoveStaleTemporaries(folder);
    return claim(
        [](const QString& name) {
            return ::open(nativePath(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        },
        folder, prefix, suffix);
}

bool HeldTemporary::link(const QString& existing, const QString& prefix)
{
    const QString folder = QFileInfo(existing).absolutePath();
    RemoveStaleTemporaries(folder);
    return claim(
        [&](const QString& name) {
            const QByteArray second = nativePath(name);
            if (::link(nativePath(existing).constData(), second.constData()) != 0) return -1;
            const int fd = ::open(second.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) {
                // Unheld, the second name would stay until the next sweep:
                // it goes now (when it still is the file just linked).
                const int e = errno;
                struct stat linked, original;
                if (::lstat(second.constData(), &linked) == 0 &&
                    ::stat(nativePath(existing).constData(), &original) == 0 && linked.st_dev == original.st_dev &&
                    linked.st_ino == original.st_ino)
                    ::unlink(second.constData());
                errno = e;
            }
            return fd;
        },
        folder, prefix, QFileInfo(existing).suffix());
}

bool HeldTemporary::commit(const QString& target)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // A file system that cannot sync (EINVAL) has nothing more to write.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP) return false;
    // renameat rather than rename: system-call tracers (strace -P) match the
    // target's path only on the *at form, and tests stop the program there.
    if (::renameat(AT_FDCWD, nativePath(path_).constData(), AT_FDCWD, nativePath(target).constData()) != 0)
        return false;
    release();
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

int HeldTemporary::claimAs(const QString& name)
{
    if (fd_ < 0) return EBADF;
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP) return errno;
    // A second name for the complete file, made only when nobody has it.
    const QByteArray from = nativePath(path_), to = nativePath(name);
    if (::link(from.constData(), to.constData()) == 0) {
        remove();
        syncFolder(QFileInfo(name).absolutePath());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links: the name is created empty,
    // exclusively, and the file renamed over it.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return errno;
    if (const int e = CreateNewFile(name)) return e;
    if (::renameat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData()) != 0) {
        const int e = errno;
        ::unlink(to.constData());
        return e;
    }
    release();
    syncFolder(QFileInfo(name).absolutePath());
    return 0;
}

QString HeldTemporary::commitUnderFreeName(int first, const std::function<QString(int)>& nameOf)
{
    int error = 0;
    const QString name = ClaimFreeName(first, nameOf, [this](const QString& n) { return claimAs(n); }, &error);
    if (name.isEmpty()) errno = error;
    return name;
}

void HeldTemporary::release()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.isEmpty()) noteHeld(path_, false);
    path_.clear();
}

void HeldTemporary::remove()
{
    // Removed while still held, so no other process removes a file of the
    // same name that a writer made meanwhile.
    if (fd_ >= 0 && stillNamed(fd_, path_)) ::unlink(nativePath(path_).constData());
    release();
}

int RemoveStaleTemporaries(const QString& folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return 0;
    int removed = 0;
    QStringList patterns;
    for (const QString& prefix : temporaryPrefixes()) patterns << prefix + "*";
    const QStringList names = dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name)) continue;
        const QString path = dir.absoluteFilePath(name);
        if (isHeldHere(path)) continue;
        // Only a regular file is opened: a FIFO, a device or a link named
        // like a temporary is no leftover of this program, and opening a
        // FIFO would wake (or wait for) the program at its other end.
        // Held by a writer: not stale. Only the file that was looked at goes.
        struct stat named;
        if (::lstat(nativePath(path).constData(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        if (RemoveUnheldFile(path, quint64(named.st_dev), quint64(named.st_ino))) ++removed;
    }
    return removed;
}

bool ActOnUnheldFile(const QString& path, quint64 device, quint64 inode, qint64 changedNs,
                     const std::function<bool()>& act)
{
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // Done under the lock, and only while the name leads to the file opened.
    const bool done = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == device &&
                      quint64(st.st_ino) == inode &&
                      (changedNs < 0 || qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec == changedNs) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path) && act();
    ::close(fd);
    return done;
}

bool RemoveUnheldFile(const QString& path, quint64 device, quint64 inode, qint64 changedNs)
{
    return ActOnUnheldFile(path, device, inode, changedNs,
                           [&] { return ::unlink(nativePath(path).constData()) == 0; });
}

QString ClaimFreeName(int first, const std::function<QString(int)>& nameOf, const NameClaim& claim, int* error)
{
    for (int n = first;; ++n) {
        const QString name = nameOf(n);
        int e = name.isEmpty() ? EEXIST : claim(name);
        if (e == 0) return name;
        if (e != EEXIST || name.isEmpty()) {
            if (error) *error = e;
            return QString();
        }
    }
}

int CreateNewFile(const QString& name)
{
    const int fd = ::open(nativePath(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno ? errno : EIO;
    ::close(fd);
    return 0;
}
