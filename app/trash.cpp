#include "trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "heldtemporary.h"
#include "regularfile.h"

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A folder of the Trash, made (for this user only) when it is not there;
// never a link.
bool ensureFolder(const QString& path)
{
    if (::mkdir(native(path).constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ensureTrash(const QString& trash)
{
    return ensureFolder(trash) && ensureFolder(trash + "/files") && ensureFolder(trash + "/info");
}

// The data folder's Trash ("~/.local/share/Trash").
QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QString uidText() { return QString::number(::getuid()); }

// The top folder of the disk that holds `folder` (an existing folder).
QString topOfDisk(const QString& folder)
{
    QString top = QDir(folder).canonicalPath();
    struct stat here;
    if (top.isEmpty() || ::stat(native(top).constData(), &here) != 0) return QString();
    while (top != "/") {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat up;
        if (::stat(native(parent).constData(), &up) != 0 || up.st_dev != here.st_dev) break;
        top = parent;
    }
    return top;
}

// The trash folders of the disk whose top is `top`: the shared one's folder
// of this user (".Trash/<uid>", where ".Trash" is a sticky folder, no link),
// and this user's own (".Trash-<uid>").
QStringList diskTrashes(const QString& top)
{
    const QString base = top == "/" ? QString() : top;
    QStringList trashes;
    struct stat st;
    const QString shared = base + "/.Trash";
    if (::lstat(native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        trashes << shared + "/" + uidText();
    trashes << base + "/.Trash-" + uidText();
    return trashes;
}

// The Trash that a file on the disk `device` in `folder` goes to, made when
// needed; empty when there is none it can go to.
QString trashFor(dev_t device, const QString& folder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data);
    struct stat st;
    if (::stat(native(data).constData(), &st) == 0 && st.st_dev == device)
        return ensureTrash(homeTrash()) ? homeTrash() : QString();
    const QString top = topOfDisk(folder);
    if (top.isEmpty()) return QString();
    for (const QString& trash : diskTrashes(top)) {
        if (!ensureTrash(trash)) continue;
        // This user's own folder, on the file's disk.
        if (::stat(native(trash + "/files").constData(), &st) == 0 && st.st_dev == device && st.st_uid == ::getuid())
            return trash;
    }
    return QString();
}

const char* const kInfoSuffix = ".trashinfo";

// The n-th name tried for `fileName` in the Trash: the name, then
// "<stem>.2.<suffix>", "<stem>.3.<suffix>", ...; the stem shortened where
// the note's name ("<name>.trashinfo") would be too long for the disk.
QString nameInTrash(const QString& fileName, int n)
{
    const QFileInfo info(fileName);
    // A name without a suffix, or a hidden one without a stem (".wav"), has
    // the number at its end.
    const bool whole = info.completeBaseName().isEmpty() || info.suffix().isEmpty();
    QString stem = whole ? fileName : info.completeBaseName();
    const QString number = n == 1 ? QString() : "." + QString::number(n);
    const QString tail = whole ? number : number + "." + info.suffix();
    while ((stem + tail + kInfoSuffix).toUtf8().size() > 255 && stem.size() > 1)
        stem.chop(stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    return stem + tail;
}

const char* const kDateFormat = "yyyy-MM-ddThh:mm:ss";

// Reads one note of the Trash's "info" folder.
bool readInfo(const QString& infoPath, const QString& top, TrashedFile* file)
{
    QByteArray bytes;
    if (!ReadRegularFile(infoPath, &bytes, nullptr, 64 * 1024)) return false;
    bool inGroup = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
        } else if (inGroup && line.startsWith("Path=")) {
            QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5)));
            // A path relative to the top of the disk the trash lies on.
            if (!path.startsWith('/')) path = top.isEmpty() ? QString() : top + "/" + path;
            file->originalPath = QDir::cleanPath(path);
        } else if (inGroup && line.startsWith("DeletionDate=")) {
            file->deleted = QDateTime::fromString(QString::fromLatin1(line.mid(13)), kDateFormat);
        }
    }
    return !file->originalPath.isEmpty();
}

// The same place: the same path, or the same name in the same folder
// reached through links.
bool samePlace(const QString& a, const QString& b)
{
    if (a == b) return true;
    const QFileInfo ia(a), ib(b);
    if (ia.fileName() != ib.fileName()) return false;
    const QString fa = QDir(ia.absolutePath()).canonicalPath(), fb = QDir(ib.absolutePath()).canonicalPath();
    return !fa.isEmpty() && fa == fb;
}

}  // namespace

QString MoveToTrash(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st;
    if (::lstat(native(absolute).constData(), &st) != 0) return QString();
    const QString trash = trashFor(st.st_dev, QFileInfo(absolute).absolutePath());
    if (trash.isEmpty()) return QString();
    const QByteArray note = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") +
                            "\nDeletionDate=" + QDateTime::currentDateTime().toString(kDateFormat).toLatin1() + "\n";
    const QString fileName = QFileInfo(absolute).fileName();
    for (int n = 1; n < 100000; ++n) {
        const QString name = nameInTrash(fileName, n);
        const QString info = trash + "/info/" + name + kInfoSuffix, inTrash = trash + "/files/" + name;
        // The note claims the name.
        const int fd = ::open(native(info).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return QString();
        }
        struct stat there;
        const bool taken = ::lstat(native(inTrash).constData(), &there) == 0;
        const bool written = !taken && ::write(fd, note.constData(), size_t(note.size())) == note.size();
        ::close(fd);
        if (!taken && written && ::rename(native(absolute).constData(), native(inTrash).constData()) == 0)
            return inTrash;
        ::unlink(native(info).constData());
        if (!taken) return QString();
    }
    return QString();
}

QList<TrashedFile> TrashedFrom(const QString& originalPath)
{
    const QString absolute = QDir::cleanPath(QFileInfo(originalPath).absoluteFilePath());
    // The trashes of the data folder and of the disk the path lies on.
    QList<QPair<QString, QString>> trashes = {{homeTrash(), QString()}};
    QString folder = QFileInfo(absolute).absolutePath();
    while (!QFileInfo(folder).isDir() && folder != "/") folder = QFileInfo(folder).absolutePath();
    const QString top = topOfDisk(folder);
    if (!top.isEmpty())
        for (const QString& trash : diskTrashes(top)) trashes << qMakePair(trash, top);
    QList<TrashedFile> found;
    QStringList seen;
    for (const auto& trash : trashes) {
        const QString real = QDir(trash.first).canonicalPath();
        if (real.isEmpty() || seen.contains(real)) continue;
        seen << real;
        const QDir info(trash.first + "/info");
        for (const QString& name : info.entryList({QString("*") + kInfoSuffix}, QDir::Files | QDir::Hidden)) {
            TrashedFile file;
            if (!readInfo(info.filePath(name), trash.second, &file) || !samePlace(file.originalPath, absolute))
                continue;
            file.pathInTrash = trash.first + "/files/" + name.chopped(int(qstrlen(kInfoSuffix)));
            struct stat st;
            if (::lstat(native(file.pathInTrash).constData(), &st) == 0) found << file;
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const TrashedFile& a, const TrashedFile& b) { return a.deleted > b.deleted; });
    return found;
}

QString TrashUnheldFile(const QString& path, quint64 device, quint64 inode, qint64 changedNs)
{
    QString inTrash;
    ActOnUnheldFile(path, device, inode, changedNs, [&] { return !(inTrash = MoveToTrash(path)).isEmpty(); });
    return inTrash;
}
