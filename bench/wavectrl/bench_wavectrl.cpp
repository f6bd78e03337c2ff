// Costs of the waveform chart on one core: a full redraw of a 20-minute
// stereo song at 1920 px (whole song and a 10 s view), the first redraw after
// a zoom (columns recomputed), and one play-cursor update on the 60 ms tick.
// Targets: a cursor tick under 2 ms, a full redraw and the first redraw after
// a zoom step under 20 ms. Prints the median of each and its ratio to the
// target. Then the same song with 100,000 markers (a crowded project): a
// full redraw of the whole song and a cursor tick against the same targets.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "benchtools.h"
#include "chartscene.h"

using bench::MedianMs;
using bench::Report;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const double seconds = 1200;  // 20 minutes keep 5000 points per second
    PeaksPerSecond = 5000;
    ChartScene s(QSize(1920, 600));
    s.chart.show();
    QElapsedTimer load;
    load.start();
    s.LoadSynthetic(seconds);
    std::printf("song: %.0f s stereo, %d points per series, load %.0f ms\n", seconds, s.upper->GetPointCount(),
                load.nsecsElapsed() / 1e6);
    CWaveCtrl& c = s.chart;
    c.SetChordList({ChordEntry(0, "N"), ChordEntry(2, "C"), ChordEntry(30, "G"), ChordEntry(600, "Am"),
                    ChordEntry(1190, "N")},
                   false);
    for (int i = 0; i < 20; ++i) c.AddMarker("", i * 55.0 + 3, false);
    LV_PRESET_DATA flat;
    int out = -1;
    for (int i = 0; i < 20; ++i) {
        c.SetLoopStart("", i * 55.0 + 10, 0, 10000, 0, flat, -1, 0, &out, false, 100, 100, 0, true, false, false);
        c.SetLoopEnd("", i * 55.0 + 40, 0, 10000, 0, flat, -1, 0, &out, false, 100, 100, 0, true, false, false);
    }
    c.SetSelection(100, 130);

    c.SetZoom(-1, false, 0, false);
    // Each run changes the scale, so the columns are computed anew; a zoom
    // step draws the new view itself, as the main window's zoom does.
    Report("first redraw after zoom, whole song", MedianMs(6, [&](int i) {
               c.SetZoom(i % 2 ? 1100 : -1, false, 0, true);
           }),
           20);
    Report("full redraw, whole song", MedianMs(30, [&](int) { c.RefreshCtrl(false); }), 20);
    Report("play-cursor tick, whole song", MedianMs(100, [&](int i) { c.SetPlayPosition(300 + i * 0.06, 0); }), 2);

    c.SetZoom(10, true, 300 * PeaksPerSecond, false);
    Report("first redraw after zoom, 10 s view", MedianMs(6, [&](int i) {
               c.SetZoom(i % 2 ? 12 : 10, true, 300 * PeaksPerSecond, true);
           }),
           20);
    Report("full redraw, 10 s view", MedianMs(30, [&](int) { c.RefreshCtrl(false); }), 20);
    Report("play-cursor tick, 10 s view", MedianMs(100, [&](int i) { c.SetPlayPosition(296 + i * 0.06, 0); }), 2);

    QList<MarkerRecord> crowd;
    for (int i = 0; i < 100000; ++i) crowd << MarkerRecord{i % 7 ? QString("M%1").arg(i) : QString(), i * 0.0119};
    QElapsedTimer adding;
    adding.start();
    c.AddMarkers(crowd, false);
    std::printf("100,000 markers added in %.1f ms\n", adding.nsecsElapsed() / 1e6);
    c.SetZoom(-1, false, 0, false);
    Report("full redraw, whole song, 100,000 markers", MedianMs(10, [&](int) { c.RefreshCtrl(false); }), 20);
    Report("play-cursor tick, whole song, 100,000 markers",
           MedianMs(100, [&](int i) { c.SetPlayPosition(300 + i * 0.06, 0); }), 2);
    return 0;
}
