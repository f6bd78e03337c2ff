// The bands of the multi-band layouts add up whole: a sine sweep and steady
// tones at the band edges keep their level through the band split, at tempo
// 100 % and slower or faster, where every band jumps by its own periods.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stretchsweep.h"
#include "stretchtestutil.h"

using namespace stretchtest;

namespace {

struct Spread {
    double lowDb = 1e9, highDb = -1e9, lowHz = 0, highHz = 0;
    double Db() const { return highDb - lowDb; }
};

Spread SweepSpread(int lambda, int quality, double time, double rate, double pitch = 1.0, double seconds = 16.0)
{
    Sweep sweep;
    sweep.seconds = seconds;
    sweep.to = std::min(16000.0, 0.45 * rate);
    RunOptions o;
    o.lambda = lambda;
    o.quality = quality;
    o.rate = static_cast<float>(rate);
    o.time = time;
    o.pitch = pitch;
    const RunResult r = RunStretch(Planar{sweep.Make(rate)}, o);
    std::vector<double> centres;
    const std::vector<double> db = sweep.LevelsDb(r.out[0], rate, time, 12, &centres);
    Spread s;
    for (size_t b = 0; b < db.size(); ++b) {
        if (std::isnan(db[b])) continue;
        if (db[b] < s.lowDb) s.lowDb = db[b], s.lowHz = centres[b];
        if (db[b] > s.highDb) s.highDb = db[b], s.highHz = centres[b];
    }
    return s;
}

}  // namespace

// A log sweep 40 Hz - 16 kHz through layout L5 keeps its level within 0.5 dB
// (in 1/12-octave steps) at three qualities, at tempo 100, 75 and 50 %. Before
// the bands read between samples and jumped by whole periods of what they share,
// their edges lost 1-4 dB on average and up to 25 dB for moments away from 100 %.
TEST(StretchBands, L5SweepIsFlat)
{
    struct Case {
        int quality;
        double tempo;
    };
    const Case cases[] = {{kStretchQualityGood, 100},  {kStretchQualityBetter, 100}, {kStretchQualityBest, 100},
                          {kStretchQualityGood, 75},   {kStretchQualityBetter, 75},  {kStretchQualityBest, 75},
                          {kStretchQualityGood, 50},   {kStretchQualityBetter, 50},  {kStretchQualityBest, 50}};
    int index = 0;
    for (const Case& c : cases) {
        if (index++ % kSweepStride) continue;
        const Spread s = SweepSpread(kStretchLambdaL5, c.quality, 100.0 / c.tempo, 44100);
        EXPECT_LT(s.Db(), 0.5) << Label(kStretchLambdaL5, c.quality) << " tempo " << c.tempo << ": " << s.lowDb
                               << " dB at " << s.lowHz << " Hz, " << s.highDb << " dB at " << s.highHz << " Hz";
    }
}

// Transposed up 3 semitones the L5 sweep (over 20 s) stays within 0.5 dB too.
// A gliding tone at a band edge is seen a few per cent apart by the two bands'
// blocks of different lengths; when their jumps only lined up within 1 %, the
// 600 Hz edge lost up to 1.2 dB at the Good quality (+3 semitones).
TEST(StretchBands, L5SweepIsFlatWhenTransposed)
{
    struct Case {
        int quality;
        double semitones;
    };
    const Case cases[] = {{kStretchQualityGood, 3}, {kStretchQualityBetter, 3}, {kStretchQualityBest, 3}};
    int index = 0;
    for (const Case& c : cases) {
        if (index++ % kSweepStride) continue;
        const Spread s = SweepSpread(kStretchLambdaL5, c.quality, 1.0, 44100, std::pow(2.0, c.semitones / 12.0), 20.0);
        EXPECT_LT(s.Db(), 0.5) << Label(kStretchLambdaL5, c.quality) << " " << c.semitones << " st: " << s.lowDb
                               << " dB at " << s.lowHz << " Hz, " << s.highDb << " dB at " << s.highHz << " Hz";
    }
}

// At tempo 100 % every layout's bands add up within 0.5 dB, also at 48 and
// 96 kHz, where the narrow bands' overlap-add weight used to be rounded down
// and made them up to 1.2 dB louder at the better qualities. A row each: the
// rows at 96 kHz are the longest runs of this file, and CTest runs them side by side.
struct LayoutAtRate {
    int index;
    const char* name;
    int lambda;
    double rate;
};

class StretchBandsAtRate : public ::testing::TestWithParam<LayoutAtRate> {};

TEST_P(StretchBandsAtRate, SweepIsFlat)
{
    const LayoutAtRate& c = GetParam();
    if (c.index % kSweepStride) GTEST_SKIP() << "every " << kSweepStride << ". row in a sanitized build";
    const Spread s = SweepSpread(c.lambda, kStretchQualityBest, 1.0, c.rate);
    EXPECT_LT(s.Db(), 0.5) << Label(c.lambda, kStretchQualityBest) << " at " << c.rate << " Hz: " << s.lowDb
                           << " dB at " << s.lowHz << " Hz, " << s.highDb << " dB at " << s.highHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(EveryRate, StretchBandsAtRate,
                         ::testing::Values(LayoutAtRate{0, "L5At96000", kStretchLambdaL5, 96000},
                                           LayoutAtRate{1, "L4At96000", kStretchLambdaL4, 96000},
                                           LayoutAtRate{2, "L2At96000", kStretchLambdaL2, 96000},
                                           LayoutAtRate{3, "VAt96000", kStretchLambdaV, 96000},
                                           LayoutAtRate{4, "L5At48000", kStretchLambdaL5, 48000},
                                           LayoutAtRate{5, "L3At48000", kStretchLambdaL3, 48000}),
                         [](const ::testing::TestParamInfo<LayoutAtRate>& info) { return std::string(info.param.name); });

// A steady tone at each L5 band edge keeps a steady level at tempo 75 % and
// at +3 semitones: its lowest 50 ms stay within 0.5 dB of its mean (the two
// bands that share it stay in phase instead of beating).
TEST(StretchBands, ToneAtBandEdgeDoesNotBeat)
{
    const double rate = 44100;
    const double edges[] = {350, 600, 720, 864, 1036, 1791, 2579, 3715, 6419, 9244};
    struct Setting {
        double time, pitch;
    };
    const Setting settings[] = {{1.0 / 0.75, 1.0}, {1.0, std::pow(2.0, 3 / 12.0)}};
    int index = 0;
    for (const Setting& set : settings) {
        for (double edge : edges) {
            if (index++ % kSweepStride) continue;
            // Just below the edge, in the lower band's falling ramp.
            const double hz = edge * 0.97;
            RunOptions o;
            o.lambda = kStretchLambdaL5;
            o.time = set.time;
            o.pitch = set.pitch;
            const RunResult r = RunStretch(Planar{Sine(hz, 1.6 / set.time, rate, 0.25)}, o);
            const auto& y = r.out[0];
            const size_t from = static_cast<size_t>(0.4 * rate), to = static_cast<size_t>(1.5 * rate);
            ASSERT_GT(y.size(), to) << hz;
            const double mean = Rms(y.data() + from, to - from);
            double lowest = 1e9;
            const size_t w = static_cast<size_t>(0.05 * rate);
            for (size_t a = from; a + w <= to; a += w / 2) lowest = std::min(lowest, Rms(y.data() + a, w));
            EXPECT_GT(20 * std::log10(lowest / mean), -0.5) << hz << " Hz, time " << set.time << " pitch " << set.pitch;
            EXPECT_NEAR(20 * std::log10(mean / (0.25 / std::sqrt(2.0))), 0.0, 1.0) << hz << " Hz level";
        }
    }
}
