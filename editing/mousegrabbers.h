// Drags on the detail editing graph. The window creates a grabber when a
// press starts a drag; while it is active it sees every event of the window
// first and it ends itself on the mouse release. Area drags end with one
// undo entry; the play-position drag and the graph move leave none.
#pragma once

#include <QPoint>

class EditingWindow;
class QEvent;
struct SGraphAreas;

namespace editing_module {

class MouseGrabber {
public:
    MouseGrabber(EditingWindow* window, int kind, QPoint press)
        : window(window), kind(kind), currentPoint(press), previousPoint(press) {}
    virtual ~MouseGrabber() = default;
    // True when the grabber consumed the event.
    virtual bool handle(QEvent* event);
    bool isActive() const { return active; }
    void start();

protected:
    virtual bool move() = 0;
    virtual void release() {}
    // The time axis value (graph points) under the current point.
    double valueAt(QPoint p) const;

    EditingWindow* window;
    int kind;  // 1 area end, 2 play position, 3 graph move
    bool active = false;
    QPoint currentPoint;
    QPoint previousPoint;
};

class PlayAreaMoveGrabber : public MouseGrabber {
public:
    // areaType: 2 play area, 3 fade area, 4 edit area; end 0 or 1.
    PlayAreaMoveGrabber(EditingWindow* window, QPoint press, int areaType, int end);

protected:
    bool move() override;
    void release() override;

private:
    void moveTo(double value, bool push);
    int areaType;
    int end;
    double pressValue = 0;
    double newValue = -1;
    SGraphAreas* areas;
};

class PlayPositionMoveGrabber : public MouseGrabber {
public:
    PlayPositionMoveGrabber(EditingWindow* window, QPoint press) : MouseGrabber(window, 2, press) {}

protected:
    bool move() override;

private:
    double seconds = -1;
};

class GraphMoveGrabber : public MouseGrabber {
public:
    GraphMoveGrabber(EditingWindow* window, QPoint press) : MouseGrabber(window, 3, press) {}
    bool handle(QEvent* event) override;

protected:
    bool move() override;
};

}  // namespace editing_module
