// Mouse input of the detail editing graph: hit tests, the item under the
// mouse, the Alt-drag pan, and everything else re-sent to the owner window.
#include "graphctrl.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <cmath>

#include "chartevents.h"
#include "peakspersecond.h"

// Rebuilds hitInfo on every call and returns its address, so the next call overwrites what an
// earlier caller holds. edge is set even off the plot: with plot left 0 and right 799, x = 10
// gives 1, x = 790 gives 3 and x = 400 gives 2.
GraphHitInfo* GraphCtrl::hitTestZone(int x, int y)
{
    hitInfo = GraphHitInfo();
    hitInfo.edge = x - plotRect.left() <= 20 ? 1 : (plotRect.right() - x <= 20 ? 3 : 2);
    if (plotRect.left() <= x && x <= plotRect.right() && rect().contains(x, y)) {
        // Zone 4 runs from below kBandTop down to the plot's top row, and zone 3 is the plot above
        // its bottom row. Any other point keeps the zone that GraphHitInfo() starts with.
        if (kBandTop < y && y <= plotRect.top()) hitInfo.zone = 4;
        else if (kBandTop < y && y < plotRect.bottom()) hitInfo.zone = 3;
    }
    return &hitInfo;
}

// Checks run in a fixed order and the first handle within 2 pixels of x wins: the play position,
// then the play area ends, the fade points and the edit area ends. The hit is stored in hoverItem,
// whose address is returned.
GraphHoverItem* GraphCtrl::itemAt(int x, int y)
{
    GraphAxis* t = axes[1];
    if (!t) return nullptr;
    const double seconds = t->ScreenToValue(x) / PeaksPerSecond;
    if (seconds < 0 || seconds > songLength_) return nullptr;
    auto near = [&](double points) { return std::abs(pixelOf(points) - x) < 3; };
    auto hit = [&](int type, int index, int edge) {
        hoverItem = GraphHoverItem{type, index, edge};
        return &hoverItem;
    };
    const SGraphAreas& a = *areas_;
    // The play position can be grabbed only in zone 3 and only on songs of at least 0.2 seconds;
    // shorter songs offer no handle at all.
    if (hitTestZone(x, y)->zone == 3 && songLength_ >= 0.2 && near(playPosition_) && y > kBandTop)
        return hit(1, -1, 0);
    if (songLength_ < 0.2) return nullptr;
    // Only the ends of areas that exist can be grabbed.
    if (a.playAreaOn && near(a.playStart) && y > kPlayLane) return hit(2, 0, 0);
    if (a.playAreaOn && near(a.playEnd) && y > kPlayLane) return hit(2, 0, 1);
    if (a.fadeAreaOn && near(a.fadeOutPoint) && y > kFadeLane + 2) return hit(3, 0, 0);
    if (a.fadeAreaOn && near(a.fadeInPoint) && y > kFadeLane + 2) return hit(3, 0, 1);
    if (a.editAreaOn && near(a.editStart) && y > kEditLane) return hit(4, 0, 0);
    if (a.editAreaOn && near(a.editEnd) && y > kEditLane) return hit(4, 0, 1);
    return nullptr;
}

// Reads the global cursor position, so it works outside mouse events. When the pointer is off the
// song's time, it returns the previous hover and leaves the cursor as it is.
GraphHoverItem* GraphCtrl::updateHoverCursor()
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    GraphAxis* t = axes[1];
    if (!t) return nullptr;
    const double seconds = t->ScreenToValue(p.x()) / PeaksPerSecond;
    if (seconds < 0 || seconds > songLength_) return currentHover;
    currentHover = itemAt(p.x(), p.y());
    // The widget's own cursor: nothing is pushed on the application's
    // override cursor stack, so nothing has to be popped.
    setCursor(currentHover ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return currentHover;
}

void GraphCtrl::sizeCursorSlot()
{
    setCursor(Qt::SizeHorCursor);
    update();
}

void GraphCtrl::arrowCursorSlot()
{
    setCursor(Qt::ArrowCursor);
    update();
}

void GraphCtrl::sendToOwner(QMouseEvent* e, int type)
{
    if (!owner) return;
    // sendEvent delivers synchronously, so a copy on the stack under the chart event type is
    // enough. Without an owner the event is dropped.
    QMouseEvent copy(QEvent::Type(type), e->localPos(), e->windowPos(), e->screenPos(), e->button(), e->buttons(),
                     e->modifiers());
    QCoreApplication::sendEvent(owner, &copy);
}

// Presses are ignored while the owner's capturing property is set. Modifiers are matched exactly,
// so Shift+left fits no branch and is dropped. Ctrl+left goes out as a right press, and Alt+left
// starts a local pan that is never forwarded.
void GraphCtrl::mousePressEvent(QMouseEvent* e)
{
    if (owner && owner->property("capturing").toBool()) return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (e->button() == Qt::LeftButton && mods == Qt::NoModifier) {
        setCursor(Qt::SizeHorCursor);
        sendToOwner(e, ChartLeftPressEvent);
    } else if (e->button() == Qt::RightButton) {
        sendToOwner(e, ChartRightPressEvent);
    } else if (e->button() == Qt::LeftButton && mods == Qt::ControlModifier) {
        sendToOwner(e, ChartRightPressEvent);
    } else if (e->button() == Qt::LeftButton && mods == Qt::AltModifier) {
        altDragActive = true;
        lastDragPoint = e->pos();
    }
}

void GraphCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (e->button() == Qt::LeftButton && mods == Qt::NoModifier) {
        // A plain left release also ends a pan that is still active after Alt was let go first,
        // instead of being forwarded.
        if (altDragActive) {
            releaseMouse();
            altDragActive = false;
        } else {
            sendToOwner(e, ChartLeftReleaseEvent);
        }
    } else if (e->button() == Qt::RightButton || (e->button() == Qt::LeftButton && mods == Qt::ControlModifier)) {
        sendToOwner(e, ChartRightReleaseEvent);
    } else if (e->button() == Qt::LeftButton && mods == Qt::AltModifier) {
        altDragActive = false;
    }
}

void GraphCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (owner && owner->property("capturing").toBool()) return;
    if (altDragActive) {
        // Each axis moves by the pixels since the last move, using x for horizontal axes and y for
        // the others. Refresh is off meanwhile, so one redraw shows all four axes moved.
        if (e->pos() != lastDragPoint) {
            enableRefresh(false);
            for (int p = 0; p < 4; ++p) {
                if (!axes[p]) continue;
                if (axes[p]->IsHorizontal()) axes[p]->PanByPixels(lastDragPoint.x(), e->pos().x());
                else axes[p]->PanByPixels(lastDragPoint.y(), e->pos().y());
            }
            enableRefresh(true);
            redraw();
            lastDragPoint = e->pos();
            if (listener_) listener_->notifyViewMoved();
        }
        return;
    }
    sendToOwner(e, ChartMouseMoveEvent);
}
