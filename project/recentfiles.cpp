#include "recentfiles.h"

#include "atomicfile.h"
#include "configuration.h"
#include "logging.h"
#include "regularfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

bool CRecentFiles::Init()
{
    paths.clear();
    QString folder = GetStandardFolder(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    InitAt(QDir(folder).filePath("recent.lst"));
    return true;
}

void CRecentFiles::InitAt(const QString& file)
{
    listFile = file;
    ReadRecentFilePaths();
}

void CRecentFiles::readUnlocked()
{
    paths.clear();
    QFile file(listFile);
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly);  // an empty list from now on
        return;
    }
    QByteArray bytes;
    if (!ReadRegularFile(listFile, &bytes)) return;  // a FIFO in its place is not waited on
    for (const QString& path : QString::fromUtf8(bytes).split('\n')) {
        if (!path.isEmpty() && QFileInfo(path).isFile() && !paths.contains(path)) paths << path;
    }
    while (paths.size() > kMaxEntries) paths.removeLast();
}

bool CRecentFiles::writeUnlocked()
{
    QByteArray text;
    int written = 0;
    for (const QString& path : paths) {
        if (written == kMaxEntries || !QFileInfo(path).isFile()) continue;
        text += path.toUtf8() + '\n';
        ++written;
    }
    return WriteFileAtomically(listFile, text);
}

namespace {

// Takes the list's lock, trying often: QLockFile's own wait sleeps ever
// longer between tries, so a window that adds files in quick succession
// could keep it from another one until that gave up. A lock whose owner has
// died is taken over at once.
bool TakeListLock(QLockFile& lock)
{
    lock.setStaleLockTime(10000);
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || waited.elapsed() > 30000) return false;
        QThread::msleep(5 + QRandomGenerator::global()->bounded(10));
    }
    return true;
}

}  // namespace

template <typename Change>
void CRecentFiles::update(Change change)
{
    QLockFile lock(listFile + ".lock");
    const bool locked = TakeListLock(lock);
    readUnlocked();
    change();
    while (paths.size() > kMaxEntries) paths.removeLast();
    // Without the lock another window may be writing: the list in memory
    // changes, the file is left to the window that holds it.
    if (locked) writeUnlocked();
    else LV_ERRORV("The recent files list is locked", listFile);
}

void CRecentFiles::ReadRecentFilePaths()
{
    QLockFile lock(listFile + ".lock");
    TakeListLock(lock);
    readUnlocked();
}

bool CRecentFiles::WriteRecentFilePaths()
{
    QLockFile lock(listFile + ".lock");
    return TakeListLock(lock) && writeUnlocked();
}

void CRecentFiles::AddRecentFilePath(const QString& path)
{
    update([&] {
        if (!paths.contains(path)) paths.prepend(path);
    });
}

void CRecentFiles::MoveRecentFilePathToTop(const QString& path)
{
    update([&] {
        if (paths.removeAll(path) > 0) paths.prepend(path);
    });
}

void CRecentFiles::PutRecentFilePathOnTop(const QString& path)
{
    update([&] {
        paths.removeAll(path);
        paths.prepend(path);
    });
}

void CRecentFiles::ClearRecentFilePaths()
{
    QLockFile lock(listFile + ".lock");
    TakeListLock(lock);
    paths.clear();
    QFile::remove(listFile);
}
