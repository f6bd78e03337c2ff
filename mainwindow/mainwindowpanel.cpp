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
#include "vocalreductioncontroller.h"
#include "wavectrl.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

// Each click name from the panel is looked up in two static tables, which are built on the first
// call and shared by every later one. Names in plain run a member that takes no argument. Names in
// switches run a bool member with the stored flag, so each on/off pair shares one handler. plain
// is searched first. Several names lead to the same member: both equaliser names open the dialog,
// and loop_back and loop_fastforward-left both go to the previous loop.
void MainWindow::clickedInQML(QString element)
{
    using Handler = void (MainWindow::*)();
    static const QMap<QString, Handler> plain{
        {"menu_file", &MainWindow::showFileMenu},
        {"menu_open", &MainWindow::clickedInOpenButton},
        {"r_menu_open", &MainWindow::clickedInRecentFilesButton},
        {"menu_save", &MainWindow::onMenu_saveFile},
        {"menu_export", &MainWindow::createExportMenu},
        {"menu_edit", &MainWindow::createEditMenu},
        {"menu_record", &MainWindow::showRecordDialog},
        {"menu_kr", &MainWindow::showKelvoRinMenu},
        {"menu_rip", &MainWindow::clickedInRipButton},
        {"menu_option", &MainWindow::showOptionsDialog},
        {"menu_help", &MainWindow::createHelpMenu},
        {"button_undo", &MainWindow::clickedInUndoButton},
        {"button_redo", &MainWindow::clickedInRedoButton},
        {"button_stop", &MainWindow::clickedInStopButton},
        {"button_marker", &MainWindow::addMarkerAtPosition},
        {"button_loop", &MainWindow::toggleLoopStartEnd},
        {"loop_start", &MainWindow::clickedInSetLoopStartButton},
        {"loop_end", &MainWindow::clickedInSetLoopEndButton},
        {"loop_edit", &MainWindow::editLoopAtPosition},
        {"loop_delete", &MainWindow::deleteLoopAtPosition},
        {"loop_fastforward-left", &MainWindow::gotoPreviousLoop},
        {"loop_back", &MainWindow::gotoPreviousLoop},
        {"loop_fastforward-right", &MainWindow::clickedInNextLoopButton},
        {"loop_next", &MainWindow::clickedInNextLoopButton},
        {"loop_forward-left", &MainWindow::jumpToCurrentLoopStart},
        {"loop_forward-right", &MainWindow::jumpToCurrentLoopEnd},
        {"mark_back", &MainWindow::gotoPreviousMarker},
        {"mark_next", &MainWindow::gotoNextMarker},
        {"ribbon_equalizer_show", &MainWindow::showEqDialog},
        {"ribbon_equalizer_hide", &MainWindow::showEqDialog},
        {"playlist_add", &MainWindow::clickedInPlaylistAddButton},
        {"playlist_open", &MainWindow::onMenu_openPlaylist},
    };
    using Switch = void (MainWindow::*)(bool);
    static const QMap<QString, QPair<Switch, bool>> switches{
        {"switcher_fp_on", {&MainWindow::toggleFormantControls, true}},
        {"switcher_fp_off", {&MainWindow::toggleFormantControls, false}},
        {"switcher_play", {&MainWindow::togglePlaySwitch, true}},
        {"switcher_pause", {&MainWindow::togglePlaySwitch, false}},
        {"switcher_reset_on", {&MainWindow::toggleResetSwitch, true}},
        {"switcher_reset_off", {&MainWindow::toggleResetSwitch, false}},
        {"switcher_scroll_on", {&MainWindow::toggleFloatSwitch, true}},
        {"switcher_scroll_off", {&MainWindow::toggleFloatSwitch, false}},
        {"switcher_loop_on", {&MainWindow::toggleLoopSwitch, true}},
        {"switcher_loop_off", {&MainWindow::toggleLoopSwitch, false}},
    };
    // Calls go through pointers to members, so the handler runs on this window.
    if (const auto h = plain.constFind(element); h != plain.constEnd()) {
        (this->*h.value())();
    } else if (const auto w = switches.constFind(element); w != switches.constEnd()) {
        (this->*w.value().first)(w.value().second);
    }
    // Anything else (the other ribbon tabs, right clicks) is ignored.
}

void MainWindow::newValueInQML(QString element, QString name, QVariant value)
{
    // Showing or hiding the widget area only resizes the host window, to the height the panel
    // sends.
    if (element == "widgets_show" || element == "widgets_hide") {
        if (qmlHost) qmlHost->setWindowHeight(value.toInt());
    } else if (element == "chart_show" || element == "chart_hide") {
        if (qmlHost) qmlHost->setWindowHeight(value.toInt());
        // The window is resized first; then the chart is hidden for chart_hide and shown again for
        // chart_show.
        chart->SetChartHidden(element == "chart_hide");
    } else if (element == "chartrect" && name == "size") {
        placeChartWidgets(value.toString());
    } else if (element == "vr" && (name == "reset" || name == "value")) {
        // Reset means level 0. The comparison is against the level in effect, so the panel echoing
        // the level in effect starts no undo step.
        const int level = name == "reset" ? 0 : value.toInt();
        // The level in effect may be a loop's own one.
        if (level != vocalReduction->GetPlaybackValue()) vocalReductionValueChanged(level, true, true);
    } else if (element == "tempo" && name == "value") {
        tempoValueChanged(value.toDouble(), true, true);
    } else if (element == "tempo" && name == "calculatePRC") {
        toggleTempoSwitch(value.toBool());
    } else if ((element == "tempo" || element == "bpm") && name == "reset") {
        // Both the percent reset and the BPM reset go back to 100 %, through the percent path.
        tempoValueChanged(100.0, true, true);
    } else if (element == "pitch" && (name == "value" || name == "reset")) {
        // The panel's echo of a pitch the program set is no new change.
        const double semitones = name == "reset" ? 0.0 : value.toDouble();
        if (semitones != pitchSemitones) pitchValueChanged(semitones, true, true);
    } else if (element == "fp" && name == "units") {
        // Units that arrive while formant is off are dropped, so CurrentFormantValue keeps the
        // value derived from pitch and tuning.
        if (formantOn) {
            CurrentFormantValue = value.toDouble();
            formantUnitsChanged();
        }
    } else if (element == "fp" && name == "reset") {
        // Reset derives the factor from the pitch truncated toward zero, so -2.7 semitones counts
        // as -2. The value is sent back so the panel shows it, and then it is applied.
        CurrentFormantValue = FormantFactorFromPitch(int(pitchSemitones), tuningCents);
        sendBackendSignalToQML("fp", "units", CurrentFormantValue, false);
        formantUnitsChanged();
    } else if (element == "zoom" && (name == "value" || name == "reset")) {
        // Reset passes -1, which zoomValueChanged takes as the whole song.
        zoomValueChanged(name == "reset" ? -1.0 : value.toDouble());
    } else if (element == "balanceR" && name == "value") {
        balanceRValueChanged(value.toInt());
    } else if (element == "balanceL" && name == "value") {
        balanceLValueChanged(value.toInt());
    } else if (element == "balance" && name == "reset") {
        resetBalance();
    } else if (element == "playlist" && name == "doubleclick") {
        selectPlaylistEntry(value.toInt());
    } else if (element == "playlist" && name == "delete") {
        removePlaylistEntries(value.toString());
    } else if (element == "playlist" && name == "save") {
        savePlaylistAs();
    } else if (element == "playlist" && name == "dropped") {
        fileDroppedInPlaylist(value.toString());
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
        // An unknown letter yields 0 and is ignored, and so is the layout already active; the
        // quality in effect is kept. This keeps the panel's echo of the signal that
        // algorithmsValueChanged sends from making a second change.
        const int code = codes.value(value.toString(), 0);
        if (code && code != lambdaCode) algorithmsValueChanged(code, qualityCode, true);
    } else if (element == "algorithms" && name == "quality") {
        static const QMap<QString, int> codes{{"Preview", 300}, {"Good", 301}, {"Better", 302}, {"Best", 303}};
        const int code = codes.value(value.toString(), 0);
        // Same as for the layout: an unknown quality or the one in effect changes nothing, and the
        // layout is kept.
        if (code && code != qualityCode) algorithmsValueChanged(lambdaCode, code, true);
    } else if (element == "algorithms" && name == "reset") {
        // Reset means P with Best, the pair that the codes maps give as 200 and 303. It is skipped
        // when both already hold, so no empty undo step is recorded.
        if (lambdaCode != 200 || qualityCode != 303) algorithmsValueChanged(200, 303, true);
    } else if (element == "ribbon_panels") {
        const QString text = value.toString();
        // A preset text containing "null" is not stored, and the saved preset stays as it was.
        if (!text.contains("null")) gsettings->setValue("Lorvane 5/ribbon_panels_preset", text);
    }
}

void MainWindow::keyPressedInQML(bool pressed, int key, int modifiers)
{
    // Only presses are handled; releases return at once.
    if (!pressed) return;
    const bool open = engine->IsOpen();
    // Esc is handled before the check for an open song and always returns. With no song open it
    // does nothing.
    if (key == Qt::Key_Escape) {
        if (open) {
            // Esc drops a loop in making and the highlight.
            dropLoopInMaking();
            clearHighlight();
            chart->RefreshCtrl(true);
        }
        return;
    }
    if (!open) return;
    // The keypad modifier is masked, so keypad keys count as plain keys. Any other modifier sends
    // the key into the modified branch. That branch handles four combinations and swallows the
    // rest, so Ctrl+H, for example, does not go home.
    const int mods = modifiers & ~Qt::KeypadModifier;
    if (mods != 0) {
        // Shift+Delete removes the loop at the position and Meta+Delete clears every loop. With
        // both modifiers held, neither runs.
        if (key == Qt::Key_Delete && (mods & Qt::ShiftModifier) && !(mods & Qt::MetaModifier)) {
            deleteLoopAtPosition();
        } else if (key == Qt::Key_Delete && (mods & Qt::MetaModifier) && !(mods & Qt::ShiftModifier)) {
            clearAllLoops();
        } else if (key == Qt::Key_Z && mods == Qt::ControlModifier) {
            clickedInUndoButton();
        } else if (key == Qt::Key_Y && mods == Qt::ControlModifier) {
            clickedInRedoButton();
        }
        return;
    }
    // When the hovered item has type 2, the arrow keys move one edge of the highlight by 0.1 s
    // instead of seeking. Edge 1 moves the end and any other edge moves the start.
    const bool onSelectionEdge = hoverItem && hoverItem->type == 2;
    switch (key) {
    // H moves the play position to 0 seconds.
    case Qt::Key_H: changePlayPosition(0.0, 3); break;
    case Qt::Key_B: clickedInSetLoopStartButton(); break;
    case Qt::Key_N: clickedInSetLoopEndButton(); break;
    case Qt::Key_M: addMarkerAtPosition(); break;
    case Qt::Key_Comma: jumpToCurrentLoopStart(); break;
    case Qt::Key_Period: jumpToCurrentLoopEnd(); break;
    case Qt::Key_L: gotoPreviousLoop(); break;
    case Qt::Key_Semicolon: clickedInNextLoopButton(); break;
    case Qt::Key_Up: zoomPlus(); break;
    case Qt::Key_Down: zoomMinus(); break;
    // Z zooms out to the whole song and sends the span to the panel so its zoom control agrees.
    case Qt::Key_Z:
        zoomValueChanged(songLength);
        sendBackendSignalToQML("zoom", "value", songLength, false);
        break;
    case Qt::Key_Left:
        if (onSelectionEdge && hoverItem->edge == 1) moveHighlightEnd(0.1, true);
        else if (onSelectionEdge) moveHighlightStart(0.1, true);
        else seekBackward(0.1);
        break;
    case Qt::Key_Right:
        if (onSelectionEdge && hoverItem->edge == 1) moveHighlightEnd(0.1, false);
        else if (onSelectionEdge) moveHighlightStart(0.1, false);
        else seekForward(0.1);
        break;
    case Qt::Key_C: nudgeSelectionBack(); break;
    case Qt::Key_V: nudgeSelectionForward(); break;
    // The choice follows IsActive. Pausing sends play 1 before the pause, and playing sends play 0
    // after the start.
    case Qt::Key_Space:
        if (engine->IsActive()) {
            sendBackendSignalToQML("params", "play", 1, false);
            pauseSong();
        } else {
            playSong();
            sendBackendSignalToQML("params", "play", 0, false);
        }
        break;
    default: break;
    }
}

