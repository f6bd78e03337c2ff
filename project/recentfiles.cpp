#include "recentfiles.h"

#include "configuration.h"
#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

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
    if (!file.open(QIODevice::ReadOnly)) return;
    for (const QString& path : QString::fromUtf8(file.readAll()).split('\n')) {
        if (!path.isEmpty() && QFileInfo(path).isFile() && !paths.contains(path)) {
            LV_DEBUGV("CRecentFiles::ReadRecentFilePaths", path);
            paths << path;
        }
    }
    while (paths.size() > kMaxEntries) paths.removeLast();
}

bool CRecentFiles::writeUnlocked()
{
    QSaveFile file(listFile);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray text;
    int written = 0;
    for (const QString& path : paths) {
        if (written == kMaxEntries || !QFileInfo(path).isFile()) continue;
        text += path.toUtf8() + '\n';
        ++written;
    }
    return file.write(text) == text.size() && file.commit();
}

template <typename Change>
void CRecentFiles::update(Change change)
{
    QLockFile lock(listFile + ".lock");
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) LV_ERRORV("The recent files list is locked", listFile);
    readUnlocked();
    change();
    while (paths.size() > kMaxEntries) paths.removeLast();
    writeUnlocked();
}

void CRecentFiles::ReadRecentFilePaths()
{
    QLockFile lock(listFile + ".lock");
    lock.tryLock(5000);
    readUnlocked();
}

bool CRecentFiles::WriteRecentFilePaths()
{
    QLockFile lock(listFile + ".lock");
    lock.tryLock(5000);
    return writeUnlocked();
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

void CRecentFiles::ClearRecentFilePaths()
{
    QLockFile lock(listFile + ".lock");
    lock.tryLock(5000);
    paths.clear();
    QFile::remove(listFile);
}
