// Series and point arrays: columns, windowing, recalculation, the point
// array's binary search.
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "chartfixture.h"
#include "chartpointarray.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

namespace {

// Two axes laid out over a plot, as the chart does it, with a line series.
struct SeriesSetup {
    FakeChartOwner owner;
    CWaveStandardAxis time, amp;
    CWaveLineSeries upper{&owner, -1}, lower{&owner, 1};
    explicit SeriesSetup(const QRect& plot, double tMin, double tMax) : owner(plot) {
        for (CWaveAxis* a : {static_cast<CWaveAxis*>(&time), static_cast<CWaveAxis*>(&amp)}) a->SetParent(&owner);
        time.SetSecondary(true);
        time.SetHorizontal(true);
        amp.SetHorizontal(false);
        amp.SetMinMax(-65536, 65536);
        time.SetMinMax(tMin, tMax);
        for (CWaveLineSeries* s : {&upper, &lower}) {
            s->SetAxes(&time, &amp);
            s->SetOrdering(0);
            time.RegisterSeries(s);
            amp.RegisterSeries(s);
        }
        Layout();
    }
    void Layout() {
        for (CWaveAxis* a : {static_cast<CWaveAxis*>(&time), static_cast<CWaveAxis*>(&amp)})
            a->SetAxisRect(false, owner.plot, owner.plot);
        for (CWaveLineSeries* s : {&upper, &lower}) {
            s->SetPlotRect(owner.plot);
            s->UpdatePlotRect();
        }
    }
};

// Peak points as the engine gives them: per segment its maximum then its minimum.
void SquarePeaks(int segments, int period, short high, short low, std::vector<int>* x, std::vector<short>* y) {
    for (int i = 0; i < segments; ++i) {
        const bool up = (i / period) % 2 == 0;
        x->push_back(i);
        y->push_back(up ? high : low / 4);
        x->push_back(i);
        y->push_back(up ? high / 4 : low);
    }
}

TEST(WaveLineSeries, SquareStepEnvelopeRows) {
    // 1000 segments over a 1000-px view: one column per segment. The square
    // alternates every 100 segments between a high and a low block.
    const QRect plot(QPoint(0, 72), QPoint(999, 72 + 399));
    SeriesSetup s(plot, 0, 999);  // one pixel per segment
    std::vector<int> x;
    std::vector<short> y;
    SquarePeaks(1000, 100, 32000, -32000, &x, &y);
    s.upper.SetPoints(x.data(), y.data(), int(x.size()), 2);
    s.time.SetChannelMode(2);
    s.time.RequestSeriesRecalc();
    s.Layout();
    ASSERT_GT(s.upper.GetWindowCount(), 1900);
    const double sy = s.amp.GetAxisLength() / 131072.0;
    const int yShift = -((s.amp.ValueToScreenLinear(-65536) - s.amp.ValueToScreenLinear(65536)) / 4);
    auto rowOf = [&](short v) { return plot.bottom() - int(v * sy + 65536 * sy) + yShift; };
    // Group the window by pixel column: each column holds the row of the
    // block's lower value (largest y) and of its higher value (smallest y).
    QMap<int, QSet<int>> rows;
    const QPoint* w = s.upper.GetWindow();
    for (int i = 0; i < s.upper.GetWindowCount(); ++i) rows[w[i].x()].insert(w[i].y());
    ASSERT_GT(rows.size(), 990);
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const int segment = it.key() - plot.left();
        const bool up = (segment / 100) % 2 == 0;
        SCOPED_TRACE(segment);
        const QSet<int> expected = up ? QSet<int>{rowOf(32000 / 4), rowOf(32000)}
                                      : QSet<int>{rowOf(-32000), rowOf(-32000 / 4)};
        EXPECT_TRUE(expected.contains(it.value()));
        if (it != rows.begin() && std::next(it) != rows.end()) EXPECT_EQ(it.value(), expected);
    }
    // The upper series of a stereo song is centred a quarter height above the middle.
    EXPECT_NEAR(rowOf(0), plot.top() + plot.height() / 4, 2);

    // A mono song: doubled values, not shifted, the whole height.
    s.upper.SetPoints(x.data(), y.data(), int(x.size()), 1);
    s.Layout();
    int top = INT_MAX, bottom = INT_MIN;
    for (int i = 0; i < s.upper.GetWindowCount(); ++i) {
        top = std::min(top, s.upper.GetWindow()[i].y());
        bottom = std::max(bottom, s.upper.GetWindow()[i].y());
    }
    EXPECT_NEAR(top, plot.top(), 6);
    EXPECT_NEAR(bottom, plot.bottom(), 6);
}

TEST(WaveLineSeries, ColumnsAndRecalculation) {
    const QRect plot(QPoint(0, 72), QPoint(999, 471));
    SeriesSetup s(plot, 0, 100000);
    // Ten points on one pixel column: one column of two points.
    std::vector<int> x(10, 5);
    std::vector<short> y = {0, 100, -200, 3000, 50, -4000, 7, 8, 9, 10};
    s.upper.SetPoints(x.data(), y.data(), 10, 2);
    EXPECT_EQ(s.upper.GetColumnCount(), 2);
    EXPECT_GT(s.upper.GetColumns()[0].y(), s.upper.GetColumns()[1].y());

    // A stereo song: after a zoom each series computes its columns once.
    std::vector<int> xs;
    std::vector<short> ys;
    SquarePeaks(100000, 5000, 20000, -20000, &xs, &ys);
    s.upper.SetPoints(xs.data(), ys.data(), int(xs.size()), 2);
    s.lower.SetPoints(xs.data(), ys.data(), int(xs.size()), 2);
    s.time.SetChannelMode(2);
    s.time.SetMinMax(0, 50000);
    s.time.RequestSeriesRecalc();
    const int before = s.upper.GetRecalcCount() + s.lower.GetRecalcCount();
    EXPECT_EQ(s.time.GetPendingRecalcs(), 2);
    s.Layout();
    EXPECT_EQ(s.time.GetPendingRecalcs(), 0);
    EXPECT_EQ(s.upper.GetRecalcCount() + s.lower.GetRecalcCount(), before + 2);
    // The two series sit a quarter height above and below the middle.
    EXPECT_LT(s.upper.GetWindow()[0].y(), s.lower.GetWindow()[0].y());

    // Scrolling without a change of scale keeps the columns.
    const int afterZoom = s.upper.GetRecalcCount();
    s.time.SetZoomRange(20000, 70000);
    s.Layout();
    EXPECT_EQ(s.upper.GetRecalcCount(), afterZoom);
    EXPECT_GT(s.upper.GetWindowCount(), 0);
    // The window starts at the left of the plot.
    EXPECT_LE(s.upper.GetWindow()[0].x(), plot.left() + 2);

    // A new plot width changes the scale: the columns follow even without a request.
    s.owner.plot = QRect(QPoint(0, 72), QPoint(499, 471));
    s.Layout();
    EXPECT_EQ(s.upper.GetRecalcCount(), afterZoom + 1);
    EXPECT_LE(s.upper.GetWindow()[s.upper.GetWindowCount() - 1].x(), 499);

    // Loading nothing empties the series.
    s.upper.SetPoints(nullptr, nullptr, 0, 2);
    s.Layout();
    EXPECT_EQ(s.upper.GetWindowCount(), 0);
    EXPECT_EQ(s.upper.GetPointCount(), 0);
}

// At a deep zoom the columns cover a stretch around the view: scrolling
// inside it keeps them, leaving it makes them again, and what is drawn is
// always what the plain columns of the points near the view give.
TEST(WaveLineSeries, DeepZoomColumnsCoverAStretchAroundTheView) {
    const QRect plot(QPoint(0, 72), QPoint(999, 471));
    SeriesSetup s(plot, 0, 1000000);
    std::vector<int> x;
    std::vector<short> y;
    SquarePeaks(1000000, 777, 20000, -20000, &x, &y);
    s.upper.SetPoints(x.data(), y.data(), int(x.size()), 1);
    s.Layout();
    EXPECT_FALSE(s.upper.HasColumnStretch()) << "the whole song fits the plot";

    // The drawn window against a series of only the points within one view
    // of the view, whose columns are made whole.
    auto drawsThePlainColumns = [&] {
        const double lo = s.time.GetMin(), hi = s.time.GetMax(), w = hi - lo;
        std::vector<int> nx;
        std::vector<short> ny;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] >= lo - w && x[i] <= hi + w) {
                nx.push_back(x[i]);
                ny.push_back(y[i]);
            }
        s.lower.SetPoints(nx.data(), ny.data(), int(nx.size()), 1);
        s.Layout();
        ASSERT_FALSE(s.lower.HasColumnStretch());
        // Where the drawing starts and ends may differ by a column (the
        // search over column pairs); every column between is the same.
        auto columns = [&](const CWaveLineSeries& series) {
            QMap<int, QList<int>> out;
            for (int i = 0; i < series.GetWindowCount(); ++i) {
                const QPoint& p = series.GetWindow()[i];
                if (p.x() >= plot.left() + 3 && p.x() <= plot.right() - 3) out[p.x()] << p.y();
            }
            return out;
        };
        const QMap<int, QList<int>> got = columns(s.upper);
        EXPECT_GT(got.size(), std::min<double>(plot.width(), hi - lo) - 10) << "a column at every point or pixel";
        EXPECT_TRUE(got == columns(s.lower));
    };
    struct Step {
        const char* name;
        double from, to;
        bool recalculates;
    } steps[] = {
        {"zoom to 2000 of a million points", 500000, 502000, true},
        {"scroll within the stretch", 501000, 503000, false},
        {"scroll back", 499000.5, 501000.5, false},
        {"scroll far away", 900000, 902000, true},
        {"scroll to the end", 998000, 1000000, true},
        {"zoom in further", 998500, 999000, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = s.upper.GetRecalcCount();
        if (step.recalculates && step.to - step.from != s.time.GetMax() - s.time.GetMin()) {
            s.time.SetMinMax(step.from, step.to);
            s.time.RequestSeriesRecalc();
        } else {
            s.time.SetZoomRange(step.from, step.to);
        }
        s.Layout();
        EXPECT_EQ(s.upper.GetRecalcCount(), before + (step.recalculates ? 1 : 0));
        ASSERT_TRUE(s.upper.HasColumnStretch());
        EXPECT_LE(s.upper.GetStretchStart(), s.time.GetMin());
        EXPECT_GE(s.upper.GetStretchEnd(), s.time.GetMax());
        EXPECT_LT(s.upper.GetColumnCount(), 2 * 1000 * 6) << "a stretch, not the whole song";
        drawsThePlainColumns();
    }
}

TEST(WaveLineSeries, WindowGrowsWithAVeryWidePlot) {
    const int width = 9000;  // more than 6000 columns of two points
    const QRect plot(QPoint(0, 72), QPoint(width - 1, 471));
    SeriesSetup s(plot, 0, width);
    std::vector<int> x;
    std::vector<short> y;
    SquarePeaks(width, 10, 1000, -1000, &x, &y);
    s.upper.SetPoints(x.data(), y.data(), int(x.size()), 2);
    s.Layout();
    EXPECT_GT(s.upper.GetWindowCount(), CWaveLineSeries::kInitialWindowSize);
    EXPECT_LE(s.upper.GetWindow()[s.upper.GetWindowCount() - 1].x(), width);
}

TEST(ChartPointArray, SortFindAndRange) {
    ChartPointArray a(2);
    const int x[] = {30, 0, 20, 10};
    const short y[] = {3, 0, 2, 1};
    a.Load(x, y, 4);  // grows beyond the first capacity, sorted by x
    EXPECT_EQ(a.Capacity(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.At(i)->x, i * 10);
    struct {
        double key;
        int index;
    } finds[] = {{15, 2}, {35, 3}, {-5, 0}, {0, 0}, {20, 3}};
    for (const auto& f : finds) EXPECT_EQ(a.FindIndex(0, 3, f.key), f.index) << f.key;
    int first = -1, last = -1;
    ASSERT_TRUE(a.IndexRange(5, 25, &first, &last));
    // The search lands on the neighbours of the range.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    double lo = 0, hi = 0;
    ASSERT_TRUE(a.GetYMinMax(&lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 3);
    a.SetOrdering(0);
    ASSERT_TRUE(a.IndexRange(5, 25, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    a.Load(nullptr, nullptr, 0);
    EXPECT_FALSE(a.IndexRange(0, 1, &first, &last));
    EXPECT_FALSE(a.GetXMinMax(&lo, &hi));
    EXPECT_EQ(a.At(0), nullptr);
}

}  // namespace

namespace {

// The columns against a plain mapping of every point, run by run.
TEST(WaveLineSeries, ColumnsMatchAPlainMappingOfEveryPoint) {
    std::mt19937 rng(7);
    // The last rounds put thousands of points on each column, so that whole
    // runs of 16, 256 and 4096 points are taken at once.
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        const bool dense = round >= 12;
        const int width = dense ? 40 + (round - 12) * 33 : 300 + round * 157;
        const int points = dense ? 700000 : 40000;
        const double span = dense ? 700000.0 : (round % 3 == 0) ? 50.0 : (round % 3 == 1) ? 7777.0 : 250000.0;
        SeriesSetup s(QRect(QPoint(0, 72), QPoint(width - 1, 471)), round * 10.0, round * 10.0 + span);
        std::vector<int> x;
        std::vector<short> y;
        std::uniform_int_distribution<int> value(-32767, 32767);
        int cx = 0;
        for (int i = 0; i < points; ++i) {
            // Mostly ascending, with steps back now and then (the series is not sorted).
            cx += (i % 997 == 0) ? -std::min(cx, 500) : int(rng() % 3);
            x.push_back(cx);
            y.push_back(short(value(rng)));
        }
        const int yMode = round % 2 ? 2 : 1;
        s.upper.SetPoints(x.data(), y.data(), int(x.size()), yMode);
        const CWaveAxis& h = s.time;
        const CWaveAxis& v = s.amp;
        const double sx = h.GetAxisLength() / (h.GetMax() - h.GetMin());
        const double sy = v.GetAxisLength() / (v.GetMax() - v.GetMin());
        std::vector<QPoint> expected;
        int runX = 0, yMin = 0, yMax = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const int X = int(std::trunc(x[i] * sx)) + h.GetStartPixel();
            const int Y = yMode == 2 ? v.GetStartPixel() - int(std::trunc(y[i] * sy - v.GetMin() * sy))
                                     : v.GetStartPixel() - int(std::trunc((2.0 * y[i] - v.GetMin()) * sy));
            if (i > 0 && X == runX) {
                yMin = std::min(yMin, Y);
                yMax = std::max(yMax, Y);
                continue;
            }
            if (i > 0) {
                expected.emplace_back(runX, yMax);
                expected.emplace_back(runX, yMin);
            }
            runX = X;
            yMin = yMax = Y;
        }
        expected.emplace_back(runX, yMax);
        expected.emplace_back(runX, yMin);
        ASSERT_EQ(s.upper.GetColumnCount(), int(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(s.upper.GetColumns()[i], expected[i]) << i;
    }
}

}  // namespace
