// The chord list's edits as plain functions over a list: the chord lane's
// commands (remove, create in an empty stretch) and the adjustments that keep
// the chords in step with a cut, a silenced range or inserted audio. Both the
// main window and the detail editing window call these; neither keeps a copy.
#pragma once

#include <QList>
#include <QString>

#include "chordentry.h"

namespace chordlist {

using Chords = QList<ChordEntry>;

// The index of the chord sounding at t (the first whose span holds it: a
// time exactly on a change belongs to the earlier chord); -1 when none does.
// The last chord lasts to songLength.
int ChordAt(const Chords& chords, double t, double songLength);

enum class RemoveKind { Right, Left, Blank };
// Removes chord i: Right lets the next chord start where it started, Left
// lets the previous chord run on, Blank names it "N". Right without a next
// chord, or a bad index, changes nothing.
Chords RemoveChord(const Chords& chords, int i, RemoveKind kind);

// The run of "N" entries around entry i and the stretch it covers.
struct EmptyArea {
    int first = -1;
    int last = -1;
    double start = 0;
    double end = 0;
};
EmptyArea EmptyAreaAround(const Chords& chords, int i, double songLength);

// Where a new chord sits in an empty area: 0 fills it, 1 starts at its start,
// 2 ends at its end, 3 lies inside it.
Chords CreateChord(const Chords& chords, const EmptyArea& area, const QString& name, int position, double chosenStart,
                   double chosenEnd);

// After the range start..end was removed from the audio.
Chords CutRange(const Chords& chords, double start, double end);
// After the range start..end was silenced.
Chords SilenceRange(const Chords& chords, double start, double end);
// After length seconds of silence or audio were inserted at position.
Chords InsertAt(const Chords& chords, double position, double length);

}  // namespace chordlist
