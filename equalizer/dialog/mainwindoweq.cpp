// MainWindow: the equaliser dialog, its preset list for the loop dialog, the
// effects on each new playback stream and on export render streams.
#include "mainwindow.h"

#include "eqdlg.h"
#include "logging.h"
#include "stretchplayer.h"

void MainWindow::initEqualiser()
{
    if (!eqDialog) {
        eqDialog = new EQDlg(this);
        eqDialog->hide();
    }
    eqDialog->loadPresets(nullptr, true);
}

void MainWindow::showEqDialog()
{
    if (!eqDialog) return;
    if (eqDialog->isHidden()) eqDialog->show();
    eqDialog->raise();
}

// A new song starts flat; a reopened working file (after an edit, undo or
// redo) keeps the setting in effect on its new stream.
void MainWindow::resetEQPreset(bool keep)
{
    LV_DEBUGV("keep", keep);
    if (!eqDialog) return;
    const lvaudio::Handle stream = engine ? engine->GetPlaybackStream() : 0;
    if (!keep) {
        CurrentEqPreset.reset();
        eqDialog->resetEqualizerFX(stream, true);
        return;
    }
    const LV_PRESET_DATA kept = CurrentEqPreset;
    eqDialog->resetEqualizerFX(stream, false);
    eqDialog->applyPreset(kept);
}

// The render stream of an export piece gets its own set of effects from the
// piece's preset; stream 0 takes the set off the last render stream.
void MainWindow::applyEqPresetForExport(lvaudio::Handle stream, const LV_PRESET_DATA& preset)
{
    if (eqDialog) eqDialog->applyEQLevelDataForExport(stream, preset);
}

QStringList MainWindow::eqPresetNames() const { return eqDialog ? eqDialog->presetNames() : QStringList(); }

bool MainWindow::copyEqPresetByName(const QString& name, LV_PRESET_DATA* target) const
{
    return eqDialog && eqDialog->copyPresetByName(name, target);
}
