// Costs of the detail editing graph on one core for a 20-minute stereo song
// at 1920 px: a full redraw (whole song and a 10 s view), the first redraw
// after a zoom (columns recomputed: at the 10 s view only for a stretch
// around the view), the first redraw after scrolling past that stretch, and
// a play-line move on the 60 ms tick. Targets as the main chart: a play-line
// tick under 2 ms, a full redraw under 20 ms. Prints the median of each and
// its ratio to the target, and what a zoom or a far scroll costs over a
// plain redraw (target: under 3 times).
#include <QApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <vector>

#include "benchtools.h"
#include "graphctrl.h"
#include "peakspersecond.h"

using bench::MedianMs;
using bench::Report;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const double seconds = 1200;
    PeaksPerSecond = 5000;
    GraphCtrl g(nullptr, nullptr);
    g.resize(1920, 500);
    GraphAxis* time = g.createAxis(1);
    time->SetTimeLabels(true);
    GraphAxis* amplitude = g.createAxis(0);
    amplitude->SetMinMax(-65536, 65536);
    amplitude->SetVisible(false);
    GraphLineSeries* left = g.createLineSeries(-1, false, false);
    GraphLineSeries* right = g.createLineSeries(1, false, false);
    // Synthetic peaks: a beating envelope, (maximum, minimum) pairs.
    const int count = int(seconds * PeaksPerSecond) * 2;
    std::vector<int> x(static_cast<std::size_t>(count));
    std::vector<short> l(x.size()), r(x.size());
    for (int i = 0; i < count; ++i) {
        x[std::size_t(i)] = i / 2;
        const double env = 0.5 + 0.4 * std::sin(i * 1e-5) * std::sin(i * 3e-4);
        const short v = short(env * 16000 * (i % 2 ? -1 : 1));
        l[std::size_t(i)] = v;
        r[std::size_t(i)] = short(v / 2);
    }
    QElapsedTimer load;
    load.start();
    g.enableRefresh(false);
    time->SetMinMax(0, count / 2);
    left->SetPoints(x.data(), l.data(), count, 2);
    right->SetPoints(x.data(), r.data(), count, 2);
    g.setSongLength(seconds);
    g.setAreaDirect(100.0 * PeaksPerSecond, 160.0 * PeaksPerSecond);
    g.setEditAreaDirect(120.0 * PeaksPerSecond, 130.0 * PeaksPerSecond);
    g.enableRefresh(true);
    g.show();
    std::printf("song: %.0f s stereo, %d points per series, load %.0f ms\n", seconds, count,
                load.nsecsElapsed() / 1e6);

    g.setZoom(-1);
    Report("first redraw after zoom, whole song", MedianMs(6, [&](int i) { g.setZoom(i % 2 ? 1100 : -1); }), 20);
    Report("full redraw, whole song", MedianMs(30, [&](int) { g.redraw(); }), 20);
    Report("play-line tick, whole song", MedianMs(100, [&](int i) { g.setPlayPosition(300 + i * 0.06, 2); }), 2);

    g.setZoom(10, true, 300);
    const double zoomMs = MedianMs(6, [&](int i) { g.setZoom(i % 2 ? 12 : 10, true, 300); });
    Report("first redraw after zoom, 10 s view", zoomMs, 20);
    const double plainMs = MedianMs(30, [&](int) { g.redraw(); });
    Report("full redraw, 10 s view", plainMs, 20);
    g.setZoom(10, true, 300);
    const double farMs = MedianMs(6, [&](int) {
        g.scrollBy(60.0 * PeaksPerSecond);
        g.redraw();
    });
    Report("first redraw after a 60 s scroll, 10 s view", farMs, 20);
    std::printf("%-48s %8.2f x      target   3.0 x    ratio %.2f\n", "zoom redraw over plain redraw, 10 s view",
                zoomMs / plainMs, zoomMs / plainMs / 3.0);
    std::printf("%-48s %8.2f x      target   3.0 x    ratio %.2f\n", "far-scroll redraw over plain redraw, 10 s view",
                farMs / plainMs, farMs / plainMs / 3.0);
    Report("play-line tick, 10 s view", MedianMs(100, [&](int i) { g.setPlayPosition(296 + i * 0.06, 2); }), 2);
    return 0;
}
