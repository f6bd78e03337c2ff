// Entry points of parts of the program that are not built yet: the equaliser, the detail editing window, recording and export, and the companion
// program. The control panel, the keys and the chart already
// call them; each does nothing until its part lands, and the menu entries that
// lead to them stay disabled.
#include "mainwindow.h"

#include <QCursor>
#include <QMenu>

// Balance and the master and loop presets land with the master equaliser.
void MainWindow::balanceLValueChanged(int) {}
void MainWindow::balanceRValueChanged(int) {}
void MainWindow::resetBalance() {}
void MainWindow::applyEqPreset(const LV_PRESET_DATA&) {}
void MainWindow::changeLRVolumeSlider(const LV_PRESET_DATA&) {}
// The chord lane's menu lands with chord recognition.
