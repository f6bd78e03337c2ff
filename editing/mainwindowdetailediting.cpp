// The main window's side of the detail editing window: opening it on the
// highlight, and what the window reads of the song and writes back.
#include "mainwindow.h"

#include "editingwindow.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"

void MainWindow::onMenu_detailEditing()
{
    if (!engine || !engine->IsOpen()) return;
    // The window plays its own preview: the song pauses first.
    pauseIfPlaying();
    EditingWindow window(this, this);
    window.exec();
}

QString MainWindow::editingWorkFilePath() const
{
    return workFiles.GetWorkFilePath();
}

int MainWindow::editingChannels() const
{
    return songOpener ? songOpener->peaks().channels : 0;
}

const qint16* MainWindow::editingPeaks(int channel) const
{
    if (!songOpener) return nullptr;
    return channel == 0 ? songOpener->peaks().left : songOpener->peaks().right;
}

int MainWindow::editingPeakCount() const
{
    return songOpener ? songOpener->peaks().count : 0;
}

bool MainWindow::editingHighlight(double* start, double* end, int* channel) const
{
    return chart && chart->GetSelection(start, end, channel);
}

int MainWindow::editingMasterTempo() const
{
    return chart ? chart->GetMasterTempo() : 10000;
}

int MainWindow::editingMasterPitch() const
{
    return chart ? chart->GetMasterPitch() : 0;
}

void MainWindow::setHighlightFromEditor(double startSeconds, double endSeconds, bool on)
{
    if (!chart) return;
    if (on) chart->SetSelection(startSeconds, endSeconds);
    else chart->SetSelection(-1, -1);
    chart->RefreshCtrl(true);
}
