// How an edit of the song's audio moved its timeline: `removed` seconds taken
// out at `at` and `inserted` seconds put in there. A time at or after that
// place follows the music it marked; a time inside a removed stretch goes to
// where the stretch was. An undo step keeps the change of its edit, so undo
// and redo move the play position with the music as the edit did.
#pragma once

struct TimelineChange {
    double at = 0.0;
    double removed = 0.0;
    double inserted = 0.0;

    static TimelineChange Insertion(double at, double seconds) { return {at, 0.0, seconds > 0 ? seconds : 0.0}; }
    static TimelineChange Removal(double from, double to) { return {from, to > from ? to - from : 0.0, 0.0}; }

    bool movesTime() const { return removed > 0.0 || inserted > 0.0; }
    // The change that takes it back (the undo of the edit).
    TimelineChange inverse() const { return {at, inserted, removed}; }
    // Where a time of the song before the change lies after it. A time less
    // than `snap` before the place counts as at it (a position shown in
    // steps lies up to a step before the time it was put at).
    double map(double seconds, double snap = 0.0) const
    {
        if (!movesTime()) return seconds;
        if (seconds < at && seconds > at - snap) seconds = at;
        if (seconds < at) return seconds;
        if (seconds < at + removed) return at + inserted;
        return seconds - removed + inserted;
    }
};
