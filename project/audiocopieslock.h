// The lock of a folder of audio copies (the Project folder), shared by every
// running program: a removal of a copy decides and removes under it, and a
// save or unpack that names an existing copy again looks that the copy is
// there and puts the project text naming it in place under it. So no
// removal comes between a look and the text that relies on it, in this
// program or in another one. (The last look whether another window changed
// a project file, and its replacement, are guarded by a lock of their own:
// projectreplacelock.h.)
//
// An advisory lock (flock) on the file ".lvcopies.lock" in the folder, which
// stays there; the kernel lets the lock go when its holder ends, killed or
// not, so a kill never leaves it taken. A holder holds it for a few file
// operations only, never across a question or a copy of a song, but another
// program may be stopped or hang while it holds it: so nobody waits for it
// long. All the takes of one operation of a window (a save, an unpack with
// the removal after it) wait a second at most together (LockWait); when the
// lock does not come, the caller does what loses nothing (a copy stays, or
// the audio is written anew under a free name). A process takes it once at
// a time (never while it holds it already), so it never waits for itself.
//
// A lock is held on the file that the lock's name leads to: a lock file
// removed (by a tidy-up tool) or replaced while somebody waited for it or
// held it is no lock any more, and is taken again on the new file.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The name of the lock's file in the folder.
extern const char* const kAudioCopiesLockName;

// How long one operation waits for the lock, all its takes together.
constexpr int kAudioCopiesLockWaitMs = 1000;

// What is left of an operation's wait for the lock.
class LockWait {
public:
    explicit LockWait(int ms = kAudioCopiesLockWaitMs) : leftMs_(ms) {}
    int leftMs() const { return leftMs_; }
    void spend(qint64 ms) { leftMs_ = ms >= leftMs_ ? 0 : leftMs_ - int(ms); }

private:
    int leftMs_;
};

class AudioCopiesLock {
public:
    enum class Taken {
        Held,         // the lock is this program's until released
        Busy,         // another program held it for longer than `wait` had left
        Unavailable,  // nobody can take it: no folder, no lock file and no
                      // right to make one (then nobody may remove files there
                      // either), not a regular file, a file system without locks
    };

    AudioCopiesLock() = default;
    ~AudioCopiesLock() { release(); }
    AudioCopiesLock(const AudioCopiesLock&) = delete;
    AudioCopiesLock& operator=(const AudioCopiesLock&) = delete;

    // Takes the lock of `folder`, waiting while another program holds it for
    // what `wait` has left (and spending it).
    Taken take(const QString& folder, LockWait& wait);
    void release();
    bool held() const { return fd_ >= 0; }
    // Held, and the lock's name still leads to the file locked: false once
    // the file was removed or replaced, when another program may hold the
    // lock of the new file.
    bool stillHeld() const;

private:
    int fd_ = -1;
    QByteArray path_;
};

// The wait that AudioCopiesLock::take makes, for the lock of any file: the
// lock (flock) of the file that `open` opens (-1 when none can be had) is
// asked for again and again for what `wait` has left (and spends it); a
// file that `path` no longer names once it is locked was removed or replaced
// meanwhile, and the file there now is opened and asked for anew. Held:
// *held is the open file that holds the lock until it is closed.
AudioCopiesLock::Taken TakeAdvisoryLock(const QByteArray& path, const std::function<int()>& open, LockWait& wait,
                                        int* held);

// Tests: called as each take of the copies' lock ends, with what the
// operation's wait had left when it began and how it ended. Returns the hook
// installed before.
using LockTakeHook = std::function<void(int leftMs, AudioCopiesLock::Taken taken)>;
LockTakeHook SetLockTakeHook(LockTakeHook hook);
