// The lock of a project file's replacement, shared by every running program:
// a save or an unpack makes its last look whether the project file changed
// since it decided to replace it, and the replacement, under it, so that of
// two windows replacing one project file at once the later one always sees
// the other's file. It is held for that look and that rename only (never
// across a question, a copy of a song or a removal's look at the projects),
// so it comes within a moment, whatever other locks are held elsewhere.
//
// An advisory lock (flock) on the folder the new file is renamed into (a
// link's target's folder); nothing is written there. Taken after the copies'
// lock (audiocopieslock.h) where both are held, never before it, and after
// the new file is written and on the disk, so that a slow disk never holds
// it.
//
// A lock that does not come within the wait is no change of the file:
// another program (stopped, or hung in that very step) holds it. The user is
// asked once whether to replace the file anyway; a file that is not there
// is put in place without it, under a name claimed only while nobody has it.
#pragma once

#include <QString>

#include "audiocopieslock.h"

class ProjectReplaceLock {
public:
    using Taken = AudioCopiesLock::Taken;

    ProjectReplaceLock() = default;
    ~ProjectReplaceLock() { release(); }
    ProjectReplaceLock(const ProjectReplaceLock&) = delete;
    ProjectReplaceLock& operator=(const ProjectReplaceLock&) = delete;

    // Takes the lock of replacing the project file at `projectPath`, waiting
    // while another program holds it for what `wait` has left. Busy: another
    // program is replacing a project file of that folder and did not finish
    // within the wait (stopped or hung in that very step).
    Taken take(const QString& projectPath, LockWait& wait);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder whose lock guards the replacement of the project file at
// `projectPath` (a link's target's folder).
QString ProjectReplaceFolder(const QString& projectPath);

// What a question says when another program held that lock for longer than
// the wait: that program, and the folder.
QString ReplacingElsewhereText(const QString& projectPath);
