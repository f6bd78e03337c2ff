/*
 * Classifies paths with stat and opens or reads them only when they are regular files, so a pipe,
 * device or folder is refused instead of blocking a read. The kind is checked before open and
 * again with fstat on the opened descriptor. The QFile and byte-reading functions build on the
 * descriptor version, and the text functions turn a FileKind into words for messages.
 */
#include "regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

}  // namespace

FileKind KindOfFile(const char* nativePath)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as Regular; a null or empty
    // path, or any stat failure, gives Missing.
    if (!nativePath || !*nativePath || ::stat(nativePath, &st) != 0) return FileKind::Missing;
    return kindOf(st.st_mode);
}

FileKind KindOfFile(const QString& path) { return KindOfFile(QFile::encodeName(path).constData()); }

int OpenRegularFile(const QString& path, FileKind* kind) { return OpenRegularFile(QFile::encodeName(path).constData(), kind); }

int OpenRegularFile(const char* nativePath, FileKind* kind)
{
    FileKind found = KindOfFile(nativePath);
    int fd = -1;
    if (found == FileKind::Regular) {
        // Opened without waiting: a FIFO or device put in its place since the
        // look opens at once (or fails) and is refused below.
        fd = ::open(nativePath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0) found = kindOf(st.st_mode);
        // A kind that changed between stat and open is refused with EINVAL, and kind reports what
        // fstat found.
        if (fd >= 0 && found != FileKind::Regular) {
            ::close(fd);
            fd = -1;
            errno = EINVAL;
        }
        // Reads of a regular file never wait; the flag goes, as the file's
        // readers expect a file opened as usual.
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else {
        errno = found == FileKind::Missing ? ENOENT : EINVAL;
    }
    if (kind) *kind = found;
    return fd;
}

bool OpenRegularFile(QFile& file, const QString& path, FileKind* kind, QIODevice::OpenMode extra)
{
    const int fd = OpenRegularFile(path, kind);
    if (fd < 0) return false;
    // AutoCloseHandle hands the descriptor to the QFile; it is closed here only when open fails.
    if (file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool ReadRegularFile(const QString& path, QByteArray* bytes, FileKind* kind, qint64 maxBytes)
{
    QFile file;
    if (!OpenRegularFile(file, path, kind)) return false;
    // A file larger than the most wanted is not read at all.
    if (maxBytes >= 0 && file.size() > maxBytes) return false;
    // A negative maxBytes means no limit. Reading one byte more than the size catches growth after
    // the size check: with maxBytes 10 and a 10-byte file that grew to 11, eleven bytes come back
    // and the read is refused.
    QByteArray read = maxBytes >= 0 ? file.read(file.size() + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError || (maxBytes >= 0 && read.size() > maxBytes)) return false;
    if (read.isNull()) read = QByteArray("");  // an empty file is still a file
    *bytes = read;
    return true;
}

QString FileKindWords(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing: return QStringLiteral("no file");
    case FileKind::Regular: return QStringLiteral("a regular file");
    case FileKind::Folder: return QStringLiteral("a folder");
    case FileKind::Pipe: return QStringLiteral("a named pipe (FIFO)");
    case FileKind::Device: return QStringLiteral("a device");
    case FileKind::Socket: return QStringLiteral("a socket");
    case FileKind::Other: break;
    }
    return QStringLiteral("no regular file");
}

QString NotRegularFileText(FileKind kind)
{
    // Missing, Folder and Other have sentences of their own; the other kinds put FileKindWords
    // into one shared sentence.
    switch (kind) {
    case FileKind::Missing: return QStringLiteral("There is no such file.");
    case FileKind::Folder: return QStringLiteral("It is a folder, not a file.");
    case FileKind::Other: return QStringLiteral("It is not a regular file, and was not read.");
    default: return QStringLiteral("It is %1, not a regular file, and was not read.").arg(FileKindWords(kind));
    }
}
