// Entry points of parts of the program that are not built yet: recent files,
// the equaliser, audio editing, recording and export, the companion
// program and the playlist. The control panel, the keys and the chart already
// call them; each does nothing until its part lands, and the menu entries that
// lead to them stay disabled.
#include "mainwindow.h"

#include <QCursor>
#include <QMenu>

// The File menu as it is now (its entries for playlists and exports stay disabled).
void MainWindow::showFileMenu()
{
    if (fileMenu) fileMenu->exec(QCursor::pos());
}

// The open dialog lands with the media files.
void MainWindow::clickedInOpenButton() { onMenu_openFile(); }
// Recent files land with the projects.
void MainWindow::clickedInRecentFilesButton() {}
// The Edit popup lands with audio editing.
void MainWindow::createEditMenu() {}
// The equaliser dialog lands with the equaliser.
void MainWindow::showEqDialog() {}
// The playlist lands with the playlist handler.
void MainWindow::clickedInPlaylistAddButton() {}
void MainWindow::onMenu_openPlaylist() {}
void MainWindow::selectPlaylistEntry(int) {}
void MainWindow::removePlaylistEntries(const QString&) {}
void MainWindow::fileDroppedInPlaylist(const QString&) {}
void MainWindow::savePlaylistAs() {}
// Balance and presets land with the equaliser.
void MainWindow::balanceLValueChanged(int) {}
void MainWindow::balanceRValueChanged(int) {}
void MainWindow::resetBalance() {}
void MainWindow::resetEQPreset(bool) {}
void MainWindow::applyEqPreset(const LV_PRESET_DATA&) {}
void MainWindow::applyEqPresetForExport(lvaudio::Handle, const LV_PRESET_DATA&) {}
void MainWindow::changeLRVolumeSlider(const LV_PRESET_DATA&) {}
// The chord lane's menu lands with chord recognition.
// The detail editing window lands with audio editing.
void MainWindow::onMenu_detailEditing() {}

// The equaliser dialog's preset list lands with the equaliser; the built-in
// presets stand in for it.
QStringList MainWindow::eqPresetNames() const
{
    QStringList names;
    for (int i = 0; i < kBuiltInEqPresetCount; ++i) names << QString::fromUtf8(BuiltInEqPresets[i].name);
    return names;
}

bool MainWindow::copyEqPresetByName(const QString& name, LV_PRESET_DATA* target) const
{
    for (int i = 0; i < kBuiltInEqPresetCount; ++i) {
        if (name == QString::fromUtf8(BuiltInEqPresets[i].name)) {
            *target = BuiltInEqPresetRecord(i);
            return true;
        }
    }
    return false;
}
