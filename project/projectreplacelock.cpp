/*
 * Finds the folder a project file's replacement is renamed into and holds an advisory lock on it
 * through TakeAdvisoryLock, keeping the open descriptor in fd_ until release or destruction. take
 * releases any lock held first, so one object holds at most one folder's lock.
 */
#include "projectreplacelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

// The folder the new project file is renamed into: a link's target's, as
// the atomic write replaces the file a link leads to.
QString ProjectReplaceFolder(const QString& projectPath)
{
    const QFileInfo link(projectPath);
    const QString target = link.isSymLink() ? link.symLinkTarget() : projectPath;
    // canonicalPath is empty when that folder does not exist, which take turns into Unavailable.
    return QDir(QFileInfo(target).absolutePath()).canonicalPath();
}

QString ReplacingElsewhereText(const QString& projectPath)
{
    QString folder = ProjectReplaceFolder(projectPath);
    if (folder.isEmpty()) folder = QFileInfo(projectPath).absolutePath();
    return "Another program is replacing a project file in this folder right now, and has not finished within a "
           "second (it may be stopped, or hung):\n\n\t" +
           folder;
}

ProjectReplaceLock::Taken ProjectReplaceLock::take(const QString& projectPath, LockWait& wait)
{
    release();
    const QString folder = ProjectReplaceFolder(projectPath);
    if (folder.isEmpty()) return Taken::Unavailable;
    const QByteArray path = QFile::encodeName(folder);
    // O_DIRECTORY and O_NOFOLLOW make the open fail unless the path is itself a directory and not
    // a link.
    const auto open = [&] { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW); };
    return TakeAdvisoryLock(path, open, wait, &fd_);
}

void ProjectReplaceLock::release()
{
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}
