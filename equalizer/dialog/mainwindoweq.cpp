// MainWindow: the equaliser dialog, the presets of the song and its loops
// (what plays is the preset of the area under the play position), the
// dialog's undo steps, its preset list for the loop dialog, and the effects
// on each new playback stream and on export render streams.
#include "mainwindow.h"

#include "eqdlg.h"
#include "logging.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "wavectrl.h"

#include <QScopedValueRollback>
#include <cmath>


void MainWindow::initEqualiser()
{
    if (!eqDialog) {
        eqDialog = new EQDlg(this);
        eqDialog->hide();
        connect(eqDialog, &EQDlg::presetChanged, this, &MainWindow::on_eqPresetChanged);
    }
    eqDialog->loadPresets(nullptr, true);
}

void MainWindow::showEqDialog()
{
    if (!eqDialog) return;
    if (eqDialog->isHidden()) eqDialog->show();
    eqDialog->raise();
}

void MainWindow::on_eqPresetChanged(LV_PRESET_DATA& preset, bool undoAvailable)
{
    LV_DEBUGV("undoAvailable", undoAvailable);
    changeLRVolumeSlider(preset);
    if (eqChangeFromWindow) return;
    // The step of the open dialog starts at its first change.
    if (!undoAvailable && !eqDialogScope && eqDialog && eqDialog->isVisible())
        eqDialogScope = std::make_unique<CUndoScope>(*history);
    const double seconds = sliderSeconds();
    chart->UpdateLoopValuesAtPosition(seconds, nullptr, nullptr, nullptr, &preset);
    chart->GetLoopValuesAtPosition(seconds, nullptr, nullptr, nullptr, &areaEq, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
    if (undoAvailable) {
        chart->RefreshCtrl(true);
        commitEqDialogChanges();
    }
}

void MainWindow::commitEqDialogChanges()
{
    if (std::unique_ptr<CUndoScope> step = std::move(eqDialogScope)) step->commitIfChanged();
}

void MainWindow::applyEqPreset(const LV_PRESET_DATA& preset)
{
    if (!eqDialog) return;
    QScopedValueRollback<bool> fromWindow(eqChangeFromWindow, true);
    eqDialog->applyPreset(preset);
}

void MainWindow::changeLRVolumeSlider(const LV_PRESET_DATA& preset)
{
    bool sent = false;
    const char* sliders[2] = {"balanceL", "balanceR"};
    for (int side = 0; side < 2; ++side) {
        const double dB = preset.values[std::size_t(side)];
        if (dB == areaEq.values[std::size_t(side)] || !std::isfinite(dB)) continue;
        sendBackendSignalToQML(sliders[side], "value", EqBalanceSliderPosition(dB), false);
        sent = true;
    }
    if (sent) LV_DEBUG("balance sliders follow the preset");
}

// A new song starts flat; a reopened working file (after an edit, undo or
// redo) keeps the setting in effect on its new stream.
void MainWindow::resetEQPreset(bool keep)
{
    LV_DEBUGV("keep", keep);
    if (!eqDialog) return;
    const lvaudio::Handle stream = engine ? engine->GetPlaybackStream() : 0;
    if (!keep) {
        eqDialogScope.reset();  // changes made to the song before are no step of this one
        CurrentEqPreset.reset();
        {
            QScopedValueRollback<bool> fromWindow(eqChangeFromWindow, true);
            eqDialog->resetEqualizerFX(stream, true);
        }
        chart->UpdateLoopValuesAtPosition(sliderSeconds(), nullptr, nullptr, nullptr, &CurrentEqPreset);
        return;
    }
    const LV_PRESET_DATA kept = CurrentEqPreset;
    eqDialog->resetEqualizerFX(stream, false);
    applyEqPreset(kept);
    // The area's own preset is applied again by the next look at the area.
    areaEq.values[0] = -99999.0;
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
