/*
 * Gives each running process a lock file of its own in a shared folder, so that a process can
 * count the others that are still alive. HoldInstanceLock makes one uniquely named QLockFile per
 * process and keeps it, with its absolute path, in function-local statics until
 * ReleaseInstanceLock. CountOtherLiveInstances tries each matching file except its own: a lock it
 * can take belonged to a dead owner and is removed, while a lock refused as held counts as live.
 */
#include "runninginstances.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <memory>

namespace {

const char* const kLockPattern = "lorvane5-*.instance";

std::unique_ptr<QLockFile>& OwnLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

QString& OwnLockPath()
{
    static QString path;
    return path;
}

}  // namespace

bool HoldInstanceLock(const QString& folder)
{
    std::unique_ptr<QLockFile>& own = OwnLock();
    // A second call makes no new file; after a failed first tryLock it keeps reporting false.
    if (own) return own->isLocked();
    const QString name = QStringLiteral("lorvane5-%1-%2.instance")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    OwnLockPath() = QFileInfo(QDir(folder).filePath(name)).absoluteFilePath();
    own = std::make_unique<QLockFile>(OwnLockPath());
    own->setStaleLockTime(0);  // held for the program's whole life, however long
    return own->tryLock(0);
}

void ReleaseInstanceLock()
{
    std::unique_ptr<QLockFile>& own = OwnLock();
    if (own) own->unlock();
    own.reset();
    OwnLockPath().clear();
}

int CountOtherLiveInstances(const QString& folder)
{
    int count = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kLockPattern}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        // Both sides are absolute paths, so the process never counts its own lock.
        if (QFileInfo(path).absoluteFilePath() == OwnLockPath()) continue;
        QLockFile other(path);
        other.setStaleLockTime(0);  // only a dead owner makes a lock stale
        if (other.tryLock(0)) {
            other.unlock();  // was stale: taken over and removed
        } else if (other.error() == QLockFile::LockFailedError) {
            ++count;
        }
    }
    return count;
}
