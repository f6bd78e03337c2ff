// MainWindow: the balance sliders "balanceL" and "balanceR" set the two
// channel volumes of the preset in effect, which is stored in the area at
// the play position. Each change is one undo step.
#include "mainwindow.h"

#include "eqdlg.h"
#include "logging.h"
#include "wavectrl.h"

void MainWindow::balanceLValueChanged(int value) { setBalanceVolume(0, value); }
void MainWindow::balanceRValueChanged(int value) { setBalanceVolume(1, value); }

void MainWindow::setBalanceVolume(int index, int sliderValue)
{
    LV_DEBUGV("Value", sliderValue);
    const double dB = EqBalanceVolume(sliderValue);
    double& volume = CurrentEqPreset.values[std::size_t(index)];
    if (volume == dB) return;
    CUndoScope change(*history);
    volume = dB;
    CurrentEqPreset.name = QStringLiteral("Custom");
    storeBalance();
    change.commit();
}

void MainWindow::resetBalance()
{
    if (CurrentEqPreset.values[0] == 0.0 && CurrentEqPreset.values[1] == 0.0) return;
    CUndoScope change(*history);
    CurrentEqPreset.values[1] = 0.0;
    CurrentEqPreset.values[0] = 0.0;
    CurrentEqPreset.name = QStringLiteral("Custom");
    storeBalance();
    change.commit();
}

void MainWindow::storeBalance()
{
    if (CurrentEqPreset != areaEq) {
        const LV_PRESET_DATA now = CurrentEqPreset;
        applyEqPreset(now);
        areaEq = now;
    }
    chart->UpdateLoopValuesAtPosition(sliderSeconds(), nullptr, nullptr, nullptr, &CurrentEqPreset);
}
