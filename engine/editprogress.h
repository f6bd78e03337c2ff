// What a long file edit reports while it runs: the share done, and whether
// the window that started it wants it to stop. The edit calls it on the
// thread it runs on; the receiver passes what it shows on to the GUI thread.
#pragma once

class CEditProgress {
public:
    virtual ~CEditProgress() = default;
    // percent of the work done (0..100); false asks the edit to stop.
    virtual bool editProgress(int percent) = 0;
};
