// The waveform chart widget: a rendered scene checked pixel by pixel, zoom
// and page flips, hit testing, hover, the redraw gate, master values and the
// chart events sent to the owner.
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QVector>
#include <climits>
#include <limits>
#include <cmath>

#include "chartscene.h"
#include "testsupport.h"

namespace {

const LV_PRESET_DATA kFlat;

bool MakeLoop(CWaveCtrl& c, double a, double b, bool bypass = false) {
    int out = -1;
    c.SetLoopStart("", a, 0, 10000, 0, kFlat, -1, 0, &out, bypass, 100, 100, 0, true, false, false);
    return c.SetLoopEnd("", b, 0, 10000, 0, kFlat, -1, 0, &out, bypass, 100, 100, 0, true, false, false);
}

void PointCursorAt(const CWaveCtrl& chart, int x, int y) {
    QCursor::setPos(chart.mapToGlobal(QPoint(x, y)));
}

QRgb Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// The scene of two loops (one bypassed), a half-made loop, three markers (one
// hovered), chords C/N/G, a selection in the lower channel and the cursor at
// 12 s, rendered and sampled in every band and area.
TEST(WaveCtrl, RenderedSceneColoursAndPositions) {
    PeaksPerSecond = 5000;
    const QString dir = lvtest::MakeTempDir("scene");
    const QString wav = dir + "/song.wav";
    ASSERT_TRUE(lvtest::MakeSox(wav, {"synth", "30", "sine", "220", "sine", "330", "vol", "0.5"}));
    const PeakData peaks = ScanWavPeaks(wav);
    ASSERT_EQ(peaks.channels, 2);
    ASSERT_NEAR(peaks.seconds, 30, 0.01);

    ChartScene s;
    s.chart.show();
    s.Load(peaks);
    CWaveCtrl& c = s.chart;
    c.EnableRefresh(false);
    ASSERT_TRUE(MakeLoop(c, 2.5, 6.5));
    ASSERT_TRUE(MakeLoop(c, 8.5, 10.5, true));
    int out = -1;
    ASSERT_FALSE(c.SetLoopStart("", 20.5, 0, 10000, 0, kFlat, -1, 0, &out, false, 100, 100, 0, true, false, false));
    for (double t : {4.5, 14.5, 24.5}) ASSERT_TRUE(c.AddMarker("", t, false));
    c.SetChordList({ChordEntry(0, "C"), ChordEntry(5, "N"), ChordEntry(8, "G")}, false);
    c.SetSelectionWithChannel(19.5, 16.5, 2);
    c.SetPlayPosition(12, 0);
    c.EnableRefresh(true);

    const int x145 = c.TimeToPixel(14.5);
    PointCursorAt(c, x145, 12);
    ChartHoverItem* hover = c.GetItemUnderCursor();
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->type, 0);
    EXPECT_EQ(hover->value, 1);
    c.RefreshCtrl(true);

    const QImage img = c.GetBackBuffer().toImage();
    ASSERT_TRUE(img.save(lvtest::BinaryDir() + "/wavectrl_scene.png"));
    const QRect plot = c.GetPlotRect();
    ASSERT_EQ(plot, QRect(QPoint(0, 72), QPoint(999, 367)));
    auto px = [&](double t) { return c.TimeToPixel(t); };
    const int free = 80;        // a row of the upper half the waveform does not reach
    const int freeLow = 352;    // the same in the lower half

    // Areas filled without antialiasing have exact colours.
    struct Sample {
        const char* what;
        int x, y;
        QRgb rgb;
    } samples[] = {
        {"marker band", 950, 24, 0xA3A3A3},
        {"loop band", 950, 30, 0x646464},
        {"time ruler", 950, 51, 0x353535},
        {"background in the plot", 950, free, 0xBAD2ED},
        {"active loop area", px(3.3), free, 0x99F1CE},     // NOT(0xDCDCDC ^ background)
        {"bypassed loop area", px(9.3), free, 0xBFD7E8},   // NOT(0xFAFAFA ^ background)
        {"selection in the lower channel", px(17.6), freeLow, 0x452DED},  // NOT(0x0000FF ^ background)
        {"no selection in the upper channel", px(17.6), free, 0xBAD2ED},
        {"no tail for a marker not hovered", px(24.5), free, 0xBAD2ED},
        {"gap of the N chord", px(6.5), plot.bottom() + 15, 0xA5A5A5},
        {"box of the last chord, holding the cursor", px(20), plot.bottom() + 15, 0x8A0000},
    };
    for (const Sample& sm : samples)
        EXPECT_EQ(Rgb(img, sm.x, sm.y), sm.rgb) << sm.what << " at " << sm.x << "," << sm.y << ": " << std::hex
                                                 << Rgb(img, sm.x, sm.y);

    // Lines are drawn antialiased: their pixel is the line colour blended with
    // what lies below, so each is checked for its dominant colour.
    struct Line {
        const char* what;
        int x, y;
        bool (*matches)(const QColor&);
    } lines[] = {
        {"start edge of a complete loop (green)", px(2.5), free,
         [](const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }},
        {"end edge of a complete loop (red)", px(6.5), free,
         [](const QColor& c) { return c.red() > 0xE0 && c.green() < 0x90; }},
        {"edge of the half-made loop (yellow)", px(20.5), free,
         [](const QColor& c) { return c.red() > 0xC0 && c.green() > 0xC0 && c.blue() < 0xA0; }},
        {"selection edge (green)", px(16.5), freeLow,
         [](const QColor& c) { return c.green() > c.red() + 60 && c.green() > c.blue() - 40; }},
        {"play cursor at 12 s (white)", c.GetAxis(1)->ValueToScreen(12 * 5000), free,
         [](const QColor& c) { return c.red() > 0xD0 && c.green() > 0xE0; }},
        {"tail of the hovered marker (white)", x145, free,
         [](const QColor& c) { return c.red() > 0xD0 && c.green() > 0xE0; }},
        {"flag of a complete loop start (green)", px(2.5) - 7, 33,
         [](const QColor& c) { return c.green() > 2 * c.red() && c.green() > c.blue(); }},
        {"flag of a complete loop end (red)", px(6.5) - 7, 33,
         [](const QColor& c) { return c.red() > 2 * c.green(); }},
        {"flag of the half-made loop (red)", px(20.5) - 7, 33,
         [](const QColor& c) { return c.red() > 2 * c.green(); }},
        {"marker flag (blue)", px(4.5) - 7, 6, [](const QColor& c) { return c.blue() > 2 * c.red(); }},
    };
    for (const Line& l : lines) {
        const QColor colour(img.pixel(l.x, l.y));
        EXPECT_TRUE(l.matches(colour)) << l.what << " at " << l.x << "," << l.y << ": " << std::hex << colour.rgb();
    }
    // The chord box of C (0..5 s, not holding the cursor) is dark grey.
    const QColor box(img.pixel(px(1), plot.bottom() + 15));
    EXPECT_EQ(box.red(), box.blue());
    EXPECT_LT(box.red(), 0x60);
    // The waveform: the upper series around a quarter of the height, the lower around three quarters.
    auto waveRows = [&](int x, int from, int to) {
        int n = 0;
        for (int y = from; y <= to; ++y) {
            const QColor p(img.pixel(x, y));
            n += (p.blue() > 0xE0 && p.green() < 0x60);  // 0x8000FF or 0x4000FF
        }
        return n;
    };
    EXPECT_GT(waveRows(px(12.7), 110, 180), 20);
    EXPECT_GT(waveRows(px(12.7), 260, 330), 20);
    EXPECT_EQ(waveRows(px(12.7), 190, 250), 0);
}

TEST(WaveCtrl, ZoomAndPageFlipTables) {
    ChartScene s;
    CWaveCtrl& c = s.ShowSynthetic(100);
    CWaveAxis* t = c.GetAxis(1);
    EXPECT_DOUBLE_EQ(t->GetMax(), 500000);  // the song length gave the first view
    struct Zoom {
        int mode;
        double seconds;
        bool centerOverride;
        double centre, play;
        double min, max, zoomSeconds;
    } zooms[] = {
        {1, -1, false, 0, 0, 0, 500000, -1},
        {1, 10, false, 100000, 0, 75000, 125000, 10},  // page mode centres on the given centre
        {0, 10, false, 100000, 7, 10000, 60000, 10},   // mode 0 on the play position
        {1, 10, true, 200000, 7, 175000, 225000, 10},
        {0, 4, false, 0, 0, 0, 20000, 4},              // centred on 0 s, the view still starts at 0
        {0, 4, false, 0, 99, 480000, 500000, 4},       // and ends at the song's end
        // Spans and centres from a damaged project: the whole song, or the play position.
        {1, 1e308, false, 100000, 0, 0, 500000, -1},
        {1, std::nan(""), true, 100000, 0, 0, 500000, -1},
        {1, 200, false, 100000, 0, 0, 500000, -1},     // past the song's end
        {1, 10, true, HUGE_VAL, 7, 10000, 60000, 10},
        {0, 10, true, std::nan(""), 7, 10000, 60000, 10},
        {1, 10, true, -1e308, 7, 0, 50000, 10},
        {1, 10, true, 1e308, 7, 450000, 500000, 10},
    };
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(testing::Message() << z.mode << " " << z.seconds << " " << z.centre);
        c.SetWaveDisplayMode(z.mode);
        c.SetPlayPosition(z.play, 0);
        c.SetZoom(z.seconds, z.centerOverride, z.centre, true);
        EXPECT_DOUBLE_EQ(t->GetMin(), z.min);
        EXPECT_DOUBLE_EQ(t->GetMax(), z.max);
        EXPECT_DOUBLE_EQ(c.GetZoomSeconds(), z.zoomSeconds);
    }

    c.SetWaveDisplayMode(1);
    c.SetZoom(10, true, 25000, false);  // view [0, 50000]
    struct Flip {
        double seconds, min;
    } flips[] = {{9.99, 0}, {9.99999, 49999.95}, {10.5, 49999.95}, {3, 15000}};
    for (const Flip& f : flips) {
        c.SetPlayPosition(f.seconds, 0);
        EXPECT_NEAR(t->GetMin(), f.min, 1e-6) << f.seconds;
        EXPECT_NEAR(t->GetMax() - t->GetMin(), 50000, 1e-6);
    }
    // The scrolling mode keeps the cursor in the middle, inside the song: at
    // its start and end the cursor leaves the middle instead.
    c.SetWaveDisplayMode(0);
    struct Follow {
        double seconds, min;
    } follows[] = {{0, 0}, {2, 0}, {5, 0}, {30, 125000}, {95, 450000}, {100, 450000}};
    for (const Follow& f : follows) {
        c.SetPlayPosition(f.seconds, 0);
        EXPECT_DOUBLE_EQ(t->GetMin(), f.min) << f.seconds;
        EXPECT_DOUBLE_EQ(t->GetMax() - t->GetMin(), 50000) << f.seconds;
    }
    c.SetPlayPosition(0, 0);
    c.ScrollViewLeft(10);
    EXPECT_DOUBLE_EQ(t->GetMin(), 0) << "scrolling stays inside the song too";
    // A resize returns the view to the last zoom range.
    c.ScrollViewRight(10);
    EXPECT_DOUBLE_EQ(t->GetMin(), 5000);
    c.resize(900, 400);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(t->GetMin(), t->GetDefaultMin());

    // Edges from a damaged project stay within the 100 s song (or leave none),
    // and the selection's label stays a time.
    struct Edges {
        double a, b;
        bool selected;
        double start, end;
    } edges[] = {
        {1e308, 5, true, 5, 100},
        {5, HUGE_VAL, true, 5, 100},
        {std::nan(""), 5, false, -1, 5},
        {-1e308, 1e308, false, -1, 100},
        {1e308, 1e308, true, 100, 100},
    };
    for (const Edges& e : edges) {
        SCOPED_TRACE(testing::Message() << e.a << " " << e.b);
        c.SetSelectionWithChannel(e.a, e.b, INT_MIN);
        double a = 0, b = 0;
        int channel = 0;
        EXPECT_EQ(c.GetSelection(&a, &b, &channel), e.selected);
        EXPECT_EQ(a, e.start);
        EXPECT_EQ(b, e.end);
        c.RefreshCtrl(true);
        const QString label = c.GetOverlayLayout().selection.label;
        if (e.selected) EXPECT_TRUE(label.endsWith(")") && label.size() < 32) << label.toStdString();
    }
    c.SetSelection(-1, -1);
}

TEST(WaveCtrl, HitTestingAtBandBoundaries) {
    ChartScene s;
    CWaveCtrl& c = s.ShowSynthetic(30);
    const QRect plot = c.GetPlotRect();
    const int h = c.height();
    struct Case {
        int x, y, region, zone;
    } cases[] = {
        {500, 0, 1, 2},       {500, 23, 1, 2},      {500, 24, 2, 2},  {500, 48, 2, 2},
        {500, 49, 4, 2},      {500, 72, 4, 2},      {500, 73, 3, 2},  {500, plot.bottom() - 1, 3, 2},
        {500, plot.bottom(), 4, 2}, {500, h - 30, 5, 2}, {500, h - 2, 5, 2}, {500, h - 1, 4, 2},
        {500, h, 0, 2},       {-1, 100, 0, 1},      {20, 100, 3, 1},  {21, 100, 3, 2},
        {plot.right() - 21, 100, 3, 2}, {plot.right() - 20, 100, 3, 3},
    };
    for (const Case& k : cases) {
        const ChartHitInfo* info = c.HitTest(k.x, k.y);
        EXPECT_EQ(info->region, k.region) << k.x << "," << k.y;
        EXPECT_EQ(info->edgeZone, k.zone) << k.x << "," << k.y;
    }

    // Items under the mouse: "near" is closer than 3 px; loop flags only below y 30.
    ASSERT_TRUE(c.AddMarker("", 10, true));
    ASSERT_TRUE(MakeLoop(c, 20, 25));
    const int xm = c.TimeToPixel(10), xl = c.TimeToPixel(20), xe = c.TimeToPixel(25);
    struct Hover {
        int x, y;
        int type, value, edge;
    } hovers[] = {
        {xm + 2, 10, 0, 0, 0}, {xm - 2, 10, 0, 0, 0}, {xm + 3, 10, -1, -1, -1},
        {xl, 31, 1, 0, 0},     {xl, 30, -1, -1, -1},  {xe + 1, 40, 1, 0, 1},
        {500, 385, 4, 1501, -1},
    };
    for (const Hover& k : hovers) {
        PointCursorAt(c, k.x, k.y);
        const ChartHoverItem* item = c.GetItemUnderCursor();
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        if (k.type < 0) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->type, k.type);
        if (k.type != 4) EXPECT_EQ(item->value, k.value);
        EXPECT_EQ(item->edge, k.edge);
    }
    // The play cursor in page mode, and the selection edges.
    c.SetPlayPosition(5, 0);
    c.SetSelection(12, 14);
    PointCursorAt(c, c.GetAxis(1)->ValueToScreen(5 * 5000) + 1, 150);
    ASSERT_NE(c.GetItemUnderCursor(), nullptr);
    EXPECT_EQ(c.GetHoverItem()->type, 3);
    PointCursorAt(c, c.TimeToPixel(14) - 2, 150);
    ASSERT_NE(c.GetItemUnderCursor(), nullptr);
    EXPECT_EQ(c.GetHoverItem()->type, 2);
    EXPECT_EQ(c.GetHoverItem()->edge, 1);
}

TEST(WaveCtrl, HoverNeverKeepsAStaleIndex) {
    ChartScene s;
    CWaveCtrl& c = s.ShowSynthetic(30);
    for (double t : {5.0, 10.0, 15.0}) ASSERT_TRUE(c.AddMarker("", t, false));
    PointCursorAt(c, c.TimeToPixel(15), 10);
    ChartHoverItem* item = c.GetItemUnderCursor();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->value, 2);
    c.RefreshCtrl(true);
    const QImage before = c.GetBackBuffer().toImage();
    EXPECT_GT(QColor(before.pixel(c.TimeToPixel(15), 80)).red(), 0xD0);  // its white tail
    c.RemoveMarker(2);
    EXPECT_EQ(c.GetHoverItem(), nullptr);
    EXPECT_EQ(item->type, -1);  // the record the owner holds names nothing any more
    c.RefreshCtrl(true);
    // No tail at all: neither the deleted one nor "all tails" for a bad index.
    const QImage after = c.GetBackBuffer().toImage();
    for (double t : {5.0, 10.0, 15.0}) EXPECT_EQ(Rgb(after, c.TimeToPixel(t), 80), 0xBAD2EDu) << t;

    // The same for a loop whose detail box was shown.
    LV_PRESET_DATA p;
    int out = -1;
    c.SetLoopStart("", 20, 0, 10000, 0, p, -1, 0, &out, false, 100, 100, 0, true, true, false);
    c.SetLoopEnd("", 25, 0, 10000, 0, p, -1, 0, &out, false, 100, 100, 0, true, true, true);
    PointCursorAt(c, c.TimeToPixel(20), 40);
    ASSERT_NE(c.GetItemUnderCursor(), nullptr);
    c.RefreshCtrl(true);
    const QImage details = c.GetBackBuffer().toImage();
    ASSERT_TRUE(details.save(lvtest::BinaryDir() + "/wavectrl_loop_details.png"));
    EXPECT_EQ(Rgb(details, c.TimeToPixel(20) + 17 + 2, 100), 0xFFFFFFu);  // the white detail box
    c.ClearLoops(true);
    EXPECT_EQ(c.GetHoverItem(), nullptr);
    EXPECT_NE(Rgb(c.GetBackBuffer().toImage(), c.TimeToPixel(20) + 19, 100), 0xFFFFFFu);
}

// Markers and loops placed close together (two 50 ms apart, at every zoom)
// keep every number and label readable: no text of one lies under the flag
// or text of another, and each flag drawn beside its place is joined to it
// and is taken where it is drawn.
TEST(WaveCtrl, CloseMarkersAndLoopsStayReadable) {
    ChartScene s(QSize(1155, 400));
    CWaveCtrl& c = s.ShowSynthetic(42);
    ASSERT_TRUE(c.AddMarker("M0", 10.0, false));
    ASSERT_TRUE(c.AddMarker("M1", 10.05, false));
    ASSERT_TRUE(c.AddMarker("Chorus", 10.1, false));
    ASSERT_TRUE(MakeLoop(c, 20.0, 20.05));
    ASSERT_TRUE(MakeLoop(c, 20.1, 20.7));
    // The ink of a text drawn with its baseline at `pos`.
    auto ink = [](const QFont& font, QPoint pos, const QString& text) {
        const QFontMetrics fm(font);
        return QRect(pos.x(), pos.y() - fm.ascent(), fm.horizontalAdvance(text), fm.ascent() + fm.descent());
    };
    for (const double seconds : {42.0, 10.0, 1.0}) {
        SCOPED_TRACE(testing::Message() << "view of " << seconds << " s");
        c.SetZoom(seconds, false, 10.0 * PeaksPerSecond, false);
        c.RefreshCtrl(true);
        const ChartOverlayLayout& layout = c.GetOverlayLayout();
        struct Shown {
            QRect flag;
            QVector<QRect> texts;
        };
        QVector<Shown> band;
        const QFont markerFont = c.GetMarkerList()->GetLabelFont();
        for (const MarkerLayoutItem& m : layout.markerItems)
            band.append({m.flag, {ink(markerFont, m.numberPos, m.numberText), ink(markerFont, m.labelPos, m.label)}});
        ASSERT_EQ(band.size(), 3);
        const QFont loopFont = c.GetLoopList()->GetLabelFont();
        QVector<Shown> loops;
        for (const LoopLayoutItem& l : layout.loopItems)
            loops.append({l.flag[0], {ink(loopFont, l.numberPos, l.numberText), ink(loopFont, l.labelPos, l.label)}});
        ASSERT_EQ(loops.size(), 2);
        for (const QVector<Shown>* items : {&band, &loops}) {
            for (int i = 0; i < items->size(); ++i)
                for (int j = 0; j < items->size(); ++j) {
                    if (i == j) continue;
                    for (const QRect& text : (*items)[i].texts) {
                        EXPECT_FALSE(text.intersects((*items)[j].flag)) << i << " under the flag of " << j;
                        for (const QRect& other : (*items)[j].texts) EXPECT_FALSE(text.intersects(other)) << i << "/" << j;
                    }
                }
        }
        // A flag drawn beside its place: joined to it, and the mouse takes it there.
        for (const MarkerLayoutItem& m : layout.markerItems) {
            int at = 0;
            ASSERT_TRUE(c.GetMarkerPixel(m.index, &at));
            if (!m.moved) {
                EXPECT_EQ(m.flag.left() + 11, at) << "a flag in its place points at it";
                continue;
            }
            EXPECT_GT(m.flag.left() + 11, at);
            EXPECT_EQ(m.leader.x2(), at);
            PointCursorAt(c, m.flag.center().x(), m.flag.top() + 3);
            const ChartHoverItem* hovered = c.GetItemUnderCursor();
            ASSERT_NE(hovered, nullptr);
            EXPECT_EQ(hovered->type, 0);
            EXPECT_EQ(hovered->value, m.index);
        }
    }
}

// A crowd of markers (20,000 in a 60 s song): the band shows the first ones
// spread out from the left, as for a few, and lays out no more than fit in
// it, so that a drawing costs a bandful of flags.
TEST(WaveCtrl, ACrowdOfMarkersLaysOutABandful) {
    ChartScene s(QSize(1155, 400));
    CWaveCtrl& c = s.ShowSynthetic(60);
    QList<MarkerRecord> crowd;
    for (int i = 0; i < 20000; ++i) crowd << MarkerRecord{i % 3 ? QString("Take %1").arg(i) : QString(), i * 0.003};
    ASSERT_EQ(c.AddMarkers(crowd, false), 20000);
    c.SetZoom(-1, false, 0, false);
    c.RefreshCtrl(true);
    const ChartOverlayLayout& layout = c.GetOverlayLayout();
    ASSERT_FALSE(layout.markerItems.isEmpty());
    EXPECT_LT(layout.markerItems.size(), 200);
    EXPECT_EQ(layout.markerItems.first().index, 0);
    EXPECT_EQ(layout.markerItems.first().numberText, "1");
    int right = std::numeric_limits<int>::min();
    for (const MarkerLayoutItem& m : layout.markerItems) {
        EXPECT_GT(m.flag.left(), right) << "flags keep their order, none over another";
        right = m.flag.right();
        EXPECT_LT(m.flag.left(), c.width()) << "a flag laid out lies in the band";
    }
    EXPECT_GT(right, c.width() - 200) << "the band is filled to its end";
}

TEST(WaveCtrl, RedrawGate) {
    ChartScene s;
    CWaveCtrl& c = s.ShowSynthetic(10);
    const int start = c.GetRedrawCount();
    c.EnableRefresh(false);
    c.EnableRefresh(false);
    c.AddMarker("", 3, true);
    c.SetPlayPosition(2, 0);
    c.EnableRefresh(true);
    EXPECT_EQ(c.GetRedrawCount(), start);
    c.EnableRefresh(true);
    EXPECT_EQ(c.GetRedrawCount(), start + 1);
    // A resize draws the new buffer at once and leaves the gate as it was.
    c.EnableRefresh(false);
    c.resize(800, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.GetBackBuffer().size(), QSize(800, 300));
    const int afterResize = c.GetRedrawCount();
    EXPECT_GT(afterResize, start + 1);
    c.AddMarker("", 4, true);
    EXPECT_EQ(c.GetRedrawCount(), afterResize);  // still held
    c.EnableRefresh(true);
    EXPECT_EQ(c.GetRedrawCount(), afterResize + 1);

    // Changes made before the chart is first shown are drawn when it shows.
    ChartScene later;
    later.LoadSynthetic(10);
    later.chart.resize(640, 300);
    EXPECT_EQ(later.chart.GetRedrawCount(), 0);
    later.chart.show();
    QCoreApplication::processEvents();
    later.chart.repaint();
    EXPECT_GT(later.chart.GetRedrawCount(), 0);
    EXPECT_EQ(Rgb(later.chart.GetBackBuffer().toImage(), 600, 24), 0xA3A3A3u);

    // Collapsed: fixed height 102 and no waveform drawn.
    c.SetChartHidden(true);
    EXPECT_EQ(c.height(), 102);
    QCoreApplication::processEvents();
    c.RefreshCtrl(false);
    const QImage img = c.GetBackBuffer().toImage();
    EXPECT_EQ(img.height(), 102);
    c.SetChartHidden(false);
    EXPECT_EQ(c.maximumHeight(), 16000);
}

// A play-cursor tick that changes nothing else moves only the cursor; the
// picture is the one a full redraw gives. Any other change since the last
// redraw makes the tick a full redraw.
TEST(WaveCtrl, CursorTickMatchesAFullRedraw) {
    ChartScene s;
    CWaveCtrl& c = s.ShowSynthetic(30);
    ASSERT_TRUE(MakeLoop(c, 2, 6));
    c.AddMarker("", 8, false);
    c.SetChordList({ChordEntry(0, "C"), ChordEntry(10, "G"), ChordEntry(20, "N")}, true);
    c.SetPlayPosition(3, 0);
    struct Tick {
        double seconds;
        bool cursorOnly;
    } ticks[] = {{3.06, true}, {4.2, true}, {9.99, true}, {10.2, false} /* into the G box */, {12, true}};
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.seconds);
        const int redraws = c.GetRedrawCount(), moves = c.GetCursorOnlyCount();
        c.SetPlayPosition(t.seconds, 0);
        EXPECT_EQ(c.GetCursorOnlyCount() - moves, t.cursorOnly ? 1 : 0);
        EXPECT_EQ(c.GetRedrawCount() - redraws, t.cursorOnly ? 0 : 1);
        const QImage quick = c.GetBackBuffer().toImage();
        c.RefreshCtrl(false);
        EXPECT_TRUE(quick == c.GetBackBuffer().toImage());
    }
    // Changes made without a redraw show on the next tick.
    c.SetSelection(14, 16);
    c.SetPlayPosition(12.06, 0);
    EXPECT_EQ(Rgb(c.GetBackBuffer().toImage(), c.TimeToPixel(15), 220), 0x452DEDu);
    c.GetLoop(0)->bypass = true;
    const int redraws = c.GetRedrawCount();
    c.SetPlayPosition(12.12, 0);
    EXPECT_EQ(c.GetRedrawCount(), redraws + 1);
    // A page flip redraws.
    c.SetZoom(10, true, 25000, true);
    const int beforeFlip = c.GetRedrawCount();
    c.SetPlayPosition(10.5, 0);
    EXPECT_EQ(c.GetRedrawCount(), beforeFlip + 1);
}

// Collapsed and tiny charts: plots of no or negative height, few ticks, the
// bands and the chord row still drawn, the waveform left out when collapsed.
TEST(WaveCtrl, CollapsedAndTinyCharts) {
    ChartScene s;
    CWaveCtrl& c = s.ShowSynthetic(30);
    c.SetChordList({ChordEntry(0, "C"), ChordEntry(20, "N")}, false);
    c.SetChartHidden(true);
    QCoreApplication::processEvents();
    c.RefreshCtrl(false);
    QImage img = c.GetBackBuffer().toImage();
    ASSERT_EQ(img.height(), 102);
    EXPECT_EQ(Rgb(img, 950, 24), 0xA3A3A3u);                 // marker band
    ASSERT_TRUE(img.save(lvtest::BinaryDir() + "/wavectrl_collapsed.png"));
    // The chord row's C box holds the cursor (at 0 s): red.
    const QColor box(img.pixel(c.TimeToPixel(5), c.GetPlotRect().bottom() + 15));
    EXPECT_GT(box.red(), 2 * box.green()) << std::hex << box.rgb();
    c.SetChartHidden(false);
    for (QSize size : {QSize(1, 1), QSize(5, 40), QSize(30, 104), QSize(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        c.resize(size);
        QCoreApplication::processEvents();
        c.RefreshCtrl(false);
        c.SetPlayPosition(3, 0);
        EXPECT_LE(c.GetAxis(1)->GetTicks().size(), 40);
    }
}

TEST(WaveCtrl, MasterValuesAndLoopForwarders) {
    ChartScene s;
    s.LoadSynthetic(60);
    CWaveCtrl& c = s.chart;
    struct Setter {
        void (CWaveCtrl::*set)(int);
        int (CWaveCtrl::*get)() const;
        int value;
        bool taken;
    } setters[] = {
        {&CWaveCtrl::SetMasterTempo, &CWaveCtrl::GetMasterTempo, 999, false},
        {&CWaveCtrl::SetMasterTempo, &CWaveCtrl::GetMasterTempo, 40001, false},
        {&CWaveCtrl::SetMasterTempo, &CWaveCtrl::GetMasterTempo, 40000, true},
        {&CWaveCtrl::SetMasterPitch, &CWaveCtrl::GetMasterPitch, -2401, false},
        {&CWaveCtrl::SetMasterPitch, &CWaveCtrl::GetMasterPitch, -2400, true},
        {&CWaveCtrl::SetMasterVR, &CWaveCtrl::GetMasterVR, -1, false},
        {&CWaveCtrl::SetMasterVR, &CWaveCtrl::GetMasterVR, 255, true},
        {&CWaveCtrl::SetMasterVR, &CWaveCtrl::GetMasterVR, 256, false},
        {&CWaveCtrl::SetMasterTempo, &CWaveCtrl::GetMasterTempo, INT_MIN, false},
        {&CWaveCtrl::SetMasterPitch, &CWaveCtrl::GetMasterPitch, INT_MIN, false},
        {&CWaveCtrl::SetMasterPitch, &CWaveCtrl::GetMasterPitch, INT_MAX, false},
        {&CWaveCtrl::SetMasterVR, &CWaveCtrl::GetMasterVR, INT_MIN, false},
    };
    for (const Setter& st : setters) {
        const int before = (c.*st.get)();
        (c.*st.set)(st.value);
        EXPECT_EQ((c.*st.get)(), st.taken ? st.value : before) << st.value;
    }

    ASSERT_TRUE(MakeLoop(c, 10, 20, true));  // bypassed
    int tempo = 0, index = 5;
    bool bypass = false;
    EXPECT_FALSE(c.GetLoopValuesAtPosition(15, nullptr, &tempo, nullptr, nullptr, &index, nullptr, nullptr, nullptr,
                                           &bypass));
    EXPECT_EQ(tempo, 40000);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(bypass);
    int newTempo = 7000;
    c.UpdateLoopValuesAtPosition(15, nullptr, &newTempo, nullptr, nullptr);  // into the bypassed loop
    EXPECT_EQ(c.GetLoop(0)->tempo, 7000);
    EXPECT_EQ(c.GetMasterTempo(), 40000);
    c.UpdateLoopValuesAtPosition(40, nullptr, &newTempo, nullptr, nullptr);  // outside: master
    EXPECT_EQ(c.GetMasterTempo(), 7000);
    EXPECT_EQ(c.GetLoopTrainerTempo(-999999), 7000);
    double start = 1, end = 1;
    c.GetLoopValues(999999, &start, &end, nullptr, &tempo, nullptr, nullptr, nullptr, nullptr, nullptr, &bypass);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(tempo, 7000);
    EXPECT_FALSE(bypass);

    LV_PRESET_DATA custom;
    custom.name = "Custom";
    custom.values[10] = 4.5;
    custom.builtIn = true;
    c.SetMasterEq(custom);
    EXPECT_EQ(c.GetMasterEqName()->name, "Custom");
    EXPECT_EQ(c.GetMasterEqName()->values[10], 4.5);
    EXPECT_FALSE(c.GetMasterEqName()->builtIn);
    c.SetSelection(5, 6);
    c.ResetOverlays(false, true, true);
    EXPECT_EQ(c.GetLoopCount(), 0);
    EXPECT_EQ(c.GetMasterTempo(), 10000);
    EXPECT_EQ(c.GetMasterEqName()->name, "Flat");
    double a = 0, b = 0;
    int channel = 0;
    EXPECT_FALSE(c.GetSelection(&a, &b, &channel));
    EXPECT_EQ(a, -1);

    // Selection edges.
    c.SetSelection(10, 11);
    EXPECT_EQ(c.MoveSelectionEdge(0, 0, 12, 3), 1);
    c.GetSelection(&a, &b, &channel);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c.MoveSelectionEdge(0, 1, 99, 3), 1);
    c.SetSelection(-1, -1);
    c.MoveSelectionEdge(0, 0, 7, 3);
    c.GetSelection(&a, &b, &channel);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 7);

    // Eleven series: the eleventh takes the first colour again.
    for (int i = 0; i < 8; ++i) c.CreateLineSeries(1, false, false);
    EXPECT_EQ(c.CreateLineSeries(1, false, false)->GetColor(), SeriesColorTable[0]);
    c.RemoveAllSeries();
    EXPECT_TRUE(c.GetSeries().isEmpty());
}

// Records the chart events the owner receives.
class EventOwner : public QObject {
public:
    QVector<int> types;
    bool event(QEvent* e) override {
        if (e->type() >= 3000 && e->type() <= 3006) types.append(e->type());
        if (e->type() == QEvent::Wheel) types.append(QEvent::Wheel);
        return QObject::event(e);
    }
};

TEST(WaveCtrl, ChartEventsToTheOwner) {
    ChartScene s;
    s.chart.show();
    s.LoadSynthetic(30);
    EventOwner owner;
    s.chart.SetOwner(&owner);
    const QPoint p(300, 150);
    QTest::mousePress(&s.chart, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(&s.chart, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mousePress(&s.chart, Qt::LeftButton, Qt::ControlModifier, p);
    QTest::mouseRelease(&s.chart, Qt::LeftButton, Qt::ControlModifier, p);
    PointCursorAt(s.chart, 800, 150);
    QTest::mousePress(&s.chart, Qt::RightButton, Qt::NoModifier, QPoint(800, 150));
    QTest::mouseRelease(&s.chart, Qt::RightButton, Qt::NoModifier, QPoint(800, 150));
    QTest::mousePress(&s.chart, Qt::MiddleButton, Qt::NoModifier, p);
    QTest::mousePress(&s.chart, Qt::LeftButton, Qt::ShiftModifier, p);
    // A right release on the selection asks for the selection menu.
    s.chart.SetSelection(5, 15);
    PointCursorAt(s.chart, s.chart.TimeToPixel(10), 150);
    QTest::mouseRelease(&s.chart, Qt::RightButton, Qt::NoModifier, QPoint(s.chart.TimeToPixel(10), 150));
    QMouseEvent move(QEvent::MouseMove, QPointF(310, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s.chart, &move);
    const QVector<int> expected = {ChartLeftPressEvent,    ChartLeftReleaseEvent,   WaveCtrlPressEvent,
                                   ChartRightReleaseEvent, ChartRightPressEvent,    ChartRightReleaseEvent,
                                   ChartSelectionMenuEvent, ChartMouseMoveEvent};
    EXPECT_EQ(owner.types, expected);

    // While the owner says it is capturing, presses and moves are not re-sent.
    owner.types.clear();
    owner.setProperty("capturing", true);
    QTest::mousePress(&s.chart, Qt::LeftButton, Qt::NoModifier, p);
    QCoreApplication::sendEvent(&s.chart, &move);
    QTest::mouseRelease(&s.chart, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(owner.types, QVector<int>{ChartLeftReleaseEvent});
}

}  // namespace
