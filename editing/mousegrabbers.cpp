/*
 * Runs the drags on the detail graph. handle ends a drag on the left-button release: it drops the
 * mouse grab, clears active and then calls release. Each mouse move goes to the subclass's move.
 * Area-end drags move the end live with push false and repeat its final value with push true on
 * release. The play-position drag seeks as it goes, and the graph move scrolls the view by the
 * change in time-axis value.
 */
#include "mousegrabbers.h"

#include <QCursor>
#include <QMouseEvent>

#include "editingwindow.h"
#include "peakspersecond.h"
#include "stretchplayer.h"

namespace editing_module {

void MouseGrabber::start()
{
    active = true;
    window->grabMouse();
}

double MouseGrabber::valueAt(QPoint p) const
{
    return window->graph->timeAxis()->ScreenToValue(p.x());
}

bool MouseGrabber::handle(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release of any other button is not consumed, and the drag goes on.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        window->releaseMouse();
        active = false;
        release();
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        // Taken from the global cursor position mapped into the graph, not from the event, so it
        // is in graph coordinates whichever widget got the move.
        currentPoint = window->graph->mapFromGlobal(QCursor::pos());
        return move();
    }
    return false;
}

// ---- area ends -----------------------------------------------------------

PlayAreaMoveGrabber::PlayAreaMoveGrabber(EditingWindow* window, QPoint press, int areaType, int end)
    : MouseGrabber(window, 1, press), areaType(areaType), end(end), areas(window->graph->areas())
{
    // pressValue is the end's value at the press and the origin passed to every moveTo. For the
    // fade area, end 1 is the fade-in point and end 0 the fade-out point.
    switch (areaType) {
    case 2: pressValue = end ? areas->playEnd : areas->playStart; break;
    case 4: pressValue = end ? areas->editEnd : areas->editStart; break;
    default: pressValue = end ? areas->fadeInPoint : areas->fadeOutPoint; break;
    }
}

void PlayAreaMoveGrabber::moveTo(double value, bool push)
{
    GraphCtrl* g = window->graph;
    if (areaType == 2) {
        if (end) g->moveAreaEnd(value, pressValue, push);
        else g->moveAreaStart(value, pressValue, push);
    } else if (areaType == 4) {
        if (end) g->moveEditEnd(value, pressValue, push);
        else g->moveEditStart(value, pressValue, push);
    } else {
        if (end) g->moveFadeIn(value, pressValue, push);
        else g->moveFadeOut(value, pressValue, push);
    }
}

bool PlayAreaMoveGrabber::move()
{
    newValue = valueAt(currentPoint);
    // v is a working copy for the checks; an accepted move goes to newValue, the unaltered mouse
    // value.
    double v = newValue;
    bool accepted = true;
    const double songPoints = window->songLength * PeaksPerSecond;
    if (areaType == 2) {
        accepted = window->clampPlayAreaEnd(v, end == 1);
    } else if (areaType == 4) {
        accepted = window->clampEditAreaEnd(v, end == 1);
    } else {
        const SGraphAreas& a = *areas;
        // A fade end stays inside the play area when that is on, else inside 0..song length in
        // points. The fade-out point (end 0) may not pass editStart, and the fade-in point (end 1)
        // may not fall before editEnd.
        if (a.playAreaOn) accepted = a.playStart <= v && v <= a.playEnd;
        else accepted = 0 <= v && v <= songPoints;
        if (end == 0 && v > a.editStart) accepted = false;
        if (end == 1 && v < a.editEnd) accepted = false;
    }
    // The end follows the mouse only to values the rules accept unchanged.
    if (!accepted) return true;
    window->autoScrollAtEdges(currentPoint);
    moveTo(newValue, false);
    window->syncScrollBar();
    window->refreshAreaControls();
    return true;
}

void PlayAreaMoveGrabber::release()
{
    const SGraphAreas& a = *areas;
    double now = 0;
    switch (areaType) {
    // Re-reads the end's present value and passes it once more with push true, the only call in
    // this class that pushes.
    case 2: now = end ? a.playEnd : a.playStart; break;
    case 4: now = end ? a.editEnd : a.editStart; break;
    default: now = end ? a.fadeInPoint : a.fadeOutPoint; break;
    }
    moveTo(now, true);
    window->refreshAreaControls();
}

// ---- play position --------------------------------------------------------

bool PlayPositionMoveGrabber::move()
{
    window->autoScrollAtEdges(currentPoint);
    // Converts graph points to seconds, kept inside the song: a drag left of the song's start
    // seeks to 0.
    seconds = std::clamp(valueAt(currentPoint) / PeaksPerSecond, 0.0, window->songLength);
    window->seekTo(seconds, 0);
    window->graph->redraw();
    window->syncScrollBar();
    return true;
}

// ---- graph move ----------------------------------------------------------

bool GraphMoveGrabber::handle(QEvent* event)
{
    // A release of any button ends a graph move, and no release hook runs.
    if (event->type() == QEvent::MouseButtonRelease) {
        window->releaseMouse();
        active = false;
        return true;
    }
    return MouseGrabber::handle(event);
}

bool GraphMoveGrabber::move()
{
    const double a = valueAt(previousPoint), b = valueAt(currentPoint);
    // previousPoint advances only after a change, so small moves that map to the same value add up
    // until they cross a step.
    if (a == b) return true;
    // While playing, the view stays put, yet previousPoint still advances, so that distance is
    // lost.
    if (!window->isPlaying()) window->graph->scrollBy(b - a);
    previousPoint = currentPoint;
    window->graph->redraw();
    window->syncScrollBar();
    return true;
}

}  // namespace editing_module
