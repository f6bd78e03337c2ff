// The main window's Rip command: the CD track dialog, modal, made afresh for
// each use.
#include "mainwindow.h"

#include "ripcdtrackdlg.h"

void MainWindow::clickedInRipButton()
{
    pauseIfPlaying();
    CLorvaneRipCDTrackDlg dialog(this);
    dialog.exec();
}
