// What the window shows for a song's BPM, from the song file to the choice:
// full arrangements at slow, medium and fast tempi with and without drums
// come out at their tempo (octave included) without a question; songs
// whose pulse is strongest every other beat or once a bar of three still
// show their beat (a question may offer the slower pulse); songs too
// short to measure, faint noise and a steady tone get no estimate and no
// question; the lvbpm tool prints the same.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

#include "analysiscopies.h"
#include "arrangement.h"
#include "beatdetector.h"
#include "bpmdecision.h"
#include "songmaker.h"
#include "testsupport.h"

namespace {

// The window's road: the reduced copies, the detection, the choice.
BpmChoice ChooseForFile(const QString& path)
{
    const QString folder = lvtest::MakeTempDir("copies");
    const std::string key = QFile::encodeName(folder + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(folder + "/b.wav").toStdString();
    if (MakeAnalysisCopies(QFile::encodeName(path).toStdString(), key, bpm, {}, {}) != AnalysisCopyResult::Made)
        return BpmChoice();
    BeatDetector detector;
    return ChooseBpm(detector.analyseFile(bpm));
}

struct TempoRow {
    const char* what;
    double bpm;
    bool drums;
    int tonic;
    bool minor;
    unsigned seed;
    int rate;
    double seconds = 36;
    bool slowerPulseAsked = false;  // a question may offer the slower pulse
};

// The row's song rendered and put through the window's road.
BpmChoice ChooseForRow(const TempoRow& row, QString* what)
{
    lvtest::ArrangementSpec spec;
    spec.bpm = row.bpm;
    spec.drums = row.drums;
    spec.tonic = row.tonic;
    spec.minor = row.minor;
    spec.seconds = row.seconds;
    spec.seed = row.seed;
    const QString wav = lvtest::MakeArrangedSong(lvtest::MakeTempDir("song"), "song", spec, row.rate, what);
    EXPECT_FALSE(wav.isEmpty());
    return wav.isEmpty() ? BpmChoice() : ChooseForFile(wav);
}

class ArrangedSongs : public ::testing::TestWithParam<TempoRow> {};

TEST_P(ArrangedSongs, ShownAtTheirTempo)
{
    const TempoRow row = GetParam();
    QString what;
    const BpmChoice choice = ChooseForRow(row, &what);
    ASSERT_TRUE(choice.known) << what.toStdString();
    EXPECT_NEAR(choice.bpm, row.bpm, 0.04 * row.bpm) << what.toStdString();
    if (row.slowerPulseAsked && choice.ask) EXPECT_LT(choice.alternative, choice.bpm) << what.toStdString();
    else EXPECT_FALSE(choice.ask) << what.toStdString() << ": asks " << choice.bpm << " or " << choice.alternative;
}

INSTANTIATE_TEST_SUITE_P(
    Tempi, ArrangedSongs,
    ::testing::Values(TempoRow{"slow_drums", 64, true, 7, false, 11, 44100}, TempoRow{"slow", 72, false, 2, true, 12, 44100},
                      TempoRow{"medium_drums", 112, true, 9, true, 13, 44100},
                      TempoRow{"medium", 96, false, 3, false, 14, 44100},
                      TempoRow{"fast_drums", 176, true, 5, false, 15, 44100},
                      TempoRow{"fast", 150, false, 11, true, 16, 44100},
                      TempoRow{"low_rate_8k", 104, true, 4, true, 7, 8000},
                      TempoRow{"low_rate_22k", 88, false, 1, false, 18, 22050}),
    [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// Songs without drums whose onsets pulse most strongly once every other beat
// (funk at 134) or once a bar (a waltz at 166), where the beats in between
// sound in the treble: the beat is shown; a question may offer the slower
// pulse, never in place of the beat.
INSTANTIATE_TEST_SUITE_P(StrongerSlowPulse, ArrangedSongs,
                         ::testing::Values(TempoRow{"funk_134", 134, false, 4, false, 1515, 44100, 90, true},
                                           TempoRow{"waltz_166", 166, false, 1, true, 2519, 44100, 45, true}),
                         [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// Songs without drums whose strongest pulse is not the beat: a waltz at 200
// whose tempo curve names two thirds of it, slow waltzes at 64 and 72 and a
// slow pop song at 55 whose eighths pulse most.
INSTANTIATE_TEST_SUITE_P(MetreAndOctave, ArrangedSongs,
                         ::testing::Values(TempoRow{"waltz_200", 200, false, 9, false, 2523, 44100, 40},
                                           TempoRow{"slow_waltz_64", 64, false, 6, false, 3503, 44100, 90},
                                           TempoRow{"pop_55", 55, false, 4, true, 11501, 44100, 45},
                                           TempoRow{"slow_waltz_72", 72, false, 8, false, 7505, 44100, 40}),
                         [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// Inputs with nothing to count: no estimate, and so no question.
TEST(NoBeat, TooShortFaintNoiseAndASteadyTone)
{
    const QString folder = lvtest::MakeTempDir("nobeat");
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/short.wav", 120, 20.0, 44100, 2));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/noise.wav", {"synth", "40", "whitenoise", "vol", "0.001"}));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/sine.wav", {"synth", "40", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/silence.wav", {"trim", "0", "40"}));
    for (const char* file : {"short.wav", "noise.wav", "sine.wav", "silence.wav"}) {
        const BpmChoice choice = ChooseForFile(folder + "/" + file);
        EXPECT_FALSE(choice.known) << file << " gave " << choice.bpm;
        EXPECT_FALSE(choice.ask) << file;
    }
}

#ifdef LVBPM_PATH
TEST(NoBeat, ToolPrintsTheBpmOrADash)
{
    const QString folder = lvtest::MakeTempDir("tool");
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/click.wav", 120, 40.0, 44100, 2));
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/short.wav", 120, 20.0, 44100, 2));
    QFile text(folder + "/text.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("RIFF....WAVEjunk");
    text.close();
    const struct {
        QStringList args;
        QByteArray out;
        int exitCode;
    } rows[] = {
        {{folder + "/click.wav"}, "120\n", 0},
        {{folder + "/short.wav"}, "-\n", 0},
        {{folder + "/text.wav"}, "-\n", 2},
        {{}, "", 1},
    };
    for (const auto& row : rows) {
        const lvtest::ProcessResult r = lvtest::Run(LVBPM_PATH, row.args);
        EXPECT_EQ(r.out, row.out) << row.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, row.exitCode) << row.args.join(' ').toStdString();
    }
}
#endif

}  // namespace
