#include "heldtemporary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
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

// The name still leads to the file that fd has open.
bool stillNamed(int fd, const QString& path)
{
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(nativePath(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

HeldTemporary::~HeldTemporary() { release(); }

bool HeldTemporary::claim(const std::function<int(const QString& name)>& make, const QString& folder,
                          const QString& prefix, const QString& suffix)
{
    release();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            folder + "/" + prefix +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) + suffix;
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
    const QString suffix = QFileInfo(existing).suffix().isEmpty() ? QString() : "." + QFileInfo(existing).suffix();
    RemoveStaleTemporaries(folder);
    return claim(
        [&](const QString& name) {
            if (::link(nativePath(existing).constData(), nativePath(name).constData()) != 0) return -1;
            return ::open(nativePath(name).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        },
        folder, prefix, suffix);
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
    static const QRegularExpression ours("^\\.lv(save|export|part|rip)-[0-9A-Za-z]{6,8}(\\.[0-9A-Za-z]{1,5})?$");
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return 0;
    int removed = 0;
    const QStringList names =
        dir.entryList({".lvsave-*", ".lvexport-*", ".lvpart-*", ".lvrip-*"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch()) continue;
        const QString path = dir.absoluteFilePath(name);
        if (isHeldHere(path)) continue;
        const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        // Held by a writer: not stale. Removed under the lock, and only the
        // file that was looked at.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(fd, path) && ::unlink(nativePath(path).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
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
