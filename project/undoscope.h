// One undoable change as a scope: it takes the before-snapshot when made,
// records one step when committed, and leaves nothing behind when dropped.
//
//     CUndoScope scope(history);          // or (history, recordUndo)
//     if (chart->AddMarker(...)) scope.commit();
//
// A drag keeps one scope from press to release.
#pragma once

#include <QString>

#include "projecthistory.h"

class CUndoScope {
public:
    // active false: a scope that records nothing (setters called with
    // "no undo step").
    explicit CUndoScope(CProjectHistory& history, bool active = true);
    CUndoScope(const CUndoScope&) = delete;
    CUndoScope& operator=(const CUndoScope&) = delete;

    // One step from the state when the scope was made to the live state.
    void commit();
    // The same, but only when the project text differs from the one taken
    // when the scope was made (a change that came to nothing is no step).
    void commitIfChanged();
    // The same for a destructive audio edit that moved the work file; moved
    // is how the edit moved the song's timeline (nothing: its length stayed).
    void commitAudio(const QString& oldAudio, const QString& newAudio, const TimelineChange& moved = TimelineChange());
    bool isActive() const { return active; }

private:
    CProjectHistory& history;
    bool active;
    QString before;
};
