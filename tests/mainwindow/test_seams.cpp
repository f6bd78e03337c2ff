// What is heard at the seams of playback, through SDL's disk driver: loop
// repeats (nothing past the loop's end, the start on time, no click), changes
// while playing (no gap, nothing heard twice) and the metronome's beat.
#include "windowfixture.h"
#include "heardaudio.h"
#include "pacedplayback.h"

#include <QDir>
#include <QRegularExpression>


#include "looprecord.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::window;

namespace {

// Burst k (0.3 s, faded in and out over 5 ms) starts at k seconds: 300 + 200 k Hz.
double BurstHz(int k) { return 300.0 + 200.0 * k; }

bool MakeBurstSong(const QString& path)
{
    const QString dir = QFileInfo(path).absolutePath();
    QStringList parts;
    for (int k = 0; k < 10; ++k) {
        const QString part = dir + QString("/burst%1.wav").arg(k);
        if (!lvtest::MakeSox(part, {"synth", "0.3", "sine", QString::number(BurstHz(k)), "fade", "q", "0.005", "0.3",
                                    "0.005", "pad", "0", "0.7", "vol", "0.5"}))
            return false;
        parts << part;
    }
    const lvtest::ProcessResult r = lvtest::Run("sox", parts + QStringList{path});
    return r.exitCode == 0 && QFileInfo::exists(path);
}

// What was heard (stereo) from its first sound to its last; `from` and `to`
// get those frames.
std::vector<float> Sounding(const std::vector<float>& stereo, size_t* from, size_t* to)
{
    const std::vector<float> left = lvheard::Left(stereo);
    *from = 0;
    *to = left.size();
    while (*from < *to && std::fabs(left[*from]) < 0.05f) ++*from;
    while (*to > *from && std::fabs(left[*to - 1]) < 0.05f) --*to;
    return std::vector<float>(stereo.begin() + long(2 * *from), stereo.begin() + long(2 * *to));
}

// Play, the device then waiting for the song's and the metronome's threads.
void playPaced()
{
    lvwin::window().playSong();
    lvwin::paceToWindow();
}

class SeamTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = false;
        lvwin::openWindowOn("seams", MakeBurstSong);
    }
    static void TearDownTestSuite()
    {
        lvwin::stopPacing();
        lvwin::closeWindow();
    }

protected:
    void SetUp() override
    {
        lvwin::resetPlayback();
        window().newValueInQML("tempo", "value", 100.0);
        lvwin::settle();
    }

    // A loop that repeats for ever at `tempo` percent.
    static void addLoop(double start, double end, double tempo = 100.0)
    {
        LoopRecord r;
        r.start = start;
        r.end = end;
        r.tempo = int(tempo * 100);
        r.count = -1;
        ASSERT_EQ(window().getChart()->AddLoopRecord(r, true), 0);
    }

    // Plays the loop from just before it until it has repeated `repeats`
    // times and the last repeat has been heard for `afterMs`; returns the
    // left channel of what was heard.
    static std::vector<float> playLoop(double from, int repeats, int afterMs)
    {
        MainWindow& w = window();
        const qint64 heardFrom = lvwin::heardSize();
        w.changePlayPosition(from);
        playPaced();
        QElapsedTimer t;
        t.start();
        while (w.loopActions().filter("repeat").size() < repeats && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(w.loopActions().filter("repeat").size(), repeats) << w.loopActions().join(", ").toStdString();
        EXPECT_TRUE(lvwin::hear(afterMs));
        EXPECT_TRUE(lvwin::pauseAndWait());
        return lvheard::Left(lvwin::heardSince(heardFrom));
    }
};

TEST_F(SeamTest, LoopRepeatsStopAtTheEndAndStartOnTime)
{
    // At 50 % the stretch's own timing wanders by up to 10 ms a second (seen
    // between the bursts of one pass, about 22 ms over a pass), which the
    // restart's tolerance allows for.
    const std::pair<double, double> rows[] = {{100.0, 10.0}, {50.0, 35.0}};
    for (const auto& [tempo, toleranceMs] : rows) {
        SCOPED_TRACE(tempo);
        SetUp();
        window().newValueInQML("tempo", "value", tempo);
        addLoop(2.0, 6.0, tempo);
        const double stretch = 100.0 / tempo;
        const std::vector<float> heard = playLoop(1.5, 3, int(700 * stretch));

        // Burst 5 ends each pass, burst 2 starts the next one: one second of
        // the song (at this tempo) from the one's start to the other's.
        const std::vector<double> last = lvheard::ToneTrack(heard, BurstHz(5));
        const std::vector<double> first = lvheard::ToneTrack(heard, BurstHz(2));
        const double level = *std::max_element(last.begin(), last.end());
        ASSERT_GT(level, 0.1);
        const std::vector<double> ends = lvheard::Onsets(last, level / 2);
        const std::vector<double> starts = lvheard::Onsets(first, level / 2);
        auto list = [](const std::vector<double>& v) {
            QStringList out;
            for (double x : v) out << QString::number(x);
            return out.join(' ').toStdString();
        };
        ASSERT_EQ(ends.size(), 3u) << list(ends);
        ASSERT_EQ(starts.size(), 4u) << "the first pass and three repeats: " << list(starts) << " / " << list(ends);
        for (int pass = 0; pass < 3; ++pass) {
            const double restartMs = starts[pass + 1] - ends[pass] - 1000.0 * stretch;
            EXPECT_LT(std::fabs(restartMs), toleranceMs) << "repeat " << pass + 1 << " starts " << restartMs << " ms late";
        }
        // Burst 6 starts exactly at the loop's end: nothing of it is heard.
        const std::vector<double> past = lvheard::ToneTrack(heard, BurstHz(6));
        EXPECT_LT(*std::max_element(past.begin(), past.end()), 0.1 * level) << "audio past the loop's end";
    }
}

TEST_F(SeamTest, ALoopCutInsideTheMusicDoesNotClick)
{
    // The loop starts inside burst 2 and ends inside burst 5.
    addLoop(2.1, 5.2);
    const std::vector<float> heard = playLoop(1.8, 3, 400);
    const float peak = *std::max_element(heard.begin(), heard.end());
    ASSERT_GT(peak, 0.1f);
    // The music's own steepest step: its highest tone at its peak. What is
    // heard ends with the pause, which fades out as well.
    const float own = float(2.0 * M_PI * BurstHz(5) / lvheard::kRate) * peak;
    EXPECT_LT(lvheard::MaxStep(heard, 0, heard.size()), 1.3f * own);
}

TEST_F(SeamTest, TempoDraggedWhilePlayingLeavesNoGapAndRepeatsNothing)
{
    MainWindow& w = window();
    const QString noise = QDir(lvtest::MakeTempDir("noise")).filePath("noise.wav");
    ASSERT_TRUE(lvtest::MakeSox(noise, {"synth", "12", "whitenoise", "vol", "0.5"}));
    ASSERT_TRUE(w.openFileByType(noise));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    w.newValueInQML("tempo", "value", 100.0);
    const qint64 heardFrom = lvwin::heardSize();
    w.changePlayPosition(1.0);
    playPaced();
    ASSERT_TRUE(lvwin::hear(600));
    for (int step = 1; step <= 10; ++step) {
        w.newValueInQML("tempo", "value", 100.0 - 4.0 * step);
        ASSERT_TRUE(lvwin::hear(150));
    }
    ASSERT_TRUE(lvwin::hear(300));
    ASSERT_TRUE(lvwin::pauseAndWait());
    const std::vector<float> stereo = lvwin::heardSince(heardFrom);
    const std::vector<float> heard = lvheard::Left(stereo);
    size_t from = 0, to = 0;
    const std::vector<float> playing = Sounding(stereo, &from, &to);
    ASSERT_GT(to - from, size_t(2 * lvheard::kRate)) << "played through the drag";
    EXPECT_TRUE(lvheard::SilentRuns(playing, 0.005).isEmpty()) << "a gap while the tempo changed";
    // A 10 ms stretch that was heard before within 150 ms correlates highly
    // with it; the noise otherwise never does.
    const size_t ms = size_t(lvheard::kRate / 1000);
    EXPECT_LT(lvheard::MostRepeated(heard, from, to, 10 * ms, 10 * ms, 150 * ms), 0.6) << "a stretch heard twice";
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

// Waits (generously) until the position heard passes `seconds`.
bool HeardPasses(double seconds)
{
    QElapsedTimer t;
    t.start();
    while (window().getEngine()->GetPositionSeconds() < seconds && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return window().getEngine()->GetPositionSeconds() >= seconds;
}

TEST_F(SeamTest, JumpsWhilePlayingAreCrossfadedWithoutAGap)
{
    MainWindow& w = window();
    // A steady tone: a gap is a silent run, a cut without a crossfade a step
    // steeper than the tone's own.
    const QString tone = QDir(lvtest::MakeTempDir("jumps")).filePath("tone.wav");
    ASSERT_TRUE(lvtest::MakeSox(tone, {"synth", "20", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(w.openFileByType(tone));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    w.newValueInQML("tempo", "value", 100.0);
    w.getChart()->AddMarker("a", 1.2, false);
    w.getChart()->AddMarker("b", 11.5, false);
    const qint64 heardFrom = lvwin::heardSize();
    w.changePlayPosition(1.0);
    playPaced();
    ASSERT_TRUE(HeardPasses(2.0));
    w.clickedInQML("mark_next");  // 10 s ahead
    ASSERT_TRUE(HeardPasses(11.6));
    EXPECT_LT(w.getEngine()->GetPositionSeconds(), 13.0) << "jumped to the marker";
    ASSERT_TRUE(HeardPasses(12.5));
    w.clickedInQML("mark_back");  // 10 s back
    QElapsedTimer t;
    t.start();
    while (w.getEngine()->GetPositionSeconds() > 3.0 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(HeardPasses(2.0));
    ASSERT_TRUE(lvwin::pauseAndWait());
    const std::vector<float> stereo = lvwin::heardSince(heardFrom);
    const std::vector<float> heard = lvheard::Left(stereo);
    size_t from = 0, to = 0;
    const std::vector<float> playing = Sounding(stereo, &from, &to);
    ASSERT_GT(to - from, size_t(2.5 * lvheard::kRate)) << "played through both jumps";
    const auto gaps = lvheard::SilentRuns(playing, 0.005);
    for (const auto& gap : gaps) ADD_FAILURE() << "a gap of " << gap.second * 1000 << " ms at " << gap.first << " s";
    const float own = float(2.0 * M_PI * 440.0 / lvheard::kRate) * 0.5f;
    EXPECT_LT(lvheard::MaxStep(heard, from, to), 1.3f * own) << "a jump heard as a click";
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

// Milliseconds of the metronome's clicks in a capture of clicks alone.
std::vector<double> Clicks(const std::vector<float>& left)
{
    std::vector<double> clicks;
    for (size_t i = 0; i < left.size(); ++i) {
        const double at = 1000.0 * double(i) / lvheard::kRate;
        if (std::fabs(left[i]) > 0.05f && (clicks.empty() || at - clicks.back() > 150)) clicks.push_back(at);
    }
    return clicks;
}

// The metronome keeps time with what is heard: each repeat of a loop that
// is no whole number of beats long starts the beats again with its sound, at
// the loop's tempo, and the pause before a repeat is silent.
TEST_F(SeamTest, TheMetronomeStartsAgainWithEachRepeat)
{
    MainWindow& w = window();
    ASSERT_TRUE(lvwin::waitForAnalyses());
    w.volumeValueChanged(0);  // the clicks alone
    w.metronomeValueChanged(100);
    struct Row {
        double tempo;
        int delay;
    };
    for (const Row& row : {Row{100.0, 0}, Row{75.0, 0}, Row{100.0, 1}}) {
        SCOPED_TRACE(QString("%1 %, %2 s pause").arg(row.tempo).arg(row.delay).toStdString());
        SetUp();
        w.newValueInQML("tempo", "value", row.tempo);
        LoopRecord r;
        r.start = 2.0;
        r.end = 3.5;
        r.tempo = int(row.tempo * 100);
        r.count = -1;
        r.delay = row.delay;
        ASSERT_EQ(w.getChart()->AddLoopRecord(r, true), 0);
        const qint64 heardFrom = lvwin::heardSize();
        w.changePlayPosition(1.9);
        playPaced();
        QElapsedTimer t;
        t.start();
        auto repeats = [&w] { return w.loopActions().filter(QRegularExpression("^(repeat|delay)")).size(); };
        while (repeats() < 5 && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(repeats(), 5) << w.loopActions().join(", ").toStdString();
        ASSERT_TRUE(lvwin::pauseAndWait());
        const std::vector<double> clicks = Clicks(lvheard::Left(lvwin::heardSince(heardFrom)));

        // The metronome counts whole beats per minute.
        const double beat = 60000.0 / int(w.getBaseBpm() * row.tempo / 100.0);
        const double pass = 1500.0 * 100.0 / row.tempo;
        const double period = pass + 1000.0 * row.delay;
        // The first pass began before the loop, with beats of its own; an
        // interval that is no beat is where a repeat started them again. The
        // first repeat's click may follow an old beat too closely to be told
        // apart: the second such interval starts the passes measured.
        size_t first = 1;
        for (int found = 0; first < clicks.size(); ++first) {
            if (std::fabs(clicks[first] - clicks[first - 1] - beat) >= 3.0 && ++found == 2) break;
        }
        ASSERT_LT(first + 6, clicks.size()) << "the beats did not start again with the repeats";
        std::vector<double> expected;
        for (int k = 0; k < 3; ++k)
            for (double at = 0; at < pass - 1.0; at += beat) expected.push_back(clicks[first] + k * period + at);
        for (size_t i = 0; i < expected.size() && first + i < clicks.size(); ++i)
            EXPECT_NEAR(clicks[first + i], expected[i], 5.0) << "click " << i << " after the second repeat";
    }
    w.metronomeValueChanged(0);
    w.volumeValueChanged(50);
}

TEST_F(SeamTest, MetronomeClicksAtTheSongsTempo)
{
    MainWindow& w = window();
    w.volumeValueChanged(0);  // the clicks alone
    w.metronomeValueChanged(100);
    for (const double tempo : {100.0, 50.0}) {
        SCOPED_TRACE(tempo);
        w.newValueInQML("tempo", "value", tempo);
        const qint64 heardFrom = lvwin::heardSize();
        w.changePlayPosition(1.0);
        playPaced();
        ASSERT_TRUE(lvwin::hear(int(4 * 60000.0 / (1.16 * tempo))));
        ASSERT_TRUE(lvwin::pauseAndWait());
        const std::vector<float> heard = lvheard::Left(lvwin::heardSince(heardFrom));
        std::vector<double> clicks;  // ms
        for (size_t i = 0; i < heard.size(); ++i) {
            const double at = 1000.0 * double(i) / lvheard::kRate;
            if (std::fabs(heard[i]) > 0.05f && (clicks.empty() || at - clicks.back() > 200)) clicks.push_back(at);
        }
        ASSERT_GE(clicks.size(), 3u);
        const double beatMs = 60000.0 / (1.16 * tempo);  // 116 BPM at 100 %
        for (size_t i = 1; i < clicks.size(); ++i) EXPECT_NEAR(clicks[i] - clicks[i - 1], beatMs, 1.0) << i;
    }
    w.metronomeValueChanged(0);
    w.volumeValueChanged(50);
}

// The song position heard at each moment of a capture of the burst song:
// burst k starts at song second k, and the time since the last onset, at the
// tempo played, gives the position within that second.
class HeardClock {
public:
    HeardClock(const std::vector<float>& left, double tempo) : tempo(tempo)
    {
        for (int k = 0; k < 10; ++k) {
            const std::vector<double> track = lvheard::ToneTrack(left, BurstHz(k));
            const double level = *std::max_element(track.begin(), track.end());
            if (level < 0.05) continue;
            for (double ms : lvheard::Onsets(track, level / 2)) onsets.push_back({ms / 1000.0, k});
        }
        std::sort(onsets.begin(), onsets.end());
    }
    // The song second heard at `seconds` into the capture; -1 before the first onset.
    double at(double seconds) const
    {
        auto it = std::upper_bound(onsets.begin(), onsets.end(), std::make_pair(seconds, 99));
        if (it == onsets.begin()) return -1.0;
        --it;
        return it->second + (seconds - it->first) * tempo / 100.0;
    }
    size_t onsetCount() const { return onsets.size(); }

private:
    double tempo;
    std::vector<std::pair<double, int>> onsets;  // capture seconds, burst
};

// "01:05.23" as seconds.
double DisplayedSeconds()
{
    const QStringList parts = lvwin::panelParam("time1").toString().split(':');
    return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toDouble() : -1.0;
}

// The window's ticks, each with what the display showed after it and the
// capture's length (in seconds from `heardFrom`) before and after it: the
// tick read the position the display shows at some moment in between,
// however late a busy machine let it run.
class TickWatch : public QObject {
public:
    struct Tick {
        double from, to;  // capture seconds
        double shown;
    };
    explicit TickWatch(qint64 heardFrom) : heardFrom(heardFrom) { window().installEventFilter(this); }
    double heard() const { return double((lvwin::heardSize() - heardFrom) / 8) / lvheard::kRate; }
    std::vector<Tick> ticks;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != PlayPositionEvent) return false;
        const double from = heard();
        static_cast<QObject*>(watched)->event(e);
        ticks.push_back({from, heard(), DisplayedSeconds()});
        return true;
    }

private:
    qint64 heardFrom;
};

TEST_F(SeamTest, TheDisplayAndMarkersFollowWhatIsHeardThroughRepeats)
{
    MainWindow& w = window();
    constexpr int kSampleMs = 200;
    for (const double tempo : {100.0, 75.0}) {
        SCOPED_TRACE(tempo);
        SetUp();
        w.newValueInQML("tempo", "value", tempo);
        addLoop(2.0, 6.0, tempo);
        const qint64 heardFrom = lvwin::heardSize();
        // The capture is written just after the device takes its block, so
        // what the device had taken may be up to that block (23 ms) further.
        constexpr double kBlock = 1024 / lvheard::kRate;
        // A key press: the capture's length before and after it (this thread
        // may be held up in between) and where its marker went.
        struct Press {
            double from, to;  // capture seconds
            double marker;
        };
        std::vector<Press> marked;
        // The display after each tick, and between ticks: what it shows then
        // was read at some moment since the last tick began.
        std::vector<TickWatch::Tick> shown;
        {
            TickWatch watch(heardFrom);
            w.changePlayPosition(1.5);
            playPaced();
            QElapsedTimer t;
            t.start();
            qint64 lastSample = 0;
            std::vector<TickWatch::Tick> between;
            // Three passes and a little of the fourth, and enough ticks.
            constexpr size_t kTicks = 30;
            auto enough = [&] {
                return w.loopActions().filter("repeat").size() >= 3 && watch.ticks.size() >= kTicks;
            };
            while (!enough() && t.elapsed() < 300000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (t.elapsed() - lastSample < kSampleMs || watch.ticks.empty()) continue;
                lastSample = t.elapsed();
                between.push_back({watch.ticks.back().from, watch.heard(), DisplayedSeconds()});
                if (between.size() % 3 == 0) {
                    const double pressed = watch.heard();
                    const int before = w.getChart()->GetMarkerCount();
                    w.keyPressedInQML(true, Qt::Key_M, 0);
                    if (w.getChart()->GetMarkerCount() > before)
                        marked.push_back({pressed, watch.heard(), w.getChart()->GetMarkerPosition(before)});
                }
            }
            EXPECT_TRUE(enough()) << watch.ticks.size() << " ticks, " << w.loopActions().join(", ").toStdString();
            shown = watch.ticks;
            shown.insert(shown.end(), between.begin(), between.end());
        }
        ASSERT_TRUE(lvwin::hear(int(1500 * 100 / tempo)));
        ASSERT_TRUE(lvwin::pauseAndWait());
        const HeardClock clock(lvheard::Left(lvwin::heardSince(heardFrom)), tempo);
        ASSERT_GE(clock.onsetCount(), 14u) << "bursts 2 to 5 in each of the passes";

        // The display shows what was heard when it was set (to the hundredth).
        int checked = 0;
        for (const TickWatch::Tick& s : shown) {
            if (clock.at(s.from) < 0) continue;
            ++checked;
            double closest = 1e9;
            for (double c = s.from; c <= s.to + kBlock + 0.005; c += 0.001)
                closest = std::min(closest, std::fabs(clock.at(c) - s.shown));
            EXPECT_LT(closest, 0.015) << "shown " << s.shown << ", heard " << clock.at(s.from) << " at " << s.from
                                      << " s (read within " << s.to - s.from << " s)";
        }
        EXPECT_GT(checked, 20);
        // A marker set with M lands where the song was heard when the key was pressed.
        int markers = 0;
        for (const Press& m : marked) {
            if (clock.at(m.from) < 0) continue;
            ++markers;
            double closest = 1e9;
            for (double c = m.from; c <= m.to + kBlock; c += 0.001)
                closest = std::min(closest, std::fabs(clock.at(c) - m.marker));
            EXPECT_LT(closest, 0.02) << "marker " << m.marker << ", heard " << clock.at(m.from) << " at " << m.from
                                     << " s (the press took " << m.to - m.from << " s)";
        }
        EXPECT_GT(markers, 5);
    }
}

}  // namespace
