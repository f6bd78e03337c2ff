// The main window's side of undo and redo: the undo target (project text,
// work file, applying a recorded state) and the panel's, keys' and editing
// window's undo and redo commands.
#include "mainwindow.h"

#include <QUndoStack>

#include "generalfuncs.h"
#include "logging.h"
#include "projecthistory.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "undoscope.h"
#include "wavectrl.h"

void MainWindow::takeProjectSnapshot(bool) { pairedScope = std::make_unique<CUndoScope>(*history); }

void MainWindow::pushProjectChange(bool audioChanged, const QString& audioBefore, const QString& audioAfter)
{
    std::unique_ptr<CUndoScope> change = std::move(pairedScope);
    if (!change) change = std::make_unique<CUndoScope>(*history);
    if (audioChanged) {
        workFiles.SetWorkFilePath(audioAfter);
        change->commitAudio(audioBefore, audioAfter);
        restartChordsOnNewWorkFile();
    } else {
        change->commit();
    }
}

QList<ProjectChange> MainWindow::recordedChanges() const
{
    QList<ProjectChange> out;
    for (int i = 0; i < undoStack->count(); ++i) {
        const QUndoCommand* macro = undoStack->command(i);
        const auto* step = dynamic_cast<const ProjectChangeCommand*>(macro->childCount() ? macro->child(0) : macro);
        if (!step) continue;
        out << ProjectChange{step->before(), step->after(), step->beforeAudio(), step->afterAudio()};
    }
    return out;
}

void MainWindow::undoStepsDropped()
{
    // The song's working files that no step can bring back any more go at once.
    workFiles.DeleteUnnamedVersions(history->namedAudioFiles());
}

void MainWindow::undoStepRecorded()
{
    clean = false;
    updateWindowTitle();
}

void MainWindow::undoApplyState(const QString& text, const QString& audioPath, const TimelineChange& moved)
{
    LV_DEBUG("MainWindow::executeFromUndoCommand");
    // A step whose audio file is gone keeps the file that plays.
    const bool audioChanges = audioPath != workFiles.GetWorkFilePath() && FileExists(audioPath);
    // The play position stays on the music it is on, playing or not.
    const double position = movedPosition(heardSeconds(), moved);
    const bool reopened = audioChanges && songOpener && songOpener->reopenAudioFileForUndo(audioPath);
    if (audioChanges) workFiles.SetWorkFilePath(audioPath);
    chart->EnableRefresh(false);
    chart->ResetOverlays(false, false, false);
    // Placed before the step's loops come back, so that the values of the
    // area there are taken from them.
    if (reopened) showEditPosition(qBound(0.0, position, engine->GetLengthSeconds()));
    const bool chordsCame = restoreProject(text);
    chart->EnableRefresh(true);
    chart->RefreshCtrl(true);
    if (audioChanges && !chordsCame) findChordsOnRestoredWorkFile();
    // The engine starts the reopened file at its beginning: the next play
    // starts at the position.
    if (reopened) reapplyPending = true;
    clean = false;
    updateWindowTitle();
    songLength = engine->GetLengthSeconds();
}

bool MainWindow::processUndo(bool fromKelvoRin)
{
    LV_DEBUG(QStringLiteral("Starting... fromKelvoRin: %1").arg(fromKelvoRin ? 1 : 0));
    commitEqDialogChanges();  // what the open equaliser changed comes first
    // A loop in making is the newest thing the user did: undo drops it first.
    if (dropLoopInMaking()) return true;
    if (history->undo()) return true;
    if (!fromKelvoRin) ShowMessageBox(this, "Undo", "Nothing to Undo.");
    return false;
}

bool MainWindow::processRedo(bool fromKelvoRin)
{
    LV_DEBUG(QStringLiteral("Starting... fromKelvoRin: %1").arg(fromKelvoRin ? 1 : 0));
    commitEqDialogChanges();  // what the open equaliser changed comes first
    if (history->redo()) return true;
    if (!fromKelvoRin) ShowMessageBox(this, "Redo", "Nothing to Redo.");
    return false;
}

void MainWindow::clickedInUndoButton() { processUndo(false); }
void MainWindow::clickedInRedoButton() { processRedo(false); }

// Only the step that the detail window's entry was paired with moves: a step
// recorded in between (chord recognition finishing meanwhile) is never taken
// for it.
bool MainWindow::undoFromEditingWindow(int pairId)
{
    LV_DEBUG("Undo from editing window");
    if (history->undoStep(pairId)) return true;
    LV_DEBUGV("Not the step of the editing window", pairId);
    return false;
}

bool MainWindow::redoFromEditingWindow(int pairId)
{
    LV_DEBUG("Redo from editing window");
    if (history->redoStep(pairId)) return true;
    LV_DEBUGV("Not the step of the editing window", pairId);
    return false;
}
