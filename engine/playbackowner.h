// What the playback engine reports to the window that owns it. Both the main
// window and the detail editing window implement it; the engine finds it in
// its owner with a checked cast. Both calls arrive on the GUI thread.
#pragma once

class CPlaybackOwner {
public:
    virtual ~CPlaybackOwner() = default;
    // The output stream's state changed: 0 stopped, 1 playing, 2 stalled, 3 paused.
    virtual void playbackStateChanged(int state) = 0;
    // Production progress in percent, ending with 100 (queued from the
    // producer thread).
    virtual void playbackProgress(int percent) = 0;
};
