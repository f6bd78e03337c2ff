// What the undo history needs of the window whose project it records: the
// project text of the live state, the working audio file, and bringing the
// window to a recorded state. The main window implements it.
#pragma once

#include <QString>

#include "timelinechange.h"

class CUndoTarget {
public:
    virtual ~CUndoTarget() = default;

    // The project text built from the live state (no side effects).
    virtual QString undoProjectText() = 0;
    // The working WAV the engine plays.
    virtual QString undoWorkFile() = 0;
    // Brings the window to a recorded state: reopens audioPath when it differs
    // from the work file, then applies the text (the window's snapshot restore).
    // moved: how going there moves the song's timeline (the play position
    // goes with the music it is on).
    virtual void undoApplyState(const QString& text, const QString& audioPath, const TimelineChange& moved) = 0;
    // A step was recorded: the project now has unsaved changes.
    virtual void undoStepRecorded() = 0;
    // Steps were dropped (the steps a new one replaced after an undo, or the
    // whole history): audio files that only they named are no longer needed.
    virtual void undoStepsDropped() {}
};
