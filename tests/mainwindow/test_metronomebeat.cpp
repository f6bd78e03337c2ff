// The metronome against the beats heard, through SDL's disk driver. The song
// is a click at exactly 60 BPM (130 BPM for the minutes at tempi that are no
// whole number of beats per minute) in its left channel only, so the right
// channel of what is heard holds the metronome alone and left minus right the
// song alone. The metronome follows playback (its lock is on) and is switched on
// with the panel's slider; its beats start where playback starts, so every
// play and jump here starts on a beat of the song. Playback goes on until
// the song's position heard reaches a place, so a busy machine that lets the
// stream wait for the producer still plays every beat the checks expect.
#include "windowfixture.h"
#include "heardaudio.h"
#include "pacedplayback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QThread>

#include <QQuickItem>
#include <QQuickWidget>
#include <QtTest/QTest>

#include "interactionwithqml.h"
#include "looprecord.h"
#include "lvaudio.h"
#include "metronome.h"
#include "quickfind.h"
#include "stretchplayer.h"
#include "wavectrl.h"

#include <atomic>

using lvwin::window;

namespace {

// How far a click may lie from the beat it goes with.
constexpr double kToleranceMs = 2.0;

// A click (10 ms of 1500 Hz) on every beat in the left channel, made by
// ffmpeg: beat k starts at the first frame at or after k x 60 / bpm seconds,
// so the song keeps its tempo to the frame however long it runs (a click
// padded to a whole number of frames and repeated would not).
bool MakeLeftClickSong(const QString& path, int rate, double bpm = 60.0, double seconds = 40.0)
{
    const QString beat = QString::number(60.0 / bpm, 'g', 17);
    const QString click = QString("if(lt(mod(t,%1),0.01),0.5*sin(2*PI*1500*mod(t,%1)),0)").arg(beat);
    const QString source = QString("aevalsrc=exprs='%1|0':s=%2:d=%3").arg(click).arg(rate).arg(seconds);
    const QStringList args{"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source,
                           "-c:a", "pcm_s16le", path};
    return lvtest::Run("ffmpeg", args).exitCode == 0 && QFileInfo::exists(path);
}

QString List(const std::vector<double>& ms)
{
    QStringList out;
    for (double x : ms) out << QString::number(x, 'f', 2);
    return out.join(' ');
}

// The song's beats and the metronome's clicks in what was heard since a
// capture offset (ms from there).
struct Heard {
    std::vector<double> beats;
    std::vector<double> clicks;

    explicit Heard(qint64 from)
    {
        const std::vector<float> stereo = lvwin::heardSince(from);
        std::vector<float> song(stereo.size() / 2), metronome(stereo.size() / 2);
        for (size_t i = 0; i < song.size(); ++i) {
            metronome[i] = stereo[2 * i + 1];
            song[i] = stereo[2 * i] - stereo[2 * i + 1];
        }
        beats = lvheard::Attacks(song);
        clicks = lvheard::Attacks(metronome);
    }
    std::string text() const
    {
        return ("beats " + List(beats) + " / clicks " + List(clicks)).toStdString();
    }
    // Each beat heard from the `first`-th on has a click within the
    // tolerance, and no click comes where no beat is; the number of beats
    // that had one. A miss is told with the worst distance of all and the
    // first few misses.
    int checkInTime(size_t first = 1, double toleranceMs = kToleranceMs) const
    {
        int matched = 0;
        Misses late{toleranceMs};
        for (size_t i = first; i < beats.size(); ++i) {
            const double off = Nearest(clicks, beats[i]) - beats[i];
            late.add(off, QString("beat %1 at %2 ms").arg(i).arg(beats[i], 0, 'f', 2));
            matched += std::fabs(off) <= toleranceMs;
        }
        EXPECT_EQ(late.count, 0) << "beats without their click: " << late.text() << "; " << text();
        // Clicks between the beats compared (the pause at the end fades the
        // song out, but not a click that starts in its last milliseconds).
        Misses astray{toleranceMs};
        for (double click : clicks) {
            if (beats.size() <= first || click < beats[first] - 100.0 || click > beats.back() + 100.0) continue;
            astray.add(Nearest(beats, click) - click, QString("a click at %1 ms").arg(click, 0, 'f', 2));
        }
        EXPECT_EQ(astray.count, 0) << "clicks off the beats: " << astray.text() << "; " << text();
        return matched;
    }
    struct Misses {
        double toleranceMs = kToleranceMs;
        int count = 0;
        double worst = 0.0;
        QStringList first;
        void add(double offMs, const QString& what)
        {
            worst = std::max(worst, std::fabs(offMs));
            if (std::fabs(offMs) <= toleranceMs) return;
            if (++count <= 5) first << QString("%1 (%2 ms off)").arg(what).arg(offMs, 0, 'f', 2);
        }
        std::string text() const
        {
            return QString("%1, the worst %2 ms off: %3")
                .arg(count)
                .arg(worst, 0, 'f', 2)
                .arg(first.join(", "))
                .toStdString();
        }
    };
    static double Nearest(const std::vector<double>& v, double x)
    {
        double best = 1e12;
        for (double y : v)
            if (std::fabs(y - x) < std::fabs(best - x)) best = y;
        return best;
    }
};

class MetronomeBeatTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = false;
        lvwin::openWindowOn("metronomebeat", [](const QString& path) { return MakeLeftClickSong(path, 44100); });
    }
    static void TearDownTestSuite()
    {
        lvwin::stopPacing();
        lvwin::closeWindow();
    }

protected:
    void SetUp() override
    {
        MainWindow& w = window();
        lvwin::resetPlayback();
        w.newValueInQML("algorithms", "lambda", "P");
        w.newValueInQML("metronome", "value", 100);
        lvwin::settle();
        ASSERT_DOUBLE_EQ(w.getBaseBpm(), songBpm()) << "the song's BPM was detected";
    }
    virtual double songBpm() const { return 60.0; }

    static void setTempo(double tempo)
    {
        window().newValueInQML("tempo", "value", tempo);
        lvwin::settle();
    }

    // Plays from `seconds` with the panel's Play; the capture offset of the moment.
    static qint64 playFrom(double seconds)
    {
        MainWindow& w = window();
        w.changePlayPosition(seconds);
        const qint64 from = lvwin::heardSize();
        w.clickedInQML("switcher_play");
        lvwin::paceToWindow();
        return from;
    }

    // Lets playback go on until the song's position heard reaches `seconds`
    // (waiting at most `ms`, generously).
    static bool hearUntil(double seconds, int ms = 60000)
    {
        CStretchPlayer* engine = window().getEngine();
        return lvwin::waitFor([engine, seconds] { return engine->GetPositionSeconds() >= seconds; }, ms);
    }

    // Lets the device play `ms` more while the window's thread is held up
    // and handles none of its events (as on a busy machine): what it shows
    // of the position lags behind what is heard.
    static bool hearWhileTheWindowIsLate(int ms)
    {
        const qint64 to = lvwin::heardSize() + qint64(ms) * 441 / 10 * 8;
        QElapsedTimer t;
        t.start();
        while (lvwin::heardSize() < to && t.elapsed() < 60000) QThread::yieldCurrentThread();
        return lvwin::heardSize() >= to;
    }

    // Waits (generously) until the loop's actions include `count` repeats or pauses before them.
    static bool waitForRepeats(int count)
    {
        MainWindow& w = window();
        return lvwin::waitFor([&w, count] {
            return w.loopActions().filter(QRegularExpression("^(repeat|delay)")).size() >= count;
        });
    }

    // A loop repeated without end at `tempo` %; with a `trainerStep` its
    // speed trainer goes from `trainerFrom` to `trainerTo` % instead.
    static void addLoop(double start, double end, double tempo, int delay, int trainerFrom = 100,
                        int trainerTo = 100, int trainerStep = 0)
    {
        LoopRecord r;
        r.start = start;
        r.end = end;
        r.tempo = int(tempo * 100);
        r.count = -1;
        r.delay = delay;
        r.trainerStart = trainerFrom;
        r.trainerEnd = trainerTo;
        r.trainerChange = trainerStep;
        r.trainerBypass = trainerStep == 0;
        ASSERT_EQ(window().getChart()->AddLoopRecord(r, true), 0);
    }
};

// At every tempo and on every layout the clicks fall on the beats heard. The
// layouts' first attack after Play is their own matter (the transient layout
// places it late): the beats from the second on are compared.
TEST_F(MetronomeBeatTest, ClicksFallOnTheBeatsAtEveryTempoAndLayout)
{
    struct Row {
        const char* layout;
        double tempo;
    };
    const Row rows[] = {{"P", 50.0},  {"P", 75.0},  {"P", 100.0}, {"P", 150.0}, {"V", 75.0},  {"L2", 75.0},
                        {"L3", 75.0}, {"L4", 75.0}, {"L5", 75.0}, {"T", 50.0},  {"T", 75.0},  {"T", 150.0}};
    MainWindow& w = window();
    for (const Row& row : rows) {
        SCOPED_TRACE(QString("%1 at %2 %").arg(row.layout).arg(row.tempo).toStdString());
        SetUp();
        w.newValueInQML("algorithms", "lambda", row.layout);
        setTempo(row.tempo);
        const qint64 from = playFrom(1.0);
        ASSERT_TRUE(hearUntil(5.3));
        ASSERT_TRUE(lvwin::pauseAndWait());
        const Heard heard(from);
        EXPECT_GE(heard.checkInTime(), 3) << heard.text();
        EXPECT_DOUBLE_EQ(w.getMetronome()->beatBpm(), 60.0 * row.tempo / 100.0);
    }
}

// A repeat of a loop (with or without a pause before it) starts the beats
// again with its sound, in time with the loop's first beat. Playback goes on
// into a later pass until its second beat has been heard.
TEST_F(MetronomeBeatTest, ClicksStayOnTheBeatsThroughLoopRepeats)
{
    for (const int delay : {0, 1}) {
        SCOPED_TRACE(QString("%1 s before each repeat").arg(delay).toStdString());
        SetUp();
        setTempo(75.0);
        addLoop(2.0, 4.0, 75.0, delay);
        const qint64 from = playFrom(1.0);
        ASSERT_TRUE(waitForRepeats(3)) << window().loopActions().join(", ").toStdString();
        ASSERT_TRUE(lvwin::waitFor([] { return window().getEngine()->GetPositionSeconds() < 3.0; }));
        ASSERT_TRUE(hearUntil(3.2));
        ASSERT_TRUE(lvwin::pauseAndWait());
        const Heard heard(from);
        // Beats 2 and 3 of the first pass and two of each repeat heard whole.
        EXPECT_GE(heard.checkInTime(), 6) << heard.text();
    }
}

// A loop at a tempo of its own, entered from the song: the window's tick
// plays its tempo from what is heard when it makes the change. Here a busy
// machine holds the window's thread up (as the panel takes the loop's tempo)
// while half a second more is heard: the song goes on from there, nothing
// heard twice, and the clicks stay on its beats, which the loop's start (half
// way between two) does not move.
TEST_F(MetronomeBeatTest, ClicksStayOnTheBeatsWhenTheWindowPlaysALoopsTempoLate)
{
    MainWindow& w = window();
    setTempo(100.0);
    addLoop(2.5, 5.5, 75.0, 0);
    bool held = false;
    const QMetaObject::Connection holding = QObject::connect(
        w.getQmlHost(), QOverload<QString, QString, QVariant, bool>::of(&InteractionWithQML::signalToQML),
        [&w, &held](const QString& element, const QString& name, const QVariant& value, bool) {
            if (held || element != "tempo" || name != "value" || value.toDouble() != 75.0) return;
            if (!w.getEngine()->IsActive() || w.getEngine()->GetPositionSeconds() < 2.5) return;
            held = true;
            hearWhileTheWindowIsLate(500);
        });
    const qint64 from = playFrom(1.0);
    const bool heardOn = hearUntil(4.3);
    QObject::disconnect(holding);
    ASSERT_TRUE(heardOn);
    ASSERT_TRUE(lvwin::pauseAndWait());
    EXPECT_TRUE(held) << w.loopActions().join(", ").toStdString();
    const Heard heard(from);
    // The beats at 2, 3 and 4 s, each heard once.
    EXPECT_EQ(heard.beats.size(), 4u) << heard.text();
    EXPECT_GE(heard.checkInTime(), 3) << heard.text();
}

// A jump while playing (to the next marker, which lies on a beat), a change
// of tempo while playing and a pause: the clicks go on with the beats heard.
TEST_F(MetronomeBeatTest, ClicksStayOnTheBeatsAfterJumpsTempoChangesAndPauses)
{
    MainWindow& w = window();
    setTempo(75.0);
    w.getChart()->AddMarker("eight", 8.0, false);
    qint64 from = playFrom(1.0);
    ASSERT_TRUE(hearUntil(2.5));
    w.clickedInQML("mark_next");
    ASSERT_TRUE(hearUntil(8.0));
    ASSERT_TRUE(hearUntil(10.3));
    ASSERT_TRUE(lvwin::pauseAndWait());
    Heard heard(from);
    EXPECT_GE(heard.checkInTime(), 4) << "the jump; " << heard.text();

    // Slower and faster while playing: the beat in progress ends at the new
    // tempo, so the clicks stay on the song's beats. The second time the
    // window is late: it last showed the position over half a second before
    // the change, which still goes on from what is heard then.
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "the window late" : "the window on time");
        SetUp();
        setTempo(100.0);
        from = playFrom(1.0);
        if (late) ASSERT_TRUE(hearUntil(2.0) && hearWhileTheWindowIsLate(600));
        else ASSERT_TRUE(hearUntil(2.6));
        setTempo(75.0);
        if (late) ASSERT_TRUE(hearUntil(4.25) && hearWhileTheWindowIsLate(600));
        else ASSERT_TRUE(hearUntil(4.7));
        setTempo(150.0);
        ASSERT_TRUE(hearUntil(7.7));
        ASSERT_TRUE(lvwin::pauseAndWait());
        heard = Heard(from);
        EXPECT_GE(heard.checkInTime(), 6) << "tempo changes; " << heard.text();
        EXPECT_DOUBLE_EQ(w.getMetronome()->beatBpm(), 90.0);
    }

    // Paused between beats and played on, from the panel.
    SetUp();
    setTempo(75.0);
    from = playFrom(1.0);
    ASSERT_TRUE(hearUntil(2.5));
    w.clickedInQML("switcher_pause");
    ASSERT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->IsPaused(); }));
    const double pausedAt = w.getEngine()->GetPositionSeconds();
    ASSERT_TRUE(lvwin::hear(700));
    w.clickedInQML("switcher_play");
    ASSERT_TRUE(hearUntil(pausedAt + 2.3));
    ASSERT_TRUE(lvwin::pauseAndWait());
    heard = Heard(from);
    EXPECT_GE(heard.checkInTime(), 3) << "a pause; " << heard.text();
}

// Play with the metronome on starts at once, as with it off: when the
// panel's Play has returned the song's stream plays (or waits only for its
// producer's first sound), nothing held back for the metronome, which goes
// with it already; its first click sounds with the song's first beat. (How
// soon the first sound comes depends on how busy the machine is, the same
// with or without the metronome, so no time is compared.)
TEST_F(MetronomeBeatTest, PlayStartsWithoutDelayAndTheFirstClickOnTheFirstBeat)
{
    MainWindow& w = window();
    for (const int on : {0, 1}) {
        SCOPED_TRACE(on ? "the metronome on" : "the metronome off");
        SetUp();
        w.newValueInQML("metronome", "value", on ? 100 : 0);
        setTempo(75.0);
        const qint64 from = playFrom(1.0);
        EXPECT_TRUE(w.getEngine()->IsActive());
        EXPECT_TRUE(w.getMetronome()->followsSong(w.getEngine()->GetPlaybackStream()));
        ASSERT_TRUE(hearUntil(1.45));
        ASSERT_TRUE(lvwin::pauseAndWait());
        const Heard heard(from);
        ASSERT_FALSE(heard.beats.empty());
        if (on) {
            ASSERT_FALSE(heard.clicks.empty());
            EXPECT_NEAR(heard.clicks.front(), heard.beats.front(), kToleranceMs) << heard.text();
        } else {
            EXPECT_TRUE(heard.clicks.empty()) << heard.text();
        }
    }
}

// A song at 48 kHz: the clicks are made at its rate and stay on its beats.
TEST_F(MetronomeBeatTest, ClicksFallOnTheBeatsOfASongAtAnotherRate)
{
    MainWindow& w = window();
    const QString song = QDir(lvtest::MakeTempDir("rate")).filePath("clicks48k.wav");
    ASSERT_TRUE(MakeLeftClickSong(song, 48000));
    ASSERT_TRUE(w.openFileByType(song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    SetUp();
    setTempo(75.0);
    const qint64 from = playFrom(1.0);
    ASSERT_TRUE(hearUntil(4.75));
    ASSERT_TRUE(lvwin::pauseAndWait());
    const Heard heard(from);
    EXPECT_GE(heard.checkInTime(), 3) << heard.text();
    EXPECT_EQ(w.getMetronome()->clickRate(), 48000);
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

// Minutes heard at tempi that are no whole number of beats per minute, on a
// song at 130 BPM. Its own window, whose device (SDL's disk driver) plays
// about three times faster than real time, so that a minute heard takes some
// twenty seconds; where a busy machine keeps the song waiting, the song and
// its clicks wait together.
class MetronomeTempoTest : public MetronomeBeatTest {
public:
    static void SetUpTestSuite()
    {
        // The device starts anew with this window at its pace (a window
        // closed before leaves it open, as the program does until it ends).
        lvaudio::FreeDevice();
        qputenv("SDL_DISKAUDIODELAY", "8");
        lvwin::shared().chordDetection = false;
        lvwin::openWindowOn("metronometempo",
                            [](const QString& path) { return MakeLeftClickSong(path, 44100, 130.0, kSongSeconds); });
    }
    static void TearDownTestSuite()
    {
        lvwin::stopPacing();
        lvwin::closeWindow();
        lvaudio::FreeDevice();
        qunsetenv("SDL_DISKAUDIODELAY");
    }

protected:
    // A minute and more heard, however slowly a busy machine plays it.
    static constexpr int kLongWaitMs = 300000;
    static constexpr double kSongSeconds = 140.0;

    double songBpm() const override { return 130.0; }

    // A click on the panel's item `name`, as a person clicks it.
    static bool clickPanel(const char* name)
    {
        QQuickWidget* surface = window().getQmlHost()->surface();
        QQuickItem* item = nullptr;
        const bool shown = lvwin::waitFor([&] {
            surface->grabFramebuffer();
            item = lvtest::FindQuickItem(surface->rootObject(), name);
            return item && item->isVisible() && item->width() > 0;
        });
        if (!shown) return false;
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        lvwin::settle();
        return true;
    }

    // The point of the panel's tempo slider at `fraction` of its height
    // from the top, in the panel's widget.
    static QPoint sliderPoint(double fraction)
    {
        QQuickWidget* surface = window().getQmlHost()->surface();
        QQuickItem* slider = nullptr;
        const bool shown = lvwin::waitFor([&] {
            surface->grabFramebuffer();
            slider = lvtest::FindQuickItem(surface->rootObject(), "tempo_slider");
            return slider && slider->isVisible() && slider->height() > 20;
        });
        EXPECT_TRUE(shown);
        if (!shown) return {};
        return slider->mapToScene(QPointF(slider->width() / 2, slider->height() * fraction)).toPoint();
    }

    // A drag of the tempo slider as a person makes it while the song plays:
    // pressed at `from` (the slider jumps there), moved a pixel at a time to
    // `to` with a little of the song heard between the moves, released.
    static void dragSlider(QPoint from, QPoint to)
    {
        QQuickWidget* surface = window().getQmlHost()->surface();
        auto send = [surface](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, surface->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(surface, &e);
            lvwin::settle();
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int steps = std::abs(to.y() - from.y());
        for (int i = 1; i <= steps; ++i) {
            ASSERT_TRUE(lvwin::hear(25));
            send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // The tempo and BPM on the panel's screen.
    static std::string shown()
    {
        QQuickItem* root = window().getQmlHost()->surface()->rootObject();
        QStringList texts;
        for (const char* name : {"screen_tempo", "screen_bpm"}) {
            QQuickItem* item = lvtest::FindQuickItem(root, name);
            texts << (item ? item->property("text").toString() : QString("(no %1)").arg(name));
        }
        return texts.join(' ').toStdString();
    }

};

// The "75" preset: the panel shows 97.5 BPM, and over a minute heard every
// beat of the song has its click; half way the slider moves on to 75.3 %
// (97.89 BPM, the same whole number) while it plays, and the clicks follow.
TEST_F(MetronomeTempoTest, ClicksStayOnTheBeatsForAMinuteAtAFractionalTempo)
{
    MainWindow& w = window();
    ASSERT_TRUE(clickPanel("tempo_barpreset_1"));
    EXPECT_DOUBLE_EQ(w.getTempoPercent(), 75.0);
    EXPECT_EQ(shown(), "75.00% 97.5 BPM");
    const qint64 from = playFrom(6.0);  // on a beat: the 13th
    ASSERT_TRUE(hearUntil(29.0, kLongWaitMs));
    setTempo(75.3);
    EXPECT_EQ(shown(), "75.30% 97.89 BPM");
    ASSERT_TRUE(hearUntil(52.0, kLongWaitMs));
    ASSERT_TRUE(lvwin::pauseAndWait());
    const Heard heard(from);
    ASSERT_GT(heard.beats.size(), 2u);
    EXPECT_GT(heard.beats.back() - heard.beats.front(), 60000.0) << "a minute heard";
    EXPECT_GE(heard.checkInTime(), 95) << heard.text();
    EXPECT_DOUBLE_EQ(w.getMetronome()->beatBpm(), 130.0 * 0.753);
}

// A speed trainer's round, 73 to 93 % by 10 (94.9, 107.9 and 120.9 BPM),
// entered from the song at 100 %: each pass starts the beats again with the
// loop's first beat, and every beat of the round (over a minute heard) has
// its click.
TEST_F(MetronomeTempoTest, ClicksStayOnTheBeatsThroughASpeedTrainersRound)
{
    MainWindow& w = window();
    setTempo(100.0);
    addLoop(12.0, 29.8, 100.0, 0, 73, 93, 10);  // from the 27th beat
    const qint64 from = playFrom(6.0);
    ASSERT_TRUE(lvwin::waitFor([&w] { return w.loopActions().contains("trainer done 0"); }, kLongWaitMs))
        << w.loopActions().join(", ").toStdString();
    ASSERT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->IsPaused(); }));
    lvwin::settle();
    EXPECT_EQ(w.loopActions().filter(QRegularExpression("^(repeat|trainer)")).join(", ").toStdString(),
              "trainer 8300, repeat 12.000, trainer 9300, repeat 12.000, trainer done 0");
    const Heard heard(from);
    ASSERT_GT(heard.beats.size(), 2u);
    EXPECT_GT(heard.beats.back() - heard.beats.front(), 60000.0) << "a minute heard";
    // 13 beats before the loop and 39 in each of its three passes.
    EXPECT_GE(heard.checkInTime(), 125) << heard.text();
}

// Dragged on the tempo slider while the song plays, down and up four times
// 1.5 s apart and up once more (each press makes the slider jump too): from
// the first beat after the last change, every beat heard over a minute has
// its click within 5 ms, and no click comes between the beats. The clicks
// take each step of the drags without their thread being stopped and
// started again on the window's thread.
TEST_F(MetronomeTempoTest, ClicksFindTheBeatsAfterTheTempoSliderIsDragged)
{
    MainWindow& w = window();
    setTempo(100.0);
    Metronome* metronome = w.getMetronome();
    const qint64 played = playFrom(6.0);
    ASSERT_TRUE(hearUntil(8.0, kLongWaitMs));
    std::atomic<int> threadStarts{0};
    const QMetaObject::Connection counting =
        QObject::connect(metronome, &QThread::started, [&threadStarts] { ++threadStarts; });
    const QPoint slow = sliderPoint(0.85), fast = sliderPoint(0.65);
    QStringList tempos;
    for (int round = 0; round < 4; ++round) {
        dragSlider(fast, slow);
        tempos << QString::number(w.getTempoPercent());
        ASSERT_TRUE(lvwin::hear(1500));
        dragSlider(slow, fast);
        tempos << QString::number(w.getTempoPercent());
        ASSERT_TRUE(lvwin::hear(1500));
    }
    dragSlider(fast, sliderPoint(0.75));
    QObject::disconnect(counting);
    const qint64 changed = lvwin::heardSize();
    const double tempo = w.getTempoPercent();
    tempos << QString::number(tempo);
    SCOPED_TRACE(("tempos after the drags: " + tempos.join(' ')).toStdString());
    ASSERT_NE(tempo, 100.0);
    EXPECT_EQ(threadStarts.load(), 0) << "the clicks' thread was stopped and started again during the drags";
    const double until = w.getEngine()->GetPositionSeconds() + 61.0 * tempo / 100.0;
    ASSERT_LT(until, kSongSeconds - 1.0) << "a minute heard after the drags";
    ASSERT_TRUE(hearUntil(until, kLongWaitMs));
    ASSERT_TRUE(lvwin::pauseAndWait());
    EXPECT_DOUBLE_EQ(metronome->beatBpm(), 130.0 * tempo / 100.0);
    EXPECT_GT(Heard(played).beats.size(), 50u) << "the song was heard through the drags";
    const Heard heard(changed);
    ASSERT_GT(heard.beats.size(), 2u);
    EXPECT_GT(heard.beats.back() - heard.beats.front(), 60000.0) << "a minute heard";
    // A beat cut by the capture's start is no beat.
    size_t first = 0;
    while (first < heard.beats.size() && heard.beats[first] < 15.0) ++first;
    EXPECT_GE(heard.checkInTime(first, 5.0), int(60.0 * 130.0 * tempo / 100.0 / 60.0) - 1) << heard.text();
}

}  // namespace
