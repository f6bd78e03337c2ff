// The song's files: the file the user opened, the project's audio file, the
// working WAV the engine plays and the numbered series of working files.
#pragma once

#include <QSet>
#include <QString>

#include "audiocopies.h"
#include "filepath.h"
#include "workfileversions.h"

class CWorkFiles {
public:
    CWorkFiles() = default;
    ~CWorkFiles();
    CWorkFiles(const CWorkFiles&) = delete;
    CWorkFiles& operator=(const CWorkFiles&) = delete;

    // Starts a new series in folder (the old one's files are deleted) and
    // returns the name of file 0.
    QString StartVersions(const QString& folder);
    // Takes over a series started elsewhere (the old one's files are
    // deleted): another song is open, and the copies written for the one
    // before are no longer this window's to remove.
    void AdoptVersions(CWorkFileVersions& started);
    QString NewVersionFilePath();

    QString GetWorkFilePath() const { return workFilePath; }
    void SetWorkFilePath(const QString& path) { workFilePath = path; }
    QString GetAudioFilePath() const { return audioPath.GetPath(); }
    void SetAudioFilePath(const QString& path) { audioPath.SetPath(path); }
    QString GetAudioBaseName() const { return audioPath.GetBaseName(); }
    // The file now at the audio path is this project's own and holds the
    // working file as it is now (the window wrote it there, or the project
    // it opened names it).
    void MarkAudioFileOurs();
    // The file at the audio path is the one marked (not another window's
    // copy of the same name).
    bool AudioFileIsOurs() const;
    // ... and it still holds the song as it plays: the working file and the
    // copy are the ones marked, unchanged. A save then names the copy again
    // instead of copying the song.
    bool AudioFileHoldsWorkFile() const;
    // Audio copies this window wrote for the open song (saved, or unpacked
    // from a portable project): the only ones its saves may remove.
    void NoteCopyWritten(const QString& path) { writtenCopies.note(path); }
    WrittenCopies& CopiesWritten() { return writtenCopies; }
    QString GetSourceFilePath() const { return sourcePath.GetPath(); }
    void SetSourceFilePath(const QString& path) { sourcePath.SetPath(path); }
    QString GetSourceBaseName() const { return sourcePath.GetBaseName(); }
    QString GetSourceFileName() const { return sourcePath.GetFileName(); }
    QString GetClipboardFilePath() const { return versions.GetClipboardPath(); }
    const CWorkFileVersions& GetVersions() const { return versions; }
    bool IsLoaded() const { return audioPath.GetLength() > 0; }

    // Deletes the files of the series that are neither the working file nor
    // in `named` (the files the undo history still switches between).
    void DeleteUnnamedVersions(const QSet<QString>& named);

    // Forgets the song and deletes this window's series. With purgeTempFolder,
    // when no other running program holds its lock in the Temp folder (see
    // runninginstances.h), also removes
    // every other file the program made in the Temp folder (never files it
    // did not make, and never "Untitled.wav" or "temp.lpl").
    void Clear(bool purgeTempFolder);

private:
    CFilePath sourcePath;
    CFilePath audioPath;
    CWorkFileVersions versions;
    QString workFilePath;
    WrittenCopies writtenCopies;
    // A file as it was seen: which one, its size and its last change.
    struct FileState {
        quint64 device = 0, inode = 0;
        qint64 size = -1, changedNs = 0;
        bool operator==(const FileState& o) const
        {
            return device == o.device && inode == o.inode && size == o.size && changedNs == o.changedNs;
        }
    };
    static bool stateOf(const QString& path, FileState& state);
    struct MarkedFile {
        QString path;
        FileState file;
        QString workFile;  // the working file whose song the copy holds
        FileState work;
    } ourAudio;
};
