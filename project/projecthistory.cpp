// The undo history, its command, shared snapshots and the change scope.
#include "projecthistory.h"

#include <QUndoStack>

#include "logging.h"
#include "undoscope.h"
#include "undotarget.h"

// ---------------------------------------------------------------- snapshots

CSharedSnapshot::CSharedSnapshot(const QString& text, const CSharedSnapshot* previous)
{
    // A text that ends in '\n' gives a trailing empty line, so text() rebuilds the text exactly.
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('\n'));
    lines.reserve(parts.size());
    const QVector<QString>* old = previous ? &previous->lines : nullptr;
    for (int i = 0; i < parts.size(); ++i) {
        // Assigning the old QString shares its storage. A line that moved to another index, for
        // example after an inserted line, does not match and is copied anew.
        if (old && i < old->size() && parts[i] == old->at(i)) lines << old->at(i);
        else lines << parts[i].toString();
    }
}

QString CSharedSnapshot::text() const
{
    int size = 0;
    // Reserves for every line plus a separator, one character more than the join needs.
    for (const QString& line : lines) size += line.size() + 1;
    QString out;
    out.reserve(size);
    for (int i = 0; i < lines.size(); ++i) {
        if (i) out += QLatin1Char('\n');
        out += lines[i];
    }
    return out;
}

// ---------------------------------------------------------------- history

CProjectHistory::CProjectHistory(CUndoTarget& target, QUndoStack& stack) : targetWindow(target), undoStack(stack)
{
    // A limit of 0 means the stack has no limit.
    undoStack.setUndoLimit(0);
}

void CProjectHistory::record(const QString& beforeText, bool audioChanged, const QString& oldAudio,
                             const QString& newAudio, const TimelineChange& moved)
{
    // While a project or snapshot is being read, nothing is recorded and committed is left as it
    // is.
    if (suppressedFlag) return;
    // The before-text is as a rule the committed state: its lines are shared.
    const CSharedSnapshot before(beforeText, &committed);
    const QString work = targetWindow.undoWorkFile();
    // Without an audio change both paths are the current work file, so undo and redo keep it.
    const QString beforeAudio = audioChanged ? oldAudio : work;
    const QString afterAudio = audioChanged ? newAudio : work;
    committed = CSharedSnapshot(targetWindow.undoProjectText(), &before);
    // This must be read before the push, which discards the redo steps.
    const bool dropsRedoSteps = undoStack.canRedo();
    // The macro becomes a parent holding this one command. That is why namedAudioFiles and
    // stepIdAt look at children.
    undoStack.beginMacro(QStringLiteral("Project Changed"));
    // Ids start at 1 and only grow. A timeline move is kept only with an audio change.
    undoStack.push(new ProjectChangeCommand(targetWindow, before, committed, beforeAudio, afterAudio, ++lastId,
                                            audioChanged ? moved : TimelineChange()));
    undoStack.endMacro();
    targetWindow.undoStepRecorded();
    if (dropsRedoSteps) targetWindow.undoStepsDropped();
}

void CProjectHistory::reset(const QString& committedText)
{
    // This is read before the clear; the target hears of dropped steps only when there were some.
    const bool hadSteps = undoStack.count() > 0;
    undoStack.clear();
    setCommittedText(committedText);
    if (hadSteps) targetWindow.undoStepsDropped();
}

QSet<QString> CProjectHistory::namedAudioFiles() const
{
    QSet<QString> files;
    for (int i = 0; i < undoStack.count(); ++i) {
        const QUndoCommand* entry = undoStack.command(i);
        // qMax(1, …) makes a command without children be examined once as itself.
        for (int c = 0; c < qMax(1, entry->childCount()); ++c) {
            // Commands of other types are skipped.
            const auto* step = dynamic_cast<const ProjectChangeCommand*>(entry->childCount() ? entry->child(c) : entry);
            if (!step) continue;
            files << step->beforeAudio() << step->afterAudio();
        }
    }
    return files;
}

// The new committed snapshot shares its unchanged lines with the old one.
void CProjectHistory::setCommittedText(const QString& text) { committed = CSharedSnapshot(text, &committed); }

bool CProjectHistory::undo()
{
    if (!undoStack.canUndo()) return false;
    undoStack.undo();
    return true;
}

bool CProjectHistory::redo()
{
    if (!undoStack.canRedo()) return false;
    undoStack.redo();
    return true;
}

int CProjectHistory::stepIdAt(int index) const
{
    // An out-of-range index gives 0, which no recorded step has.
    if (index < 0 || index >= undoStack.count()) return 0;
    const QUndoCommand* entry = undoStack.command(index);
    const auto* step = dynamic_cast<const ProjectChangeCommand*>(entry->childCount() ? entry->child(0) : entry);
    return step ? step->stepId() : 0;
}

bool CProjectHistory::undoStep(int id)
{
    // The step before index() is the one undo would undo. An id of 0 or less never matches.
    if (id <= 0 || stepIdAt(undoStack.index() - 1) != id) return false;
    undoStack.undo();
    return true;
}

bool CProjectHistory::redoStep(int id)
{
    // The step at index() is the one redo would redo.
    if (id <= 0 || stepIdAt(undoStack.index()) != id) return false;
    undoStack.redo();
    return true;
}

bool CProjectHistory::canUndo() const { return undoStack.canUndo(); }
bool CProjectHistory::canRedo() const { return undoStack.canRedo(); }
int CProjectHistory::count() const { return undoStack.count(); }
// index() counts the commands before the current position, which are the undoable ones.
int CProjectHistory::undoableCount() const { return undoStack.index(); }

// ---------------------------------------------------------------- command

ProjectChangeCommand::ProjectChangeCommand(CUndoTarget& target, const CSharedSnapshot& before,
                                           const CSharedSnapshot& after, const QString& beforeAudio,
                                           const QString& afterAudio, int stepId, const TimelineChange& timeline)
    : window(target),
      beforeText(before),
      afterText(after),
      beforeAudioPath(beforeAudio),
      afterAudioPath(afterAudio),
      stepIdValue(stepId),
      moved(timeline)
{
}

// Undo restores the before text and audio, and moves the timeline back by the inverse change.
void ProjectChangeCommand::undo() { window.undoApplyState(beforeText.text(), beforeAudioPath, moved.inverse()); }

void ProjectChangeCommand::redo()
{
    // The first redo comes from the push; the change is already applied, so it only arms the
    // command.
    if (armed) window.undoApplyState(afterText.text(), afterAudioPath, moved);
    else armed = true;
}

// ---------------------------------------------------------------- scope

CUndoScope::CUndoScope(CProjectHistory& h, bool isActive) : history(h), active(isActive && !h.isSuppressed())
{
    // The text is captured only when the scope is active and history is not suppressed.
    if (active) before = history.target().undoProjectText();
}

void CUndoScope::commit()
{
    if (!active) return;
    // Deactivating first makes a second commit do nothing.
    active = false;
    history.record(before, false, QString(), QString());
}

void CUndoScope::commitIfChanged()
{
    // When the text is unchanged no step is recorded; the scope ends either way.
    if (active && history.target().undoProjectText() != before) commit();
    active = false;
}

void CUndoScope::commitAudio(const QString& oldAudio, const QString& newAudio, const TimelineChange& moved)
{
    if (!active) return;
    // An audio commit records a step even when the project text did not change.
    active = false;
    history.record(before, true, oldAudio, newAudio, moved);
}
