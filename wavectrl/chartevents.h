// What the chart reports to its owner window: the custom mouse event types,
// the item under the mouse and the region of a point.
#pragma once

#include <QEvent>

// Chart events: QMouseEvents of these types, sent synchronously to the owner.
enum ChartEventType {
    ChartLeftPressEvent = 3000,
    ChartLeftReleaseEvent = 3001,
    ChartRightPressEvent = 3002,
    ChartRightReleaseEvent = 3003,
    ChartMouseMoveEvent = 3004,
    ChartSelectionMenuEvent = 3005,
    WaveCtrlPressEvent = 3006,
};

// The chart item under the mouse. One record for the whole program.
struct ChartHoverItem {
    int type = -1;   // 0 marker, 1 loop edge, 2 selection edge, 3 play cursor, 4 time in the chord row; -1 none
    int value = -1;  // marker or loop index; -1 for selection edges and cursor; hundredths of a second for 4
    int edge = -1;   // 0 start, 1 end; -1 for type 4
};

// Result of CWaveCtrl::HitTest.
struct ChartHitInfo {
    int region = 0;    // 0 none, 1 marker band, 2 loop band, 3 waveform, 4 time ruler, 5 chord row
    int edgeZone = 2;  // 1 near the left end, 2 middle, 3 near the right end
};
