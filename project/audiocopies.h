// The audio copies that projects keep in the Project folder
// ("<song>-CopyNNNNNN.wav", written by a save or unpacked from a portable
// project): what a program copy is, which project files name a file, and the
// removal of a copy that a replaced project named.
//
// A save never writes over the audio its project names: the new audio takes
// a name of its own, the project text that names it takes its place, and
// only then may the copy that the replaced text named go. A save cut short
// anywhere leaves the project with the audio it names; what may stay is a
// copy that no project names (disk space, nothing lost).
//
// Which copy may go: any file manager can duplicate a project into any
// folder, so the program can never know every project that names a copy.
// It removes only a copy that this window itself wrote for the song it has
// open (never one that was there before the window opened it), that lies in
// the Project folder, and that no project it can see names. Whatever else a
// project named stays. The look at the projects and the removal are one step
// under the folder's lock (audiocopieslock.h), which a save or an unpack
// that names an existing copy again takes too.
//
// No window here; everything runs on the thread that calls it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

#include "audiocopieslock.h"

// The highest number a copy's name carries.
constexpr int kLastAudioCopyNumber = 999999;

// The file a path leads to (links followed), by device and inode, and when
// its inode last changed (ctime).
struct FileIdentity {
    quint64 device = 0, inode = 0;
    qint64 changedNs = 0;
    bool valid = false;
    // The same file (two paths may lead to it).
    bool operator==(const FileIdentity& o) const { return valid && o.valid && device == o.device && inode == o.inode; }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
    // The very file that `seen` was, unchanged since: a file written into
    // since, or removed and made anew at its freed inode number (ext4 hands
    // the number out again at once), is another.
    bool unchangedFrom(const FileIdentity& seen) const { return *this == seen && changedNs == seen.changedNs; }
};
FileIdentity IdentityOf(const QString& path);
// The file that the descriptor `fd` has open.
FileIdentity IdentityOfOpenFile(int fd);

// True for a file name of the form of the program's copies,
// "<base>-CopyNNNNNN.wav" (exactly as the program writes it), with its base
// and number. The form alone: whether the program made the file is
// IsProgramAudioCopy's answer.
bool SplitAudioCopyName(const QString& fileName, QString* base = nullptr, int* number = nullptr);

// The song's own name in a copy's base name: every "-CopyNNNNNN" at its end
// taken off ("Track-Copy000003-Copy000001" is "Track"), so that a copy of a
// copy is named after the song and copy names never stack.
QString SongNameOf(const QString& baseName);

// "<song>-CopyNNNNNN.wav" for number n.
QString AudioCopyFileName(const QString& song, int n);

// The one test of a program copy: a name of the copies' form, holding only
// what a project text holds, in the Project folder, links resolved (a link
// elsewhere that bears such a name is not one, nor is a file of that name in
// any other folder). A name not yet taken in the folder counts by its form.
bool IsProgramAudioCopy(const QString& path, const QString& projectFolder);

// The names tried one after another for audio that must not replace the file
// at `wanted`, from n = 1: `wanted` itself, then for a copy's name
// "<base>-CopyNNNNNN.wav" the following numbers of its series up to the last
// and on from the first (every number once), for any other name
// "<stem>-2.<suffix>", "<stem>-3.<suffix>", ...; empty past the last.
std::function<QString(int)> NamesFrom(const QString& wanted);

// The audio file a project file names, and the file found there when it
// was read. Only regular files are read, and no more of them than a project
// text can hold; nothing when there is no project. `unknown`: a regular file
// that may be a project but could not be read as one (too large, unreadable,
// no audio line): what it names, if anything, is not known.
struct NamedAudio {
    QString path;
    FileIdentity file;
    bool unknown = false;
    bool named() const { return !path.isEmpty(); }
};
// Read up to the audio line only; with `bytesLeft`, no more than the bytes
// left, which the reading spends (a file whose audio line is not within
// them is `unknown`).
NamedAudio ProjectAudioOf(const QString& projectPath, qint64* bytesLeft = nullptr);

// The audio copies a window wrote itself (a save, a portable project
// unpacked) since it opened the song it has open, each as the file it
// wrote: the only copies its later saves may remove.
class WrittenCopies {
public:
    void note(const QString& path);
    // `audio` is a copy noted here, and the name still leads to that very
    // file, unchanged.
    bool wrote(const NamedAudio& audio) const;
    // A copy removed is no longer this window's: another window may write a
    // file under its name.
    void drop(const QString& path);
    void forget()
    {
        copies.clear();
        putOff.clear();
    }
    // A copy whose removal was put off (another program held the lock), to
    // be tried again by a later removal; takePutOff takes them off the list.
    void putOffRemoval(const NamedAudio& copy) { putOff << copy; }
    QList<NamedAudio> takePutOff();

private:
    QList<NamedAudio> copies;
    QList<NamedAudio> putOff;
};

// What the looks at the projects in the removals of one save or unpack (every
// copy, every try) may cost the window: the bytes read, and the time its
// thread runs while it looks (not while it waits for the lock, nor while the
// machine runs others). Run out, the copy looked for stays, as for a project
// that cannot be read.
constexpr qint64 kProjectLookBytes = 4 * 1024 * 1024;
constexpr int kProjectLookMs = 300;
class ProjectLook {
public:
    // One look starts, and ends (its time counted).
    void beginLook();
    void endLook();
    bool runOut() const;
    qint64* bytesLeft() { return &bytesLeft_; }

private:
    qint64 startedMs_ = -1;
    qint64 spentMs_ = 0;
    qint64 bytesLeft_ = kProjectLookBytes;
};

// After a project naming `replaced` was replaced by one naming another file:
// moves `replaced` to the user's Trash when this window wrote it
// (`written`), it is a program copy of `projectFolder`, still the very file
// that was named, named by no project file in `folders` nor by any of
// `projects` (a file there that could not be read as a project counts as
// naming it), and held by no writer; the projects are read, and the copy
// moved, under the folder's lock, waited for as long as `wait` allows (the
// copy stays when the lock does not come, put off on `written` for a later
// removal). The projects are read as far as `look` allows. A copy removed
// leaves `written`. Returns where the copy is in the Trash, empty when it
// stayed.
QString RemoveCopyNamedByNoProject(const NamedAudio& replaced, WrittenCopies& written, const QString& projectFolder,
                                   const QStringList& folders, const QStringList& projects, LockWait& wait,
                                   ProjectLook& look);

// Tests: called with the copy's path once a removal has found that no
// project names it, under the lock, before the copy goes. Returns the hook
// installed before.
using CopyRemovalHook = std::function<void(const QString& path)>;
CopyRemovalHook SetCopyRemovalHook(CopyRemovalHook hook);

// Tests: called in a removal's look at the projects with each project file
// about to be read, on the thread that looks (its time counts as the look's).
// Returns the hook installed before.
using ProjectLookHook = std::function<void(const QString& project)>;
ProjectLookHook SetProjectLookHook(ProjectLookHook hook);
