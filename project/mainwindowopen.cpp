// The main window's side of opening a song: the open commands, and what the
// song opener needs of the window (engine, chart, slider, panel, sound).
#include "mainwindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <cmath>

#include "configuration.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "logging.h"
#include "metronome.h"
#include "positionslider.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "vocalreductioncontroller.h"
#include "wavectrl.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

bool MainWindow::openSongFile(const QString& path, bool readTags)
{
    if (!songOpener) songOpener = new CSongOpener(*this);
    const bool opened = songOpener->openAudioFileUser(path, readTags);
    if (!opened) {
        // A refused file leaves the song that was open before as it was.
        if (!songOpener->previousSongKept()) {
            workFiles.Clear(false);
            setGUIStates();
            updateWindowTitle();
        }
        return false;
    }
    hoverItem = nullptr;
    currentLoop = -1;
    loopClickSetsEnd = false;
    takeSongStats();
    songLength = engine->GetLengthSeconds();
    lastShownPosition = lastShownLength = -1;
    lastTime1Text.clear();
    lastTime2Text.clear();
    refreshPositionDisplay(true, 0);
    setGUIStates();
    updateWindowTitle();
    showChartWidgets();
    // Opening never starts playback: "autoplayonopen" is the open dialog's
    // preview of the file chosen in it.
    return true;
}

void MainWindow::takeSongStats()
{
    if (!songOpener) return;
    const SongStats& stats = songOpener->stats();
    fileInfo.freq = stats.sampleRate;
    fileInfo.chans = stats.channels;
    fileInfo.origres = stats.bytesPerSample * 8;
    fileBitrate = stats.bitrateKbps;
    sourceFileSize = stats.fileSize;
}

void MainWindow::closeSong()
{
    if (!engine->IsOpen() && !workFiles.IsLoaded()) return;
    stopChordRecognition();  // a run belongs to the song it was started for
    engine->Stop();
    engine->Close();
    metronome->stopBeats();
    stopSongAnalysis();
    workFiles.Clear(false);
    hoverItem = nullptr;
    currentLoop = -1;
    clearChartForOpen();
    positionSlider->ClearOverview();
    chart->hide();
    positionSlider->hide();
    songLength = 0;
    fileInfo = LvChannelInfo();
    projectPath.clear();
    projectGuard.forget();
    setGUIStates();
    updateWindowTitle();
}

// ---------------------------------------------------------------- song host

void MainWindow::setWindowEnabled(bool enabled) { setEnabled(enabled); }

void MainWindow::clearChartForOpen()
{
    chart->SetSelection(-1, -1);
    chart->EnableRefresh(false);
    leftSeries->SetPoints(nullptr, nullptr, 0, 1);
    rightSeries->SetPoints(nullptr, nullptr, 0, 1);
    chart->ResetOverlays(false, true, true);
    chart->ResetAllLoopPasses();
    chart->EnableRefresh(true);
    chart->RefreshCtrl(true);
}

void MainWindow::showSongPeaks(const SongPeaks& peaks, bool newSong)
{
    chart->EnableRefresh(false);
    timeAxis->m_minSpan = PeaksPerSecond / 2;
    timeAxis->SetChannelMode(peaks.channels);
    leftSeries->SetPoints(peaks.x.data(), peaks.left, peaks.count, peaks.channels);
    if (peaks.channels == 2) rightSeries->SetPoints(peaks.x.data(), peaks.right, peaks.count, 2);
    else rightSeries->SetPoints(nullptr, nullptr, 0, 1);
    songLength = peaks.lengthSeconds;
    if (newSong) {
        chart->SetSongLength(songLength, false);
        chart->ResetOverlays(false, true, true);
        zoomSpan = -1;
    } else {
        followEditedSongLength();
    }
    chart->EnableRefresh(true);
    positionSlider->setRange(0, double(engine->GetLengthBytes() / 100));
    // The band marks the part in view of the song as it now is.
    updateSliderRange();
    positionSlider->SetPeaks(peaks.left, peaks.channels == 2 ? peaks.right : nullptr, peaks.count);
    chart->show();
    positionSlider->show();
    chart->RefreshCtrl(true);
}

// Every edit, undo and redo reopens the song's working file here, so the
// chart, its loops and markers, the zoom and the panel's total time all take
// the length of the file that now plays.
void MainWindow::followEditedSongLength()
{
    chart->ChangeSongLength(songLength);
    const double span = chart->GetZoomSeconds();
    zoomSpan = span < 0 ? -1.0 : span;
    // The panel has taken the new length as its zoom row's maximum (and
    // value); a kept zoom is shown at the nearest of its slider's 0.1 s steps
    // (a value between them would come back from the slider as a new zoom).
    if (span >= 0) sendBackendSignalToQML("zoom", "value", qMax(0.1, std::round(span * 10) / 10), false);
    lastShownLength = engine->GetLengthSeconds();
    sendTime2ToQML(lastShownLength);
}

void MainWindow::holdChartRedraw(bool hold)
{
    if (hold) {
        chart->EnableRefresh(false);
        chart->ResetAllLoopPasses();
    } else {
        chart->EnableRefresh(true);
        chart->RefreshCtrl(true);
    }
}

void MainWindow::resetSoundForNewSong()
{
    tempoPercent = -1;  // makes the reset below apply
    tempoValueChanged(100.0, false, false);
    pitchValueChanged(0.0, false, false);
    vocalReductionLevel = 0;
    vocalReduction->ApplyVRValue(engine->GetPlaybackStream(), 0);
    areaVocalReduction = 0;
    sendBackendSignalToQML("tempo", "value", 100.0, false);
    sendBackendSignalToQML("pitch", "value", 0, false);
    sendBackendSignalToQML("vr", "value", 0, false);
    engine->SetVolume(float(volume) / 100.0f);
    resetEQPreset(false);
}

void MainWindow::applySoundToReopenedSong()
{
    vocalReduction->ApplyVRValue(engine->GetPlaybackStream(), vocalReductionLevel);
    engine->SetVolume(float(volume) / 100.0f);
    resetEQPreset(true);
}

void MainWindow::resetLoopSwitches()
{
    loopsOn = true;
    repeatAtEnd = false;
    chart->SetLoopsEnabled(true, false);
}

