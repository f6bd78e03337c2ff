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

void MainWindow::undoApplyState(const QString& text, const QString& audioPath)
{
    LV_DEBUG("MainWindow::executeFromUndoCommand");
    if (audioPath != workFiles.GetWorkFilePath() && FileExists(audioPath) && songOpener)
        songOpener->reopenAudioFileForUndo(audioPath);
    chart->EnableRefresh(false);
    chart->ResetOverlays(false, false, false);
    restoreProject(text);
    chart->EnableRefresh(true);
    chart->RefreshCtrl(true);
    // A step whose audio file is gone keeps the file that plays.
    if (FileExists(audioPath) && audioPath != workFiles.GetWorkFilePath()) {
        workFiles.SetWorkFilePath(audioPath);
        restartChordsOnNewWorkFile();
    }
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
