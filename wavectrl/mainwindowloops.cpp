// The main window's loop and marker commands: making loops at the play
// position, jumping between loops and markers, editing, nudging and deleting
// them, moving the selection's edges, and the context menu of the marker and
// loop bands. Every change is recorded as one undo step.
#include "mainwindow.h"

#include "undoscope.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include "configuration.h"
#include "editloopdlg.h"
#include "editmarkerdlg.h"
#include "generalfuncs.h"
#include "logging.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "wavectrl.h"

namespace {
// Distance in seconds that one nudge moves a marker or loop edge; nudgeStep clamps the result to
// the song, so 0.05 moved earlier becomes 0, not -0.05.
constexpr double kNudgeStep = 0.1;
// Loop jumps land this many seconds past a loop's start, e.g. 12.05 for a loop starting at 12.0;
// the 0.055 backstep in gotoPreviousLoop is sized against it.
constexpr double kLoopJumpOffset = 0.05;
}  // namespace

// ---------------------------------------------------------------- making loops

void MainWindow::toggleLoopStartEnd()
{
    // One button serves both edges: the flag flips after every call, so presses go start, end,
    // start; dropLoopInMaking sets it back to false so that the next press starts a loop again.
    if (loopClickSetsEnd) clickedInSetLoopEndButton();
    else clickedInSetLoopStartButton();
    loopClickSetsEnd = !loopClickSetsEnd;
}

// An edge goes where the display shows the play position: the slider, which
// the tick keeps with what is heard while the song plays, and which shows the
// song's start once it has played to its end.
void MainWindow::clickedInSetLoopStartButton()
{
    LV_DEBUG("Starting");
    setLoopEdgeAt(0, sliderSeconds());
}

void MainWindow::clickedInSetLoopEndButton()
{
    LV_DEBUG("Starting");
    setLoopEdgeAt(1, sliderSeconds());
}

// Edge 0 sets a start and 1 an end, at the given time; the current pitch and tempo go in as
// hundredths, e.g. 1.5 semitones and 95.5 percent become 150 and 9550, truncated by int().
void MainWindow::setLoopEdgeAt(int edge, double seconds)
{
    // The edge that completes a loop is one undo step; the first edge only
    // makes a loop in making, which is no change of the project yet.
    CUndoScope change(*history);
    LV_PRESET_DATA preset;
    int index = -1;
    const int pitch = int(pitchSemitones * 100), tempo = int(tempoPercent * 100);
    // The return value says whether this call completed a loop, and index says which loop; only a
    // completed loop becomes the current one.
    const bool complete =
        edge == 0 ? chart->SetLoopStart(QString(), seconds, pitch, tempo, 0, preset, -1, 0, &index, false, 100, 100, 0,
                                        true, false, true)
                  : chart->SetLoopEnd(QString(), seconds, pitch, tempo, 0, preset, -1, 0, &index, false, 100, 100, 0,
                                      true, false, true);
    if (complete) currentLoop = index;
    // commitIfChanged leaves no undo step when the store changed nothing, as for the first edge of
    // a loop.
    change.commitIfChanged();
}

// A loop in making is the last loop while it still lacks its end; with no loops at all there is
// none.
bool MainWindow::isLoopInMaking() const { return chart->GetLoopCount() > 0 && !chart->IsLastLoopComplete(); }

// Removes the unfinished last loop outside any undo scope, as its first edge was never recorded;
// returns false and changes nothing when there is none.
bool MainWindow::dropLoopInMaking()
{
    if (!isLoopInMaking()) return false;
    if (hoverItem && hoverItem->type == 1) hoverItem = nullptr;  // loop indexes change
    chart->RemoveLoop(chart->GetLoopCount() - 1);
    loopClickSetsEnd = false;  // the loop button starts the next loop
    // currentLoop becomes the last remaining loop, or -1 when none is left.
    currentLoop = chart->GetLoopCount() - 1;
    followLoopIndexes();
    return true;
}

// ---------------------------------------------------------------- deleting and editing loops

void MainWindow::deleteLoopAtPosition()
{
    // Only a loop under the slider is deleted; a negative index means there is none and nothing
    // happens.
    const int index = chart->GetLoopIndexAt(sliderSeconds(), true);
    if (index >= 0) deleteLoop(index);
}

void MainWindow::deleteLoop(int index)
{
    // An unknown index returns before the undo scope opens, so it leaves no undo step.
    if (!chart->GetLoop(index)) return;
    CUndoScope change(*history);
    if (hoverItem && hoverItem->type == 1) hoverItem = nullptr;  // loop indexes change
    chart->RemoveLoop(index);
    currentLoop = chart->GetLoopCount() - 1;
    followLoopIndexes();
    // The values taken from loops at the slider are read again, since the deleted loop may have
    // been the one there.
    updateAreaValuesAtPosition(sliderSeconds());
    change.commit();
}

void MainWindow::clearAllLoops()
{
    // Undoable like every other loop change; with no loops nothing changed.
    CUndoScope change(*history);
    if (hoverItem && hoverItem->type == 1) hoverItem = nullptr;
    chart->ClearLoops(true);
    currentLoop = -1;
    followLoopIndexes();
    updateAreaValuesAtPosition(sliderSeconds());
    change.commitIfChanged();
}

void MainWindow::followLoopIndexes()
{
    // The loops after a deleted one move up: the tick must not take the loop
    // now at the old index for the one it was in.
    int index = -1;
    // Only the index out-parameter is requested; areaIndex stays -1 unless the store writes an
    // index.
    chart->GetLoopValuesAtPosition(sliderSeconds(), nullptr, nullptr, nullptr, nullptr, &index, nullptr, nullptr,
                                   nullptr, nullptr);
    areaIndex = index;
}

void MainWindow::editLoopAtPosition()
{
    const int index = chart->GetLoopIndexAt(sliderSeconds(), true);
    // The beep tells the user that no loop is under the slider.
    if (index < 0) {
        QApplication::beep();
        return;
    }
    editLoopDetails(index);
}

void MainWindow::editLoopDetails(int index)
{
    LV_DEBUG(QStringLiteral("Loop Number: %1").arg(index));
    const LoopRecord* stored = chart->GetLoop(index);
    if (!stored) return;
    currentLoop = index;
    // The dialog works on a copy: the store may change while it runs (an undo
    // from the companion program), and the result goes back through the
    // store's checked calls.
    const LoopRecord original = *stored;
    LoopRecord edited = original;
    // Tempo is shown either in percent or as BPM of baseBpm; e.g. baseBpm 120 turns the 10 to 400
    // percent bounds into 12 to 480 BPM, and a stored tempo of 90 into 108.
    double value = original.tempo, lowest = 10, highest = 400;
    if (!tempoInPercent) {
        value = baseBpm * original.tempo / 100.0;
        lowest = 10 * baseBpm / 100.0;
        highest = 400 * baseBpm / 100.0;
    }
    CEditLoopDlg dialog(songLength, !tempoInPercent, baseBpm, lowest, highest, value, &edited, this);
    dialog.SetEqPresetNames(eqPresetNames());
    // A cancelled dialog changes nothing in the store, though currentLoop was already set to this
    // loop.
    if (dialog.exec() != QDialog::Accepted) return;

    LoopRecord* now = chart->GetLoop(index);
    // Only the edges are compared: a loop that is gone, or whose start or end moved while the
    // dialog was open, causes the whole edit to be dropped without an undo step.
    if (!now || now->start != original.start || now->end != original.end) {
        LV_DEBUG("The loop changed while its dialog was open; the edit is dropped");
        return;
    }
    CUndoScope change(*history);
    const bool trainerChanged = edited.trainerStart != original.trainerStart ||
                                edited.trainerEnd != original.trainerEnd ||
                                edited.trainerChange != original.trainerChange;
    now->label = edited.label;
    now->count = edited.count;
    now->delay = edited.delay;
    now->bypass = edited.bypass;
    now->pitch = edited.pitch;
    now->tempo = edited.tempo;
    now->vocalReduction = edited.vocalReduction;
    now->trainerStart = edited.trainerStart;
    now->trainerEnd = edited.trainerEnd;
    now->trainerChange = edited.trainerChange;
    now->trainerBypass = edited.trainerBypass;
    // Changing any trainer setting restarts the trainer: passes go to 0 and its tempo back to the
    // start value in hundredths, e.g. trainerStart 80 gives 8000.
    if (trainerChanged) {
        now->passes = 0;
        now->trainerTempo = now->trainerStart * 100;
    }
    // Only a named preset is copied into the loop; with Custom the loop's preset is left as the
    // store holds it.
    if (dialog.GetChosenPresetName() != "Custom") copyEqPresetByName(dialog.GetChosenPresetName(), &now->preset);
    // The edges go through the store's rules; moving a loop later sets the
    // end first so that the two edges never cross on the way.
    if (edited.start >= original.end) {
        chart->SetLoopEdge(index, 1, edited.end);
        chart->SetLoopEdge(index, 0, edited.start);
    } else {
        chart->SetLoopEdge(index, 0, edited.start);
        chart->SetLoopEdge(index, 1, edited.end);
    }
    // The control is redrawn at once when playback is stopped or in display mode 1; otherwise this
    // call forces no redraw.
    if (!engine->IsPlaying() || chart->GetWaveDisplayMode() == 1) chart->RefreshCtrl(true);
    const double p = sliderSeconds();
    // The loop is fetched again after the edge calls instead of being read through the earlier
    // pointer.
    now = chart->GetLoop(index);
    // Area values are read again only when the slider lies inside the edited loop.
    if (now && now->start <= p && p <= now->end) updateAreaValuesAtPosition(p);
    change.commit();
}

// ---------------------------------------------------------------- navigation

void MainWindow::jumpToCurrentLoopEnd()
{
    // A negative result means there is nothing to jump to and the position stays.
    const double end = chart->GetCurrentLoopEnd(sliderSeconds());
    if (end >= 0) changePlayPosition(end, 3);
}

void MainWindow::jumpToCurrentLoopStart()
{
    // The lookup starts 0.05 s past the slider, so a slider standing exactly on a loop start is
    // still before the lookup point.
    const double s = chart->GetPrevLoopPositionStart(sliderSeconds() + 0.05);
    if (s >= 0) changePlayPosition(s + kLoopJumpOffset, 3);
}

void MainWindow::clickedInNextLoopButton()
{
    LV_DEBUG("Starting");
    const double s = chart->GetNextLoopStart(sliderSeconds());
    if (s >= 0) changePlayPosition(s + kLoopJumpOffset, 3);
}

void MainWindow::gotoPreviousLoop()
{
    // After a loop jump the slider is 0.05 s past the loop's start; stepping back 0.055 puts the
    // lookup 0.005 s before that start, e.g. 12.05 - 0.055 = 11.995 for a loop at 12.0.
    const double s = chart->GetPrevLoopPositionStart(sliderSeconds() - 0.055);
    if (s >= 0) changePlayPosition(s + kLoopJumpOffset, 3);
}

void MainWindow::addMarkerAtPosition()
{
    // A marker the store refuses (no room left) is no change.
    CUndoScope change(*history);
    // The marker goes at what is heard rather than at the slider position, unlike the loop edges
    // above.
    chart->AddMarker(QString(), heardSeconds(), true);
    change.commitIfChanged();
}

void MainWindow::gotoNextMarker()
{
    // The lookup starts 0.07 s past the slider, e.g. 30.07 for a slider on a marker at 30.00.
    const double m = chart->GetNextMarkerPosition(sliderSeconds() + 0.07);
    if (m >= 0) changePlayPosition(m, 3);
}

void MainWindow::gotoPreviousMarker()
{
    // Two lookups: from 0.07 s past the slider, then from 0.05 s before the marker the first one
    // found; e.g. a slider at 30.00 looks from 30.07 and, finding 30.00, then from 29.95. Only the
    // second result is used.
    const double m1 = chart->GetPrevMarkerPosition(sliderSeconds() + 0.07);
    const double m2 = chart->GetPrevMarkerPosition(m1 - 0.05);
    if (m2 >= 0) changePlayPosition(m2, 3);
}

// ---------------------------------------------------------------- nudging

void MainWindow::nudgeStep(double value, bool later, double* result, bool* ok) const
{
    *ok = later ? value < songLength : value > 0;
    *result = later ? qMin(value + kNudgeStep, songLength) : qMax(value - kNudgeStep, 0.0);
}

void MainWindow::nudgeHoverItem(bool later)
{
    // Without a hovered item there is nothing to nudge, and the beep says so.
    if (!hoverItem) {
        QApplication::beep();
        return;
    }
    double target = 0;
    bool ok = false;
    // Type 0 is a marker, with value as its index; type 1 is a loop edge, with value as the loop
    // and edge as which edge. Other types do nothing.
    if (hoverItem->type == 0) {
        nudgeStep(chart->GetMarkerPosition(hoverItem->value), later, &target, &ok);
        // At the song's ends no step is possible, so no undo scope opens.
        if (!ok) return;
        CUndoScope change(*history);
        // The undo step is committed only when the store reports that it moved the marker.
        if (chart->SetMarkerPosition(hoverItem->value, target)) change.commit();
    } else if (hoverItem->type == 1) {
        double start = -1, end = -1;
        chart->GetLoopValues(hoverItem->value, &start, &end, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
        nudgeStep(hoverItem->edge == 0 ? start : end, later, &target, &ok);
        if (!ok) return;
        CUndoScope change(*history);
        // SetLoopEdge's result decides the commit, just as for markers.
        if (chart->SetLoopEdge(hoverItem->value, hoverItem->edge, target))
            change.commit();
    }
}

void MainWindow::nudgeSelectionBack() { nudgeHoverItem(false); }
void MainWindow::nudgeSelectionForward() { nudgeHoverItem(true); }

// ---------------------------------------------------------------- the selection

void MainWindow::moveHighlightStart(double step, bool back)
{
    double start = -1, end = -1;
    int channel = 3;
    chart->GetSelection(&start, &end, &channel);
    // A negative edge means there is no selection to move.
    if (start < 0 || end < 0) return;
    // The start stays in [0, end]; e.g. start 1.0 moved back by 2 becomes 0, and moved forward
    // past the end it stops at the end. The channel read above is set back unchanged, and no undo
    // scope records this.
    start = back ? qMax(start - step, 0.0) : qMin(start + step, end);
    chart->SetSelectionWithChannel(start, end, channel);
    chart->RefreshCtrl(true);
}

void MainWindow::moveHighlightEnd(double step, bool back)
{
    double start = -1, end = -1;
    int channel = 3;
    chart->GetSelection(&start, &end, &channel);
    if (start < 0 || end < 0) return;
    // The end stays in [start, songLength], the mirror of the start's clamp.
    end = back ? qMax(end - step, start) : qMin(end + step, songLength);
    chart->SetSelectionWithChannel(start, end, channel);
    chart->RefreshCtrl(true);
}

void MainWindow::clearHighlight()
{
    // Edges of -1 mean no selection, as the checks in the selection moves expect; channel 3 is
    // also what a mono song's selection uses.
    chart->SetSelection(-1, -1);
    chart->SetSelectionChannel(3);
}

// ---------------------------------------------------------------- context menu

QString MainWindow::formatMarkerPosition(double seconds)
{
    // Seconds are cut, not rounded, to hundredths: 3725.678 gives "1:02:05.67".
    const int s = int(seconds);
    const int hundredths = int((seconds - s) * 100);
    return QString::asprintf("%d:%02d:%02d.%02d", s / 3600, (s / 60) % 60, s % 60, hundredths);
}

QMenu* MainWindow::buildMarkerAreaMenu()
{
    // The caller owns the returned menu; showMarkerAreaMenu deletes it after exec.
    auto* menu = new QMenu(this);
    const bool onMarker = hoverItem && hoverItem->type == 0;
    const bool onLoop = hoverItem && hoverItem->type == 1;
    // Where the marker is: a line to read, not a command.
    if (onMarker)
        menu->addAction(QStringLiteral("Pos: %1").arg(formatMarkerPosition(chart->GetMarkerPosition(hoverItem->value))))
            ->setEnabled(false);
    // Edit, Delete and Delete All act on the hovered item, which the slots read again when they
    // run.
    connect(menu->addAction("&Edit..."), &QAction::triggered, this, &MainWindow::onMenu_markerareaEdit);
    connect(menu->addAction("&Delete"), &QAction::triggered, this, &MainWindow::onMenu_markerareaDelete);
    connect(menu->addAction("Delete &All"), &QAction::triggered, this, &MainWindow::onMenu_markerareaDeleteAll);
    if (onMarker) {
        QAction* tails = menu->addAction("Show &Tail");
        tails->setCheckable(true);
        // Show Tail is one setting of the whole marker list, not of this marker.
        tails->setChecked(chart->GetMarkerList()->m_showTails);
        connect(tails, &QAction::triggered, this, &MainWindow::onMenu_markerareaShowTail);
    } else if (onLoop) {
        QAction* details = menu->addAction("Show De&tails");
        details->setCheckable(true);
        const LoopRecord* loop = chart->GetLoop(hoverItem->value);
        details->setChecked(loop && loop->showDetails);
        connect(details, &QAction::triggered, this, &MainWindow::onMenu_loopShowDetail);
    }
    menu->addSeparator();
    QMenu* sizes = menu->addMenu("&Font Size");
    // The checked size is the one stored in the settings, or 12 when none is stored;
    // onMenu_markerareaFontSize writes the same key.
    const int current = gsettings->value("Lorvane 5/markerloop_fontsize", 12).toInt();
    for (int size : {8, 10, 12, 14, 16}) {
        QAction* a = sizes->addAction(MenuNumberEntry(size));
        // Each entry carries its size as data, which the slot reads through sender().
        a->setData(size);
        a->setCheckable(true);
        a->setChecked(size == current);
        connect(a, &QAction::triggered, this, &MainWindow::onMenu_markerareaFontSize);
    }
    return menu;
}

void MainWindow::showMarkerAreaMenu()
{
    // The flag stays true while the menu runs modally in exec; the menu is deleted only after exec
    // returns, once any chosen slot has run.
    markerMenuOpen = true;
    QMenu* menu = buildMarkerAreaMenu();
    menu->exec(QCursor::pos());
    delete menu;
    markerMenuOpen = false;
}

void MainWindow::onMenu_markerareaEdit()
{
    LV_DEBUG("");
    if (!hoverItem) return;
    if (hoverItem->type == 1) {
        // A loop goes to the loop dialog; only markers, type 0, continue here.
        editLoopDetails(hoverItem->value);
        return;
    }
    if (hoverItem->type != 0) return;
    const int index = hoverItem->value;
    const MarkerRecord* stored = chart->GetMarker(index);
    if (!stored) return;
    // As for loops, the dialog works on a copy, and the edit is dropped if the marker's position
    // changed meanwhile.
    const MarkerRecord original = *stored;
    CEditMarkerDlg dialog(original.label, original.position, songLength, this);
    if (dialog.exec() != QDialog::Accepted) return;
    MarkerRecord* now = chart->GetMarker(index);
    if (!now || now->position != original.position) {
        LV_DEBUG("The marker changed while its dialog was open; the edit is dropped");
        return;
    }
    CUndoScope change(*history);
    // The label is always written; the position goes through SetMarkerPosition only when the
    // dialog changed it.
    now->label = dialog.GetLabel();
    if (dialog.GetPosition() != original.position) chart->SetMarkerPosition(index, dialog.GetPosition());
    if (!engine->IsPlaying() || chart->GetWaveDisplayMode() == 1) chart->RefreshCtrl(true);
    change.commit();
}

void MainWindow::onMenu_markerareaDelete()
{
    LV_DEBUG("");
    if (!hoverItem) return;
    // The index is read before hoverItem is cleared below.
    const int index = hoverItem->value;
    if (hoverItem->type == 0) {
        // An unknown marker returns before the undo scope opens.
        if (!chart->GetMarker(index)) return;
        CUndoScope change(*history);
        hoverItem = nullptr;  // its marker is gone
        chart->RemoveMarker(index);
        if (!engine->IsPlaying() || chart->GetWaveDisplayMode() == 1) chart->RefreshCtrl(true);
        change.commit();
    } else if (hoverItem->type == 1) {
        // deleteLoop opens its own undo scope.
        hoverItem = nullptr;
        deleteLoop(index);
    }
}

void MainWindow::onMenu_markerareaDeleteAll()
{
    LV_DEBUG("");
    if (!hoverItem) return;
    if (hoverItem->type == 0) {
        CUndoScope change(*history);
        hoverItem = nullptr;
        chart->ClearMarkers(true);
        if (!engine->IsPlaying() || chart->GetWaveDisplayMode() == 1) chart->RefreshCtrl(true);
        change.commit();
    } else if (hoverItem->type == 1) {
        hoverItem = nullptr;
        // clearAllLoops records its own undo step.
        clearAllLoops();
    }
}

void MainWindow::onMenu_markerareaShowTail()
{
    LV_DEBUG("");
    // Flips the tail setting of all markers and repaints; this is not recorded for undo.
    chart->GetMarkerList()->m_showTails = !chart->GetMarkerList()->m_showTails;
    chart->update();
}

void MainWindow::onMenu_loopShowDetail()
{
    LV_DEBUG("");
    if (!hoverItem || hoverItem->type != 1) return;
    // Toggles only the hovered loop's own detail flag; an unknown index does nothing.
    if (LoopRecord* loop = chart->GetLoop(hoverItem->value)) loop->showDetails = !loop->showDetails;
}

void MainWindow::onMenu_markerareaFontSize()
{
    LV_DEBUG("");
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    // Triggering a checkable action toggles it, so a click on the size already checked would
    // uncheck it; this puts the mark back.
    action->setChecked(true);
    const int size = action->data().toInt();
    // Only the sizes the menu offers, 8 to 16, are accepted.
    if (size < 8 || size > 16) return;
    chart->SetOverlayFontSize(size, true);
    gsettings->setValue("Lorvane 5/markerloop_fontsize", size);
    adjustQMLHeights();
    update();
}
