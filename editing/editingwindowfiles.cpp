// The detail editing window's work files: a file of the edit engine opened
// into the preview player and the graph (after an undo or redo of an applied
// edit), or a rendered preview into the player only. The window is disabled
// while a file opens.
#include "editingwindow.h"

#include <QCoreApplication>
#include <cstdlib>

#include "audiofuncs.h"
#include "editinghost.h"
#include "editprogress.h"
#include "generalfuncs.h"
#include "stretchplayer.h"

namespace {
const QString kSorry = "\n\nSorry, can't continue.";
}

bool EditingWindow::openIntoPlayer(const QString& path)
{
    if (!FileExists(path)) {
        ShowMessageBox(this, "File Not Found", "The source file was not found:\n\n\t" + path + kSorry);
        return false;
    }
    if (player->IsOpen()) player->Close();
    setStatusText("Opening...");
    QCoreApplication::processEvents();
    if (player->Open(path, host->editingQuality(), host->editingLambda()) != 0) {
        ShowMessageBox(this, "File Corruped", "The source file was corruped:\n\n\t" + path + kSorry);
        setStatusText("Ready");
        return false;
    }
    return true;
}

bool EditingWindow::openPreviewAudio(const QString& path)
{
    if (!player) return false;
    setEnabled(false);
    const bool opened = openIntoPlayer(path);
    if (opened) applyChannelSelection();
    setEnabled(true);
    return opened;
}

bool EditingWindow::openAudio(const QString& path)
{
    if (!player) return false;
    setEnabled(false);
    auto fail = [this](const char* title, const QString& text) {
        setStatusText("Ready");
        setEnabled(true);
        ShowMessageBox(this, title, text);
        return false;
    };
    if (!openIntoPlayer(path)) {
        setEnabled(true);
        return false;
    }
    songLength = player->GetLengthSeconds();
    const LvChannelInfo* info = GetAudioFileStats(path, nullptr, nullptr, nullptr);
    if (!info) return fail("Error", "Unable to get the Audio File Stats from:\n\n\t" + path + kSorry);
    sampleRate = info->freq;
    channels = info->chans;
    qint16 *left = nullptr, *right = nullptr;
    int count = 0;
    CEditProgressFunctions progress({}, [this](int seconds) { setStatusText(ScanProgressText(seconds)); });
    if (!GetAudioPeakData(player->streamState->decodeStream, channels, int(sampleRate), &left, &right, &count,
                          &progress)) {
        std::free(left);
        std::free(right);
        return fail("Read Error", "Failed to Scan the Audio Peaks.");
    }
    peakCount = count;
    leftPeaks.assign(left, left + count);
    if (right) rightPeaks.assign(right, right + count);
    else rightPeaks.clear();
    std::free(left);
    std::free(right);

    // The view keeps its span and place unless it showed the whole song.
    const double viewMin = timeAxis->GetMin(), viewMax = timeAxis->GetMax();
    graph->enableRefresh(false);
    fillSeries();
    graph->setSongLength(songLength);
    if (graph->zoomSeconds() < 0) graph->setZoom(-1);
    else {
        timeAxis->SetMinMax(viewMin, viewMax);
        timeAxis->RequestSeriesRecalc();
    }
    graph->enableRefresh(true);
    graph->redraw();
    setStatusText("Ready");
    setEnabled(true);
    syncScrollBar();
    refreshAreaControls();
    applyChannelSelection();
    return true;
}
