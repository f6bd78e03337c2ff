// Entry points of parts of the program that are not built yet: the detail editing window, recording and export, the companion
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
// The chord lane's menu lands with chord recognition.
