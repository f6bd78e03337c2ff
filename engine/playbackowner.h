// What the playback engine reports to the window that owns it. Both the main
// window and the detail editing window implement it; the engine finds it in
// its owner with a checked cast. All calls arrive on the GUI thread.
#pragma once

#include <cstdint>

// Where a production is heard in the engine's output stream, in frames of
// that stream (its position count since the last Play from rest).
struct PlaybackSeam {
    std::int64_t endsAt = 0;   // where what was queued before it ends (a pause before a repeat starts there)
    std::int64_t soundAt = 0;  // where its sound starts
    double songFrame = 0.0;    // the song's frame heard there
    double timeFactor = 1.0;   // of its sound, as the time-stretch applies it
    // It jumps (another place of the song, or after a pause) rather than
    // going on from what is heard before it.
    bool jump = false;
    // A Play from rest: the output stream starts anew with it, at frame 0.
    bool fromRest = false;
};

class CPlaybackOwner {
public:
    virtual ~CPlaybackOwner() = default;
    // The output stream's state changed: 0 stopped, 1 playing, 2 stalled, 3 paused.
    virtual void playbackStateChanged(int state) = 0;
    // Production progress in percent, ending with 100 (queued from the
    // producer thread).
    virtual void playbackProgress(int percent) = 0;
    // A production is queued (every Play, change, jump, loop repeat or
    // continuation): called from inside the call that queues it, before any
    // of its audio can be heard, once for each production and in order, so
    // whatever goes with the output stream can follow the seam however late
    // this thread runs.
    virtual void playbackSeamQueued(const PlaybackSeam&) {}
};
