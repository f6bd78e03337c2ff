// A window started without a song, then songs opened one after another: the
// chart fills its frame at once, each song gets its own view and per-song
// settings, the view stays inside the song, and opening never plays.
#include "windowfixture.h"

#include <QFileInfo>
#include <QQuickItem>

#include "positionslider.h"
#include "peakspersecond.h"
#include "waveaxis.h"

using lvwin::window;

namespace {

class SongSwitchTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { lvwin::openWindowOn("switch", nullptr); }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    static QString song(const char* name, double seconds)
    {
        const QString path = lvwin::shared().dir + "/" + name;
        if (!QFileInfo::exists(path))
            EXPECT_TRUE(lvtest::MakeSox(path, {"synth", QString::number(seconds), "sine", "330", "vol", "0.4"}));
        return path;
    }

    // The time axis's view in seconds.
    static std::pair<double, double> view()
    {
        CWaveAxis* axis = window().getChart()->GetAxis(1);  // the time axis
        return {axis->GetMin() / PeaksPerSecond, axis->GetMax() / PeaksPerSecond};
    }

    static void expectInsideSong(const char* when)
    {
        const auto [min, max] = view();
        const double length = window().getSongLength();
        EXPECT_GE(min, -0.01) << when;
        EXPECT_LE(max, length + 0.01) << when;
    }
};

TEST_F(SongSwitchTest, WithoutASongTheChartIsPlacedAndFillsItsFrameOnOpen)
{
    MainWindow& w = window();
    ASSERT_FALSE(w.getEngine()->IsOpen());
    QQuickItem* area = w.getQmlHost()->rootObject->findChild<QQuickItem*>("chartArea");
    ASSERT_NE(area, nullptr);
    // The panel reports where the chart goes once it has laid itself out.
    ASSERT_TRUE(lvwin::waitFor([&] { return area->width() > 400; }));
    lvwin::settle();
    EXPECT_FALSE(w.getChart()->isVisible()) << "no song: an empty frame";
    ASSERT_TRUE(w.openFileByType(song("first.wav", 20)));
    lvwin::waitFor([&] { return w.getChart()->isVisible() && w.getChart()->width() == qRound(area->width()); });
    const QRect chart = w.getChart()->geometry();
    EXPECT_TRUE(w.getChart()->isVisible());
    EXPECT_EQ(chart.width(), qRound(area->width()));
    EXPECT_NEAR(chart.height() + w.getPositionSlider()->height() + 4, area->height(), 4.0);
    EXPECT_GT(chart.width(), 400);

    // The slider's overview is drawn at once, and its play line follows the position.
    PositionSlider* slider = w.getPositionSlider();
    auto count = [slider](const std::function<bool(QColor)>& is, int x0, int x1) {
        const QImage image = slider->grab().toImage();
        int n = 0;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = qMax(1, x0); x < qMin(image.width() - 1, x1); ++x) n += is(image.pixelColor(x, y));
        return n;
    };
    // The waveform is blue without green (also under the view's shade); the play line white.
    auto wave = [](QColor c) { return c.green() < 0x40 && c.blue() > 0x60; };
    auto line = [](QColor c) { return c.red() > 0xF0 && c.green() > 0xF0 && c.blue() > 0xF0; };
    EXPECT_GT(count(wave, 0, slider->width()), slider->width() / 2) << "the overview's waveform";
    w.changePlayPosition(15.0);
    lvwin::settle();
    const int x = slider->width() * 15 / 20;
    EXPECT_GT(count(line, x - 2, x + 3), slider->height() / 2) << "the play line at 15 of 20 s";
}

TEST_F(SongSwitchTest, EachSongGetsItsOwnViewAndSettingsAndNothingPlays)
{
    MainWindow& w = window();
    gsettings->setValue("Lorvane 5/autoplayonopen", 1);  // the open dialog's preview only
    ASSERT_TRUE(w.openFileByType(song("long.wav", 300)));
    w.zoomValueChanged(20);
    w.changePlayPosition(250);
    w.volumeValueChanged(80);
    w.toggleResetSwitch(true);
    // The short song is mono at 48 kHz: no title while it opens shows the long one's figures.
    const QString shortSong = lvwin::shared().dir + "/short.wav";
    ASSERT_TRUE(lvtest::MakeSox(shortSong, {"synth", "30", "sine", "330", "vol", "0.4"}, 48000, 1));
    QStringList titles;
    const auto seen = QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    ASSERT_TRUE(w.openFileByType(shortSong));
    QObject::disconnect(seen);
    lvwin::settle();
    for (const QString& t : titles) {
        if (!t.contains("short.wav")) continue;
        EXPECT_TRUE(t.contains("48,000 Hz") && t.contains("Mono")) << t.toStdString();
    }
    EXPECT_TRUE(w.windowTitle().contains("48,000 Hz")) << w.windowTitle().toStdString();
    const auto [min, max] = view();
    EXPECT_NEAR(min, 0.0, 0.01);
    EXPECT_NEAR(max, 30.0, 0.1) << "the short song fills the view";
    EXPECT_EQ(w.getVolume(), 50) << "per-song settings reset";
    EXPECT_FALSE(w.isRepeatAtEnd());
    EXPECT_FALSE(w.getEngine()->IsActive()) << "opening does not play";
    gsettings->setValue("Lorvane 5/autoplayonopen", 0);
}

TEST_F(SongSwitchTest, ZoomAndOverviewClicksKeepTheViewInsideTheSong)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(song("long.wav", 300)));
    w.zoomValueChanged(60);
    ASSERT_TRUE(w.openFileByType(song("four.wav", 240)));
    // Page mode, then the scrolling mode that keeps the cursor in the middle:
    // neither shows time before 0 or past the end.
    for (const bool scrolling : {false, true}) {
        SCOPED_TRACE(scrolling ? "scrolling" : "page");
        w.toggleFloatSwitch(scrolling);
        w.changePlayPosition(0);
        expectInsideSong("mode set");
        for (int i = 0; i < 4; ++i) {
            w.zoomPlus();
            expectInsideSong("zoom in");
        }
        for (int i = 0; i < 5; ++i) {
            w.zoomMinus();
            expectInsideSong("zoom out");
        }
        w.zoomValueChanged(60);
        for (const double at : {0.0, 10.0, 200.0, 239.0, 240.0, 1.0}) {
            w.changePlayPosition(at);
            expectInsideSong("moved");
        }
    }
    w.toggleFloatSwitch(false);
}

}  // namespace
