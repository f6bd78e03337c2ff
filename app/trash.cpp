#include "trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "heldtemporary.h"
#include "regularfile.h"

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// An open folder, closed when it goes.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd) : fd_(fd) {}
    Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Folder& operator=(Folder&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    bool open() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder `name` in the open folder `at` (AT_FDCWD: `name` is a path),
// never a link; made (mode 0700) first where `make` and it is not there.
// Where `own`, only a folder of this user's. Its mode is not asked: a stick's
// file system (FAT, exFAT, NTFS) shows every folder with the mode the desktop
// mounted it with (0755, 0777), as file managers know.
Folder openFolder(int at, const QString& name, bool make, bool own)
{
    const QByteArray path = native(name);
    if (make && ::mkdirat(at, path.constData(), 0700) != 0 && errno != EEXIST) return Folder();
    Folder folder(::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!folder.open() || ::fstat(folder.fd(), &st) != 0) return Folder();
    if (own && st.st_uid != ::getuid()) return Folder();
    return folder;
}

// A trash folder open for use: its "files" and "info" folders, and the top
// of the disk that relative paths in its notes start from (empty for the
// data folder's Trash, whose notes hold whole paths).
struct Trash {
    QString path;
    QString top;
    Folder files, info;
    bool open() const { return files.open() && info.open(); }
};

// The trash at `path`, its folders made where `make`. A disk's own trash
// (`top` given) only where it, "files" and "info" are real folders of this
// user's: one that another user owns, or a link, is not used, nor read.
Trash openTrash(const QString& path, const QString& top, bool make)
{
    Trash trash{path, top, Folder(), Folder()};
    const bool own = !top.isEmpty();
    const Folder folder = openFolder(AT_FDCWD, path, make, own);
    if (!folder.open()) return trash;
    trash.files = openFolder(folder.fd(), QStringLiteral("files"), make, own);
    trash.info = openFolder(folder.fd(), QStringLiteral("info"), make, own);
    return trash;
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
// needed; not open when there is none it can go to.
Trash trashFor(dev_t device, const QString& folder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data);
    struct stat st;
    const bool home = ::stat(native(data).constData(), &st) == 0 && st.st_dev == device;
    const QString top = home ? QString() : topOfDisk(folder);
    if (!home && top.isEmpty()) return Trash();
    for (const QString& path : home ? QStringList{homeTrash()} : diskTrashes(top)) {
        Trash trash = openTrash(path, top, true);
        // On the file's disk.
        if (trash.open() && ::fstat(trash.files.fd(), &st) == 0 && st.st_dev == device) return trash;
    }
    return Trash();
}

// The path a note keeps: in a disk's own trash the path from the disk's top
// (as file managers write it), so that the disk mounted elsewhere later
// still finds its files; in the data folder's Trash the whole path.
QString notedPath(const QString& absolute, const QString& top)
{
    if (top.isEmpty()) return absolute;
    const QFileInfo file(absolute);
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    const QString onDisk = folder.isEmpty() ? QString() : QDir(folder).filePath(file.fileName());
    const QString base = top == "/" ? top : top + "/";
    return onDisk.startsWith(base) ? onDisk.mid(base.size()) : absolute;
}

// Renames `from` to `name` in the folder `to` only while no file has that
// name: 0, EEXIST when one has, or the error. Where the file system takes no
// such rename (NFS), the file gets the name as a second one (a hard link,
// which never replaces either) and loses the first. Where it takes neither
// (a FUSE-mounted stick), the name is made as an empty file of this
// program's own, exclusively, and the file renamed over that.
int renameWithoutReplacing(const QByteArray& from, int to, const QByteArray& name)
{
    if (::renameat2(AT_FDCWD, from.constData(), to, name.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (::linkat(AT_FDCWD, from.constData(), to, name.constData(), 0) == 0) {
        if (::unlink(from.constData()) == 0) return 0;
        const int error = errno;
        ::unlinkat(to, name.constData(), 0);
        return error;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return errno;
    const int placeholder =
        ::openat(to, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (placeholder < 0) return errno;
    ::close(placeholder);
    if (::renameat(AT_FDCWD, from.constData(), to, name.constData()) == 0) return 0;
    const int error = errno;
    ::unlinkat(to, name.constData(), 0);
    return error;
}

TrashMoveHook& moveHook()
{
    static TrashMoveHook hook;
    return hook;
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

// `name` is one that a file named `fileName` gets in the Trash: the name,
// nameInTrash's "<stem>.<n>.<suffix>" (or "<name>.<n>"), or the one the
// desktop's file manager gives when the name is taken, with the number after
// the first dot ("my.2.song.wav" for "my.song.wav", or "<name>.<n>" without
// a dot).
bool namedInTrashAs(const QString& name, const QString& fileName, const QString& first)
{
    if (name == first) return true;
    const auto numberBetween = [&](int headLength, int tailLength) {
        const int length = int(name.size()) - headLength - tailLength;
        if (headLength < 0 || length <= 0) return 0;
        bool number = false;
        const int n = name.midRef(headLength, length).toInt(&number);
        return number && n > 1 ? n : 0;
    };
    // This program's names, the number before the last suffix.
    for (const int end : {int(name.size()), int(name.lastIndexOf('.'))}) {
        const int dot = end > 0 ? name.lastIndexOf('.', end - 1) : -1;
        const int n = dot < 0 ? 0 : numberBetween(dot + 1, int(name.size()) - end);
        if (n > 1 && nameInTrash(fileName, n) == name) return true;
    }
    // The file manager's, the number after the first dot.
    const int dot = fileName.indexOf('.');
    const QString head = (dot < 0 ? fileName : fileName.left(dot)) + ".", tail = dot < 0 ? QString() : fileName.mid(dot);
    if (!name.startsWith(head) || !name.endsWith(tail)) return false;
    const int n = numberBetween(int(head.size()), int(tail.size()));
    return n > 1 && name == head + QString::number(n) + tail;
}

// A note in a Trash's "info" folder: its name without ".trashinfo", and when
// it was last written (ns).
struct NoteName {
    qint64 writtenNs;
    QString name;
};

// The notes in the open "info" folder that can be of a file named
// `fileName` (named as this program or a file manager names them): the
// notes of other names are never read. Each note is written as its file
// goes to the Trash, so its time tells the newest ones without reading them.
QList<NoteName> notesOf(int info, const QString& fileName)
{
    const int fd = ::fcntl(info, F_DUPFD_CLOEXEC, 0);
    DIR* const dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    const QString first = nameInTrash(fileName, 1);
    const int suffixLength = int(qstrlen(kInfoSuffix));
    QList<NoteName> notes;
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray entryName = entry->d_name;
        if (!entryName.endsWith(kInfoSuffix)) continue;
        const QString name = QFile::decodeName(entryName.chopped(suffixLength));
        if (!namedInTrashAs(name, fileName, first)) continue;
        struct stat st;
        if (::fstatat(info, entryName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        notes << NoteName{qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, name};
    }
    ::closedir(dir);
    return notes;
}

// The most notes one look for a file reads, however many a Trash holds of
// its name.
constexpr int kMostNotesRead = 100;

}  // namespace

QString MoveToTrash(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st;
    if (::lstat(native(absolute).constData(), &st) != 0) return QString();
    const Trash trash = trashFor(st.st_dev, QFileInfo(absolute).absolutePath());
    if (!trash.open()) return QString();
    const QByteArray note = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(notedPath(absolute, trash.top), "/") +
                            "\nDeletionDate=" + QDateTime::currentDateTime().toString(kDateFormat).toLatin1() + "\n";
    const QString fileName = QFileInfo(absolute).fileName();
    for (int n = 1; n < 100000; ++n) {
        const QString name = nameInTrash(fileName, n);
        const QByteArray info = native(name + kInfoSuffix), inTrash = native(name);
        // The note claims the name.
        const int fd = ::openat(trash.info.fd(), info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return QString();
        }
        struct stat there;
        const bool taken = ::fstatat(trash.files.fd(), inTrash.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        const bool written = !taken && ::write(fd, note.constData(), size_t(note.size())) == note.size();
        ::close(fd);
        int error = taken ? EEXIST : written ? 0 : EIO;
        if (error == 0) {
            const QString pathInTrash = trash.path + "/files/" + name;
            if (moveHook()) moveHook()(pathInTrash);
            // A file that came to the name since the look is never
            // replaced: the next name then.
            error = renameWithoutReplacing(native(absolute), trash.files.fd(), inTrash);
            if (error == 0) return pathInTrash;
        }
        ::unlinkat(trash.info.fd(), info.constData(), 0);
        if (error != EEXIST) return QString();
    }
    return QString();
}

TrashMoveHook SetTrashMoveHook(TrashMoveHook hook)
{
    TrashMoveHook before = std::move(moveHook());
    moveHook() = std::move(hook);
    return before;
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
    // The notes of that file name in each trash, the newest first.
    std::vector<Trash> open;
    QList<QPair<NoteName, int>> notes;  // with the trash it is in
    QStringList seen;
    for (const auto& place : trashes) {
        const QString real = QDir(place.first).canonicalPath();
        if (real.isEmpty() || seen.contains(real)) continue;
        seen << real;
        Trash trash = openTrash(place.first, place.second, false);
        if (!trash.open()) continue;
        for (const NoteName& note : notesOf(trash.info.fd(), QFileInfo(absolute).fileName()))
            notes << qMakePair(note, int(open.size()));
        open.push_back(std::move(trash));
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return a.first.writtenNs > b.first.writtenNs; });
    QList<TrashedFile> found;
    for (int i = 0; i < notes.size() && i < kMostNotesRead; ++i) {
        const Trash& trash = open[std::size_t(notes[i].second)];
        const QString& name = notes[i].first.name;
        TrashedFile file;
        if (!readInfo(trash.path + "/info/" + name + kInfoSuffix, trash.top, &file) ||
            !samePlace(file.originalPath, absolute))
            continue;
        file.pathInTrash = trash.path + "/files/" + name;
        struct stat st;
        if (::fstatat(trash.files.fd(), native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) found << file;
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
