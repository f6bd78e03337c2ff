// The numbered series of working WAV files of the current song in the Temp
// folder: <folder>/<yyyyMMdd_hhmmss.zzz>-NNNNNN.wav, plus the audio clipboard
// <base>-Clipboard.wav. Numbers are handed out in increasing order and never
// reused; a new series has a new time stamp.
#pragma once

#include <QString>

class CWorkFileVersions {
public:
    // Clears the old series, starts a new one in folder and returns the name
    // of file number 0.
    QString Start(const QString& folder);
    // Deletes the files 0..highest and the clipboard file, and forgets the series.
    void Clear();
    // Hands out the next number (deleting a stale file of that name).
    QString NewVersionFilePath();

    QString FilePath(int number) const;  // empty without a series
    static QString FormatNumber(int number);
    // True for a file name of a series (a numbered file or the clipboard),
    // whichever window's: the names the series' clearing removes.
    static bool IsSeriesFileName(const QString& fileName);

    QString GetBase() const { return base; }
    QString GetClipboardPath() const { return clipboardPath; }
    int GetCurrent() const { return current; }
    int GetHighest() const { return highest; }
    bool IsStarted() const { return !base.isEmpty(); }

private:
    QString base;
    QString clipboardPath;
    int current = 0;
    int highest = 0;
};

// Makes a file writable and removes it; a missing file or a failure is passed over.
void DeleteWorkFile(const QString& path);
