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
// lock (audiocopieslock.h) where both are held, never before it.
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
