// Portable project files (".plj"): one project file and its audio in a
// single file, for moving a project to another computer. Layout: the audio
// file's name (UTF-8, zero-terminated, in a 260-byte field), the project
// text's size (32-bit little-endian), the project text, then the audio bytes.
//
// A portable file comes from other computers: everything read from it is
// checked before anything is written, and the unpacked files appear only
// when complete. No window is involved here; the main window shows the
// messages (project/mainwindowportable.cpp).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

#include "atomicfile.h"
#include "audiocopieslock.h"

namespace portable {

constexpr int kNameField = 260;
constexpr int kHeaderBytes = kNameField + 4;
constexpr int kMaxNameBytes = 255;

enum class Error {
    None,
    NoAudioPath,      // the project names no audio file
    NameTooLong,      // the audio file's name does not fit a portable file
    CannotCreate,     // the portable file cannot be made
    CannotOpenAudio,  // the audio file cannot be read
    AudioNotAFile,    // the audio path names a device, a FIFO or a folder
    CannotReadProject,
    WriteFailed,      // disk full or another write error (nothing is left behind)
    NotFound,         // no portable file at the path
    NotAFile,         // the path names a FIFO, a device or a folder (never read)
    CannotOpen,       // it cannot be read
    BadName,          // the stored audio name is not a plain file name
    BadSize,          // the stored project size does not fit the file
    Damaged,          // the project text names no audio file
    CannotCreateProject,
    CannotCreateAudio,
    AudioLost,        // the unpacked audio was gone before the project took its place
    AudioLostAfterProject,  // ... gone once the project had taken its place (it names a file that is not there)
    ProjectChanged,   // the project file to replace changed since the user agreed (another window saved it):
                      // nothing was written
    ReplaceBusy,      // another program held the lock of replacing a project file of its folder past the wait,
                      // the file unchanged: nothing was written
};

// Writes the portable file from a project file on disk and the audio it
// names. *audioPath receives the audio path read from the project; a failed
// write (CannotCreate, WriteFailed) says its cause in *failure.
Error Write(const QString& projectPath, const QString& portablePath, QString* audioPath,
            FileWriteFailure* failure = nullptr);

// What a portable file holds, read and checked.
struct Contents {
    QString audioName;     // a plain file name
    QByteArray projectText;
    qint64 audioOffset = 0;
};
Error ReadContents(const QString& portablePath, Contents* contents);

// True for a name that is a file name and nothing else: no folder parts, no
// NUL, not "." or "..", at most kMaxNameBytes bytes of UTF-8.
bool IsPlainFileName(const QString& name);

// The project text with its (first) audio_file_path line pointing at
// audioPath and any other audio_file_path line dropped; empty when the text
// has no such line.
QString PointAtAudio(const QString& projectText, const QString& audioPath);

// True for a file name that one of the program's clean-ups of a folder
// takes: its temporary files, the working files' series, hidden names.
bool CleanUpsMayTake(const QString& fileName);

// The file name under which the audio of a portable file is unpacked: the
// stored name with what the project text cannot hold replaced (a double
// quote becomes "'", tabs and line breaks blanks); when that would be the
// unpacked project's file name or the portable file's own name (compared
// without case), "<base>-Audio.wav" in its place; when the clean-ups would
// take it, "<project>-Copy000001.wav" (the project's base name).
QString UnpackedAudioName(const QString& storedName, const QString& projectFileName, const QString& portableFileName);

// Where a portable file is unpacked. The audio never replaces a file: when
// its name is taken by another file (another project's song), the same
// audio already there under that name (or a later one of the names tried,
// NamesFrom in audiocopies.h) is named again, otherwise the first free name
// is claimed as the audio is put there, and the project names it. The
// project replaces its target only when the user agreed to (it was there
// when asked); a project file that appears meanwhile is never written over
// (CannotCreateProject, EEXIST).
struct UnpackTargets {
    QString project;
    QString audio;
    bool replaceProject = false;
    // The last look, right before the project replaces its target, whether
    // the file there changed since the user agreed to replace it.
    std::function<bool()> projectChanged;
    // The user agreed to replace it while another program held the lock of
    // replacing (ReplaceBusy before): should the lock still not come, it is
    // replaced without it, after the last look.
    bool withoutGuard = false;
};

// Unpacks into the two targets: the audio first, complete, under a name no
// project names yet (or the same audio already there, named again under the
// lock of the copies' folder, audiocopieslock.h), then the project text
// naming it takes its place. A cut short unpack leaves the project file
// that was there with the audio it names; audio claimed here goes again
// (only the very file written). A failed write says its cause in *failure;
// *audioWritten is the audio file the project names, and *audioClaimed tells
// whether it was written here (else the same audio was there already).
// AudioLost: the audio was gone (or changed) before the project was put in
// place, which then was not; AudioLostAfterProject: it went after that.
// The look whether the project file to replace changed since the question
// (targets.projectChanged) and its replacement are one step under the lock
// of replacing it (projectreplacelock.h); when that lock does not come, a
// file that is there is not replaced (ReplaceBusy) unless
// targets.withoutGuard, and one that went meanwhile takes its name only
// while nobody has it.
// The lock is waited for as long as `wait` allows: when it does not come,
// the audio is written anew under a free name.
Error Unpack(const QString& portablePath, const Contents& contents, const UnpackTargets& targets, LockWait& wait,
             FileWriteFailure* failure = nullptr, QString* audioWritten = nullptr, bool* audioClaimed = nullptr);

}  // namespace portable
