// The lock of a folder of audio copies (the Project folder), shared by every
// running program: a removal of a copy decides and removes under it, and a
// save or unpack that names an existing copy again looks that the copy is
// there and puts the project text naming it in place under it. So no
// removal comes between a look and the text that relies on it, in this
// program or in another one.
//
// An advisory lock (flock) on the file ".lvcopies.lock" in the folder, which
// stays there; the kernel lets the lock go when its holder ends, killed or
// not, so a kill never leaves it taken. Taking it waits while another
// program holds it: each holds it for a few file operations only, never
// across a question or a copy of a song. A process takes it once at a time
// (never while it holds it already), so it never waits for itself.
#pragma once

#include <QString>

// The name of the lock's file in the folder.
extern const char* const kAudioCopiesLockName;

class AudioCopiesLock {
public:
    AudioCopiesLock() = default;
    explicit AudioCopiesLock(const QString& folder) { take(folder); }
    ~AudioCopiesLock() { release(); }
    AudioCopiesLock(const AudioCopiesLock&) = delete;
    AudioCopiesLock& operator=(const AudioCopiesLock&) = delete;

    // Takes the lock of `folder`, waiting for another program to let it go.
    // false when it cannot be had: no folder, no lock file and no right to
    // make one (then nobody may remove files there either), a file system
    // without locks.
    bool take(const QString& folder);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
