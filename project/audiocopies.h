// The audio copies that projects keep in the Project folder
// ("<song>-CopyNNNNNN.wav", written by a save or unpacked from a portable
// project): which project files name a file, and the removal of a copy that
// a replaced project named once no project names it any more.
//
// A save never writes over the audio its project names: the new audio takes
// a name of its own, the project text that names it takes its place, and
// only then does the copy that the replaced text named go. A save cut short
// anywhere leaves the project with the audio it names; what may stay is a
// copy that no project names (disk space, nothing lost).
//
// No window here; everything runs on the thread that calls it.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The file a path leads to (links followed), by device and inode.
struct FileIdentity {
    quint64 device = 0, inode = 0;
    bool valid = false;
    bool operator==(const FileIdentity& o) const { return valid && o.valid && device == o.device && inode == o.inode; }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};
FileIdentity IdentityOf(const QString& path);

// True for a file name of the program's copies, "<base>-CopyNNNNNN.wav",
// with its base and number.
bool SplitAudioCopyName(const QString& fileName, QString* base = nullptr, int* number = nullptr);

// The names tried one after another for audio that must not replace the file
// at `wanted`, from n = 1: `wanted` itself, then for a copy's name
// "<base>-CopyNNNNNN.wav" the following numbers of its series, for any other
// name "<stem>-2.<suffix>", "<stem>-3.<suffix>", ...; empty past the last.
std::function<QString(int)> NamesFrom(const QString& wanted);

// The audio file a project file names, and the file found there when it
// was read. Only regular files are read; nothing when there is no project.
struct NamedAudio {
    QString path;
    FileIdentity file;
    bool named() const { return !path.isEmpty(); }
};
NamedAudio ProjectAudioOf(const QString& projectPath);

// After a project naming `replaced` was replaced by one naming another file:
// removes `replaced` when it is one of the program's copies, still the very
// file that was named, named by no project file in `folders` nor by any of
// `projects`, and held by no writer. Returns whether it was removed.
bool RemoveCopyNamedByNoProject(const NamedAudio& replaced, const QStringList& folders, const QStringList& projects);
