// Mouse grabbers: the drag handlers of the main window. While one is active it
// is offered every event of the main window first and ends itself when its
// button is released.
#pragma once

#include <QPoint>

class MainWindow;
class QEvent;
struct ChartHitInfo;

class CMouseGrabber {
public:
    CMouseGrabber(MainWindow* owner, int x, int y) : owner(owner), current(x, y), last(x, y) {}
    virtual ~CMouseGrabber() = default;
    // True when the event was used.
    virtual bool handle(QEvent* e) = 0;
    bool isActive() const { return active; }
    void setActive(bool on) { active = on; }

protected:
    enum DragStep { Unused, Released, Moved };
    // Lets the mouse go and ends the drag.
    void finish();
    // The common part of the drags of one item: a left release ends the drag;
    // a move takes the pointer, scrolls at the plot's ends and gives the time
    // under the pointer, clamped to [0, upper].
    DragStep dragStep(QEvent* e, double upper, double* time);
    // The pointer in chart coordinates; edge scrolling when asked; the time
    // under it, clamped to [0, upper].
    QPoint pointerInChart() const;
    double timeAt(int x, double upper) const;

    MainWindow* owner;
    bool active = false;
    QPoint current;
    QPoint last;
};

// Drags the view (page mode) or the play position (centred mode).
class CGraphMoveGrabber : public CMouseGrabber {
public:
    using CMouseGrabber::CMouseGrabber;
    bool handle(QEvent* e) override;
};

// Drags one edge of the selection.
class CHighlightMoveGrabber : public CMouseGrabber {
public:
    using CMouseGrabber::CMouseGrabber;
    bool handle(QEvent* e) override;
    double time = -1;
};

// Drags one loop edge.
class CLoopMoveGrabber : public CMouseGrabber {
public:
    using CMouseGrabber::CMouseGrabber;
    bool handle(QEvent* e) override;
    double time = -1;
};

// Drags one marker.
class CMarkerMoveGrabber : public CMouseGrabber {
public:
    using CMouseGrabber::CMouseGrabber;
    bool handle(QEvent* e) override;
    double time = -1;
};

// Drags the play cursor.
class CPositionMoveGrabber : public CMouseGrabber {
public:
    using CMouseGrabber::CMouseGrabber;
    bool handle(QEvent* e) override;
    double time = -1;
};

// Moves the main window (points in global screen coordinates).
class CWindowMoveGrabber : public CMouseGrabber {
public:
    using CMouseGrabber::CMouseGrabber;
    bool handle(QEvent* e) override;
};

// Decides between a click (a loop start) and a drag (a selection on the
// channel chosen by the pointer's height).
class CMouseMoveHighlightCheckGrabber : public CMouseGrabber {
public:
    CMouseMoveHighlightCheckGrabber(MainWindow* owner, int x, int y) : CMouseGrabber(owner, x, y), press(x, y) {}
    bool handle(QEvent* e) override;

    QPoint press;
    ChartHitInfo* hit = nullptr;
    bool click = true;
    int distance = 0;
    int largestDistance = 0;
    double clickTime = 0;
    double selectionStart = -1;
    double selectionEnd = -1;
    int newLoopIndex = 0;
};
