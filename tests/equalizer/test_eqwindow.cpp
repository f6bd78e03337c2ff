// The equaliser in the real main window: the EQ button brings up
// "Professional EQ", the loop dialog gets its preset names, and a slider move
// while the song plays is heard at once in what SDL's disk driver wrote.
#include "eqdlg.h"
#include "lvaudio.h"
#include "stretchplayer.h"
#include "looprecord.h"
#include "wavectrl.h"
#include "windowfixture.h"

#include <cmath>

namespace {

class EqWindowTest : public ::testing::Test {
protected:
    // One main window serves every test of the suite, so each test undoes what it changes: the
    // dialog is hidden, the left volume reset and the loops cleared.
    static void SetUpTestSuite() { lvwin::openWindow("eqwindow", 8.0); }
    static void TearDownTestSuite() { lvwin::closeWindow(); }
};

// RMS of one channel over frames samples of interleaved stereo, where frame i of channel c is at
// 2*i+c; the caller keeps frame+frames inside the data.
double Rms(const std::vector<float>& stereo, long frame, int channel, long frames)
{
    double sum = 0;
    for (long i = frame; i < frame + frames; ++i) sum += double(stereo[std::size_t(2 * i + channel)]) * stereo[std::size_t(2 * i + channel)];
    return std::sqrt(sum / double(frames));
}

}  // namespace

TEST_F(EqWindowTest, EqButtonsBringUpProfessionalEq)
{
    MainWindow& w = lvwin::window();
    ASSERT_NE(w.eqDialog, nullptr);
    EXPECT_TRUE(w.eqDialog->isHidden());
    // Show, hide and show again, with the dialog checked visible after each click.
    for (const char* element : {"ribbon_equalizer_show", "ribbon_equalizer_hide", "ribbon_equalizer_show"}) {
        w.clickedInQML(element);
        EXPECT_TRUE(w.eqDialog->isVisible()) << element;
        EXPECT_TRUE(w.eqDialog->windowTitle().startsWith("Professional EQ"));
    }
    EXPECT_EQ(w.eqPresetNames().size(), 71);
    LV_PRESET_DATA p;
    EXPECT_TRUE(w.copyEqPresetByName("Rock Bass +", &p));
    EXPECT_EQ(p.values[7], 8.28);
    w.eqDialog->hide();
}

TEST_F(EqWindowTest, SliderMoveWhilePlayingIsHeardAtOnce)
{
    MainWindow& w = lvwin::window();
    const lvaudio::Handle stream = w.hostEngine()->GetPlaybackStream();
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(w.eqDialog->playbackEffects().stream(), stream) << "the song's stream carries the effects";
    const qint64 from = lvwin::heardSize();
    w.changePlayPosition(0.5);
    w.playSong();
    // Positions count frames at 44100 per second, so this waits for one second of playback; 35280
    // below is 0.8 s.
    ASSERT_TRUE(lvwin::waitFor([stream] { return lvaudio::Position(stream) >= 44100; }));
    const std::int64_t movedAt = lvaudio::Position(stream);
    // Only the left volume drops, so the right channel stays the reference.
    w.eqDialog->newValueInQML("All", "L", -60);  // the left volume: -60 dB
    // 0.8 s of the stream played past the move.
    ASSERT_TRUE(lvwin::waitFor([stream, movedAt] { return lvaudio::Position(stream) >= movedAt + 35280; }));
    w.pauseSong();
    ASSERT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->IsPaused(); }));
    lvwin::settle();
    // Restores the left volume for the later tests.
    w.eqDialog->newValueInQML("All", "L", 0);

    const std::vector<float> heard = lvwin::heardSince(from);
    const long frames = long(heard.size() / 2);
    long start = 0;
    while (start < frames && std::fabs(heard[std::size_t(2 * start + 1)]) < 0.01f) ++start;
    ASSERT_LT(start, frames) << "nothing was heard";
    long dropped = -1;
    const long window = 441;
    // Starting 4410 frames (0.1 s) before the move, 10 ms windows are checked every 110 frames,
    // about 2.5 ms.
    for (long at = start + long(movedAt) - 4410; at + window < frames; at += 110) {
        const double right = Rms(heard, at, 1, window);
        // The drop counts when the right channel is clearly playing and the left is below a tenth
        // of it, 20 dB down.
        if (right > 0.1 && Rms(heard, at, 0, window) < right * 0.1) {
            dropped = at - start;
            break;
        }
    }
    ASSERT_GE(dropped, 0) << "the move was never heard";
    // Within 4410 frames, 100 ms; dividing by 44.1 reports the delay in milliseconds.
    EXPECT_LE(dropped - movedAt, 4410) << "heard " << (dropped - movedAt) / 44.1 << " ms after the move";
    // A window starting up to one window before the move may already hold the drop.
    EXPECT_GE(dropped - movedAt, -window) << "heard before the move";
}

TEST_F(EqWindowTest, ExportRendersALoopWithItsPreset)
{
    MainWindow& w = lvwin::window();
    w.getChart()->ClearLoops(false);
    LoopRecord loop;
    loop.label = "Quiet";
    loop.start = 2.0;
    loop.end = 4.0;
    loop.tempo = 10000;
    ASSERT_TRUE(w.copyEqPresetByName("All -10db", &loop.preset));
    ASSERT_GE(w.getChart()->AddLoopRecord(loop, false), 0);
    const QString target = lvtest::MakeTempDir("export") + "/song.wav";
    w.exportBitrate = -1;
    ASSERT_TRUE(w.exportAudioFile(target, -1));
    // Cleared again so the later tests see no loops.
    w.getChart()->ClearLoops(false);
    const lvaudio::Handle decoded = lvaudio::OpenDecoder(target);
    ASSERT_NE(decoded, 0u);
    std::vector<float> rendered(std::size_t(2 * lvaudio::Length(decoded)));
    lvaudio::Read(decoded, rendered.data(), lvaudio::Length(decoded));
    lvaudio::Free(decoded);
    ASSERT_GE(rendered.size(), std::size_t(2 * 44100 * 6));
    // Left channel RMS over a second before the loop (0.5 to 1.5 s) and over a second inside it
    // (2.5 to 3.5 s).
    const double outside = Rms(rendered, 44100 / 2, 0, 44100), inside = Rms(rendered, 44100 * 5 / 2, 0, 44100);
    EXPECT_LT(20 * std::log10(inside / outside), -4.5) << "the loop is rendered with every band 5 dB down";
    // 4.5 to 5.5 s, after the loop ends at 4 s, must be within 2% of the level before it.
    EXPECT_NEAR(Rms(rendered, 44100 * 9 / 2, 0, 44100), outside, outside * 0.02) << "after the loop: flat again";
}
