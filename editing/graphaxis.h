// The detail editing graph's axis: the chart core's standard axis (same
// mapping, tick stepping and tick texts) plus what the graph needs on its
// own: scroll metrics and pixel scrolling for the window's scroll bar, and
// tick marks with white labels above the plot.
#pragma once

#include "wavestandardaxis.h"

class QPainter;

class GraphAxis : public CWaveStandardAxis {
public:
    GraphAxis() { m_fontPointSize = 8; }

    // Value span of a number of pixels at the current scale.
    double ScreenSpanToValue(int pixels) const;
    // The whole series' width in pixels at the current scale, and the pixel
    // offset of the visible part in it (1 and 1 when nothing is known).
    void GetScrollMetrics(int* extent, int* position) const;
    // Moves the range by the value of (to - from) pixels of the widget.
    void ScrollByPixels(int from, int to, bool backwards);
    // Tick marks and labels: every tick, or every second one with
    // milliseconds when less than 10 seconds are visible. Records the tick
    // pixels in the grid.
    void DrawTicks(QPainter* painter);

private:
    void DrawTick(QPainter* painter, double value, bool fine);
    int WidgetWidth() const;
};
