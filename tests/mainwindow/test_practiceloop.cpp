// The practice-loop logic on the real window, heard through SDL's disk driver,
// and the panel's dispatch tables, title and status line.
#include "windowfixture.h"
#include "heardaudio.h"

#include <QAction>
#include <QMenu>
#include <QQuickItem>
#include <QRegularExpression>
#include <QThread>

#include "positionslider.h"
#include "quickfind.h"
#include "songmaker.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::typeKey;
using lvwin::waitFor;
using lvwin::window;

namespace {

// Every test here assumes its first added loop gets index 0 and that the tempo, pitch and status
// line start at their defaults, so what one test changes must be undone by SetUp or by the test
// itself before the next one runs.
class PracticeLoopTest : public ::testing::Test {
public:
    // The chord-detection setting is written before openWindow runs, so it is already in place
    // when the window opens. The length of 30 matches the 00:30.00 that the title test expects for
    // the shared song.
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = false;
        lvwin::openWindow("pr\xc3\xa4" "ctice", 30);
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    // This runs before each test. The window lives for the whole suite, so playback that a test
    // started or paused is reset here before the next test begins.
    void SetUp() override
    {
        lvwin::resetPlayback();
        lvwin::settle();  // what the last test left queued for the window arrives now
    }

    // A loop with its own tempo, pitch and vocal reduction.
    static int addValueLoop(double start, double end, int tempo, int pitch, int vocalReduction)
    {
        LoopRecord r;
        r.start = start;
        r.end = end;
        r.tempo = tempo;
        r.pitch = pitch;
        r.vocalReduction = vocalReduction;
        return window().getChart()->AddLoopRecord(r, true);
    }

    // The tempo is fixed at 10000, which is 100 %. A count of -1 repeats without end, and delay is
    // a pause in seconds, logged in milliseconds (delay 1 gives "delay 1000"). The trainer
    // defaults (start = end = 100 and bypass on) leave the speed trainer out. For example, start
    // 60, end 100 and change 10 give passes at 60, 70, 80, 90 and 100 %.
    static int addLoop(double start, double end, int count, int delay, bool bypass = false, int stStart = 100,
                       int stEnd = 100, int stChange = 0, bool stBypass = true)
    {
        LoopRecord r;
        r.start = start;
        r.end = end;
        r.tempo = 10000;
        r.count = count;
        r.delay = delay;
        r.bypass = bypass;
        r.trainerStart = stStart;
        r.trainerEnd = stEnd;
        r.trainerChange = stChange;
        r.trainerBypass = stBypass;
        return window().getChart()->AddLoopRecord(r, true);
    }

    // The slider counts in units of 100 bytes, so its value times 100 is a byte offset, and the
    // engine converts that offset to seconds.
    static double sliderSeconds()
    {
        MainWindow& w = window();
        return w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100));
    }

    using Seen = QList<QPair<QString, double>>;
    // Plays from `from` until `done` holds (or a generous minute has passed),
    // noting when each loop action appeared: seconds of what the device had
    // played since the start, which a busy machine does not stretch.
    static Seen playAndWatch(double from, const std::function<bool(const Seen&)>& done)
    {
        MainWindow& w = window();
        w.changePlayPosition(from);
        const qint64 start = lvwin::heardSize();
        QElapsedTimer t;
        t.start();
        w.playSong();
        Seen seen;
        // The 60-second limit ends a run whose awaited action never appears, so a failing test
        // does not hang.
        while (!done(seen) && t.elapsed() < 60000) {
            // Each pass waits at most 5 ms for events, so the action log is polled often and the
            // time stamps stay close to when each action happened.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const QStringList& log = w.loopActions();
            // Only entries added since the last poll are stamped. Each one gets the time of the
            // poll, taken as heard bytes divided by 8 and then by kRate, so 8 × kRate bytes count
            // as one second.
            while (seen.size() < log.size())
                seen << qMakePair(log[seen.size()], double(lvwin::heardSize() - start) / 8.0 / lvheard::kRate);
        }
        return seen;
    }
    // Until the action `last` has appeared.
    static std::function<bool(const Seen&)> until(const QString& last)
    {
        // This checks only the newest noted entry, so it matches when `last` is the most recent
        // action seen in a poll.
        return [last](const Seen& seen) { return !seen.isEmpty() && seen.last().first == last; };
    }
    // Until the slider has passed `seconds`.
    static std::function<bool(const Seen&)> past(double seconds)
    {
        // This ignores the log and reads the slider, for runs in which no loop action is expected.
        return [seconds](const Seen&) { return sliderSeconds() > seconds; };
    }


    // Entries starting with "apply" are dropped. These are logged when playback enters a loop with
    // its own values (see the test at 379). What is left is the repeat, delay, run-on and trainer
    // decisions that the tests compare.
    static QStringList names(const QList<QPair<QString, double>>& seen)
    {
        QStringList out;
        for (const auto& s : seen)
            if (!s.first.startsWith("apply")) out << s.first;
        return out;
    }
};

}  // namespace

// Loop 2–4 s with two repeats and a 1 s delay, played from 1.0 s. The log should show two delays
// and then "run on", and the heard audio should have exactly two pauses of about a second.
TEST_F(PracticeLoopTest, RepeatsWithDelayThenRunsOnAndThePausesAreHeard)
{
    MainWindow& w = window();
    ASSERT_EQ(addLoop(2.0, 4.0, 2, 1), 0);
    // The heard size is taken before playAndWatch starts playback, so the silence check covers
    // everything heard from here on.
    const qint64 heardFrom = lvwin::heardSize();
    const auto seen = playAndWatch(1.0, until("run on 0"));
    // "run on" only means the decision was made, so the test waits until the slider is actually
    // past the loop's end at 4 s.
    ASSERT_TRUE(waitFor([] { return sliderSeconds() > 4.2; })) << "playback ran on past the loop";
    EXPECT_EQ(names(seen), QStringList({"delay 1000 2.000", "delay 1000 2.000", "run on 0"}));
    ASSERT_EQ(seen.size(), 3);
    // 3 s to the first end (plus the start of playback), then 1 s pause + 2 s
    // to each further end. What follows a pass is decided a moment before its
    // end, so that the next one is queued right behind it.
    EXPECT_GT(seen[0].second, 2.7);
    EXPECT_LT(seen[0].second, 4.0);
    EXPECT_NEAR(seen[1].second - seen[0].second, 3.0, 0.4);
    EXPECT_NEAR(seen[2].second - seen[1].second, 3.0, 0.4);
    // After running on, playback goes on past the loop rather than stopping.
    EXPECT_TRUE(w.getEngine()->IsActive());
    EXPECT_EQ(w.getChart()->GetLoop(0)->passes, 0) << "the counter is reset for the next visit";
    w.pauseSong();
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPaused(); }));

    // What was heard: the song, a one-second gap at each of the two repeats, no other gap.
    const auto runs = lvheard::SilentRuns(lvwin::heardSince(heardFrom), 0.5);
    ASSERT_GE(runs.size(), 2);
    // Ignore silence before playback started and after the pause at the end.
    QList<QPair<double, double>> inner;
    // Worked timeline from heardFrom: 2 s of song reaches the loop's end near 3 s, then come the
    // pause from 3 to 4, a repeat from 4 to 6, a pause from 6 to 7 and a repeat from 7 to 9. So
    // both pauses start between 1.0 and 8.5. The 1.0 lower bound drops the silence before playback
    // began, and the 8.5 upper bound drops the silence after the pause.
    for (const auto& r : runs)
        if (r.first > 1.0 && r.first < 8.5) inner << r;
    ASSERT_EQ(inner.size(), 2);
    for (const auto& gap : inner) {
        EXPECT_GT(gap.second, 0.85) << "the pause before a repeat is heard";
        EXPECT_LT(gap.second, 1.5);
    }
    EXPECT_NEAR(inner[1].first - inner[0].first, 3.0, 0.35) << "1 s pause + 2 s of loop between the gaps";
}

// The loop is 10–11 s and repeats without end. Its trainer goes from 60 to 100 % in steps of 10
// and is switched on, because the trainer bypass is false.
TEST_F(PracticeLoopTest, SpeedTrainerStepsFromPassToPassAndWaitsAtTheStart)
{
    MainWindow& w = window();
    ASSERT_EQ(addLoop(10.0, 11.0, -1, 0, false, 60, 100, 10, false), 0);
    // Each "trainer N" entry is logged at the end of a pass and names the tempo of the next pass.
    // So "trainer 7000" closes the 60 % pass, and "trainer done 0" follows the pass at 100 %.
    const auto seen = playAndWatch(9.6, until("trainer done 0"));
    EXPECT_EQ(names(seen), QStringList({"trainer 7000", "repeat 10.000", "trainer 8000", "repeat 10.000",
                                        "trainer 9000", "repeat 10.000", "trainer 10000", "repeat 10.000",
                                        "trainer done 0"}));
    ASSERT_GE(seen.size(), 2);
    // One pass at 60 % lasts 1 / 0.6 s of listening.
    double firstPass = -1, lastPass = -1;
    // The gap between "trainer 7000" and "trainer 8000" covers exactly the pass at 70 %. One
    // second of song at 70 % takes 1 / 0.7 ≈ 1.43 s of listening.
    for (int i = 0; i + 1 < seen.size(); ++i) {
        if (seen[i].first == "trainer 7000") firstPass = seen[i].second;
        if (seen[i].first == "trainer 8000" && firstPass >= 0) lastPass = seen[i].second;
    }
    EXPECT_NEAR(lastPass - firstPass, 1.0 / 0.7, 0.3) << "the second pass plays at 70 %";
    // After the round, playback pauses instead of running on.
    EXPECT_TRUE(waitFor([&] { return w.getEngine()->IsPaused(); }));
    EXPECT_NEAR(sliderSeconds(), 10.001, 0.01) << "waits at the loop's start";
    // The trainer's tempo is read back in hundredths, so 6000 is the 60 % it starts from.
    EXPECT_EQ(w.getChart()->GetLoopTrainerTempo(0), 6000) << "the trainer is back at its start";
    EXPECT_EQ(w.getTempoPercent(), 100.0) << "the master tempo is untouched";
}

TEST_F(PracticeLoopTest, ABypassedLoopIsPassedThrough)
{
    MainWindow& w = window();
    // The loop has a count of 0 and a 1 s delay but is bypassed. If it were not bypassed, the
    // delay would show as a pause in the log.
    ASSERT_EQ(addLoop(14.0, 14.8, 0, 1, true), 0);
    const auto seen = playAndWatch(13.6, past(15.0));
    EXPECT_EQ(names(seen), QStringList()) << "no repeat, no pause";
    EXPECT_GT(sliderSeconds(), 15.0);
    // The test stops playback itself, because the watch ended with it still running.
    w.pauseSong();
}

TEST_F(PracticeLoopTest, EnteringALoopAppliesItsPitchOnTheNextTick)
{
    MainWindow& w = window();
    // The loop's pitch of 200 is two semitones. Tempo 10000 and vocal reduction 0 keep the other
    // values neutral, so the entry logs only the pitch change.
    ASSERT_EQ(addValueLoop(20.0, 22.0, 10000, 200, 0), 0);
    const auto seen = playAndWatch(19.7, [](const Seen& s) { return !s.isEmpty(); });
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().first.startsWith("apply")) << seen.first().first.toStdString();
    // The text after "apply " (six characters) is read as the position where the loop's values
    // were applied, which should be close to the loop's start at 20 s.
    EXPECT_NEAR(seen.first().first.mid(6).toDouble(), 20.0, 0.2);
    EXPECT_EQ(w.getPitchSemitones(), 2.0);
    // Two semitones give a pitch factor of 2^(2/12), about 1.1225.
    EXPECT_NEAR(w.getEngine()->GetPitchFactor(), std::pow(2.0, 2.0 / 12), 1e-9);
    w.clickedInStopButton();
}

TEST_F(PracticeLoopTest, DeletingTheLoopBeingPlayedLetsPlaybackRunOn)
{
    MainWindow& w = window();
    // Playback is watched inside the middle loop (8–12 s) at 9 s. After it is deleted, the 20–22 s
    // loop becomes index 1, which must not be mistaken for the loop being played.
    ASSERT_EQ(addLoop(2.0, 3.0, -1, 0), 0);
    ASSERT_EQ(addLoop(8.0, 12.0, -1, 0), 1);
    ASSERT_EQ(addLoop(20.0, 22.0, -1, 0), 2);
    playAndWatch(9.0, past(9.3));
    w.clearLoopActions();
    w.deleteLoop(1);  // the loop after it moves up to its index
    ASSERT_TRUE(waitFor([] { return sliderSeconds() > 10.0; }));
    EXPECT_EQ(w.loopActions().filter(QRegularExpression("^(repeat|delay|run on|trainer)")), QStringList())
        << "no jump to another loop";
    // This is checked right after the slider passes 10 s. Staying under 11 s shows that playback
    // went on from where it was and did not jump to the 20 s loop.
    EXPECT_LT(sliderSeconds(), 11.0);
    w.clickedInStopButton();
}

TEST_F(PracticeLoopTest, InsideALoopWithItsOwnTempoThePanelsMasterTempoIsTaken)
{
    MainWindow& w = window();
    // The loop has tempo 8000 (80 %) and vocal reduction 40, with pitch left at 0.
    ASSERT_EQ(addValueLoop(5.0, 9.0, 8000, 0, 40), 0);
    // The watch ends once the engine plays at the loop's 80 %.
    playAndWatch(4.7, [&w](const Seen&) { return w.getEngine()->GetTimeFactor() == TimeFactorFromTempo(80.0); });
    ASSERT_EQ(w.getTempoPercent(), 100.0) << "the tick gives the loop's tempo to the engine only";
    ASSERT_EQ(w.getEngine()->GetTimeFactor(), TimeFactorFromTempo(80.0));
    const int steps = w.recordedChanges().size();
    // With the position inside a loop that has its own tempo, a tempo from the panel goes into
    // that loop (10000) and to the engine, and the master tempo stays as it was.
    w.newValueInQML("tempo", "value", 100.0);
    EXPECT_EQ(w.getEngine()->GetTimeFactor(), TimeFactorFromTempo(100.0));
    EXPECT_EQ(w.getChart()->GetLoop(0)->tempo, 10000) << "stored in the loop that holds the position";
    w.newValueInQML("vr", "value", 0);
    EXPECT_EQ(w.getChart()->GetLoop(0)->vocalReduction, 0);
    // The two steps are the loop's tempo change and its vocal reduction change.
    EXPECT_EQ(w.recordedChanges().size(), steps + 2);
    w.clickedInStopButton();
}

TEST_F(PracticeLoopTest, ValueTable)
{
    MainWindow& w = window();
    struct Case {
        const char* element;
        const char* name;
        QVariant value;
        std::function<bool()> holds;
    };
    // The cases run in order, and each one depends on the one before it. For example, "Q" expects
    // 203 to remain from "L3", so a lambda value that is not taken leaves the previous one in
    // place. "[0, null]" is expected not to be stored as the preset, while "[2, 1]" is stored.
    const std::vector<Case> cases{
        {"tempo", "value", 80.0, [&] { return w.getTempoPercent() == 80.0; }},
        {"bpm", "reset", QVariant(), [&] { return w.getTempoPercent() == 100.0; }},
        {"pitch", "value", -3.0, [&] { return w.getPitchSemitones() == -3.0; }},
        {"pitch", "reset", QVariant(), [&] { return w.getPitchSemitones() == 0.0; }},
        {"algorithms", "lambda", "L3", [&] { return w.getLambdaCode() == 203; }},
        {"algorithms", "lambda", "Q", [&] { return w.getLambdaCode() == 203; }},
        {"algorithms", "quality", "Better", [&] { return w.getQualityCode() == 302; }},
        {"algorithms", "reset", QVariant(), [&] { return w.getLambdaCode() == 200 && w.getQualityCode() == 303; }},
        {"volume", "value", 70, [&] { return w.getVolume() == 70; }},
        {"zoom", "value", 5.0, [&] { return w.getZoomSpan() == 5.0; }},
        {"zoom", "reset", QVariant(), [&] { return std::fabs(w.getZoomSpan() - w.getSongLength()) < 1e-9; }},
        {"tempo", "calculatePRC", false, [&] { return !w.isTempoInPercent(); }},
        {"tempo", "calculatePRC", true, [&] { return w.isTempoInPercent(); }},
        {"ribbon_panels", "preset", "[0, null]",
         [&] { return gsettings->value("Lorvane 5/ribbon_panels_preset").toString() != "[0, null]"; }},
        {"ribbon_panels", "preset", "[2, 1]",
         [&] { return gsettings->value("Lorvane 5/ribbon_panels_preset").toString() == "[2, 1]"; }},
    };
    // Each case sends one value through the panel's entry point and then checks the window state
    // through the case's own predicate.
    for (const Case& c : cases) {
        w.newValueInQML(c.element, c.name, c.value);
        EXPECT_TRUE(c.holds()) << c.element << " " << c.name << " " << c.value.toString().toStdString();
    }

    // A metronome interval of 0 is refused; a real one is taken.
    w.newValueInQML("metronome", "interval", 0.0);
    w.newValueInQML("metronome", "interval", 90.0);

    // Formant units only while formant preservation is on.
    const double formant = CurrentFormantValue;
    // Formant preservation is switched off first, so the units that follow must leave the formant
    // value unchanged. Then it is switched back on.
    if (w.isFormantOn()) w.clickedInQML("switcher_fp_off");
    w.newValueInQML("fp", "units", 1.2);
    EXPECT_EQ(CurrentFormantValue, formant);
    w.clickedInQML("switcher_fp_on");

    // The panel's echo of a value the program set records nothing.
    const int steps = w.recordedChanges().size();
    // A value sent to the panel with false may come back as an echo. The checks after settle show
    // that the echo changes neither the tempo nor the pitch.
    w.sendBackendSignalToQML("tempo", "value", 90.0, false);
    w.sendBackendSignalToQML("pitch", "value", 1.0, false);
    lvwin::settle();  // an echo the panel queued arrives
    EXPECT_EQ(w.getTempoPercent(), 100.0);
    EXPECT_EQ(w.getPitchSemitones(), 0.0);
    // The current values are sent back unchanged. This adds no undo step and does not start
    // playback.
    w.newValueInQML("pitch", "value", w.getPitchSemitones());
    w.newValueInQML("tempo", "value", w.getTempoPercent());
    w.newValueInQML("vr", "value", 0);
    EXPECT_EQ(w.recordedChanges().size(), steps);
    EXPECT_FALSE(w.getEngine()->IsActive()) << "no restart from an echo";
}

TEST_F(PracticeLoopTest, KeyTable)
{
    MainWindow& w = window();
    auto at = [&](double s) { w.changePlayPosition(s); };
    // The baseline is taken before any key, so the one-step check below counts only the loop that
    // B and N create.
    const int steps = w.recordedChanges().size();

    // B at 3 s marks the loop's start and N at 6 s its end. Both together make one loop and one
    // recorded change.
    at(3.0);
    w.keyPressedInQML(true, Qt::Key_B, 0);
    at(6.0);
    w.keyPressedInQML(true, Qt::Key_N, 0);
    ASSERT_EQ(w.getChart()->GetLoopCount(), 1);
    EXPECT_NEAR(w.getChart()->GetLoop(0)->start, 3.0, 0.01);
    EXPECT_NEAR(w.getChart()->GetLoop(0)->end, 6.0, 0.01);
    EXPECT_EQ(w.recordedChanges().size(), steps + 1) << "one undo step, at the end";

    w.keyPressedInQML(true, Qt::Key_M, 0);
    EXPECT_EQ(w.getChart()->GetMarkerCount(), 1);

    // The position is moved inside the loop so that Shift+Delete has a loop to remove.
    at(4.0);
    w.keyPressedInQML(true, Qt::Key_Delete, 0);
    // The first argument tells a press from a release. A release of Shift+Delete is ignored, just
    // like Delete alone.
    w.keyPressedInQML(false, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(w.getChart()->GetLoopCount(), 1) << "Delete alone and releases do nothing";
    w.keyPressedInQML(true, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(w.getChart()->GetLoopCount(), 0);

    const int before = w.recordedChanges().size();
    // These combinations are expected to reach no action: no recorded change and no new loop.
    w.keyPressedInQML(true, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    w.keyPressedInQML(true, Qt::Key_X, Qt::ControlModifier);
    w.keyPressedInQML(true, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(w.recordedChanges().size(), before);
    EXPECT_EQ(w.getChart()->GetLoopCount(), 0);

    w.getChart()->SetSelection(1.0, 2.0);
    w.keyPressedInQML(true, Qt::Key_Escape, 0);
    double s = 0, e = 0;
    int channel = 0;
    // Escape leaves a selection start below zero and channel 3.
    w.getChart()->GetSelection(&s, &e, &channel);
    EXPECT_LT(s, 0);
    EXPECT_EQ(channel, 3);

    w.keyPressedInQML(true, Qt::Key_Space, 0);
    EXPECT_TRUE(waitFor([&] { return w.getEngine()->IsActive(); }));
    w.keyPressedInQML(true, Qt::Key_Space, 0);
    EXPECT_TRUE(waitFor([&] { return !w.getEngine()->IsActive(); }));
    // After the second Space the play button's parameter is 1 again.
    EXPECT_EQ(lvwin::panelParam("play").toInt(), 1) << "the play button shows play again";

    // The zoom is narrowed to 4 s first, so that Z has a change to undo back to the whole song.
    w.newValueInQML("zoom", "value", 4.0);
    w.keyPressedInQML(true, Qt::Key_Z, 0);
    EXPECT_NEAR(w.getZoomSpan(), w.getSongLength(), 1e-9) << "Z shows the whole song";
}

TEST_F(PracticeLoopTest, ClickTable)
{
    MainWindow& w = window();
    CWaveCtrl* chart = w.getChart();
    const int steps = w.recordedChanges().size();
    w.changePlayPosition(3.0);
    // A loop from 3 to 6 s is set by clicking, then a marker at 7 s.
    w.clickedInQML("loop_start");
    w.changePlayPosition(6.0);
    w.clickedInQML("loop_end");
    ASSERT_EQ(chart->GetLoopCount(), 1);
    w.changePlayPosition(7.0);
    w.clickedInQML("button_marker");
    ASSERT_EQ(chart->GetMarkerCount(), 1);
    EXPECT_NEAR(chart->GetMarkerPosition(0), 7.0, 0.001);
    w.clickedInQML("mark_back");
    // The loop's fast-forward-left button puts the slider 0.05 s before the loop's start.
    w.clickedInQML("loop_fastforward-left");
    EXPECT_NEAR(chart->GetLoop(0)->start + 0.05,
                w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100)), 0.001);
    // Switching scroll on sets display mode 0, and switching it off sets mode 1.
    w.clickedInQML("switcher_scroll_on");
    EXPECT_EQ(chart->GetWaveDisplayMode(), 0);
    w.clickedInQML("switcher_scroll_off");
    EXPECT_EQ(chart->GetWaveDisplayMode(), 1);
    w.clickedInQML("loop_delete");
    EXPECT_EQ(chart->GetLoopCount(), 0);
    // Only three clicks record a change. mark_back, the fast-forward and the scroll switch record
    // none.
    EXPECT_EQ(w.recordedChanges().size(), steps + 3) << "loop, marker, deletion";
    // Ribbon tabs and unknown elements change nothing.
    for (const char* element : {"ribbon_playlist_show", "button_undo", "button_redo", "ribbon_equalizer_show",
                                "no_such_element"})
        w.clickedInQML(element);
    EXPECT_EQ(w.recordedChanges().size(), steps + 3);
}

TEST_F(PracticeLoopTest, StatusLineYieldsToARunningChordRecogniser)
{
    MainWindow& w = window();
    w.changeStatusText("Ready", true, false);
    // The worker only sleeps for 400 ms, so that a running thread can stand in as the chord
    // worker.
    std::unique_ptr<QThread> worker(QThread::create([] { QThread::msleep(400); }));
    worker->start();
    while (!worker->isRunning()) QThread::msleep(1);
    w.setChordWorkerThread(worker.get());
    // Text that is not forced is dropped while the worker runs, and forced text still shows.
    w.changeStatusText("Busy", false, false);
    EXPECT_EQ(lvwin::panelParam("info").toString(), "Ready");
    w.changeStatusText("Forced", true, false);
    EXPECT_EQ(lvwin::panelParam("info").toString(), "Forced");
    worker->wait();
    w.setChordWorkerThread(nullptr);
    // After the worker is cleared, progress is shown as a percentage. Here -30 is shown as 30 %,
    // and 250 is shown as done.
    w.sendProcessingProgress(-30);
    EXPECT_EQ(lvwin::panelParam("info").toString(), "Processing... 30%");
    w.sendProcessingProgress(250);
    EXPECT_EQ(lvwin::panelParam("info").toString(), "Processing Done");
}

TEST_F(PracticeLoopTest, PlayingToTheSongsEndLeavesTheStatusLineAlone)
{
    MainWindow& w = window();
    w.changeStatusText("Ready", true, false);
    // Playback starts 1.5 s before the end of the 30 s song, so it reaches the end well within the
    // time limit.
    w.changePlayPosition(28.5);
    w.playSong();
    QStringList shown;
    QElapsedTimer t;
    t.start();
    bool started = false;
    while (t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QString info = lvwin::panelParam("info").toString();
        // Every distinct status text is noted, so a "Processing" text that flashes briefly is
        // still caught.
        if (shown.isEmpty() || shown.last() != info) shown << info;
        // The engine is not active before playback begins either, so the loop only stops once
        // playback has been seen to start and then end.
        started = started || w.getEngine()->IsPlaying();
        if (started && !w.getEngine()->IsActive()) break;
    }
    ASSERT_TRUE(started);
    EXPECT_FALSE(w.getEngine()->IsActive()) << "played to the end";
    lvwin::settle();  // the reports queued at the end arrive
    shown << lvwin::panelParam("info").toString();
    EXPECT_EQ(shown.filter("Processing").size(), 0) << shown.join(" | ").toStdString();
    EXPECT_FALSE(lvwin::panelParam("info_progress").toBool());
}

TEST_F(PracticeLoopTest, TitleAndDisplaysWithAndWithoutASong)
{
    MainWindow& w = window();
    EXPECT_TRUE(w.windowTitle().startsWith(QString::fromUtf8("Lorvane 5: S\xc3\xb6ng one.wav")))
        << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowTitle().contains(" | 44,100 Hz | 16 Bit | Stereo | "));
    // time2 shows the song's length of 30 s as 00:30.00.
    EXPECT_EQ(lvwin::panelParam("time2").toString(), "00:30.00");

    w.closeSong();
    EXPECT_EQ(w.windowTitle(), "Lorvane 5: Ready");
    // Without a song, both times use one decimal place instead of two.
    EXPECT_EQ(lvwin::panelParam("time1").toString(), "00:00.0");
    EXPECT_EQ(lvwin::panelParam("time2").toString(), "00:00.0");
    EXPECT_TRUE(lvwin::panelParam("disableQML").toBool());
    EXPECT_EQ(w.getTempoPercent(), 100.0);
    EXPECT_EQ(w.getPitchSemitones(), 0.0);
    const int steps = w.recordedChanges().size();
    // With no song open, neither Escape nor M records a change.
    w.keyPressedInQML(true, Qt::Key_Escape, 0);
    w.keyPressedInQML(true, Qt::Key_M, 0);
    EXPECT_EQ(w.recordedChanges().size(), steps) << "no keys without a song";

    // Reopening the same song shows its length again.
    ASSERT_TRUE(w.openSongFile(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    EXPECT_EQ(lvwin::panelParam("time2").toString(), "00:30.00");
    EXPECT_FALSE(lvwin::panelParam("disableQML").toBool());
    EXPECT_FALSE(w.windowTitle().contains('*'));
    // Setting the sheet's path counts as a change to the song, so the title gains a '*' after the
    // name.
    w.setMuseScoreFilePath(lvwin::shared().dir + "/sheet.pdf");
    EXPECT_EQ(w.getMuseScoreFilePath(), lvwin::shared().dir + "/sheet.pdf");
    EXPECT_TRUE(w.windowTitle().startsWith(QString::fromUtf8("Lorvane 5: S\xc3\xb6ng one.wav* | ")))
        << "a change marks the title";
}

namespace {

// A song with a beat, so that the panel shows its BPM beside the tempo.
class TrainerPanelTest : public PracticeLoopTest {
public:
    // The window opens on a click track instead of the shared song. Its 100.0 BPM gives the panel
    // a BPM to show, and the later checks rely on it.
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = false;
        lvwin::openWindowOn("trainer panel", [](const QString& path) {
            return lvtest::MakeClickTrack(path, 100.0, 40.0, 44100, 2);
        });
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    // A missing item yields "(no name)" instead of an empty string, so a failed comparison shows
    // which item was not found.
    static QString screenText(const char* name)
    {
        auto* root = qobject_cast<QQuickItem*>(window().getQmlHost()->rootObject);
        QQuickItem* item = lvtest::FindQuickItem(root, name);
        return item ? item->property("text").toString() : QString("(no %1)").arg(name);
    }
    // The tempo and BPM on the panel's screen, and the number in the tempo panel's box.
    static QString shown()
    {
        auto* root = qobject_cast<QQuickItem*>(window().getQmlHost()->rootObject);
        QQuickItem* box = lvtest::FindQuickItem(root, "tempo_box");
        QObject* input = box ? box->property("input").value<QObject*>() : nullptr;
        return screenText("screen_tempo") + " " + screenText("screen_bpm") + " [" +
               (input ? input->property("text").toString() : QString("no box")) + "]";
    }
    // What the panel shows for a tempo in percent.
    static QString showing(double percent)
    {
        // The BPM is rounded to hundredths. For example, a base of 100 BPM at 70 % gives
        // round(7000) / 100 = 70, so the expected text is "70.00% 70 BPM [70.00]".
        const double bpm = std::round(window().getBaseBpm() * percent) / 100.0;
        return QString("%1% %2 BPM [%1]").arg(percent, 0, 'f', 2).arg(QString::number(bpm, 'g', 10));
    }
    static bool plays(double percent)
    {
        // The engine's time factor is compared exactly, so this holds only when the engine plays
        // exactly the factor that TimeFactorFromTempo gives for `percent`.
        return window().getEngine()->GetTimeFactor() == TimeFactorFromTempo(percent);
    }
    // Plays (or waits) until `done`, noting every text the panel shows that
    // differs from the one before and every moment it differs from what the
    // engine plays.
    struct Watch {
        QStringList texts;
        QStringList mismatches;
    };
    // The 60-second limit ends the watch if `done` never holds.
    static Watch watchUntil(const std::function<bool()>& done)
    {
        Watch watch;
        MainWindow& w = window();
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const QString now = shown();
            if (watch.texts.isEmpty() || watch.texts.last() != now) watch.texts << now;
            // The code reads 100 / factor as the percent that plays. For example, a factor of 1.25
            // gives round(10000 / 1.25) / 100 = 80, and the panel must show showing(80) at that
            // moment.
            const double factor = w.getEngine()->GetTimeFactor();
            const QString mismatch = QString("%1 while %2 % plays").arg(now).arg(100.0 / factor, 0, 'f', 2);
            // A mismatch is noted only when it differs from the last one noted, so a lasting
            // mismatch is not repeated on every poll.
            if (now != showing(std::round(10000.0 / factor) / 100.0) &&
                (watch.mismatches.isEmpty() || watch.mismatches.last() != mismatch))
                watch.mismatches << mismatch;
        }
        return watch;
    }
    static std::function<bool()> logged(const QString& action)
    {
        // This looks through the whole log, not only its last entry, so the log must be cleared
        // before a later watch waits for an action it already holds.
        return [action] { return window().loopActions().contains(action); };
    }
};

}  // namespace

// The speed trainer's loop, 70 to 90 % by 10: the panel's tempo and BPM show
// what plays on every pass, while it waits at the start after the round,
// through the next pass and after seeks out of the loop and back into it,
// playing and paused.
TEST_F(TrainerPanelTest, ThePanelShowsTheTempoThatPlaysThroughARoundItsWaitAndSeeks)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.isBpmKnown()) << "the click track's BPM is shown";
    // The loop is 10–11.5 s, and its trainer runs from 70 to 90 % in steps of 10. Starting from
    // 9.5 s, outside the loop, the panel still shows 100 %.
    ASSERT_EQ(addLoop(10.0, 11.5, -1, 0, false, 70, 90, 10, false), 0);
    w.changePlayPosition(9.5);
    ASSERT_EQ(shown().toStdString(), showing(100.0).toStdString());

    typeKey(Qt::Key_Space);
    Watch round = watchUntil(logged("trainer done 0"));
    // 100 % is shown before the loop, then 70, 80 and 90 % for the passes, and 70 % again once the
    // trainer is back at its start after the round.
    EXPECT_EQ(round.texts.join(" | ").toStdString(),
              QStringList({showing(100.0), showing(70.0), showing(80.0), showing(90.0), showing(70.0)})
                  .join(" | ")
                  .toStdString());
    EXPECT_TRUE(round.mismatches.isEmpty()) << round.mismatches.join(" | ").toStdString();
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPaused(); }));
    EXPECT_EQ(shown().toStdString(), showing(70.0).toStdString()) << "waits at the start, where the next round begins at 70 %";
    EXPECT_TRUE(plays(70.0));
    EXPECT_EQ(w.getTempoPercent(), 100.0) << "the master tempo is untouched";
    // The tempo panel in BPM and back in percent (a click on its title); at
    // 100 BPM its box reads the same in either unit.
    for (const bool percent : {false, true}) {
        // The parameter is set directly, the same way a click on the tempo panel's title switches
        // it.
        w.getQmlHost()->paramObject->setProperty("tempo_calculatePRC", percent);
        EXPECT_EQ(shown().toStdString(), showing(70.0).toStdString()) << (percent ? "in percent" : "in BPM");
    }

    // Paused: home (outside the loop) shows the song's tempo, the next loop its trainer's.
    typeKey(Qt::Key_H);
    EXPECT_EQ(shown().toStdString(), showing(100.0).toStdString());
    EXPECT_TRUE(plays(100.0));
    typeKey(Qt::Key_Semicolon);
    EXPECT_EQ(shown().toStdString(), showing(70.0).toStdString());
    EXPECT_TRUE(plays(70.0));

    // The next round's first pass plays at 70 % and says so all through.
    w.clearLoopActions();
    typeKey(Qt::Key_Space);
    Watch pass = watchUntil(logged("trainer 8000"));
    EXPECT_EQ(pass.texts.join(" | ").toStdString(), (showing(70.0) + " | " + showing(80.0)).toStdString());
    EXPECT_TRUE(pass.mismatches.isEmpty()) << pass.mismatches.join(" | ").toStdString();
    EXPECT_EQ(shown().toStdString(), showing(80.0).toStdString());

    // Playing: out of the loop and back into it (once the song is heard from its start).
    typeKey(Qt::Key_H);
    EXPECT_EQ(shown().toStdString(), showing(100.0).toStdString());
    EXPECT_TRUE(plays(100.0));
    // The test waits until nothing is queued at a seam and playback is heard near the song's
    // start, so that the semicolon jump starts from settled playback.
    ASSERT_TRUE(waitFor([&] { return !w.getEngine()->IsSeamAhead() && sliderSeconds() < 5.0; }));
    EXPECT_EQ(shown().toStdString(), showing(100.0).toStdString());
    typeKey(Qt::Key_Semicolon);
    // After the jump back in, the panel shows the 80 % of the pass that was in progress before
    // leaving, not the trainer's start.
    EXPECT_EQ(shown().toStdString(), showing(80.0).toStdString()) << "the trainer's tempo of the pass in progress";
    EXPECT_TRUE(plays(80.0));
    Watch on = watchUntil(logged("trainer 9000"));
    EXPECT_TRUE(on.mismatches.isEmpty()) << on.mismatches.join(" | ").toStdString();
    EXPECT_EQ(shown().toStdString(), showing(90.0).toStdString());
    // Space stops playback, so the next suite does not start with the engine running.
    typeKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !w.getEngine()->IsActive(); }));
}
