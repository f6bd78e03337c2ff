// The main window's side of the chart's mouse input: the event function that
// offers every event to the active mouse grabber first, the chart handlers
// (markers, loop edges, seeks, menus, drags, wheel) and the grabber starters.
#include "mainwindow.h"

#include "undoscope.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include "interactionwithqml.h"
#include "logging.h"
#include "mousegrabbers.h"
#include "peakspersecond.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavestandardaxis.h"

namespace {
// Each chart event carries the chart-local position.
QPoint chartPoint(QEvent* e) { return static_cast<QMouseEvent*>(e)->pos(); }
}  // namespace

// Maps a chart x to an axis value, then divides by PeaksPerSecond to get seconds. For example, an
// axis value of 4400 at 100 peaks per second gives 44 s. Returns 0 when there is no axis or the
// rate is not positive.
double MainWindow::chartTimeOfX(int x, bool clamp) const
{
    if (!timeAxis || PeaksPerSecond <= 0) return 0;
    double t = timeAxis->ScreenToValue(x) / PeaksPerSecond;
    if (clamp) t = qBound(0.0, t, songLength);
    return t;
}

bool MainWindow::event(QEvent* e)
{
    if (!e) return false;
    // An active grabber sees every event first. grabberCalls counts the handle calls in progress,
    // so a grabber that has gone inactive is deleted only once none of its calls is still running.
    if (mouseGrabber) {
        if (mouseGrabber->isActive()) {
            if (e->type() == QEvent::Close) {
                // Closing in the middle of a drag ends the drag and then asks
                // as any other close does.
                endDrag();
            } else {
                ++grabberCalls;
                const bool used = mouseGrabber->handle(e);
                --grabberCalls;
                if (used) return true;
                // What the drag does not use takes its normal course: the
                // playback tick in particular goes on during a drag.
            }
        } else if (grabberCalls == 0) {
            delete mouseGrabber;
            mouseGrabber = nullptr;
        }
    }
    // Switches on int because the chart events are custom event types outside QEvent::Type's named
    // values.
    switch (int(e->type())) {
    case QEvent::Close:
        // When the close is refused, ignoring the event keeps the window open, and returning true
        // marks it as handled.
        if (confirmClose()) return QMainWindow::event(e);  // the close handler frees the song
        e->ignore();
        return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        windowActive = e->type() == QEvent::WindowActivate;
        if (qmlHost) qmlHost->restoreFocus();
        return QMainWindow::event(e);
    case QEvent::Wheel:
        // Taken here: a wheel event left unaccepted would come back from the
        // chart to its parent, this window, and scroll a second time.
        onChartWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
        e->accept();
        return true;
    case PlayPositionEvent:
        e->accept();
        on_periodicEvent();
        return true;
    case ChartLeftPressEvent: onChartLeftPress(chartPoint(e).x(), chartPoint(e).y()); return true;
    // Only ends the mouse grab; an active grabber has already been offered this event above.
    case ChartLeftReleaseEvent: releaseMouse(); return true;
    case ChartRightPressEvent: onChartRightPress(chartPoint(e).x(), chartPoint(e).y()); return true;
    case ChartRightReleaseEvent: onChartRightRelease(chartPoint(e).x(), chartPoint(e).y()); return true;
    case ChartMouseMoveEvent: onChartMouseMove(chartPoint(e).x(), chartPoint(e).y()); return true;
    case ChartSelectionMenuEvent: showDetailEditingMenu(); return true;
    case WaveCtrlPressEvent: onWaveCtrlPress(chartPoint(e).x(), chartPoint(e).y()); return true;
    default: return QMainWindow::event(e);
    }
}

// Ignored during a drag or when no song is open. A hovered item takes priority over the region
// under the cursor: a type 1 item makes its value the current loop before the drag starts.
void MainWindow::onChartLeftPress(int x, int y)
{
    if ((mouseGrabber && mouseGrabber->isActive()) || !engine->IsOpen()) return;
    const double t = chartTimeOfX(x, true);
    if (hoverItem) {
        if (hoverItem->type == 1) currentLoop = hoverItem->value;
        startItemDrag(x, y);
        return;
    }
    switch (chart->HitTest(x, y)->region) {
    case 1: {
        // The undo step is recorded whether or not the store took the marker.
        CUndoScope change(*history);
        chart->AddMarker(QString(), t, true);
        change.commit();
        break;
    }
    case 2:
    case 3: startHighlightCheckGrabber(x, y); break;
    case 4:
        // Selects the loop at the clicked time, then seeks there.
        currentLoop = chart->GetLoopIndexAt(t, true);
        changePlayPosition(t, 0, 1);
        break;
    default: break;
    }
}

// Starts a graph move only in region 3 and only when the point fails isOnSelectionEdgeArea.
void MainWindow::onChartRightPress(int x, int y)
{
    if ((mouseGrabber && mouseGrabber->isActive()) || !engine->IsOpen()) return;
    // Only while no loop waits for its end (none at all counts as complete).
    const bool loopWaiting = chart->GetLoopCount() > 0 && !chart->IsLastLoopComplete();
    if (chart->HitTest(x, y)->region != 3 || isOnSelectionEdgeArea(x, y) || loopWaiting) return;
    startGraphMoveGrabber(x, y);
}

// Uses the same test as a right press, but without the check for a loop waiting for its end.
void MainWindow::onWaveCtrlPress(int x, int y)
{
    if ((mouseGrabber && mouseGrabber->isActive()) || !engine->IsOpen()) return;
    if (chart->HitTest(x, y)->region != 3 || isOnSelectionEdgeArea(x, y)) return;
    startGraphMoveGrabber(x, y);
}

// Handled in this order: a hovered type 4 item, whose value is in hundredths, opens the chord lane
// menu; in region 1 or 2, a hovered item opens the marker area menu; otherwise, in region 2 or 3,
// the clicked time becomes loop edge 1.
void MainWindow::onChartRightRelease(int x, int y)
{
    if (!engine->IsOpen()) return;
    if (hoverItem && hoverItem->type == 4) {
        showChordLaneMenu(hoverItem->value / 100.0);
        return;
    }
    const double t = chartTimeOfX(x, true);
    const int region = chart->HitTest(x, y)->region;
    if ((region == 1 || region == 2) && hoverItem) {
        currentLoop = hoverItem->value;
        showMarkerAreaMenu();
        return;
    }
    if (region != 3 && region != 2) return;
    setLoopEdgeAt(1, t);
}

void MainWindow::onChartMouseMove(int x, int y)
{
    if (!engine->IsOpen()) return;
    bool changed = false;
    int c = -1;
    // Finds the last chord that starts before t. With chord times 0, 2 and 4, t = 3 gives index 1.
    // When no chord starts before t, c falls back to 0. Outside region 5, or when the list is
    // invalid, c is -1.
    if (chart->HitTest(x, y)->region == 5 && chordListValid) {
        const double t = chartTimeOfX(x, false);
        c = 0;
        for (int i = chordList.size() - 1; i >= 0; --i) {
            if (chordList[i].time() < t) {
                c = i;
                break;
            }
        }
    }
    // Compared with what the chart lights: a new chord list puts its light out.
    if (c != chart->GetHoveredChord()) {
        chart->SetHoveredChord(c);
        changed = true;
    }
    if (markerMenuOpen) {
        // The menu acts on the item it was opened for.
        if (changed) chart->RefreshCtrl(true);
        return;
    }
    const ChartHoverItem* item = chart->GetItemUnderCursor();
    const bool same = item ? (hoverItem && item->type == hoverItem->type && item->value == hoverItem->value &&
                              item->edge == hoverItem->edge)
                           : hoverItem == nullptr;
    if (!same) {
        if (item) {
            // The item is copied into hoverRecord, so hoverItem always points at this window's own
            // record rather than the chart's.
            hoverRecord = *item;
            hoverItem = &hoverRecord;
        } else {
            hoverItem = nullptr;
        }
        // Redraws only when the hovered item or the lit chord has changed.
        chart->RefreshCtrl(true);
    } else if (changed) {
        chart->RefreshCtrl(true);
    }
}

void MainWindow::onChartWheel(int delta)
{
    if (mouseGrabber && mouseGrabber->isActive()) return;
    if (!engine->IsOpen() || !timeAxis) return;
    // Divides by 8 for degrees, then by 15 for notches: a standard delta of 120 gives 1 step. A
    // delta of 60 gives 0 and is dropped, not accumulated.
    const int steps = int(int(delta / 8) / 15.0);
    if (steps == 0) return;
    if (chart->GetWaveDisplayMode() != 0) {
        // A negative delta scrolls right, and a positive delta scrolls left.
        if (steps < 0) chart->ScrollViewRight(qAbs(steps));
        else chart->ScrollViewLeft(qAbs(steps));
        chart->RefreshCtrl(true);
        updateSliderRange();
        return;
    }
    // Each step moves 1% of the visible axis span: with a span of 10000 peaks, 2 steps move 200
    // peaks, which is 2 s at 100 peaks per second.
    const double d = qAbs(steps) * (timeAxis->GetMax() - timeAxis->GetMin()) / 100.0;
    const double p = sliderSeconds();
    double position = steps < 0 ? p + d / PeaksPerSecond : p - d / PeaksPerSecond;
    position = qBound(0.0, position, songLength);
    currentLoop = chart->GetLoopIndexAt(position, true);
    changePlayPosition(position, 0, 1);
}

// Does nothing while the engine is active. units are in peaks, so they are divided by
// PeaksPerSecond before being added to the slider's seconds.
void MainWindow::scrollViewByDrag(double units)
{
    if (engine->IsActive()) return;
    if (chart->GetWaveDisplayMode() != 0) {
        chart->ScrollViewBy(units);
        chart->RefreshCtrl(true);
        updateSliderRange();
        return;
    }
    const double position = qBound(0.0, sliderSeconds() + units / PeaksPerSecond, songLength);
    currentLoop = chart->GetLoopIndexAt(position, true);
    changePlayPosition(position, 0, 1);
}

// Scrolls one step when the point is in edge zone 1 or 3, but not during playback. The slider
// range is updated in every case.
void MainWindow::autoScrollAtEdge(const QPoint& point)
{
    if (!engine->IsPlaying()) {
        const int zone = chart->HitTest(point.x(), point.y())->edgeZone;
        if (zone == 1) chart->ScrollViewLeft(1);
        else if (zone == 3) chart->ScrollViewRight(1);
    }
    updateSliderRange();
}

// True when x lies within the selection's pixel span and, for channel 1, y is in the plot's upper
// half, or for channel 2, in its lower half. Any other channel accepts any y. With no selection
// pixels, the result is false.
bool MainWindow::isOnSelectionEdgeArea(int x, int y)
{
    double start = -1, end = -1;
    int channel = 3;
    chart->GetSelection(&start, &end, &channel);
    int startX = 0, endX = 0;
    if (!chart->GetSelectionPixels(&startX, &endX)) return false;
    if (x < startX || x > endX) return false;
    const QRect plot = chart->GetPlotRect();
    // QRect's bottom is top + height - 1, so the + 1 gives the height: with a top of 10 and a
    // bottom of 109, the middle is 60.
    const int middle = plot.top() + (plot.bottom() - plot.top() + 1) / 2;
    if (channel == 1 && (y < plot.top() || y > middle)) return false;
    if (channel == 2 && (y > plot.bottom() || y < middle)) return false;
    return true;
}

void MainWindow::showDetailEditingMenu()
{
    QMenu menu(this);
    connect(menu.addAction("&Detail Editing"), &QAction::triggered, this, &MainWindow::onMenu_detailEditing);
    // exec blocks until the menu closes; choosing the entry calls onMenu_detailEditing.
    menu.exec(QCursor::pos());
}

// ---------------------------------------------------------------- grabbers

void MainWindow::installGrabber(CMouseGrabber* grabber)
{
    // Takes ownership of the grabber. Inside a grabber's handle call, the new grabber is
    // discarded; otherwise it replaces the old one, and grabMouse sends all mouse input to this
    // window.
    if (grabberCalls > 0) {
        // A drag cannot start from inside another drag's handling.
        delete grabber;
        return;
    }
    delete mouseGrabber;
    mouseGrabber = grabber;
    grabber->setActive(true);
    grabMouse();
}

// Only marker (type 0) and loop (type 1) drags get an undo scope; types 2 and 3 start their
// grabbers without one.
void MainWindow::startItemDrag(int x, int y)
{
    if (!hoverItem) return;
    switch (hoverItem->type) {
    case 0:
    case 1:
        // One undo step from the press to the release, recorded when the
        // drag ends, so that redo gives back the dragged result.
        dragScope = std::make_unique<CUndoScope>(*history);
        // finishItemDrag commits only if itemDragChanged has been set to true by the time the drag
        // ends.
        itemDragChanged = false;
        if (hoverItem->type == 0) startMarkerMoveGrabber(x, y);
        else startLoopMoveGrabber(x, y);
        break;
    case 2: startHighlightMoveGrabber(x, y); break;
    case 3: startPositionMoveGrabber(x, y); break;
    default: break;
    }
}

void MainWindow::finishItemDrag()
{
    // Moving the scope into a local clears dragScope in every case; when nothing changed, the
    // scope is dropped without being committed.
    std::unique_ptr<CUndoScope> change = std::move(dragScope);
    if (!itemDragChanged) return;
    itemDragChanged = false;
    if (change) change->commit();
}

void MainWindow::endDrag()
{
    // Refused inside a handle call, because the grabber is deleted below.
    if (!mouseGrabber || grabberCalls > 0) return;
    // Checked before the grabber is deleted, since only loop and marker moves own an undo scope.
    const bool itemDrag = dynamic_cast<CLoopMoveGrabber*>(mouseGrabber) ||
                          dynamic_cast<CMarkerMoveGrabber*>(mouseGrabber);
    mouseGrabber->setActive(false);
    releaseMouse();
    if (itemDrag) finishItemDrag();
    delete mouseGrabber;
    mouseGrabber = nullptr;
}

// Each starter passes the press point to its grabber; installGrabber may discard the grabber.
void MainWindow::startGraphMoveGrabber(int x, int y) { installGrabber(new CGraphMoveGrabber(this, x, y)); }
void MainWindow::startHighlightMoveGrabber(int x, int y) { installGrabber(new CHighlightMoveGrabber(this, x, y)); }
void MainWindow::startLoopMoveGrabber(int x, int y) { installGrabber(new CLoopMoveGrabber(this, x, y)); }
void MainWindow::startMarkerMoveGrabber(int x, int y) { installGrabber(new CMarkerMoveGrabber(this, x, y)); }
void MainWindow::startPositionMoveGrabber(int x, int y) { installGrabber(new CPositionMoveGrabber(this, x, y)); }
void MainWindow::startWindowMoveGrabber(int x, int y) { installGrabber(new CWindowMoveGrabber(this, x, y)); }

void MainWindow::startHighlightCheckGrabber(int x, int y)
{
    installGrabber(new CMouseMoveHighlightCheckGrabber(this, x, y));
}

void MainWindow::startWindowMoveAtCursor()
{
    if (mouseGrabber && mouseGrabber->isActive()) return;
    // Uses the global cursor position rather than chart coordinates.
    const QPoint p = QCursor::pos();
    startWindowMoveGrabber(p.x(), p.y());
}

// The coordinates from QML are ignored; the move starts at the cursor.
void MainWindow::mousePressedInQML(int, int) { startWindowMoveAtCursor(); }
