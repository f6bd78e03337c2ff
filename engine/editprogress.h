// What a long file function reports while it runs: the share done, how far
// into the audio it has come, and whether the window that started it wants it
// to stop. The function calls it on the thread it runs on; the receiver passes
// what it shows on to the GUI thread.
#pragma once

#include <functional>
#include <utility>

class CEditProgress {
public:
    virtual ~CEditProgress() = default;
    // percent of the work done (0..100); false asks the edit to stop.
    virtual bool editProgress(int percent) = 0;
    // Seconds of audio done so far, for work that shows how far it has read
    // (the peak scan); ignored unless the receiver wants it.
    virtual void editPosition(int /*seconds*/) {}
};

// A receiver made of two functions; an empty one is left out.
class CEditProgressFunctions : public CEditProgress {
public:
    CEditProgressFunctions(std::function<bool(int)> onProgress, std::function<void(int)> onPosition)
        : progress(std::move(onProgress)), position(std::move(onPosition))
    {
    }
    bool editProgress(int percent) override { return progress ? progress(percent) : true; }
    void editPosition(int seconds) override
    {
        if (position) position(seconds);
    }

private:
    std::function<bool(int)> progress;
    std::function<void(int)> position;
};
