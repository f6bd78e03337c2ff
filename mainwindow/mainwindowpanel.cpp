// The control panel's messages and keys, the playback tick, and opening a
// song into the engine and the chart.
#include "mainwindow.h"

#include <QFileInfo>
#include <QMenu>
#include <QCursor>
#include <cstdlib>

#include "configuration.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "logging.h"
#include "metronome.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

void MainWindow::clickedInQML(QString element)
{
    if (element == "menu_file") {
        if (fileMenu) fileMenu->popup(QCursor::pos());
    } else if (element == "menu_option") {
        showOptionsDialog();
    } else if (element == "menu_help") {
        createHelpMenu();
    } else if (element == "menu_open") {
        onMenu_openFile();
    } else if (element == "switcher_fp_on" || element == "switcher_fp_off") {
        toggleFormantControls(element == "switcher_fp_on");
    } else if (element == "switcher_play" || element == "switcher_pause") {
        togglePlaySwitch(element == "switcher_play");
    } else if (element == "switcher_reset_on" || element == "switcher_reset_off") {
        toggleResetSwitch(element == "switcher_reset_on");
    } else if (element == "switcher_scroll_on" || element == "switcher_scroll_off") {
        toggleFloatSwitch(element == "switcher_scroll_on");
    } else if (element == "switcher_loop_on" || element == "switcher_loop_off") {
        toggleLoopSwitch(element == "switcher_loop_on");
    } else if (element == "button_stop") {
        clickedInStopButton();
    }
    // The other elements lead to parts of the program that land later.
}

void MainWindow::newValueInQML(QString element, QString name, QVariant value)
{
    if (element == "widgets_show" || element == "widgets_hide") {
        if (qmlHost) qmlHost->setWindowHeight(value.toInt());
    } else if (element == "chart_show" || element == "chart_hide") {
        if (qmlHost) qmlHost->setWindowHeight(value.toInt());
        chart->SetChartHidden(element == "chart_hide");
    } else if (element == "chartrect" && name == "size") {
        placeChartWidgets(value.toString());
    } else if (element == "vr" && (name == "reset" || name == "value")) {
        vocalReductionValueChanged(name == "reset" ? 0 : value.toInt(), true, true);
    } else if (element == "tempo" && name == "value") {
        tempoValueChanged(value.toDouble(), true, true);
    } else if (element == "tempo" && name == "calculatePRC") {
        toggleTempoSwitch(value.toBool());
    } else if ((element == "tempo" || element == "bpm") && name == "reset") {
        tempoValueChanged(100.0, true, true);
    } else if (element == "pitch" && (name == "value" || name == "reset")) {
        pitchValueChanged(name == "reset" ? 0.0 : value.toDouble(), true, true);
    } else if (element == "fp" && name == "units") {
        if (formantOn) {
            CurrentFormantValue = value.toDouble();
            formantUnitsChanged();
        }
    } else if (element == "fp" && name == "reset") {
        CurrentFormantValue = FormantFactorFromPitch(int(pitchSemitones), tuningCents);
        sendBackendSignalToQML("fp", "units", CurrentFormantValue, false);
        formantUnitsChanged();
    } else if (element == "zoom" && (name == "value" || name == "reset")) {
        zoomValueChanged(name == "reset" ? -1.0 : value.toDouble());
    } else if (element == "volume") {
        volumeValueChanged(value.toInt());
    } else if (element == "metronome" && name == "value") {
        metronomeValueChanged(value.toInt());
    } else if (element == "metronome" && name == "interval") {
        // An interval of 0 (or below 1 BPM) would stall the clicks: refused.
        if (value.toDouble() >= 1.0) metronome->setBpm(value.toDouble());
    } else if (element == "tuning" && name == "value") {
        tuningValueChanged(value.toInt());
    } else if (element == "button_fastrewind" && name == "state") {
        if (value.toString() == "pressed") pressedFastRewind();
        else if (value.toString() == "released") releasedFastRewind();
    } else if (element == "button_fastforward" && name == "state") {
        if (value.toString() == "pressed") pressedFastForward();
        else if (value.toString() == "released") releasedFastForward();
    } else if (element == "lock" && name == "metronome") {
        if (value.toString() == "on") clickedInMetronomeLock(true);
        else if (value.toString() == "off") clickedInMetronomeLock(false);
    } else if (element == "bpm" && name == "value") {
        bpmValueChanged(value.toDouble(), true, true);
    } else if (element == "algorithms" && name == "lambda") {
        static const QMap<QString, int> codes{{"P", 200},  {"T", 206},  {"V", 201}, {"L2", 202},
                                              {"L3", 203}, {"L4", 204}, {"L5", 205}};
        const int code = codes.value(value.toString(), 0);
        if (code && code != lambdaCode) algorithmsValueChanged(code, qualityCode, true);
    } else if (element == "algorithms" && name == "quality") {
        static const QMap<QString, int> codes{{"Preview", 300}, {"Good", 301}, {"Better", 302}, {"Best", 303}};
        const int code = codes.value(value.toString(), 0);
        if (code && code != qualityCode) algorithmsValueChanged(lambdaCode, code, true);
    } else if (element == "algorithms" && name == "reset") {
        if (lambdaCode != 200 || qualityCode != 303) algorithmsValueChanged(200, 303, true);
    } else if (element == "ribbon_panels") {
        const QString text = value.toString();
        if (!text.contains("null")) gsettings->setValue("Lorvane 5/ribbon_panels_preset", text);
    }
}

void MainWindow::keyPressedInQML(bool pressed, int key, int modifiers)
{
    if (!pressed) return;
    const bool open = engine->IsOpen();
    if (key == Qt::Key_Escape) {
        if (open) {
            chart->SetSelection(-1, -1);
            chart->RefreshCtrl(true);
        }
        return;
    }
    if (!open) return;
    const int mods = modifiers & ~Qt::KeypadModifier;
    if (mods != 0) {
        if (key == Qt::Key_Delete && (mods & Qt::MetaModifier) && !(mods & Qt::ShiftModifier)) {
            beforeSnapshot = getProjectData();
            chart->ClearLoops(true);
            pushProjectChange(false, QString(), QString());
        }
        return;
    }
    switch (key) {
    case Qt::Key_H: changePlayPosition(0.0, 3); break;
    case Qt::Key_M:
        takeProjectSnapshot(true);
        if (chart->AddMarker(QString(), sliderSeconds(), true)) pushProjectChange(false, QString(), QString());
        break;
    case Qt::Key_Up: zoomPlus(); break;
    case Qt::Key_Down: zoomMinus(); break;
    case Qt::Key_Z:
        zoomValueChanged(songLength);
        sendBackendSignalToQML("zoom", "value", songLength, false);
        break;
    case Qt::Key_Left: seekBackward(0.1); break;
    case Qt::Key_Right: seekForward(0.1); break;
    case Qt::Key_Space:
        if (engine->IsActive()) {
            sendBackendSignalToQML("params", "play", 1, false);
            pauseSong();
        } else {
            playSong();
            sendBackendSignalToQML("params", "play", 0, false);
        }
        break;
    default: break;  // loop and marker keys land with the loop commands
    }
}

// ---------------------------------------------------------------- songs

bool MainWindow::openFileByType(const QString& path) { return openSongFile(path); }

void MainWindow::onMenu_openFile()
{
    // The open dialog lands with the media files; a WAV can be opened from
    // the command line meanwhile.
}

void MainWindow::onMenu_closeFile() { closeSong(); }

bool MainWindow::openSongFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        ShowMessageBox(this, "File Not Found",
                       QStringLiteral("The file was not found:\n\n\t%1\n\nSorry, can't continue.").arg(path));
        return false;
    }
    closeSong();
    const int result = engine->Open(path, qualityCode, lambdaCode);
    if (result != 0) {
        ShowMessageBox(this, "Open File Error",
                       QStringLiteral("Can't open the file:\n\n\t%1\n\n(error %2)\n\nSorry, can't continue.")
                           .arg(path)
                           .arg(result));
        return false;
    }
    int bitrate = 0, error = 0;
    double duration = 0;
    if (const LvChannelInfo* info = GetAudioFileStats(path, &bitrate, &duration, &error)) fileInfo = *info;
    else fileInfo = engine->streamState->channelInfo;
    fileBitrate = bitrate;
    sourceFileSize = QFileInfo(path).size();
    workFiles.SetSourceFilePath(path);
    workFiles.SetAudioFilePath(path);
    workFiles.SetWorkFilePath(path);
    songLength = engine->GetLengthSeconds();
    loadSongIntoChart(path);
    resetLoopTracking();
    tempoPercent = -1;  // makes the reset below apply
    tempoValueChanged(100.0, false, false);
    pitchValueChanged(0.0, false, false);
    sendBackendSignalToQML("tempo", "value", 100.0, false);
    sendBackendSignalToQML("pitch", "value", 0, false);
    lastShownPosition = lastShownLength = -1;
    lastTime1Text.clear();
    lastTime2Text.clear();
    refreshPositionDisplay(true, 0);
    clean = true;
    setGUIStates();
    updateWindowTitle();
    changeStatusText("Ready", true, false);
    if (autoplayOnOpen) {
        playSong();
        sendBackendSignalToQML("params", "play", 0, false);
    }
    return true;
}

void MainWindow::loadSongIntoChart(const QString&)
{
    PeaksPerSecond = songLength > 1200 ? 1000 : 5000;
    free(peakLeft);
    free(peakRight);
    peakLeft = peakRight = nullptr;
    int count = 0;
    const int channels = engine->streamState->channelInfo.chans;
    if (!GetAudioPeakData(engine->streamState->decodeStream, channels, engine->streamState->channelInfo.freq,
                          &peakLeft, &peakRight, &count, nullptr)) {
        LV_ERROR("Peak scan failed");
        count = 0;
    }
    timeAxis->m_minSpan = PeaksPerSecond / 2;
    std::vector<int> x(size_t(qMax(count, 0)));
    for (int i = 0; i < count; ++i) x[size_t(i)] = i / 2;
    chart->EnableRefresh(false);
    timeAxis->SetChannelMode(channels);
    leftSeries->SetPoints(x.data(), peakLeft, count, channels);
    if (channels == 2) rightSeries->SetPoints(x.data(), peakRight, count, 2);
    else rightSeries->SetPoints(nullptr, nullptr, 0, 1);
    chart->SetSongLength(songLength, false);
    chart->ResetOverlays(false, true, true);
    chart->EnableRefresh(true);
    positionSlider->setRange(0, double(engine->GetLengthBytes() / 100));
    positionSlider->SetPeaks(peakLeft, channels == 2 ? peakRight : nullptr, count);
    zoomSpan = -1;
    chart->show();
    positionSlider->show();
    chart->RefreshCtrl(true);
}

void MainWindow::closeSong()
{
    if (!engine->IsOpen()) return;
    engine->Stop();
    engine->Close();
    metronome->stopBeats();
    workFiles.Clear(false);
    chart->EnableRefresh(false);
    leftSeries->SetPoints(nullptr, nullptr, 0, 1);
    rightSeries->SetPoints(nullptr, nullptr, 0, 1);
    chart->ResetOverlays(false, true, true);
    chart->SetSongLength(0, false);
    chart->EnableRefresh(true);
    positionSlider->ClearOverview();
    chart->hide();
    positionSlider->hide();
    songLength = 0;
    fileInfo = LvChannelInfo();
    projectPath.clear();
    setGUIStates();
    updateWindowTitle();
}

// ---------------------------------------------------------------- snapshots

QString MainWindow::getProjectData()
{
    // The practice state this window holds; the complete project text (loops,
    // markers, chords, equaliser) comes with the project files.
    return QStringLiteral("version 5.0\naudio \"%1\"\ntempo %2\npitch %3\nformant %4\nperformance_transcribe %5\n")
        .arg(workFiles.GetAudioFilePath())
        .arg(qint64(tempoPercent * 100))
        .arg(qint64(pitchSemitones * 100))
        .arg(formantOn ? 1 : 0)
        .arg(lambdaCode);
}

void MainWindow::takeProjectSnapshot(bool) { beforeSnapshot = getProjectData(); }

void MainWindow::pushProjectChange(bool audioChanged, const QString& audioBefore, const QString& audioAfter)
{
    if (undoSuppressed) return;
    ProjectChange change;
    change.beforeText = beforeSnapshot;
    change.afterText = getProjectData();
    if (audioChanged) {
        change.beforeAudio = audioBefore;
        change.afterAudio = audioAfter;
    }
    changes << change;
    clean = false;
    updateWindowTitle();
}

QList<ChordEntry> MainWindow::transposeChords(const QList<ChordEntry>& chords, int semitones) const
{
    static const QStringList names{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    auto noteIndex = [](const QString& note) -> int {
        static const QMap<QString, int> index{{"C", 0},  {"C#", 1}, {"Db", 1},  {"D", 2},  {"D#", 3}, {"Eb", 3},
                                              {"E", 4},  {"F", 5},  {"F#", 6},  {"Gb", 6}, {"G", 7},  {"G#", 8},
                                              {"Ab", 8}, {"A", 9},  {"A#", 10}, {"Bb", 10}, {"B", 11}};
        return index.value(note, -1);
    };
    auto shift = [&](const QString& chord) -> QString {
        if (chord.isEmpty() || chord == "N") return chord;
        int rootLength = (chord.size() > 1 && (chord[1] == '#' || chord[1] == 'b')) ? 2 : 1;
        const int root = noteIndex(chord.left(rootLength));
        if (root < 0) return chord;
        return names[((root + semitones) % 12 + 12) % 12] + chord.mid(rootLength);
    };
    QList<ChordEntry> out;
    for (const ChordEntry& c : chords) {
        QString name = c.name();
        const int slash = name.indexOf('/');
        name = slash > 0 ? shift(name.left(slash)) + "/" + shift(name.mid(slash + 1)) : shift(name);
        out << ChordEntry(c.time(), name);
    }
    return out;
}
