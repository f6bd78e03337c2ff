// The area controls of the detail editing window: the scrub buttons and their
// timer, the clamps that keep the areas in order, edge scrolling during drags,
// the area check boxes and the time displays.
#include "editingwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include "areaclamps.h"
#include "editingwindowform.h"
#include "peakspersecond.h"
#include "stretchplayer.h"

namespace {
// One hundredth of a second, as the single-precision value it was stored as.
const double kScrubStep = double(0.01f);
}  // namespace

// The song length is converted to peak units, the unit the area ends are kept in; value is clamped
// in place and isEnd tells which end is being moved.
bool EditingWindow::clampPlayAreaEnd(double& value, bool isEnd) const
{
    return ClampPlayAreaEnd(*graph->areas(), songLength * PeaksPerSecond, PeaksPerSecond, value, isEnd);
}

bool EditingWindow::clampEditAreaEnd(double& value, bool isEnd) const
{
    return ClampEditAreaEnd(*graph->areas(), songLength * PeaksPerSecond, PeaksPerSecond, value, isEnd);
}

// The mode stays set for every tick; at a 100 ms repeating interval the target moves ten steps,
// about a tenth of a second, per second the button is held.
void EditingWindow::startScrubTimer(int mode)
{
    scrubMode = mode;
    scrubTimer.setInterval(100);
    scrubTimer.setSingleShot(false);
    scrubTimer.start();
}

void EditingWindow::on_scrubTimer()
{
    // Even modes step back and odd ones forward; 0 and 1 move the play line, 2 to 5 the play area,
    // 6 to 9 the edit area and 10 up the fade points, the lower pair of each group being the start
    // or fade-out. Mode 5, say, is odd and above 3, so it moves the play-area end forward.
    const bool dec = scrubMode % 2 == 0;
    const double step = dec ? -kScrubStep : kScrubStep;
    if (scrubMode <= 1) {
        // The play position is in peaks, so it becomes seconds before the step is added and is
        // then kept inside the song.
        const double t = std::clamp(graph->playPosition() / PeaksPerSecond + step, 0.0, songLength);
        seekTo(t, 2);
        refreshAreaControls();
    } else if (scrubMode <= 5) {
        scrubPlayArea(step, scrubMode <= 3);
    } else if (scrubMode <= 9) {
        scrubEditArea(step, scrubMode <= 7);
    } else {
        scrubFadePoint(step, scrubMode <= 11);
    }
}

void EditingWindow::scrubPlayArea(double step, bool isStart)
{
    SGraphAreas* a = graph->areas();
    if (!a->playAreaOn) return QApplication::beep();
    const double old = isStart ? a->playStart : a->playEnd;
    // The step is in seconds, the area ends in peaks.
    double value = old + step * PeaksPerSecond;
    const bool accepted = clampPlayAreaEnd(value, !isStart);
    // A limit that lies outside the song (an edit area closer than half a
    // second to the song's edge) is never taken.
    const bool outside = value < 0 || value > songLength * PeaksPerSecond;
    // A rejection that still moved the value goes through at the clamped value; only one that left
    // the value unchanged beeps.
    if ((!accepted && value == old) || outside) return QApplication::beep();
    if (isStart) graph->moveAreaStart(value, old, true);
    else graph->moveAreaEnd(value, old, true);
    finishScrubStep(value, old);
}

void EditingWindow::scrubEditArea(double step, bool isStart)
{
    SGraphAreas* a = graph->areas();
    if (!a->editAreaOn) return QApplication::beep();
    const double old = isStart ? a->editStart : a->editEnd;
    double value = old + step * PeaksPerSecond;
    const bool accepted = clampEditAreaEnd(value, !isStart);
    if (!accepted && value == old) return QApplication::beep();
    if (isStart) graph->moveEditStart(value, old, true);
    else graph->moveEditEnd(value, old, true);
    finishScrubStep(value, old);
}

void EditingWindow::scrubFadePoint(double step, bool isFadeOut)
{
    SGraphAreas* a = graph->areas();
    if (!a->fadeAreaOn) return QApplication::beep();
    const double old = isFadeOut ? a->fadeOutPoint : a->fadeInPoint;
    double value = old + step * PeaksPerSecond;
    bool refuse = false;
    // The refuse flag beeps even when the clamp moved the value.
    const bool accepted = ClampFadePoint(*a, songLength * PeaksPerSecond, value, isFadeOut, &refuse);
    if (refuse || (!accepted && value == old)) return QApplication::beep();
    if (isFadeOut) graph->moveFadeOut(value, old, true);
    else graph->moveFadeIn(value, old, true);
    finishScrubStep(value, old);
}

void EditingWindow::finishScrubStep(double newValue, double oldValue)
{
    // When the moved end leaves the visible range the view is scrolled by the distance it moved,
    // so the display follows it.
    if (!timeAxis->IsValueVisible(newValue)) {
        graph->scrollBy(newValue - oldValue);
        syncScrollBar();
    }
    graph->redraw();
    refreshAreaControls();
}

void EditingWindow::autoScrollAtEdges(QPoint point)
{
    // Works only with an open player that is not playing; hit-test edge codes 1 and 3 scroll one
    // step left or right.
    if (!player || player->IsActive()) return;
    const GraphHitInfo* hit = graph->hitTestZone(point.x(), point.y());
    if (hit->edge == 1) graph->scrollLeft(1);
    else if (hit->edge == 3) graph->scrollRight(1);
}

void EditingWindow::on_chkStartPoint_Clicked(bool checked)
{
    if (checked) graph->addArea();
    else graph->deleteArea();
    // The box is then set from the graph's own flag, so it shows whether the area really exists
    // after the add or delete.
    refreshAreaControls();
}

void EditingWindow::on_chkStartEdit_Clicked(bool checked)
{
    if (checked) graph->addEditArea();
    else graph->deleteEditArea();
    refreshAreaControls();
}

void EditingWindow::on_chkFadeOut_Clicked(bool checked)
{
    if (checked) graph->addFadeArea();
    else graph->deleteFadeArea();
    refreshAreaControls();
}

void EditingWindow::refreshAreaControls()
{
    const SGraphAreas* a = graph->areas();
    const std::pair<QCheckBox*, bool> boxes[3] = {
        {ui->chkStartPoint, a->playAreaOn}, {ui->chkStartEdit, a->editAreaOn}, {ui->chkFadeOut, a->fadeAreaOn}};
    for (const auto& [box, on] : boxes) {
        // Blocked so mirroring the graph's state sends no toggled or state-change signals back
        // into the handlers.
        box->blockSignals(true);
        box->setChecked(on);
        box->blockSignals(false);
    }
    updateTimeLabels();
}

void EditingWindow::SplitMilliseconds(int ms, int& hours, int& minutes, int& seconds, int& milliseconds)
{
    // Hours are not wrapped. Example: 3723456 ms gives 3723 s, 1 hour, (3723 - 3600) / 60 = 2
    // minutes, 3723 % 60 = 3 seconds and 456 ms.
    const int s = ms / 1000;
    hours = s / 3600;
    minutes = (s - hours * 3600) / 60;
    seconds = s % 60;
    milliseconds = ms % 1000;
}

void EditingWindow::updateTimeLabels()
{
    const SGraphAreas* a = graph->areas();
    const struct {
        const char* name;
        bool on;
        double start, end;
    } groups[3] = {{"Play", a->playAreaOn, a->playStart, a->playEnd},
                   {"Edit", a->editAreaOn, a->editStart, a->editEnd},
                   {"Fade", a->fadeAreaOn, a->fadeOutPoint, a->fadeInPoint}};
    for (const auto& g : groups) {
        int startMs = 0, endMs = 0;
        if (g.on) {
            // Truncated to whole milliseconds; an area that is off shows zeros in every row. A
            // start of 1.5 s gives 1500, shown as 00 00 01 500.
            startMs = int(g.start / PeaksPerSecond * 1000);
            endMs = int(g.end / PeaksPerSecond * 1000);
        }
        // The total is absolute, so it stays positive when the second point lies before the first.
        const int values[3] = {startMs, endMs, std::abs(endMs - startMs)};
        static const char* const rows[3] = {"Start", "End", "Total"};
        for (int r = 0; r < 3; ++r) {
            int parts[4];
            SplitMilliseconds(values[r], parts[0], parts[1], parts[2], parts[3]);
            static const char* const suffixes[4] = {"_H", "_M", "_S", "_Milli"};
            for (int c = 0; c < 4; ++c) {
                // Names such as lblPlayStart_H or lblFadeTotal_Milli match those the form builds;
                // a name with no label is skipped.
                QLabel* l = ui->timeLabel(QStringLiteral("lbl%1%2%3").arg(g.name, rows[r], suffixes[c]));
                if (l) l->setText(QString::asprintf(c == 3 ? "%03d" : "%02d", parts[c]));
            }
        }
    }
}
