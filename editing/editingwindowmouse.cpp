// Mouse input on the detail editing graph: clicks seek, presses on an area
// end or the play line start a drag, a right press pans the view.
#include "editingwindow.h"

#include "mousegrabbers.h"
#include "peakspersecond.h"
#include "stretchplayer.h"

using namespace editing_module;

void EditingWindow::startGrabber(MouseGrabber* g)
{
    grabber.reset(g);
    grabber->start();
}

void EditingWindow::startGrabberAt(int x, int y)
{
    if (isPlaying() || !hoverItem) return;
    const QPoint press(x, y);
    if (hoverItem->type == 1) startGrabber(new PlayPositionMoveGrabber(this, press));
    else startGrabber(new PlayAreaMoveGrabber(this, press, hoverItem->type, hoverItem->edge));
}

void EditingWindow::onGraphLeftPress(int x, int y)
{
    if ((grabber && grabber->isActive()) || !player || !player->IsOpen()) return;
    // The item under the press itself, whether or not a move reported it.
    if (GraphHoverItem* item = graph->itemAt(x, y)) {
        hoverCopy = *item;
        hoverItem = &hoverCopy;
    } else {
        hoverItem = nullptr;
    }
    if (hoverItem) return startGrabberAt(x, y);
    const double t = std::clamp(timeAxis->ScreenToValue(x) / PeaksPerSecond, 0.0, songLength);
    const int zone = graph->hitTestZone(x, y)->zone;
    if (zone == 3 || zone == 4) seekTo(t, 1);
}

void EditingWindow::onGraphMouseMove()
{
    if (!player || !player->IsOpen()) return;
    GraphHoverItem* item = graph->updateHoverCursor();
    const bool changed = (item == nullptr) != (hoverItem == nullptr) || (item && !(*item == *hoverItem));
    if (!changed) return;
    if (item) {
        hoverCopy = *item;
        hoverItem = &hoverCopy;
    } else {
        hoverItem = nullptr;
    }
    graph->redraw();
}

void EditingWindow::onGraphRightPress(int x, int y)
{
    if ((grabber && grabber->isActive()) || !player || !player->IsOpen() || isPlaying()) return;
    if (graph->hitTestZone(x, y)->zone == 3) startGrabber(new GraphMoveGrabber(this, QPoint(x, y)));
}
