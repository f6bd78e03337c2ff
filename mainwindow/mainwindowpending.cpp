// Entry points of parts of the program that are not built yet: the equaliser, the detail editing window, recording and export, the companion
// program and the playlist. The control panel, the keys and the chart already
// call them; each does nothing until its part lands, and the menu entries that
// lead to them stay disabled.
#include "mainwindow.h"

#include <QCursor>
#include <QMenu>

// The playlist lands with the playlist handler.
void MainWindow::clickedInPlaylistAddButton() {}
void MainWindow::onMenu_openPlaylist() {}
void MainWindow::selectPlaylistEntry(int) {}
void MainWindow::removePlaylistEntries(const QString&) {}
void MainWindow::fileDroppedInPlaylist(const QString&) {}
void MainWindow::savePlaylistAs() {}
// Balance and the master and loop presets land with the master equaliser.
void MainWindow::balanceLValueChanged(int) {}
void MainWindow::balanceRValueChanged(int) {}
void MainWindow::resetBalance() {}
void MainWindow::applyEqPreset(const LV_PRESET_DATA&) {}
void MainWindow::changeLRVolumeSlider(const LV_PRESET_DATA&) {}
// The chord lane's menu lands with chord recognition.
