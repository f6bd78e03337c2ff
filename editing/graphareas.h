// The three areas of the detail editor (edit, fade and play area) in graph
// points (seconds x PeaksPerSecond), and the records the graph reports about
// what lies under the mouse.
#pragma once

struct SGraphAreas {
    double editStart = 0, editEnd = 0;
    double fadeOutPoint = 0;  // where the fade-out before the edit area begins
    double fadeInPoint = 0;   // where the fade-in after the edit area ends
    double playStart = 0, playEnd = 0;
    bool fadeAreaOn = false, editAreaOn = false, playAreaOn = false;

    void clear() { *this = SGraphAreas(); }
    void setEditStart(double v) { editStart = v; }
    void setEditEnd(double v) { editEnd = v; }
    bool hitPlayArea(double x) const { return playStart - 1.0 <= x && x <= playEnd + 1.0; }
};

// zone: 0 none, 3 waveform plot, 4 the band just above it; edge: 1 within 20
// pixels of the plot's left edge, 3 of its right edge, 2 elsewhere.
struct GraphHitInfo {
    int zone = 0;
    int edge = 0;
};

// type: 1 play position, 2 play-area end, 3 fade point, 4 edit-area end;
// edge: 0 the start (left) end, 1 the end (right) end.
struct GraphHoverItem {
    int type = 0;
    int index = 0;
    int edge = 0;
    bool operator==(const GraphHoverItem& o) const { return type == o.type && index == o.index && edge == o.edge; }
};
