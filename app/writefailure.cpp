/*
 * Turns a recorded write failure into the sentence shown to the user, chosen by the failed step
 * and then by errno, and tells whether the disk is full. FolderFullFailure builds such a failure
 * itself from the free space in the target's folder, for writes whose own error is not known.
 */
#include "writefailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

bool IsDiskFull(const FileWriteFailure& failure)
{
    // Both a full file system and a used-up quota count as a full disk.
    return failure.failed() && (failure.error == ENOSPC || failure.error == EDQUOT);
}

QString WriteFailureReason(const FileWriteFailure& failure)
{
    const QFileInfo info(failure.path);
    const QString folder = info.absolutePath();
    // A failed read concerns the source file, not the target folder, so it is handled before the
    // errno cases and names that file's path.
    if (failure.step == FileWriteStep::Read)
        return QStringLiteral("The file to be copied could not be read (%1):\n\n\t%2")
            .arg(QString::fromLocal8Bit(std::strerror(failure.error)), failure.path);
    switch (failure.error) {
    case ENOSPC:
        return QStringLiteral("The disk is full: there is no room left in the folder\n\n\t%1").arg(folder);
    case EDQUOT:
        return QStringLiteral("The disk is full: your share of the disk (quota) is used up in the folder\n\n\t%1")
            .arg(folder);
    case EFBIG:
        return QStringLiteral("The file is larger than the disk or a limit on file sizes allows, in the folder\n\n\t%1")
            .arg(folder);
    case ENAMETOOLONG:
        // The name's length is given in UTF-8 bytes, next to the limit that the folder's file
        // system reports.
        return QStringLiteral("The file name is too long: the file system takes names of at most %1 bytes, "
                              "and this one has %2:\n\n\t%3")
            .arg(MaxFileNameBytes(folder))
            .arg(info.fileName().toUtf8().size())
            .arg(info.fileName());
    case EACCES:
    case EPERM:
        return QStringLiteral("You have no permission to write in the folder (or to replace the file):\n\n\t%1")
            .arg(folder);
    case EROFS:
        return QStringLiteral("The folder lies on a disk that is read-only:\n\n\t%1").arg(folder);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The folder does not exist (was its drive detached?):\n\n\t%1").arg(folder);
    case EIO:
        return QStringLiteral("The disk reported an error while writing (is it failing, or was it unplugged?):\n\n\t%1")
            .arg(folder);
    case EISDIR:
        return QStringLiteral("A folder of that name is in the way:\n\n\t%1").arg(failure.path);
    default:
        return QStringLiteral("%1, in the folder\n\n\t%2")
            .arg(QString::fromLocal8Bit(std::strerror(failure.error)), folder);
    }
}

FileWriteFailure FolderFullFailure(const QString& path)
{
    FileWriteFailure failure;
    struct statvfs fs;
    const QString folder = QFileInfo(path).absolutePath();
    // Free space is the blocks open to this user times the fragment size, and less than 256 KiB
    // counts as full: 50 blocks of 4096 bytes give 204800 bytes, so the failure is filled in.
    // Otherwise it stays a default-constructed failure.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 &&
        double(fs.f_bavail) * double(fs.f_frsize) < 256.0 * 1024.0) {
        failure.step = FileWriteStep::Write;
        failure.error = ENOSPC;
        failure.path = path;
    }
    return failure;
}
