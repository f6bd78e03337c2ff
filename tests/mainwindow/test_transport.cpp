// Transport on the real window, reached as a person reaches it: the panel's
// fast-forward and rewind buttons clicked and held, repeat at the song's end,
// the Loop button after it and while playing, Stop inside a loop, the loops
// switch and the metronome lock. What is heard
// comes from SDL's disk driver; the song plays one tone per second, so the
// tone tells which second of it is heard.
#include "windowfixture.h"
#include "heardaudio.h"

#include <algorithm>

#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>

#include "commanddriver.h"
#include "looprecord.h"
#include "metronome.h"
#include "positionslider.h"
#include "projecthistory.h"
#include "quickfind.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::waitFor;
using lvwin::window;

namespace {

// Second k of the song sounds at kTones[k] Hz.
constexpr double kTones[] = {400.0, 700.0, 1000.0, 1300.0};
constexpr double kSongSeconds = 4.0;

bool MakeToneSong(const QString& path)
{
    const QString dir = QFileInfo(path).absolutePath();
    QStringList parts;
    for (int k = 0; k < 4; ++k) {
        const QString part = dir + QString("/tone%1.wav").arg(k);
        if (!lvtest::MakeSox(part, {"synth", "1", "sine", QString::number(kTones[k]), "vol", "0.5"})) return false;
        parts << part;
    }
    const lvtest::ProcessResult r = lvtest::Run("sox", parts + QStringList{path});
    return r.exitCode == 0 && QFileInfo::exists(path);
}

QObject* panel() { return window().getQmlHost()->rootObject; }

// A message of the panel, as its buttons and boxes send it.
void clickInPanel(const char* element)
{
    QMetaObject::invokeMethod(panel(), "emitElementClicked", Q_ARG(QVariant, QString(element)));
}

void setInPanel(const char* element, const char* name, const QVariant& value)
{
    QMetaObject::invokeMethod(panel(), "emitNewValue", Q_ARG(QVariant, QString(element)),
                              Q_ARG(QVariant, QString(name)), Q_ARG(QVariant, value));
}

// The middle of a panel button in the panel's own widget, once it is shown.
QPoint panelButton(const char* name)
{
    QQuickWidget* surface = window().getQmlHost()->surface();
    QQuickItem* item = nullptr;
    const bool shown = waitFor([&] {
        surface->grabFramebuffer();  // lays the scene out
        item = lvtest::FindQuickItem(surface->rootObject(), name);
        return item && item->isVisible() && item->width() > 0;
    });
    EXPECT_TRUE(shown) << name;
    return shown ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
}

void pressAt(QPoint at)
{
    QTest::mousePress(window().getQmlHost()->surface(), Qt::LeftButton, Qt::NoModifier, at);
}

void releaseAt(QPoint at)
{
    QTest::mouseRelease(window().getQmlHost()->surface(), Qt::LeftButton, Qt::NoModifier, at);
}

void clickButton(const char* name)
{
    const QPoint at = panelButton(name);
    pressAt(at);
    releaseAt(at);
}

double sliderSeconds()
{
    MainWindow& w = window();
    return w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100));
}

// The capture offset (bytes) after `from` at which `ms` of sound (not
// silence) have been heard: a busy machine may leave gaps while the
// producer catches up, and they are not counted.
qint64 hearSound(qint64 from, int ms)
{
    qint64 at = -1;
    waitFor([&] {
        const std::vector<float> heard = lvwin::heardSince(from);
        size_t sounding = 0;
        for (size_t i = 0; i + 1 < heard.size(); i += 2) {
            if (std::fabs(heard[i]) > 0.01f && ++sounding >= size_t(ms * lvheard::kRate / 1000)) {
                at = from + qint64(i + 2) * 4;
                return true;
            }
        }
        return false;
    });
    return at;
}

// Level of each tone of the song (and of `extra` Hz) in 20 ms steps of the
// sound heard from capture byte `from` to `to`, silence left out.
struct Heard {
    std::vector<std::vector<double>> levels;  // per window: the level of each frequency
    std::vector<double> hz;
};

Heard listen(qint64 from, qint64 to, const std::vector<double>& hz)
{
    Heard h;
    h.hz = hz;
    std::vector<float> left = lvheard::Left(lvwin::heardSince(from));
    left.resize(std::min(left.size(), size_t((to - from) / 8)));
    const size_t n = size_t(lvheard::kRate / 50);
    for (size_t start = 0; start + n <= left.size(); start += n) {
        float most = 0;
        for (size_t i = start; i < start + n; ++i) most = std::max(most, std::fabs(left[i]));
        if (most < 0.05f) continue;
        std::vector<double> row;
        for (double f : hz) row.push_back(lvheard::ToneLevel(left, start, n, f));
        h.levels.push_back(row);
    }
    return h;
}

// The frequency that sounds loudest in each window of sound, in order,
// repeats merged: the road of the song through its tones.
std::vector<double> toneRoad(const Heard& h)
{
    std::vector<double> road;
    for (const std::vector<double>& row : h.levels) {
        const size_t best = size_t(std::max_element(row.begin(), row.end()) - row.begin());
        if (row[best] < 0.1) continue;
        if (road.empty() || road.back() != h.hz[best]) road.push_back(h.hz[best]);
    }
    return road;
}

QString roadText(const std::vector<double>& road)
{
    QStringList parts;
    for (double f : road) parts << QString::number(f);
    return parts.join(" ");
}

// Milliseconds of the metronome's clicks heard since capture byte `from`,
// in a capture of clicks alone.
std::vector<double> clicksSince(qint64 from)
{
    const std::vector<float> left = lvheard::Left(lvwin::heardSince(from));
    std::vector<double> clicks;
    for (size_t i = 0; i < left.size(); ++i) {
        const double at = 1000.0 * double(i) / lvheard::kRate;
        if (std::fabs(left[i]) > 0.05f && (clicks.empty() || at - clicks.back() > 150)) clicks.push_back(at);
    }
    return clicks;
}

// Capture bytes of what the device had taken already when something changed:
// a tenth of a second.
constexpr qint64 kDeviceHeld = 8 * 4410;

class TransportTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = false;
        lvwin::openWindowOn("tr\xc3\xa4nsport", MakeToneSong);
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    void SetUp() override
    {
        MainWindow& w = window();
        lvwin::resetPlayback();
        if (w.isRepeatAtEnd()) clickButton("switcher_reset");
        ASSERT_FALSE(w.isRepeatAtEnd());
        lvwin::settle();
    }

    static std::vector<double> songTones() { return {kTones[0], kTones[1], kTones[2], kTones[3]}; }

    // A loop that repeats for ever, with its own pitch (semitones x 100).
    static void addLoop(double start, double end, int pitch = 0)
    {
        LoopRecord r;
        r.start = start;
        r.end = end;
        r.tempo = 10000;
        r.pitch = pitch;
        r.count = -1;
        ASSERT_EQ(window().getChart()->AddLoopRecord(r, true), 0);
    }

    // Plays from `from` with the Space key, as a person starts playback.
    static void playFrom(double from)
    {
        MainWindow& w = window();
        w.changePlayPosition(from);
        lvwin::typeKey(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying(); }));
    }
};

}  // namespace

// ---------------------------------------------------------------- scrubbing

// A short click on fast-forward or rewind makes one step of a tenth of a
// second; past either end of the song it wraps around.
TEST_F(TransportTest, ClickedFastForwardAndRewindStepATenth)
{
    struct Row {
        const char* button;
        double from, to;
    };
    const Row rows[] = {
        {"button_fastforward", 1.0, 1.1},
        {"button_fastrewind", 1.1, 1.0},
        {"button_fastrewind", 0.05, kSongSeconds - 0.1},  // below 0: a tenth before the end
        {"button_fastforward", 3.95, 0.0},                // at or past the end: the start
    };
    MainWindow& w = window();
    for (const Row& row : rows) {
        w.changePlayPosition(row.from);
        clickButton(row.button);
        EXPECT_TRUE(waitFor([&] { return std::fabs(sliderSeconds() - row.to) < 0.001; }))
            << row.button << " from " << row.from << ": " << sliderSeconds();
        EXPECT_FALSE(w.isScrubbing()) << row.button;
        EXPECT_TRUE(w.getEngine()->IsStopped()) << "a seek while stopped starts nothing";
    }
    // The next play starts where the buttons left the position.
    w.changePlayPosition(2.0);
    clickButton("button_fastforward");
    lvwin::typeKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying(); }));
    EXPECT_NEAR(w.getEngine()->GetPositionSeconds(), 2.1, 0.3);
    EXPECT_GE(w.getEngine()->GetPositionSeconds(), 2.099);
}

// Held, a button steps a tenth every tick of its timer until it is released,
// wrapping at the song's ends; the release after ticks adds no step of its own.
TEST_F(TransportTest, HeldFastForwardAndRewindStepUntilReleased)
{
    struct Row {
        const char* button;
        double from;
        double step;
        std::function<bool(double)> wrapped;  // the position has gone round the end
    };
    const Row rows[] = {
        {"button_fastforward", 3.65, 0.1, [](double s) { return s < 0.35; }},
        {"button_fastrewind", 0.25, -0.1, [](double s) { return s > 1.0 && s < kSongSeconds - 0.35; }},
    };
    MainWindow& w = window();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        const QPoint button = panelButton(row.button);
        w.changePlayPosition(row.from);
        std::vector<double> seen{sliderSeconds()};
        auto note = [&] {
            if (std::fabs(sliderSeconds() - seen.back()) > 1e-9) seen.push_back(sliderSeconds());
        };
        pressAt(button);
        ASSERT_TRUE(waitFor([&] {
            note();
            return row.wrapped(seen.back());
        })) << "held, the position goes round the end: " << seen.back();
        EXPECT_TRUE(w.isScrubbing());
        note();
        releaseAt(button);
        EXPECT_FALSE(w.isScrubbing()) << "the release ends the steps";
        EXPECT_EQ(sliderSeconds(), seen.back()) << "no extra step on a release after ticks";
        for (size_t i = 1; i < seen.size(); ++i) {
            double step = seen[i] - seen[i - 1];
            // Going round: forward to 0.0, backward to a tenth before the end.
            if (row.step > 0 && seen[i] == 0.0) step = row.step;
            if (row.step < 0 && step > 1.0) step = seen[i] - (kSongSeconds - 0.1) + row.step;
            EXPECT_NEAR(step, row.step, 0.001) << "step " << i << " to " << seen[i];
        }
        EXPECT_GE(seen.size(), 5u);
    }
}

// ---------------------------------------------------------------- song end

// With repeat on, the song's end starts it again from its start, heard
// without a long gap; the Stop button stops it for good. With repeat off the
// end stops playback and shows the start.
TEST_F(TransportTest, RepeatAtTheSongsEndPlaysItAgainUntilStop)
{
    MainWindow& w = window();
    clickButton("switcher_reset");
    ASSERT_TRUE(waitFor([&] { return w.isRepeatAtEnd(); })) << "the repeat switch turns repeat on";

    const qint64 heardFrom = lvwin::heardSize();
    playFrom(3.3);
    ASSERT_TRUE(waitFor([&] { return sliderSeconds() > 3.5; }));
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying() && sliderSeconds() < 1.0; }))
        << "the song plays again from its start";
    const qint64 heardTo = hearSound(lvwin::heardSize(), 500);
    ASSERT_GT(heardTo, 0);
    const Heard heard = listen(heardFrom, heardTo, songTones());
    const std::vector<double> road = toneRoad(heard);
    ASSERT_GE(road.size(), 2u) << roadText(road).toStdString();
    EXPECT_EQ(road[road.size() - 2], kTones[3]) << roadText(road).toStdString();
    EXPECT_EQ(road.back(), kTones[0]) << "the end is followed by the start: " << roadText(road).toStdString();
    // What lies between the end and the start again: at most a short gap.
    const auto gaps = lvheard::SilentRuns(lvwin::heardSince(heardFrom), 0.3);
    for (const auto& gap : gaps)
        EXPECT_TRUE(gap.first < 0.05 || gap.first + gap.second > double(heardTo - heardFrom) / 8 / lvheard::kRate - 0.05)
            << "a gap of " << gap.second << " s at " << gap.first << " s";

    clickButton("button_stop");
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsStopped(); }));
    lvwin::settle();  // the engine's report of the stop arrives
    EXPECT_TRUE(w.getEngine()->IsStopped()) << "Stop is not undone by the repeat";
    EXPECT_EQ(sliderSeconds(), 0.0);
    EXPECT_EQ(lvwin::panelParam("play").toInt(), 1) << "the play switch shows Play";

    // The next play repeats again: Stop held only until then.
    playFrom(3.7);
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying() && sliderSeconds() < 1.0; }));
    clickButton("switcher_reset");
    ASSERT_TRUE(waitFor([&] { return !w.isRepeatAtEnd(); }));
    clickButton("button_stop");

    playFrom(3.6);
    ASSERT_TRUE(waitFor([&] { return !w.getEngine()->IsActive() && lvwin::panelParam("play").toInt() == 1; }))
        << "without repeat the end stops playback and the play switch shows Play";
    EXPECT_TRUE(w.getEngine()->IsStopped());
    EXPECT_EQ(sliderSeconds(), 0.0) << "the position shows the start";
}

// The Loop button sets each edge where the display shows the play position.
// After the song has played to its end that is the song's start; played
// again, the second click ends the loop where the display shows it then
// (the tick moves the display with what is heard), not where the device has
// got to since.
TEST_F(TransportTest, LoopTakesThePositionTheDisplayShows)
{
    MainWindow& w = window();
    w.dropLoopInMaking();  // the button starts a loop
    playFrom(3.6);
    ASSERT_TRUE(waitFor([&] { return !w.getEngine()->IsActive() && lvwin::panelParam("play").toInt() == 1; }));
    lvwin::settle();  // what the engine reported last has arrived
    ASSERT_EQ(sliderSeconds(), 0.0) << "the display shows the start";
    EXPECT_EQ(lvwin::panelParam("time1").toString().toStdString(), "00:00.00");
    clickButton("button_loop");
    ASSERT_TRUE(w.isLoopInMaking());
    EXPECT_EQ(w.getChart()->GetLoop(0)->start, 0.0) << "the loop starts at the start shown";

    lvwin::typeKey(Qt::Key_Space);
    const QPoint loopButton = panelButton("button_loop");
    // Clicked once the device has played on past the position last shown
    // (the display moves on with the next tick).
    ASSERT_TRUE(waitFor([&] {
        return w.getEngine()->IsPlaying() && sliderSeconds() > 2.5 &&
               w.getEngine()->GetPositionSeconds() > sliderSeconds() + 0.01;
    }));
    const double shown = sliderSeconds();
    pressAt(loopButton);
    releaseAt(loopButton);
    ASSERT_EQ(w.getChart()->GetLoopCount(), 1);
    const LoopRecord* loop = w.getChart()->GetLoop(0);
    ASSERT_TRUE(loop->IsComplete()) << "the second click ends the loop";
    EXPECT_EQ(loop->start, 0.0);
    EXPECT_EQ(loop->end, shown) << "the loop ends where the display showed";
}

// What the display and the device showed when the panel's scene took an
// input of the given type (a click or a key goes there), just before the
// window acted on it.
class InputMoment : public QObject {
public:
    explicit InputMoment(QEvent::Type type) : type_(type) { scene()->installEventFilter(this); }
    ~InputMoment() override { scene()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == type_) {
            seen = true;
            shown = sliderSeconds();
            device = window().getEngine()->GetPositionSeconds();
        }
        return false;
    }
    bool seen = false;
    double shown = -1, device = -1;

private:
    static QQuickWindow* scene() { return window().getQmlHost()->surface()->quickWindow(); }
    const QEvent::Type type_;
};

// Waits while the song plays until the device has played on past the
// position the display shows (past `from`), with no report of the engine's
// position still on its way to the window: an input given now is taken
// before the display moves on.
bool deviceAheadOfTheDisplay(double from)
{
    MainWindow& w = window();
    return waitFor([&] {
        QCoreApplication::sendPostedEvents();  // a report still queued moves the display now
        return w.getEngine()->IsPlaying() && sliderSeconds() > from &&
               w.getEngine()->GetPositionSeconds() > sliderSeconds() + 0.01;
    });
}

// A loop started while the song plays starts where the display shows the
// play position, not where the device has got to since the display last
// moved: by the Loop button, the B key and the loop panel's start.
TEST_F(TransportTest, LoopStartWhilePlayingTakesThePositionTheDisplayShows)
{
    struct Row {
        const char* input;
        const char* tab;     // the ribbon tab that shows the button, or none
        const char* button;  // clicked in the panel, or none
        Qt::Key key;         // typed where there is no button
    };
    const Row rows[] = {
        {"the Loop button", nullptr, "button_loop", Qt::Key_unknown},
        {"the B key", nullptr, nullptr, Qt::Key_B},
        {"the loop panel's start", "tab_loop", "loop_start", Qt::Key_unknown},
    };
    MainWindow& w = window();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        w.dropLoopInMaking();  // the Loop button starts a loop
        if (row.tab) clickButton(row.tab);
        const QPoint button = row.button ? panelButton(row.button) : QPoint();
        playFrom(0.5);
        InputMoment moment(row.button ? QEvent::MouseButtonRelease : QEvent::KeyPress);
        ASSERT_TRUE(deviceAheadOfTheDisplay(0.6));
        if (row.button) {
            pressAt(button);
            releaseAt(button);
        } else {
            lvwin::typeKey(row.key);
        }
        ASSERT_TRUE(moment.seen);
        ASSERT_GT(moment.device, moment.shown) << "the device was ahead of the display when the input came";
        ASSERT_TRUE(w.isLoopInMaking());
        EXPECT_EQ(w.getChart()->GetLoop(0)->start, moment.shown) << "the loop starts where the display showed";

        w.dropLoopInMaking();
        clickButton("button_stop");
        ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsStopped(); }));
        if (row.tab) {
            clickButton(row.tab);
            ASSERT_TRUE(waitFor([] { return !lvwin::panelParam("isShowedRibbon").toBool(); }));
        }
    }
}

// ---------------------------------------------------------------- Stop

// Stop while playing inside a loop pauses at the loop's start, where the
// next Play goes on; Stop while paused, or outside every loop, stops and
// shows the song's start.
TEST_F(TransportTest, StopInsideALoopWaitsAtItsStart)
{
    MainWindow& w = window();
    addLoop(1.0, 3.0);
    playFrom(0.5);
    ASSERT_TRUE(waitFor([&] { return sliderSeconds() > 1.4; }));
    clickButton("button_stop");
    EXPECT_TRUE(w.getEngine()->IsPaused());
    EXPECT_NEAR(sliderSeconds(), 1.001, 0.0005) << "waits just inside the loop's start";
    EXPECT_EQ(lvwin::panelParam("play").toInt(), 1);
    EXPECT_EQ(w.getChart()->GetLoopCount(), 1);

    // Nothing is heard while it waits; Play goes on from the loop's start.
    const qint64 stopped = lvwin::heardSize();
    ASSERT_TRUE(lvwin::hear(400));
    EXPECT_TRUE(lvheard::SilentRuns(lvwin::heardSince(stopped + kDeviceHeld), 0.25).size() == 1)
        << "silence while waiting";
    const qint64 resumed = lvwin::heardSize();
    lvwin::typeKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying(); }));
    const qint64 heardTo = hearSound(resumed, 400);
    ASSERT_GT(heardTo, 0);
    const std::vector<double> road = toneRoad(listen(resumed, heardTo, songTones()));
    ASSERT_FALSE(road.empty());
    EXPECT_EQ(road.front(), kTones[1]) << "heard from the loop's start on: " << roadText(road).toStdString();

    // A second Stop inside the loop waits there again; Stop while waiting stops.
    ASSERT_TRUE(waitFor([&] { return sliderSeconds() > 1.2; }));
    clickButton("button_stop");
    EXPECT_TRUE(w.getEngine()->IsPaused());
    EXPECT_NEAR(sliderSeconds(), 1.001, 0.0005);
    clickButton("button_stop");
    EXPECT_TRUE(w.getEngine()->IsStopped());
    EXPECT_EQ(sliderSeconds(), 0.0);

    // Outside every loop Stop stops at once.
    playFrom(3.2);
    clickButton("button_stop");
    EXPECT_TRUE(w.getEngine()->IsStopped());
    EXPECT_EQ(sliderSeconds(), 0.0);
    EXPECT_EQ(lvwin::panelParam("play").toInt(), 1);
}

// ---------------------------------------------------------------- loops switch

// The loops switch is one undo step; off, the position's loop gives way to
// the song's own values at once, heard while playing; undo and redo put the
// loop's values back and take them away again.
TEST_F(TransportTest, LoopsSwitchIsAnUndoStepAndAppliesAtThePosition)
{
    MainWindow& w = window();
    addLoop(1.0, 3.0, 500);  // a fourth up
    const double fourth = std::pow(2.0, 5.0 / 12.0);
    const double shifted = kTones[1] * fourth;
    // The second from 1 s and the one after it, as they are and a fourth up:
    // a busy machine may take long enough over a step for the song to play
    // on into its next second while it is heard.
    const std::vector<double> tones{kTones[1], kTones[2], shifted, kTones[2] * fourth};
    // What is heard once the change has come through the device's buffer:
    // nothing but the song's tones at the pitch that `hz` (its second from
    // 1 s) sounds at.
    auto heardTone = [&](double hz) {
        const qint64 from = hearSound(lvwin::heardSize(), 250);
        const qint64 to = from < 0 ? -1 : hearSound(from, 400);
        if (to < 0) return QString("nothing heard");
        const std::vector<double> road = toneRoad(listen(from, to, tones));
        const double factor = hz / kTones[1];
        const bool atPitch = !road.empty() && std::all_of(road.begin(), road.end(), [&](double f) {
            return std::fabs(f - kTones[1] * factor) < 1.0 || std::fabs(f - kTones[2] * factor) < 1.0;
        });
        return atPitch ? QString() : roadText(road);
    };
    playFrom(1.1);
    ASSERT_TRUE(waitFor([&] { return w.getPitchSemitones() == 5.0; })) << "the loop's pitch applies inside it";
    EXPECT_EQ(heardTone(shifted), QString()) << "heard a fourth up";

    CProjectHistory& history = w.undoHistory();
    const int steps = history.count();
    clickInPanel("switcher_loop_off");
    EXPECT_EQ(history.count(), steps + 1) << "one undo step";
    EXPECT_EQ(w.getChart()->GetLoopIndexAt(1.5, false), -1) << "loops are off";
    EXPECT_EQ(w.getPitchSemitones(), 0.0) << "the song's own pitch at the position";
    EXPECT_NEAR(w.getEngine()->GetPitchFactor(), 1.0, 1e-9);
    EXPECT_TRUE(w.getEngine()->IsActive());
    ASSERT_TRUE(waitFor([&] { return sliderSeconds() < 2.6 && sliderSeconds() > 1.0; }));
    EXPECT_EQ(heardTone(kTones[1]), QString()) << "heard at the song's own pitch";

    clickInPanel("switcher_loop_off");
    EXPECT_EQ(history.count(), steps + 1) << "switching off what is off is no step";

    // Undo and redo from the keyboard, while the position is still in the loop's range.
    w.changePlayPosition(1.2);
    lvwin::typeKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return w.getPitchSemitones() == 5.0; })) << "undo switches the loops on again";
    EXPECT_EQ(w.getChart()->GetLoopIndexAt(1.5, false), 0);
    EXPECT_NEAR(w.getEngine()->GetPitchFactor(), std::pow(2.0, 5.0 / 12.0), 1e-9);
    EXPECT_EQ(heardTone(shifted), QString()) << "heard a fourth up again";

    w.changePlayPosition(1.2);
    lvwin::typeKey(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return w.getPitchSemitones() == 0.0; })) << "redo switches them off";
    EXPECT_EQ(w.getChart()->GetLoopIndexAt(1.5, false), -1);
    EXPECT_EQ(heardTone(kTones[1]), QString());

    // The switch on again brings the loop back at once.
    w.changePlayPosition(1.2);
    clickInPanel("switcher_loop_on");
    EXPECT_EQ(w.getPitchSemitones(), 5.0);
    EXPECT_EQ(heardTone(shifted), QString());
    w.clickedInStopButton();
    w.clickedInStopButton();
}

// ---------------------------------------------------------------- metronome lock

// Unlocked, the metronome clicks on its own, playing or not; locked, it
// clicks only while the song plays.
TEST_F(TransportTest, MetronomeLockDecidesWhetherItClicksWithoutPlayback)
{
    MainWindow& w = window();
    Metronome* metronome = w.getMetronome();
    setInPanel("volume", "value", 0);  // the clicks alone
    setInPanel("metronome", "value", 100);
    ASSERT_FALSE(metronome->beatsRunning());

    // Unlocked while stopped: it clicks now.
    setInPanel("lock", "metronome", "off");
    EXPECT_TRUE(metronome->beatsRunning());
    qint64 from = lvwin::heardSize();
    ASSERT_TRUE(lvwin::hear(1500));
    EXPECT_GE(clicksSince(from).size(), 2u) << "clicks without playback";

    // Playing and pausing leave an unlocked metronome alone.
    playFrom(0.5);
    lvwin::typeKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPaused(); }));
    EXPECT_TRUE(metronome->beatsRunning()) << "a pause does not stop it";
    from = lvwin::heardSize();
    ASSERT_TRUE(lvwin::hear(1500));
    EXPECT_GE(clicksSince(from).size(), 2u);

    // Locked while paused: silent until the song plays.
    setInPanel("lock", "metronome", "on");
    EXPECT_FALSE(metronome->beatsRunning());
    from = lvwin::heardSize() + kDeviceHeld;
    ASSERT_TRUE(lvwin::hear(1500));
    EXPECT_EQ(clicksSince(from).size(), 0u) << "no clicks while paused and locked";

    lvwin::typeKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying(); }));
    EXPECT_TRUE(metronome->beatsRunning());
    from = lvwin::heardSize();
    ASSERT_TRUE(lvwin::hear(1200));
    EXPECT_GE(clicksSince(from).size(), 2u) << "clicks with playback";

    setInPanel("metronome", "value", 0);
    setInPanel("volume", "value", 50);
}

// Locked, the metronome falls silent whenever playback comes to rest,
// whatever brings it there.
TEST_F(TransportTest, ALockedMetronomeFallsSilentWheneverPlaybackRests)
{
    MainWindow& w = window();
    Metronome* metronome = w.getMetronome();
    lvwin::CommandDriver driver(lvwin::shared().dir);  // answers the save dialog
    struct Row {
        const char* what;
        std::function<void()> rest;
    };
    const Row rows[] = {
        {"the Space key pauses",
         [&] {
             playFrom(0.5);
             lvwin::typeKey(Qt::Key_Space);
             ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPaused(); }));
         }},
        {"Stop outside loops",
         [&] {
             playFrom(0.5);
             clickButton("button_stop");
             ASSERT_TRUE(w.getEngine()->IsStopped());
         }},
        {"Stop inside a loop waits at its start",
         [&] {
             addLoop(1.0, 3.0);
             playFrom(1.1);
             clickButton("button_stop");
             ASSERT_TRUE(w.getEngine()->IsPaused());
         }},
        {"the song's end",
         [&] {
             playFrom(3.4);
             ASSERT_TRUE(waitFor([&] { return !w.getEngine()->IsActive() && lvwin::panelParam("play").toInt() == 1; }));
         }},
        {"the speed trainer's last pass waits at the loop's start",
         [&] {
             LoopRecord r;
             r.start = 1.0;
             r.end = 1.6;
             r.tempo = 10000;
             r.count = -1;
             r.trainerStart = r.trainerEnd = 100;  // one pass, then the wait
             r.trainerChange = 10;
             r.trainerBypass = false;
             ASSERT_EQ(w.getChart()->AddLoopRecord(r, true), 0);
             playFrom(0.9);
             ASSERT_TRUE(waitFor([&] { return w.loopActions().contains("trainer done 0"); }));
             ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPaused(); }));
         }},
        {"saving pauses playback",
         [&] {
             playFrom(0.5);
             const QString before = driver.lastSavePath;
             lvwin::typeKey(Qt::Key_S, Qt::ControlModifier);
             ASSERT_TRUE(waitFor([&] { return driver.lastSavePath != before && w.isProjectClean(); }));
             ASSERT_TRUE(w.getEngine()->IsPaused());
         }},
    };
    setInPanel("volume", "value", 0);  // the clicks alone
    setInPanel("metronome", "value", 100);
    setInPanel("lock", "metronome", "on");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        row.rest();
        // Beats that go with the song may stay set to go on with it; what
        // counts is that none is heard while it rests.
        const qint64 from = lvwin::heardSize() + kDeviceHeld;
        ASSERT_TRUE(lvwin::hear(1200));
        EXPECT_EQ(clicksSince(from).size(), 0u) << "clicks while playback rests";
        lvwin::typeKey(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying(); }));
        EXPECT_TRUE(metronome->beatsRunning()) << "playing again starts the clicks";
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();
    w.clickedInStopButton();
    setInPanel("metronome", "value", 0);
    setInPanel("volume", "value", 50);
}
