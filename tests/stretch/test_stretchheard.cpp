// What a musician hears, on files made by sox: clicks stay where the tempo
// puts them at 25, 50 and 200 %, on every layout, and the notes of a
// sustained chord keep their pitch on the layouts whose method allows it.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "stretchtestutil.h"
#include "stretchtiming.h"
#include "stretchwav.h"
#include "testsupport.h"

using namespace stretchtest;

namespace {

const double kRate = 44100;

// A sox-made file (in sox's repeatable mode, so that its noise is the same on
// every run) as one channel of samples; empty when sox or the read fails.
std::vector<float> SoxSignal(const QString& name, const QStringList& synth)
{
    const QString dir = lvtest::MakeTempDir("stretch heard");
    const QString path = dir + "/" + name;
    const lvtest::ProcessResult r =
        lvtest::Run("sox", QStringList{"-R", "-n", "-r", QString::number(kRate), "-c", "1", "-b", "32", path} + synth);
    if (r.exitCode != 0 || r.crashed) return {};
    const WavInfo info = ReadWav(path);
    return info.samples;
}

// Clicks of 12 ms of noise fading out every 262 ms, over silence.
const std::vector<float>& Clicks()
{
    static const std::vector<float> clicks =
        SoxSignal("clicks.wav", {"synth", "0.012", "whitenoise", "fade", "l", "0", "0.012", "0.012", "pad", "0.05",
                                 "0.2", "repeat", "11", "norm", "-3"});
    return clicks;
}

// C major (C4 E4 G4, equal temperament) held for 2 s.
const double kChord[] = {261.63, 329.63, 392.0};
const std::vector<float>& Chord()
{
    static const std::vector<float> chord = SoxSignal(
        "chord.wav", {"synth", "2", "sine", "261.63", "sine", "mix", "329.63", "sine", "mix", "392", "norm", "-6"});
    return chord;
}

}  // namespace

// Every click is heard within 3 ms of where the time ratio puts it (what the
// play position, the cursor and the metronome assume), and the output is as
// long as the input times the time ratio. A layout a case: under the
// sanitizers CTest runs them side by side.
class StretchHeardClicks : public ::testing::TestWithParam<int> {};

TEST_P(StretchHeardClicks, StayInTime)
{
    const std::vector<float>& clicks = Clicks();
    ASSERT_GT(clicks.size(), static_cast<size_t>(3 * kRate));
    const int lambda = kLambdas[GetParam()];
    int index = GetParam() * 6;  // the sweep's rows over all layouts, 6 a layout
    for (double tempo : {25.0, 50.0, 200.0}) {
        for (int quality : {kStretchQualityPreview, kStretchQualityBest}) {
            if (index++ % kSweepStride) continue;
            RunOptions o;
            o.lambda = lambda;
            o.quality = quality;
            o.time = 100.0 / tempo;
            const RunResult r = RunStretch(Planar{clicks}, o);
            ASSERT_TRUE(r.created);
            const double t = AppliedTime(lambda, o.time);
            const double err = TimingErrorMs(clicks, r.out[0], kRate, t, std::min(60.0, 75.0 * t));
            EXPECT_LE(std::fabs(err), 3.0) << Label(lambda, quality) << " tempo " << tempo;
            EXPECT_LE(std::fabs(r.out[0].size() - clicks.size() * t), 2.0)
                << Label(lambda, quality) << " tempo " << tempo << " length";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StretchHeardClicks, ::testing::Range(0, int(std::size(kLambdas))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(kLambdas[info.param]);
                         });

// Each note of a held chord stays within 2 cents, slower, faster and
// transposed, on the phase-vocoder layouts (P, and T within its clamps). The
// overlap-added layouts keep their pitch by jumping a whole period of the mix;
// no period fits all notes of an equal-tempered chord, so there each note is
// pulled toward a harmonic of that period.
TEST(StretchHeard, ChordKeepsItsPitch)
{
    const std::vector<float>& chord = Chord();
    ASSERT_GT(chord.size(), static_cast<size_t>(1.9 * kRate));
    struct Row {
        double tempo, semitones;
    };
    const Row rows[] = {{50, 0}, {100, 3}, {200, -5}, {67, 7}};
    for (int lambda : {kStretchLambdaP, kStretchLambdaT}) {
        for (const Row& row : rows) {
            RunOptions o;
            o.lambda = lambda;
            o.time = 100.0 / row.tempo;
            o.pitch = std::pow(2.0, row.semitones / 12.0);
            const RunResult r = RunStretch(Planar{chord}, o);
            ASSERT_TRUE(r.created);
            const size_t skip = static_cast<size_t>(0.25 * kRate), len = static_cast<size_t>(0.5 * kRate);
            ASSERT_GE(r.out[0].size(), skip + len);
            const double pitch = AppliedPitch(lambda, o.pitch);
            for (double hz : kChord) {
                const double f = MeasurePitch(r.out[0].data() + skip, len, kRate, hz * pitch, 40);
                EXPECT_NEAR(Cents(f, hz * pitch), 0.0, 2.0)
                    << lambda << " tempo " << row.tempo << " semitones " << row.semitones << " note " << hz;
            }
        }
    }
}
