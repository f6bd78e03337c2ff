// The metronome against the beats heard, through SDL's disk driver. The song
// is a click at exactly 60 BPM in its left channel only, so the right channel
// of what is heard holds the metronome alone and left minus right the song
// alone. The metronome follows playback (its lock is on) and is switched on
// with the panel's slider; its beats start where playback starts, so every
// play and jump here starts on a beat of the song. Playback goes on until
// the song's position heard reaches a place, so a busy machine that lets the
// stream wait for the producer still plays every beat the checks expect.
#include "windowfixture.h"
#include "heardaudio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include "looprecord.h"
#include "metronome.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::window;

namespace {

// How far a click may lie from the beat it goes with.
constexpr double kToleranceMs = 2.0;

bool MakeLeftClickSong(const QString& path, int rate)
{
    const QString dir = QFileInfo(path).absolutePath();
    const QString click = dir + QString("/click%1.wav").arg(rate);
    const QString beats = dir + QString("/beats%1.wav").arg(rate);
    if (!lvtest::MakeSox(click, {"synth", "0.01", "sine", "1500", "vol", "0.5"}, rate, 1)) return false;
    if (lvtest::Run("sox", {click, beats, "pad", "0", "0.99", "repeat", "39"}).exitCode != 0) return false;
    return lvtest::Run("sox", {beats, path, "remix", "1", "0"}).exitCode == 0 && QFileInfo::exists(path);
}

// Milliseconds at which `x` rises above 0.1 after at least 200 ms below it.
std::vector<double> Attacks(const std::vector<float>& x)
{
    std::vector<double> out;
    double last = -1e9;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) < 0.1f) continue;
        const double at = 1000.0 * double(i) / lvheard::kRate;
        if (at - last > 200.0) out.push_back(at);
        last = at;
    }
    return out;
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
        beats = Attacks(song);
        clicks = Attacks(metronome);
    }
    std::string text() const
    {
        return ("beats " + List(beats) + " / clicks " + List(clicks)).toStdString();
    }
    // Each beat heard from the `first`-th on has a click within the
    // tolerance, and no click comes where no beat is; the number of beats
    // that had one.
    int checkInTime(size_t first = 1) const
    {
        int matched = 0;
        for (size_t i = first; i < beats.size(); ++i) {
            const double near = Nearest(clicks, beats[i]);
            EXPECT_LE(std::fabs(near - beats[i]), kToleranceMs) << "beat " << i << " at " << beats[i] << " ms; " << text();
            matched += std::fabs(near - beats[i]) <= kToleranceMs;
        }
        // Clicks between the beats compared (the pause at the end fades the
        // song out, but not a click that starts in its last milliseconds).
        for (double click : clicks) {
            if (beats.size() <= first || click < beats[first] - 100.0 || click > beats.back() + 100.0) continue;
            EXPECT_LE(std::fabs(Nearest(beats, click) - click), kToleranceMs)
                << "a click off the beats at " << click << " ms; " << text();
        }
        return matched;
    }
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
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    void SetUp() override
    {
        MainWindow& w = window();
        lvwin::resetPlayback();
        w.newValueInQML("algorithms", "lambda", "P");
        w.newValueInQML("metronome", "value", 100);
        lvwin::settle();
        ASSERT_DOUBLE_EQ(w.getBaseBpm(), 60.0) << "the song's BPM was detected";
    }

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
        return from;
    }

    // Lets playback go on until the song's position heard reaches `seconds`.
    static bool hearUntil(double seconds)
    {
        CStretchPlayer* engine = window().getEngine();
        return lvwin::waitFor([engine, seconds] { return engine->GetPositionSeconds() >= seconds; });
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

    static void addLoop(double start, double end, double tempo, int delay)
    {
        LoopRecord r;
        r.start = start;
        r.end = end;
        r.tempo = int(tempo * 100);
        r.count = -1;
        r.delay = delay;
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

}  // namespace
