#include "projectreplacelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The folder the new project file is renamed into: a link's target's, as
// the atomic write replaces the file a link leads to.
QString replacedFolder(const QString& projectPath)
{
    const QFileInfo link(projectPath);
    const QString target = link.isSymLink() ? link.symLinkTarget() : projectPath;
    return QDir(QFileInfo(target).absolutePath()).canonicalPath();
}

}  // namespace

ProjectReplaceLock::Taken ProjectReplaceLock::take(const QString& projectPath, LockWait& wait)
{
    release();
    const QString folder = replacedFolder(projectPath);
    if (folder.isEmpty()) return Taken::Unavailable;
    const QByteArray path = QFile::encodeName(folder);
    const auto open = [&] { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW); };
    return TakeAdvisoryLock(path, open, wait, &fd_);
}

void ProjectReplaceLock::release()
{
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}
