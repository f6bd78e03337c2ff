/*
 * Keeps the song's paths and its series of working files, and remembers which file sits at the
 * project's audio path. With that record, a save can tell whether the copy there is still this
 * window's and still holds the working file. stateOf reads a file's device, inode, size and change
 * time. MarkAudioFileOurs stores that state, and AudioFileIsOurs and AudioFileHoldsWorkFile
 * compare the files as they are now against it. Clear forgets all of this, and it purges the Temp
 * folder only for the last running instance.
 */
#include "workfiles.h"

#include "configuration.h"
#include "generalfuncs.h"
#include "runninginstances.h"

#include <QFile>

#include <sys/stat.h>

bool CWorkFiles::stateOf(const QString& path, FileState& state)
{
    // A link counts as itself.
    struct stat st;
    // An empty path or a failed lstat returns false and leaves state untouched, so callers must
    // check the result.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    state.device = quint64(st.st_dev);
    state.inode = quint64(st.st_ino);
    state.size = qint64(st.st_size);
    // Nanoseconds since the epoch: 5 s and 250 ns give 5000000250, so two writes within one second
    // still differ.
    state.changedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

CWorkFiles::~CWorkFiles() { versions.Clear(); }

QString CWorkFiles::StartVersions(const QString& folder) { return versions.Start(folder); }

void CWorkFiles::AdoptVersions(CWorkFileVersions& started)
{
    // The current series is deleted before it is replaced. started is then emptied, so its later
    // Clear finds no base and deletes nothing.
    versions.Clear();
    versions = started;
    writtenCopies.forget();
    started = CWorkFileVersions();
}

QString CWorkFiles::NewVersionFilePath() { return versions.NewVersionFilePath(); }

void CWorkFiles::DeleteUnnamedVersions(const QSet<QString>& named)
{
    // Goes up to the highest number ever handed out, so files of undone steps are found too;
    // numbers without a file are skipped by DeleteWorkFile.
    for (int n = 0; n <= versions.GetHighest(); ++n) {
        const QString path = versions.FilePath(n);
        if (!path.isEmpty() && path != workFilePath && !named.contains(path)) DeleteWorkFile(path);
    }
}

void CWorkFiles::MarkAudioFileOurs()
{
    // Reset first, so that a failed lstat leaves no mark and AudioFileIsOurs stays false.
    ourAudio = MarkedFile();
    if (!stateOf(audioPath.GetPath(), ourAudio.file)) return;
    ourAudio.path = audioPath.GetPath();
    // workFile stays empty when the working file cannot be read, which makes
    // AudioFileHoldsWorkFile false.
    if (stateOf(workFilePath, ourAudio.work)) ourAudio.workFile = workFilePath;
}

bool CWorkFiles::AudioFileIsOurs() const
{
    FileState now;
    // Only device and inode count here: a copy rewritten in place stays ours, while a new file put
    // under that name does not.
    return !ourAudio.path.isEmpty() && ourAudio.path == audioPath.GetPath() && stateOf(ourAudio.path, now) &&
           now.device == ourAudio.file.device && now.inode == ourAudio.file.inode;
}

bool CWorkFiles::AudioFileHoldsWorkFile() const
{
    FileState copy, work;
    // Here the whole state must match for both files, size and change time included, so any write
    // to either since the mark fails the test.
    return AudioFileIsOurs() && !ourAudio.workFile.isEmpty() && ourAudio.workFile == workFilePath &&
           stateOf(ourAudio.path, copy) && copy == ourAudio.file && stateOf(workFilePath, work) &&
           work == ourAudio.work;
}

void CWorkFiles::Clear(bool purgeTempFolder)
{
    ourAudio = MarkedFile();
    writtenCopies.forget();
    // While another instance uses the Temp folder, only this window's series goes.
    if (!purgeTempFolder || CountOtherLiveInstances(GetFolderSetting("Temp")) > 0) {
        sourcePath.SetPath(QString());
        audioPath.SetPath(QString());
        versions.Clear();
        return;
    }
    // The last running window: this window's own series first, then whatever
    // else the program recorded as made in the Temp folder (series of windows
    // that crashed, analysis copies).
    versions.Clear();
    ClearTempFolder({"Untitled.wav", "temp.lpl"});
}
