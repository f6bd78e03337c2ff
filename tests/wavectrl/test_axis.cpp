// Axes: value/pixel mapping, tick stepping, tick labels, grid lines, zoom.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <cmath>

#include "chartfixture.h"
#include "peakspersecond.h"
#include "testsupport.h"
#include "wavegrid.h"
#include "wavestandardaxis.h"

namespace {

// owner is declared before axis, so it is built first and outlives the axis that points to it.
struct AxisSetup {
    FakeChartOwner owner;
    CWaveStandardAxis axis;
    AxisSetup(bool horizontal, bool secondary, const QRect& plot, double min, double max) : owner(plot) {
        axis.SetParent(&owner);
        axis.SetSecondary(secondary);
        axis.SetHorizontal(horizontal);
        axis.SetMinMax(min, max);
        // Layout sets the rectangle, then the tick step and first tick, then the ticks; the ticks
        // are built from the step, so this order is kept on every relayout.
        Layout();
    }
    void Layout() {
        axis.SetAxisRect(false, owner.plot, owner.plot);
        axis.RefreshTickIncrementAndFirst();
        axis.RefreshTicks();
    }
    QStringList Labels() const {
        QStringList out;
        // Ticks without a label show as "-", so list positions still match tick positions.
        for (const ChartTickItem* t : axis.GetTicks()) out << (t->hasLabel ? t->labelText : QString("-"));
        return out;
    }
};

// Plot(1000) spans x 0..999 and y 72..471.
QRect Plot(int width, int height = 400) { return QRect(QPoint(0, 72), QPoint(width - 1, 72 + height - 1)); }

TEST(WaveAxis, MappingTable) {
    struct Case {
        const char* name;
        bool horizontal;
        int start, end;  // pixels (via the plot rectangle)
        double min, max, value;
        int expectPixel;
    } cases[] = {
        {"h 0..100 middle", true, 0, 100, 0, 100, 50, 50},
        {"h 0..100 end", true, 0, 100, 0, 100, 100, 100},
        {"h negative offset moves toward the start", true, 0, 100, 0, 100, -2.3, -2},
        {"h negative whole offset", true, 0, 100, 0, 100, -3, -2},
        {"h shifted range", true, 10, 1009, 450000, 900000, 675000, 10 + 499},
        {"v 100 up to 0, length 99", false, 100, 0, 0, 99, 50, 50},
        {"v bottom", false, 100, 0, 0, 99, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vertical plot puts `end` at the top and `start` at the bottom, so values grow
        // upward: in "v bottom", value 0 maps to pixel 100.
        QRect plot = c.horizontal ? QRect(QPoint(c.start, 72), QPoint(c.end, 400))
                                  : QRect(QPoint(0, c.end), QPoint(500, c.start));
        AxisSetup s(c.horizontal, false, plot, c.min, c.max);
        EXPECT_EQ(s.axis.ValueToScreen(c.value), c.expectPixel);
        // Out-of-range values are only mapped one way.
        if (c.value >= c.min && c.value <= c.max) {
            // Back and forth stays within one pixel's worth of value.
            const double back = s.axis.ScreenToValue(c.expectPixel);
            // Tolerance is one pixel of value, e.g. for the shifted case (900000 - 450000) / 999 ≈
            // 450.45.
            EXPECT_NEAR(back, c.value, (c.max - c.min) / s.axis.GetAxisLength());
        }
    }
    AxisSetup h(true, false, QRect(QPoint(0, 0), QPoint(100, 10)), 0, 100);
    EXPECT_EQ(h.axis.GetAxisLength(), 100);
    AxisSetup v(false, false, QRect(QPoint(0, 0), QPoint(10, 100)), 0, 100);
    EXPECT_EQ(v.axis.GetAxisLength(), 99);
}

TEST(WaveAxis, EmptyRangeAndZeroLengthNeverDivideByZero) {
    // No range yet: every pixel maps to the minimum, every value to the centre,
    // and the time axis shows the single label 0:00 in its middle.
    AxisSetup empty(true, true, Plot(1000), 0, 0);
    empty.axis.SetTimeLabels(true);
    empty.Layout();
    EXPECT_EQ(empty.axis.ScreenToValue(0), 0);
    EXPECT_EQ(empty.axis.ScreenToValue(777), 0);
    // 499 is the centre pixel of the 0..999 axis.
    EXPECT_EQ(empty.axis.ValueToScreen(12345), 499);
    EXPECT_EQ(empty.axis.ValueToScreenLinear(12345), 499);
    ASSERT_EQ(empty.axis.GetTicks().size(), 1);
    EXPECT_EQ(empty.axis.GetTicks()[0]->labelText, "0:00");
    EXPECT_FALSE(empty.axis.GetTicks()[0]->hasLine);
    EXPECT_TRUE(empty.axis.GetGrid()->GetTickPositions().isEmpty());

    // An axis of zero length over a real range: finite values, few ticks.
    const QRect line(QPoint(50, 72), QPoint(50, 400));
    // Three spans from tiny to very long, all on a single-pixel axis at x = 50, which every value
    // maps to.
    for (double span : {1.0, 450000.0, 6.0e6}) {
        SCOPED_TRACE(span);
        AxisSetup zero(true, true, line, 0, span);
        zero.axis.SetTimeLabels(true);
        zero.Layout();
        EXPECT_EQ(zero.axis.GetAxisLength(), 0);
        EXPECT_EQ(zero.axis.ScreenToValue(50), 0);
        EXPECT_EQ(zero.axis.ValueToScreen(span / 2), 50);
        EXPECT_LE(zero.axis.GetTicks().size(), 20);
    }
    // A tiny axis that keeps a step far too small for a new long range.
    AxisSetup tiny(true, true, Plot(1200), 0, 2500);
    tiny.axis.SetTimeLabels(true);
    tiny.Layout();
    // At 1200 px over 2500 values the step is 100; reused unchanged over 6.0e6 it would give 60000
    // ticks.
    EXPECT_DOUBLE_EQ(tiny.axis.GetTickIncrement(), 100);
    tiny.owner.plot = QRect(QPoint(0, 72), QPoint(38, 400));
    tiny.axis.SetMinMax(0, 6.0e6);
    tiny.Layout();
    EXPECT_LE(tiny.axis.GetTicks().size(), 20);
    // Reversed and NaN ranges end the tick walk as well.
    AxisSetup reversed(true, true, Plot(1000), 500, 100);
    EXPECT_LE(reversed.axis.GetTicks().size(), 2);
    AxisSetup manual(false, false, Plot(1000), -65536, 65536);
    // A step of 1e-12 over a range of 131072 would need far more ticks than kMaxTicks allows.
    manual.axis.SetTickIncrement(false, 1e-12);
    manual.Layout();
    EXPECT_LE(manual.axis.GetTicks().size(), CWaveAxis::kMaxTicks);
}

TEST(WaveAxis, TickStepsAndLabelsTable) {
    // PeaksPerSecond is global, and each case below sets its own value before the axis is built.
    PeaksPerSecond = 5000;
    struct Case {
        const char* name;
        int pps, width;
        double min, max;
        double step, first;
        QStringList firstLabels;
    } cases[] = {
        {"90 s on 1000 px", 5000, 1000, 0, 450000, 20000, 0, {"0:00", "0:04", "0:08", "0:12"}},
        {"0.5 s on 1200 px: every second tick, milliseconds", 5000, 1200, 0, 2500, 100, 0,
         {"0:00.000", "0:00.040", "0:00.080"}},
        {"scrolled 0.29 s view", 5000, 1200, 1400, 3900, 100, 1400, {"0:00.280", "0:00.320"}},
        {"view at 1 min", 5000, 1000, 300000, 750000, 20000, 300000, {"1:00", "1:04"}},
        {"20-minute song on 1920 px", 1000, 1920, 0, 1.2e6, 50000, 0, {"0:00", "0:50", "1:40"}},
        {"view before 0: negative ticks have no text", 5000, 1000, -20000, 430000, 20000, -20000,
         {"", "0:00", "0:04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Examples: 450000 values at 5000 per second is 90 s with step 20000 = 4 s; 1.2e6 at 1000
        // per second is 20 minutes with step 50000 = 50 s.
        PeaksPerSecond = c.pps;
        AxisSetup s(true, true, Plot(c.width), c.min, c.max);
        s.axis.SetTimeLabels(true);
        s.Layout();
        EXPECT_DOUBLE_EQ(s.axis.GetTickIncrement(), c.step);
        EXPECT_DOUBLE_EQ(s.axis.GetFirstTick(), c.first);
        const QStringList labels = s.Labels();
        ASSERT_GE(labels.size(), c.firstLabels.size());
        EXPECT_EQ(labels.mid(0, c.firstLabels.size()), c.firstLabels);
        // A negative tick keeps its tick line but no text.
        if (c.min < 0) {
            EXPECT_TRUE(s.axis.GetTicks()[0]->hasLine);
            EXPECT_TRUE(s.axis.GetTicks()[0]->labelText.isEmpty());
        }
    }
    // Restored because later tests build axes from the global value.
    PeaksPerSecond = 5000;

    struct LabelCase {
        double value;
        bool ms;
        const char* text;
    } labels[] = {{327500, true, "1:05.500"}, {300000, false, "1:00"}, {0, false, "0:00"},
                  {1450, true, "0:00.290"},   {-1, false, ""},          {3.0e6 + 5, true, "10:00.001"}};
    CWaveStandardAxis time;
    time.SetTimeLabels(true);
    for (const LabelCase& l : labels) EXPECT_EQ(time.GetTickLabel(l.value, l.ms), l.text) << l.value;

    // A 39-pixel axis keeps its previous step.
    AxisSetup narrow(true, true, Plot(1000), 0, 450000);
    narrow.owner.plot = QRect(QPoint(0, 72), QPoint(38, 400));
    narrow.axis.SetMinMax(0, 400000);
    narrow.Layout();
    // The 20000 from the 1000-px layout survives the shrink to 39 px.
    EXPECT_DOUBLE_EQ(narrow.axis.GetTickIncrement(), 20000);
}

TEST(WaveAxis, AmplitudeAxisLabelsAndGrid) {
    AxisSetup s(false, false, Plot(800, 401), -65536, 65536);
    s.axis.SetTickIncrement(false, 16384);
    s.axis.SetAmplitudeLabelMode(2);
    s.Layout();
    // 131072 / 16384 = 8 intervals, so 9 ticks from -65536 to 65536.
    ASSERT_EQ(s.axis.GetTicks().size(), 9);
    int withText = 0;
    for (const ChartTickItem* t : s.axis.GetTicks()) withText += t->labelText.isEmpty() ? 0 : 1;
    EXPECT_EQ(withText, 6);
    EXPECT_EQ(s.Labels().mid(1, 3), (QStringList{"-50", "  0", " 50"}));
    // Solid lines at the channel centres (kind 1), at 0 and the top (kind 2).
    QMap<int, int> solidKinds;  // y -> kind
    for (const ChartGridLine* g : s.axis.GetGrid()->GetLines())
        if (g->kind != 0) solidKinds[g->line.y1()] = g->kind;
    const int pCentreLow = s.axis.ValueToScreen(-32768), pCentreHigh = s.axis.ValueToScreen(32768);
    EXPECT_EQ(solidKinds.value(pCentreLow), 1);
    EXPECT_EQ(solidKinds.value(pCentreHigh), 1);
    EXPECT_EQ(solidKinds.value(s.axis.ValueToScreen(0)), 2);
    EXPECT_EQ(solidKinds.value(s.axis.ValueToScreen(65536)), 2);
    EXPECT_EQ(solidKinds.size(), 4);

    CWaveStandardAxis mono;
    mono.SetAmplitudeLabelMode(1);
    // 49152 is three quarters and -16384 minus a quarter of 65536, matching "75" and "-25"; 100 is
    // not given a label.
    EXPECT_EQ(mono.GetTickLabel(49152, false), "  75");
    EXPECT_EQ(mono.GetTickLabel(-16384, false), "-25");
    EXPECT_EQ(mono.GetTickLabel(100, false), "");
    CWaveStandardAxis numeric;
    numeric.SetTickIncrement(false, 0.05);
    EXPECT_EQ(numeric.GetLabelPrecision(), 2);
    EXPECT_EQ(numeric.GetTickLabel(0.25, false), "0.25");
}

TEST(WaveAxis, ZoomPanScrollAndSeriesList) {
    AxisSetup s(true, true, Plot(1000), 0, 450000);
    s.axis.m_minSpan = 2500;
    // A span below m_minSpan is widened from its start: 100 + 2500 = 2600.
    s.axis.SetZoomRange(100, 100.0001);
    EXPECT_DOUBLE_EQ(s.axis.GetMin(), 100);
    EXPECT_DOUBLE_EQ(s.axis.GetMax(), 2600);
    // The default range is untouched; ResetRange returns to it.
    s.axis.ResetRange();
    EXPECT_DOUBLE_EQ(s.axis.GetMax(), 450000);
    s.axis.m_zoomEnabled = false;
    // With zoom disabled the request is ignored and the minimum stays at 0.
    s.axis.SetZoomRange(10, 20);
    EXPECT_DOUBLE_EQ(s.axis.GetMin(), 0);
    s.axis.m_zoomEnabled = true;
    AxisSetup empty(true, true, Plot(1000), 0, 0);
    // An axis with no range ignores zoom requests.
    empty.axis.SetZoomRange(10, 20);
    EXPECT_DOUBLE_EQ(empty.axis.GetMax(), 0);

    // After ResetRange the range is 0..450000, so one tenth is 45000 and two tenths move the view
    // to 90000; the owner's auto-axis refresh is requested once.
    s.axis.ScrollByTenths(0, 2, false);  // two tenths right
    EXPECT_DOUBLE_EQ(s.axis.GetMin(), 90000);
    EXPECT_EQ(s.owner.autoAxes, 1);
    s.axis.PanByPixels(100, 0);  // dragging left moves the view right
    // The 1000-px plot gives an axis length of 999, so one pixel is 450000 / 999 ≈ 450.45 values
    // and 100 px move the view by about 45045.
    EXPECT_NEAR(s.axis.GetMin(), 90000 + 100 * 450.45, 1);

    // The pointers serve only as identities; registering one twice keeps a single entry, and
    // detaching an unregistered one changes nothing.
    CWaveSeries* fake = reinterpret_cast<CWaveSeries*>(0x1000);
    s.axis.RegisterSeries(fake);
    s.axis.RegisterSeries(fake);
    EXPECT_EQ(s.axis.GetSeries().size(), 1);
    s.axis.DetachSeries(reinterpret_cast<CWaveSeries*>(0x2000));
    EXPECT_EQ(s.axis.GetSeries().size(), 1);
    s.axis.DetachSeries(fake);
    EXPECT_TRUE(s.axis.GetSeries().isEmpty());
}

// A 1000-px time axis over 90 s, drawn to a PNG for a look.
TEST(WaveAxis, RenderTimeAxisPng) {
    PeaksPerSecond = 5000;
    const QRect plot(QPoint(0, 72), QPoint(999, 199));
    AxisSetup s(true, true, plot, 0, 90.0 * 5000);
    s.axis.SetTimeLabels(true);
    s.Layout();
    QImage image(1000, 230, QImage::Format_ARGB32);
    image.fill(0xFF353535);
    QPainter painter(&image);
    s.axis.Draw(&painter);
    painter.end();
    // Saved next to the test binary for inspection.
    const QString path = lvtest::BinaryDir() + "/wavectrl_time_axis.png";
    ASSERT_TRUE(image.save(path));
    // Tick marks are white, 1..4 px above the plot top, one every 4 s (44.4 px).
    EXPECT_EQ(image.pixel(s.axis.ValueToScreen(20000 * 5), 68), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(s.axis.ValueToScreen(20000 * 5) + 5, 68), 0xFF353535u);
    // 999 * 20000 / 450000 ≈ 44.4 px per tick; ticks at 0, 20000, … 440000 give 23.
    EXPECT_EQ(s.axis.GetTicks().size(), 23);
}

}  // namespace

namespace {

// The labels of a time ruler are drawn whole inside it, off its edges, and
// never touching each other, whatever the song's length and the width.
TEST(WaveAxis, RulerLabelsStayInsideTheRulerAndApart) {
    struct Case {
        int width;
        double seconds;
    } cases[] = {{800, 30.0}, {1155, 42.0}, {1173, 42.0}, {1856, 42.0}, {800, 0.5}, {640, 7.3}, {1155, 3599.0},
                 {300, 61.0}};
    // Both primary and secondary rulers must meet the same spacing rules.
    for (const bool secondary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (secondary ? "secondary " : "") << c.width << " px, " << c.seconds
                                            << " s");
            // The range uses whatever value the global PeaksPerSecond holds at this point.
            AxisSetup s(true, secondary, Plot(c.width), 0, c.seconds * PeaksPerSecond);
            const QFontMetrics fm(QFont("Arial", 9));  // the axis font
            // previousRight starts far to the left so the first label always passes the gap check.
            int labels = 0, previousRight = -1000;
            for (const ChartTickItem* t : s.axis.GetTicks()) {
                if (!t->hasLabel) continue;
                ++labels;
                const int right = t->labelX + fm.horizontalAdvance(t->labelText);
                // Clear of the chart's 3-pixel frame at both ends, and of each other.
                EXPECT_GE(t->labelX, 4) << t->labelText.toStdString();
                EXPECT_LE(right, c.width - 1 - 4) << t->labelText.toStdString();
                EXPECT_GE(t->labelX - previousRight, 3) << t->labelText.toStdString();
                previousRight = right;
            }
            // More than two labels must survive, so the checks cannot pass by dropping labels.
            EXPECT_GT(labels, 2);
        }
    }
}

}  // namespace
