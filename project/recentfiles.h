// The recently opened files, newest first, in "recent.lst" in the per-user
// data folder (UTF-8, one full path per line). Every program window shares
// the file: each change reads it again, and writes it atomically under a
// lock file, so two windows adding at the same moment lose nothing. Only
// files that still exist are kept; the list holds at most kMaxEntries.
#pragma once

#include <QString>
#include <QStringList>

class CRecentFiles {
public:
    static constexpr int kMaxEntries = 50;

    // Finds the data folder and reads the list; false when there is no folder.
    bool Init();
    // Tests: the list file at another place.
    void InitAt(const QString& listFile);

    void ReadRecentFilePaths();
    bool WriteRecentFilePaths();
    void AddRecentFilePath(const QString& path);
    void MoveRecentFilePathToTop(const QString& path);
    // The path at the top, whether it was listed before or not.
    void PutRecentFilePathOnTop(const QString& path);
    void ClearRecentFilePaths();
    QString GetRecentFilePath(int index) const { return paths.value(index); }
    int GetRecentFilePathCount() const { return paths.size(); }
    QString listFilePath() const { return listFile; }

private:
    // Reads, changes and writes the list while holding the lock.
    template <typename Change>
    void update(Change change);
    void readUnlocked();
    bool writeUnlocked();

    QString listFile;
    QStringList paths;
};
