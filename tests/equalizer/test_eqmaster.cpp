// The song's and the loops' own equaliser presets and the balance in the real
// main window: what SDL's disk driver wrote is measured, each change is an
// undo step, and the loops' presets come back from a saved project.
#include "eqdlg.h"
#include "heardaudio.h"
#include "looprecord.h"
#include "lvaudio.h"
#include "positionslider.h"
#include "projectsavedialog.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "windowfixture.h"

#include <cmath>

using lvwin::window;

namespace {

// Frames per second, used to turn seconds of what was heard into frame counts.
constexpr long kRate = 44100;

// One main window serves the whole suite. It is opened once, and SetUp brings playback, balance,
// the song's preset, the position and the undo history back to a known state before each test.
class EqMasterTest : public ::testing::Test {
public:
    // Chord detection is switched off before the window opens. The connection then records each
    // balance slider value the window sends to the panel, for the whole run.
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = false;
        lvwin::openWindow("eqmaster", 12.0);
        QObject::connect(window().getQmlHost(),
                         QOverload<QString, QString, QVariant, bool>::of(&InteractionWithQML::signalToQML),
                         [](QString element, QString name, QVariant value, bool) {
                             // Only "value" messages for elements starting with "balance" are
                             // kept, as "element value".
                             if (name == "value" && element.startsWith("balance")) sliders() << element + " " + value.toString();
                         });
    }
    // The balance slider positions the window sent to the panel ("balanceL 50").
    static QStringList& sliders()
    {
        // A function-local static, so the capture-less lambda can reach it. Tests clear it before
        // the action they check.
        static QStringList sent;
        return sent;
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    // The undo history is reset after the other resets, so none of them counts as a recorded step.
    // settle lets the queued events run.
    void SetUp() override
    {
        lvwin::resetPlayback();
        MainWindow& w = window();
        w.resetBalance();
        w.getChart()->SetMasterEq(LV_PRESET_DATA());
        w.changePlayPosition(0.0);
        w.undoHistory().reset(w.getProjectData());
        lvwin::settle();
    }

    // The preset is copied by name into the loop, and the value AddLoopRecord returns is passed
    // on. The tests treat it as the loop's index, 0 for the first.
    static int addPresetLoop(double start, double end, const char* preset)
    {
        LoopRecord loop;
        loop.label = preset;
        loop.start = start;
        loop.end = end;
        loop.tempo = 10000;
        loop.count = 0;  // one pass, then playback runs on
        // An unknown preset name is recorded as a failure, but the loop is still added.
        EXPECT_TRUE(window().copyEqPresetByName(preset, &loop.preset));
        return window().getChart()->AddLoopRecord(loop, true);
    }

    // Plays from `from` until the song position heard passes `to`; returns
    // what was heard (a busy machine plays late, never less).
    static std::vector<float> playFor(double from, double to)
    {
        MainWindow& w = window();
        // Taken before playback starts, so heardSince returns only this run's samples.
        const qint64 before = lvwin::heardSize();
        w.changePlayPosition(from);
        w.playSong();
        EXPECT_TRUE(lvwin::waitFor([&w, to] { return w.getEngine()->GetPositionSeconds() >= to; }));
        // Pausing, waiting until the engine is paused and settling lets the end of what was played
        // reach the capture before it is read.
        w.pauseSong();
        EXPECT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->IsPaused(); }));
        lvwin::settle();
        return lvwin::heardSince(before);
    }

    // A step is one entry in the window's recorded changes.
    static int steps() { return window().recordedChanges().size(); }
    static double sliderSecondsNow()
    {
        MainWindow& w = window();
        // The slider's value times 100 goes through the engine's byte-to-seconds conversion,
        // giving the position the slider shows in seconds.
        return w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100));
    }
};

// RMS of one channel of interleaved stereo over `frames` frames from `frame`. Indices are not
// checked, so callers keep the range inside the buffer.
double Rms(const std::vector<float>& stereo, long frame, int channel, long frames)
{
    double sum = 0;
    for (long i = frame; i < frame + frames; ++i) sum += double(stereo[std::size_t(2 * i + channel)]) * stereo[std::size_t(2 * i + channel)];
    return std::sqrt(sum / double(frames));
}

// Levels (dB) of the left channel in 50 ms blocks of what was heard, silent
// blocks (the device waiting for playback) left out.
std::vector<double> LeftLevels(const std::vector<float>& heard)
{
    std::vector<double> levels;
    // 2205 frames per block. The 1e-3 limit is -60 dB, below which a block counts as the device
    // waiting.
    const long block = kRate / 20;
    // The condition keeps only whole blocks: (at + block) × 2 samples must fit.
    for (long at = 0; (at + block) * 2 <= long(heard.size()); at += block) {
        const double rms = Rms(heard, at, 0, block);
        if (rms > 1e-3) levels.push_back(20 * std::log10(rms));
    }
    return levels;
}

}  // namespace

// Slider and dB map linearly: dB = 0.6 × (slider - 100), so 75 gives -15. The inverse clamps only
// at the top and truncates: -0.5 dB gives 100 - 0.83 = 99.17, which becomes 99.
TEST_F(EqMasterTest, BalanceMappingTable)
{
    const struct {
        int slider;
        double dB;
    } volumes[] = {{0, -60}, {50, -30}, {100, 0}, {75, -15}};
    for (const auto& v : volumes) {
        EXPECT_EQ(EqBalanceVolume(v.slider), v.dB) << v.slider;
        EXPECT_EQ(EqBalanceSliderPosition(v.dB), v.slider) << v.dB;
    }
    EXPECT_EQ(EqBalanceSliderPosition(3.0), 100) << "louder than unity stays at the top";
    EXPECT_EQ(EqBalanceSliderPosition(-75.0), -25) << "no lower limit";
    EXPECT_EQ(EqBalanceSliderPosition(-0.5), 99) << "cut towards zero";
}

// Slider 50 on the left gives -30 dB, a factor of 10^(-1.5) ≈ 0.0316, while the right stays at 1.
// The value goes into both the current preset, which becomes "Custom", and the song's preset, as
// one undo step.
TEST_F(EqMasterTest, BalanceSetsAChannelsVolumeHeardOnThatChannel)
{
    MainWindow& w = window();
    int before = steps();
    sliders().clear();
    w.newValueInQML("balanceL", "value", 50);
    EXPECT_EQ(sliders(), QStringList{"balanceL 50"}) << "only the moved slider";
    EXPECT_EQ(CurrentEqPreset.values[0], -30.0);
    EXPECT_EQ(CurrentEqPreset.name, "Custom");
    EXPECT_NEAR(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Left), 0.0316, 0.0001);
    EXPECT_EQ(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Right), 1.0f);
    EXPECT_EQ(w.getChart()->GetMasterEqName()->values[0], -30.0) << "stored in the song's own preset";
    EXPECT_EQ(steps(), before + 1);
    sliders().clear();
    w.newValueInQML("balanceL", "value", 50);
    EXPECT_EQ(steps(), before + 1) << "the same volume again changes nothing";
    EXPECT_TRUE(sliders().isEmpty());

    const std::vector<float> heard = playFor(1.0, 2.5);
    const long frames = long(heard.size() / 2);
    long start = 0;
    while (start < frames && std::fabs(heard[std::size_t(2 * start + 1)]) < 0.01f) ++start;
    ASSERT_LT(start + kRate / 2, frames) << "nothing was heard";
    // Both channels are measured over the same 250 ms, beginning 100 ms after sound starts, so the
    // ratio cancels the song's own level.
    const double left = Rms(heard, start + kRate / 10, 0, kRate / 4), right = Rms(heard, start + kRate / 10, 1, kRate / 4);
    EXPECT_NEAR(20 * std::log10(left / right), -30.0, 0.5) << "the left channel is heard 30 dB down";

    before = steps();
    // The reset brings the left volume back to 0 dB, so the second reset finds nothing to change.
    w.newValueInQML("balance", "reset", QVariant());
    EXPECT_EQ(CurrentEqPreset.values[0], 0.0);
    EXPECT_EQ(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Left), 1.0f);
    EXPECT_EQ(w.getChart()->GetMasterEqName()->values[0], 0.0);
    EXPECT_EQ(steps(), before + 1);
    w.newValueInQML("balance", "reset", QVariant());
    EXPECT_EQ(steps(), before + 1) << "a reset at 0 dB does nothing";

    // Inside a bypassed loop the loop takes the volume; the song's preset stays.
    const int loop = addPresetLoop(6.0, 8.0, "Flat");
    w.getChart()->GetLoop(loop)->bypass = true;
    w.changePlayPosition(7.0);
    w.newValueInQML("balanceR", "value", 0);
    EXPECT_EQ(w.getChart()->GetLoop(loop)->preset.values[1], -60.0);
    EXPECT_EQ(w.getChart()->GetMasterEqName()->values[1], 0.0);
    w.clickedInUndoButton();
    EXPECT_EQ(w.getChart()->GetLoop(0)->preset.values[1], 0.0) << "undone";
}

// The loop's preset cuts every band. Its drop is first measured on an exported render of the song,
// and then that same drop has to be heard live over the loop's 2 seconds.
TEST_F(EqMasterTest, ALoopsPresetIsHeardWhileTheLoopPlays)
{
    MainWindow& w = window();
    ASSERT_EQ(addPresetLoop(2.0, 4.0, "All -10db"), 0);
    // What the same preset does to the song, rendered.
    const QString rendered = lvtest::MakeTempDir("eqmaster-export") + "/song.wav";
    w.exportBitrate = -1;
    ASSERT_TRUE(w.exportAudioFile(rendered, -1));
    const lvaudio::Handle decoded = lvaudio::OpenDecoder(rendered);
    ASSERT_NE(decoded, 0u);
    // Length is in frames, so the buffer holds two floats per frame.
    std::vector<float> offline(std::size_t(2 * lvaudio::Length(decoded)));
    lvaudio::Read(decoded, offline.data(), lvaudio::Length(decoded));
    lvaudio::Free(decoded);
    ASSERT_GE(offline.size(), std::size_t(2 * kRate * 6));
    // Left level over 2.5–3.5 s (frame 110250, inside the loop) against 0.5–1.5 s (before it),
    // both one second long.
    const double renderedDrop =
        20 * std::log10(Rms(offline, kRate * 5 / 2, 0, kRate) / Rms(offline, kRate / 2, 0, kRate));
    ASSERT_LT(renderedDrop, -4.5);

    // Heard: full level, the loop's lower level while it plays, full again after it.
    const std::vector<double> levels = LeftLevels(playFor(1.0, 5.5));
    // Playing 1.0–5.5 s gives about 90 blocks of 50 ms, so fewer than 40 means playback stalled.
    ASSERT_GT(levels.size(), 40u) << "too little was heard";
    // The loudest block stands for the song's own level, and every other block is measured against
    // it.
    const double full = *std::max_element(levels.begin(), levels.end());
    // A state machine: Before ends at the first block within 1 dB of the rendered drop. Inside
    // counts such blocks until one lies within 0.5 dB of full, which starts After, where full
    // blocks are counted. Transition blocks that fit neither test are skipped. With full at -12 dB
    // and a drop of -5, a block at -17.3 counts as low.
    enum { Before, Inside, After } phase = Before;
    int insideBlocks = 0, afterBlocks = 0;
    double insideSum = 0;
    for (double level : levels) {
        const double drop = level - full;
        const bool low = std::fabs(drop - renderedDrop) < 1.0, high = std::fabs(drop) < 0.5;
        if (phase == Before && low) phase = Inside;
        if (phase == Inside && low) {
            ++insideBlocks;
            insideSum += drop;
        }
        if (phase == Inside && high) phase = After;
        if (phase == After && high) ++afterBlocks;
    }
    // 25 blocks are 1.25 s of the 2 s loop.
    EXPECT_GE(insideBlocks, 25) << "about 2 s heard at the loop's level";
    if (insideBlocks) EXPECT_NEAR(insideSum / insideBlocks, renderedDrop, 0.5) << "heard as rendered";
    // 6 blocks are 300 ms at full level after the loop.
    EXPECT_GE(afterBlocks, 6) << "the song's own preset came back after the loop";
    EXPECT_EQ(w.getAreaEqPreset().name, "Flat");
}

// Each row resets the undo history, edits through the open dialog and checks that hiding records
// one step. "All" -20 gives a factor of 0.1, and "1K" -12 is stored at index 19 and heard as -6 on
// band 17. The row then checks that undo and redo bring the sound back as well as the stored
// values.
TEST_F(EqMasterTest, DialogChangesAreOneUndoStepThatRestoresTheEarlierSound)
{
    MainWindow& w = window();
    ASSERT_EQ(addPresetLoop(4.0, 6.0, "Flat"), 0);
    struct Row {
        const char* name;
        double at;  // the play position while the dialog is open
        bool inLoop;
    } rows[] = {{"song", 1.0, false}, {"loop", 5.0, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        w.changePlayPosition(r.at);
        const LV_PRESET_DATA masterBefore = *w.getChart()->GetMasterEqName();
        // Reset here, so the row before, which ends undone, leaves no redo step that would count.
        w.undoHistory().reset(w.getProjectData());
        const int before = steps();
        w.showEqDialog();
        w.eqDialog->newValueInQML("All", "L", -20);
        w.eqDialog->newValueInQML("1K", "L", -12);
        EXPECT_EQ(steps(), before) << "nothing recorded while the dialog is open";
        w.eqDialog->hide();
        ASSERT_EQ(steps(), before + 1) << "one step when it is hidden";
        // Inside the loop the edit goes into the loop's preset, and outside it goes into the
        // song's.
        const LV_PRESET_DATA& stored = r.inLoop ? w.getChart()->GetLoop(0)->preset : *w.getChart()->GetMasterEqName();
        EXPECT_EQ(stored.values[0], -20.0);
        EXPECT_EQ(stored.values[19], -12.0);
        if (r.inLoop) EXPECT_EQ(*w.getChart()->GetMasterEqName(), masterBefore) << "the song's preset stays";
        EXPECT_NEAR(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Left), 0.1, 1e-4);

        w.clickedInUndoButton();
        const LV_PRESET_DATA& undone = r.inLoop ? w.getChart()->GetLoop(0)->preset : *w.getChart()->GetMasterEqName();
        EXPECT_EQ(undone.values[0], 0.0);
        EXPECT_EQ(undone.values[19], 0.0);
        EXPECT_EQ(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Left), 1.0f) << "the earlier sound";
        EXPECT_EQ(w.eqDialog->playbackEffects().bandGainDb(EqEffectSet::Left, 17), 0.0f);
        w.clickedInRedoButton();
        EXPECT_NEAR(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Left), 0.1, 1e-4) << "and back";
        EXPECT_EQ(w.eqDialog->playbackEffects().bandGainDb(EqEffectSet::Left, 17), -6.0f);
        w.showEqDialog();
        w.eqDialog->hide();
        EXPECT_EQ(steps(), before + 1) << "showing and hiding without a change records nothing";
        // Undone, so the next row starts from flat presets.
        w.clickedInUndoButton();
    }
}

// The loop's and the song's presets are saved, cleared in memory and read back from the project.
// The save dialog is replaced by a callback that returns the project path.
TEST_F(EqMasterTest, LoopPresetsComeBackFromTheSavedProject)
{
    MainWindow& w = window();
    ASSERT_EQ(addPresetLoop(2.0, 4.0, "Rock Bass +"), 0);
    LV_PRESET_DATA master;
    ASSERT_TRUE(w.copyEqPresetByName("Treble -10db", &master));
    w.getChart()->SetMasterEq(master);
    const QString project = lvtest::MakeTempDir("eqmaster-project") + "/song.lvp";
    const ProjectSaveDialogAnswer previous = SetProjectSaveDialogAnswer([project](const QString&) { return project; });
    const bool saved = w.saveProject(true);
    // The previous answer is put back before the assertion, so a failed save does not leave the
    // callback in place for later tests.
    SetProjectSaveDialogAnswer(previous);
    ASSERT_TRUE(saved);
    w.getChart()->ClearLoops(false);
    w.getChart()->SetMasterEq(LV_PRESET_DATA());

    lvtest::MessageRecorder boxes;
    const bool opened = w.openProject(project);
    // The recorded message boxes are reported only when opening failed, to show why.
    for (const MessageRequest& m : boxes.requests())
        if (!opened) ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    ASSERT_TRUE(opened);
    // Loop and preset checks wait until the reopened song's analyses have finished.
    ASSERT_TRUE(lvwin::waitForAnalyses());
    ASSERT_EQ(w.getChart()->GetLoopCount(), 1);
    LV_PRESET_DATA rockBass;
    ASSERT_TRUE(w.copyEqPresetByName("Rock Bass +", &rockBass));
    EXPECT_EQ(w.getChart()->GetLoop(0)->preset, rockBass);
    EXPECT_EQ(*w.getChart()->GetMasterEqName(), master);
    // The area at the position is in effect: the loop inside it, the song's outside.
    sliders().clear();
    w.changePlayPosition(3.0);
    EXPECT_EQ(w.getAreaEqPreset(), rockBass);
    EXPECT_EQ(sliders(), QStringList({"balanceL 100", "balanceR 100"})) << "+3 dB shows at the top";
    // Left band 5 is stored at index 7 and heard at half its value.
    EXPECT_EQ(w.eqDialog->playbackEffects().bandGainDb(EqEffectSet::Left, 5), float(0.5 * rockBass.values[7]));
    w.changePlayPosition(8.0);
    EXPECT_EQ(w.getAreaEqPreset(), master);
    // Outside the loop the song's preset applies: band 25, halved, gives -5.
    EXPECT_EQ(w.eqDialog->playbackEffects().bandGainDb(EqEffectSet::Left, 25), -5.0f);
    EXPECT_EQ(CurrentEqPreset.name, "Treble -10db");
}

// Swapping the channels makes a new working file. Through the edit, its undo and its redo, the
// effect set has to follow the engine's playback stream, keep the -30 dB left volume in force and
// leave all three presets as they were.
TEST_F(EqMasterTest, AnEditKeepsTheEqualiserOnTheReopenedFile)
{
    MainWindow& w = window();
    ASSERT_EQ(addPresetLoop(6.0, 8.0, "Bass -10db"), 0);
    w.newValueInQML("balanceL", "value", 50);
    const LV_PRESET_DATA current = CurrentEqPreset, master = *w.getChart()->GetMasterEqName();
    const LV_PRESET_DATA loop = w.getChart()->GetLoop(0)->preset;
    const QString before = w.getWorkFiles().GetWorkFilePath();
    sliders().clear();
    w.onMenu_switchLRChannel();
    ASSERT_NE(w.getWorkFiles().GetWorkFilePath(), before) << "the edit made a new working file";
    for (const char* step : {"edit", "undo", "redo"}) {
        SCOPED_TRACE(step);
        if (QLatin1String(step) == "undo") w.clickedInUndoButton();
        if (QLatin1String(step) == "redo") w.clickedInRedoButton();
        EXPECT_EQ(w.eqDialog->playbackEffects().stream(), w.getEngine()->GetPlaybackStream());
        EXPECT_NEAR(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Left), 0.0316, 0.0001)
            << "heard at once on the reopened file";
        EXPECT_EQ(CurrentEqPreset, current);
        EXPECT_EQ(*w.getChart()->GetMasterEqName(), master);
        EXPECT_EQ(w.getChart()->GetLoop(0)->preset, loop);
        // Any slider message must repeat the current positions, so the panel never shows a change.
        for (const QString& sent : sliders())
            EXPECT_TRUE(sent == "balanceL 50" || sent == "balanceR 100") << "a slider moved: " << sent.toStdString();
    }
}

// The loop reaches the song's end. Playing on from 11 s stops there with the loop's -10 on band 10
// in force (heard as -5), and playing again from the start must bring back the song's flat preset.
TEST_F(EqMasterTest, PlayingAgainAfterTheSongEndedInALoopTakesTheAreasPreset)
{
    MainWindow& w = window();
    ASSERT_EQ(addPresetLoop(10.5, 12.0, "All -10db"), 0);  // to the song's end
    w.changePlayPosition(11.0);
    w.playSong();
    ASSERT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->IsStopped(); })) << "the song played to its end";
    ASSERT_EQ(w.eqDialog->playbackEffects().bandGainDb(EqEffectSet::Left, 10), -5.0f);
    w.playSong();  // from the start again
    // Once playing, a tick of the start has shown its place and taken its preset.
    lvwin::waitFor([&w] {
        return w.getEngine()->IsActive() && sliderSecondsNow() < 10.0 &&
               w.eqDialog->playbackEffects().bandGainDb(EqEffectSet::Left, 10) == 0.0f;
    });
    EXPECT_LT(sliderSecondsNow(), 10.0);
    EXPECT_EQ(w.eqDialog->playbackEffects().bandGainDb(EqEffectSet::Left, 10), 0.0f) << "the song's own preset";
    EXPECT_EQ(w.getAreaEqPreset().name, "Flat");
    w.pauseSong();
}

// An edit still open in the dialog counts as unsaved: the prompt asks once, is answered No and
// returns true. By then the edit is already one step, and hiding the dialog adds none.
TEST_F(EqMasterTest, ChangesInTheOpenDialogAreAskedAboutBeforeTheSongCloses)
{
    MainWindow& w = window();
    w.markClean();
    w.showEqDialog();
    w.eqDialog->newValueInQML("500", "L", -9);
    lvtest::MessageRecorder boxes([](const MessageRequest&) { return MessageAnswer{QMessageBox::No, false}; });
    EXPECT_TRUE(w.promptSaveChanges());
    ASSERT_EQ(boxes.requests().size(), 1u) << "the change is unsaved";
    EXPECT_EQ(boxes.requests()[0].title, "Save Project?");
    EXPECT_EQ(steps(), 1);
    w.eqDialog->hide();
    EXPECT_EQ(steps(), 1) << "recorded once";
    w.clickedInUndoButton();
    // The "500" slider is stored at index 16, and undo brings it back to 0.
    EXPECT_EQ(w.getChart()->GetMasterEqName()->values[16], 0.0);
}

// The limiter comes after the equaliser: a loud mastered song boosted by
// +5 dB on every band, at full volume, slowed and transposed, is heard
// without a single sample at full scale.
TEST_F(EqMasterTest, AnEqualiserBoostOnALoudSongNeverReachesFullScale)
{
    MainWindow& w = window();
    const QString loud = lvtest::MakeTempDir("eqmaster-loud") + "/loud.wav";
    // Pink noise mixed with a 110 Hz sine, normalised by sox to a peak of -0.1 dB, so a +5 dB
    // boost would clip without the limiter.
    ASSERT_TRUE(lvtest::MakeSox(loud, {"synth", "8", "pinknoise", "synth", "8", "sine", "mix", "110", "gain", "-n",
                                       "-0.1"}));
    ASSERT_TRUE(w.openFileByType(loud));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    w.newValueInQML("tempo", "value", 75.0);
    w.newValueInQML("pitch", "value", 2.0);
    w.newValueInQML("volume", "value", 100);
    w.showEqDialog();
    // The preset is picked through the dialog's "eq_preset" message, and hiding the dialog applies
    // it.
    w.eqDialog->newValueInQML("eq_preset", "All +5db", QVariant());
    w.eqDialog->hide();
    ASSERT_EQ(CurrentEqPreset.name, "All +5db");

    const qint64 before = lvwin::heardSize();
    w.changePlayPosition(0.5);
    w.playSong();
    ASSERT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->GetPositionSeconds() >= 4.0; }));
    w.pauseSong();
    ASSERT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->IsPaused(); }));
    lvwin::settle();
    const std::vector<float> heard = lvwin::heardSince(before);
    long atFullScale = 0;
    float peak = 0;
    for (float v : heard) {
        peak = std::max(peak, std::fabs(v));
        if (std::fabs(v) >= 1.0f) ++atFullScale;
    }
    // Three seconds of stereo are 2 × 3 × 44100 samples.
    EXPECT_GT(heard.size(), std::size_t(2 * 3 * kRate)) << "3 s and more heard";
    // A peak close to 1 shows the boost really pushed the song into the limiter, so a count of
    // zero at full scale means something.
    EXPECT_GT(peak, 0.95f) << "the boost drove the song to the limiter";
    EXPECT_EQ(atFullScale, 0) << "peak " << peak;

    // The window is shared by the suite and SetUp does not restore these controls or the song, so
    // they are put back here.
    w.newValueInQML("volume", "value", 50);
    w.newValueInQML("pitch", "value", 0.0);
    w.newValueInQML("tempo", "value", 100.0);
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}
