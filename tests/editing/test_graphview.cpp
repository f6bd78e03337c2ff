// What the detail editing graph draws (bracket colours per lane, the play
// line, the waveform under zoom) and the preview loop over the play area,
// heard through SDL's disk driver at the main window's pitch.
#include "windowfixture.h"

#include <QCheckBox>
#include <QPushButton>

#include <cmath>

#include "stretchplayer.h"

namespace {

// Colour classes of the marker lanes, read from one pixel row around a lane.
enum class Hue { Green, Red, Blue, Yellow, White };

bool Is(QRgb c, Hue hue)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    switch (hue) {
    case Hue::Green: return g > 110 && r < 100 && b < 100;
    case Hue::Red: return r > 110 && g < 100 && b < 100;
    case Hue::Blue: return b > 110 && r < 100 && g < 100;
    case Hue::Yellow: return r > 110 && g > 110 && b < 100;
    case Hue::White: return r > 240 && g > 240 && b > 240;
    }
    return false;
}

// True when the lane line at row `lane` (antialiased over two rows) shows the
// hue at x.
bool LaneShows(const QImage& image, int x, int lane, Hue hue)
{
    return Is(image.pixel(x, lane - 1), hue) || Is(image.pixel(x, lane), hue);
}

struct LaneRow {
    const char* what;
    int lane;
    Hue startHue, endHue;
};

TEST_F(WindowFixture, BracketsAndPlayLine)
{
    Open(10.0, 2, 3);
    window->seekTo(2.5, 0);
    QTest::mouseClick(ui()->chkFadeOut, Qt::LeftButton);  // fade 1 s to 5.5 s
    window->seekTo(6.0, 0);
    const QImage image = graph()->renderedImage();
    const LaneRow lanes[] = {{"edit", GraphCtrl::kEditLane, Hue::Green, Hue::Red},
                             {"fade", GraphCtrl::kFadeLane, Hue::Blue, Hue::Blue},
                             {"play", GraphCtrl::kPlayLane, Hue::Yellow, Hue::Yellow}};
    const SGraphAreas* a = areas();
    const double ends[3][2] = {{a->editStart, a->editEnd}, {a->fadeOutPoint, a->fadeInPoint}, {a->playStart, a->playEnd}};
    for (int i = 0; i < 3; ++i) {
        const LaneRow& r = lanes[i];
        const int xs = X(Sec(ends[i][0])), xe = X(Sec(ends[i][1]));
        // The start bracket runs in from the left edge, the end bracket from
        // the right edge; between them the lane is empty.
        EXPECT_TRUE(LaneShows(image, std::max(0, xs - 3), r.lane, r.startHue)) << r.what << " start bracket";
        EXPECT_TRUE(LaneShows(image, std::min(image.width() - 1, xe + 3), r.lane, r.endHue)) << r.what << " end bracket";
        EXPECT_FALSE(LaneShows(image, (xs + xe) / 2, r.lane, r.startHue) && (xe - xs) > 6) << r.what << " gap";
        // The bracket goes down at its end.
        EXPECT_TRUE(Is(image.pixel(xs, r.lane + 10), r.startHue) || Is(image.pixel(xs + 1, r.lane + 10), r.startHue))
            << r.what;
    }
    const int x = X(Sec(graph()->playPosition()));
    const int mid = (graph()->plotRectangle().top() + graph()->plotRectangle().bottom()) / 2;
    EXPECT_TRUE(Is(image.pixel(x, mid), Hue::White)) << "the play line";
    EXPECT_FALSE(Is(image.pixel(x + 30, mid), Hue::White));
}

TEST_F(WindowFixture, EditHighlightOnlyOverItsChannel)
{
    Open(10.0, 2, 3, 1);  // the highlight is on the left channel
    const int y = graph()->plotRectangle().bottom() - 3;
    const int inside = X(2.5);
    const QRgb withHighlight = graph()->renderedImage().pixel(inside, y);
    QTest::mouseClick(ui()->btnRight, Qt::LeftButton);
    const QRgb without = graph()->renderedImage().pixel(inside, y);
    EXPECT_NE(withHighlight, without) << "no highlight over the right channel";
    EXPECT_EQ(without, graph()->renderedImage().pixel(X(8.5), y)) << "plain background there";
}

QImage Plot(GraphCtrl* g)
{
    return g->renderedImage().copy(g->plotRectangle());
}

TEST_F(WindowFixture, ZoomRedrawsTheWaveform)
{
    Open(10.0, 2, 3);
    const QImage whole = Plot(graph());
    window->zoom(0.5);
    const QImage zoomed = Plot(graph());
    ASSERT_EQ(whole.size(), zoomed.size());
    EXPECT_NE(whole, zoomed) << "a zoom changes the waveform pixels";
    window->zoom(2.0);
    window->zoom(2.0);
    EXPECT_EQ(Plot(graph()), whole) << "back to the whole song, the same picture";
}

TEST_F(WindowFixture, PreviewLoopsOverThePlayArea)
{
    Open(5.0, -1, -1);
    graph()->setAreaDirect(1.0 * PeaksPerSecond, 3.0 * PeaksPerSecond);
    window->seekTo(1.0, 1);
    std::vector<double> positions;
    QObject::connect(window.get(), &EditingWindow::updatePlayPosition,
                     [&](double seconds, int mode) { if (mode == 2) positions.push_back(seconds); });
    QTest::mouseClick(ui()->btnPlay, Qt::LeftButton);
    ASSERT_TRUE(ui()->btnPlay->isChecked());
    int loops = 0;
    ASSERT_TRUE(enginetest::PumpUntil([&] {
        loops = 0;
        for (std::size_t i = 1; i < positions.size(); ++i) loops += positions[i] < positions[i - 1] - 0.5;
        return loops >= 2;
    }, 20000)) << "the preview starts again at the play-area start";
    QTest::mouseClick(ui()->btnPlay, Qt::LeftButton);
    EXPECT_FALSE(ui()->btnPlay->isChecked());
    ASSERT_GT(positions.size(), 20u);
    for (double p : positions) {
        EXPECT_GE(p, 0.99);
        EXPECT_LE(p, 3.06);
    }
}

TEST_F(WindowFixture, PreviewFollowsTheMainWindowsPitch)
{
    Open(5.0, -1, -1);
    host.pitch = 1200;  // an octave up
    QTest::mouseClick(ui()->btnPlay, Qt::LeftButton);
    enginetest::Pump(1500);
    QTest::mouseClick(ui()->btnPlay, Qt::LeftButton);
    const std::vector<float> heard = device->heard();
    const long frames = long(heard.size() / 2);
    long first = 0;
    while (first < frames && std::fabs(heard[std::size_t(first) * 2]) < 1e-3f) ++first;
    ASSERT_LT(first + 22050, frames) << "half a second heard";
    EXPECT_NEAR(enginetest::Frequency(heard, first + 4410, first + 22050, 0), 440, 15) << "220 Hz an octave up";
}

}  // namespace

namespace {

// For a look at the window: LV_EDITING_SCREENSHOT=<file.png> saves it.
TEST_F(WindowFixture, Screenshot)
{
    const QString path = qEnvironmentVariable("LV_EDITING_SCREENSHOT");
    if (path.isEmpty()) GTEST_SKIP() << "LV_EDITING_SCREENSHOT not set";
    Open(10.0, 2, 3);
    window->seekTo(2.5, 0);
    QTest::mouseClick(ui()->chkFadeOut, Qt::LeftButton);
    window->seekTo(6.0, 0);
    enginetest::Pump(200);
    EXPECT_TRUE(window->grab().save(path));
}

}  // namespace
