// The undo history of one window's project: Qt's undo stack (no limit) holding
// one ProjectChangeCommand per recorded change, each with the project text and
// the working audio file before and after the change.
//
// Snapshots share their unchanged lines: a text is stored as a list of lines,
// and every line equal to the line at the same place of the previous stored
// snapshot reuses that line's storage, so a thousand steps of a large project
// cost little more than their changed lines.
//
// A change is recorded through a scope (undoscope.h), never by hand.
#pragma once

#include <QSet>
#include <QString>
#include <QUndoCommand>
#include <QVector>

#include "timelinechange.h"

class CUndoTarget;
class QUndoStack;

// A project text stored with its lines shared with the previous snapshot.
class CSharedSnapshot {
public:
    CSharedSnapshot() = default;
    CSharedSnapshot(const QString& text, const CSharedSnapshot* previous);
    QString text() const;
    bool isEmpty() const { return lines.isEmpty(); }
    // Bytes held by line storage that no earlier snapshot shares (for measuring).
    const QVector<QString>& storedLines() const { return lines; }

private:
    QVector<QString> lines;
};

class CProjectHistory {
public:
    // The stack is the window's (it owns it); the target is the window.
    CProjectHistory(CUndoTarget& target, QUndoStack& stack);

    // While suppressed (a project or snapshot is being read) nothing is recorded.
    void setSuppressed(bool suppressed) { suppressedFlag = suppressed; }
    bool isSuppressed() const { return suppressedFlag; }

    // Records one step: beforeText and the live state's text now. With
    // audioChanged the step switches between the two work files, and moved
    // says how the edit moved the song's timeline.
    void record(const QString& beforeText, bool audioChanged, const QString& oldAudio, const QString& newAudio,
                const TimelineChange& moved = TimelineChange());
    // Every recorded step has an id of its own (from 1, never reused); 0
    // before the first one. Another window pairs its entries with steps by id.
    int lastRecordedId() const { return lastId; }
    // Undoes the step that undo would undo now, or redoes the one redo would
    // redo, only when it is the step with this id; false otherwise.
    bool undoStep(int id);
    bool redoStep(int id);
    // Empties the stack; the given text (the state just opened) becomes the committed one.
    void reset(const QString& committedText);
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    int count() const;
    // How many steps undo can take back from the state shown now.
    int undoableCount() const;

    // The working audio files that the steps switch between.
    QSet<QString> namedAudioFiles() const;

    // The text of the latest recorded, opened or restored state.
    QString committedText() const { return committed.text(); }
    void setCommittedText(const QString& text);
    CUndoTarget& target() { return targetWindow; }

private:
    CUndoTarget& targetWindow;
    QUndoStack& undoStack;
    int stepIdAt(int index) const;

    bool suppressedFlag = false;
    CSharedSnapshot committed;
    int lastId = 0;
};

// One recorded change. The first redo (done by the stack when the step is
// pushed) only arms the command: the change is already in place.
class ProjectChangeCommand : public QUndoCommand {
public:
    ProjectChangeCommand(CUndoTarget& target, const CSharedSnapshot& before, const CSharedSnapshot& after,
                         const QString& beforeAudio, const QString& afterAudio, int stepId = 0,
                         const TimelineChange& moved = TimelineChange());
    void undo() override;
    void redo() override;
    QString before() const { return beforeText.text(); }
    QString after() const { return afterText.text(); }
    QString beforeAudio() const { return beforeAudioPath; }
    QString afterAudio() const { return afterAudioPath; }
    int stepId() const { return stepIdValue; }
    TimelineChange timelineChange() const { return moved; }

private:
    CUndoTarget& window;
    CSharedSnapshot beforeText;
    CSharedSnapshot afterText;
    QString beforeAudioPath;
    QString afterAudioPath;
    int stepIdValue;
    TimelineChange moved;
    bool armed = false;
};
