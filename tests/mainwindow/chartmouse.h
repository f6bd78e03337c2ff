// The mouse on the real window's chart as the windowing system delivers it:
// the cursor moved first (the chart looks up what lies under it), each event
// sent to the chart, or to the main window while it holds the mouse grab.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include "windowfixture.h"

namespace lvchart {

// ChordLane: the strip of chord names along the chart's foot.
enum Band { MarkerBand, LoopBand, Wave, WaveTop, BelowLoops, ChordLane };

inline CWaveCtrl* chart() { return lvwin::window().getChart(); }

// A point of the chart at a time of the song, in one of its bands.
inline QPoint at(double seconds, Band band)
{
    const QRect plot = chart()->GetPlotRect();
    const int x = chart()->TimeToPixel(seconds);
    switch (band) {
    case MarkerBand: return {x, qMax(0, (plot.top() - 48) / 2)};
    case LoopBand: return {x, plot.top() - 36};
    case Wave: return {x, plot.top() + (plot.bottom() - plot.top()) / 2};
    case WaveTop: return {x, plot.top() + (plot.bottom() - plot.top()) / 6};
    case BelowLoops: return {x, plot.top() - 12};
    case ChordLane: return {x, chart()->height() - 15};
    }
    return {};
}

// The widget that receives the mouse: the grabbing window, or the chart.
inline QWidget* target()
{
    QWidget* grabber = QWidget::mouseGrabber();
    return grabber ? grabber : chart();
}

inline void send(QEvent::Type type, QPoint chartPoint, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers mods)
{
    const QPoint global = chart()->mapToGlobal(chartPoint);
    QCursor::setPos(global);
    QWidget* t = target();
    QMouseEvent e(type, t->mapFromGlobal(global), global, button, buttons, mods);
    QApplication::sendEvent(t, &e);
}

inline void moveTo(QPoint p, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    send(QEvent::MouseMove, p, Qt::NoButton, buttons, mods);
}

inline void press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    moveTo(p, Qt::NoButton, mods);
    send(QEvent::MouseButtonPress, p, button, button, mods);
}

inline void release(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    send(QEvent::MouseButtonRelease, p, button, Qt::NoButton, mods);
    lvwin::settle();
}

// A left-button drag from one point to another, through the middle.
inline void drag(QPoint from, QPoint to)
{
    press(from);
    moveTo((from + to) / 2, Qt::LeftButton);
    moveTo(to, Qt::LeftButton);
    release(to);
}

inline void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    press(p, button);
    release(p, button);
}

}  // namespace lvchart
