// The transient layout and the phase vocoder keep attacks where they belong and
// sharp: noise bursts at known times come out at their stretched times, rising
// quickly, with little smeared ahead of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "stretchcore.h"
#include "stretchtestutil.h"
#include "stretchtransientprocessor.h"

using namespace stretchtest;

namespace {

const double kRate = 44100;

struct Summary {
    double worstErrorMs = 0, meanRiseMs = 0, meanPreEcho = 0;
};

Summary Stretch(int lambda, double time, const Planar& in, const std::vector<double>& onsets)
{
    RunOptions o;
    o.lambda = lambda;
    o.time = time;
    RunResult r = RunStretch(in, o);
    EXPECT_TRUE(r.created);
    Summary s;
    int n = 0;
    for (double t : onsets) {
        const double expected = t * time;
        if ((expected + 0.1) * kRate > r.out[0].size()) break;
        Onset on = MeasureOnset(r.out[0], kRate, expected);
        if (getenv("LV_DEBUG_ONSETS")) std::printf("  %d t=%.3f peak %.2f err %.2f rise %.2f pre %.4f\n", lambda, expected, on.peakMs, on.errorMs, on.riseMs, on.preEcho);
        s.worstErrorMs = std::max(s.worstErrorMs, std::fabs(on.errorMs));
        s.meanRiseMs += on.riseMs;
        s.meanPreEcho += on.preEcho;
        ++n;
    }
    EXPECT_GT(n, 3);
    if (n) {
        s.meanRiseMs /= n;
        s.meanPreEcho /= n;
    }
    return s;
}

}  // namespace

// At tempo 50 % and 200 % every burst starts within a few milliseconds of where
// it belongs, rises within 2 ms and is hardly smeared ahead of its start, with
// the transient layout and with the phase vocoder (which smeared it over its
// long frames, rising in 12-21 ms with five times the energy ahead, before it
// placed attacks and kept their shape).
TEST(StretchTransient, BurstOnsetsStayInPlaceAndSharp)
{
    std::vector<double> onsets;
    const Planar in = Bursts(2.0, kRate, &onsets);
    for (double time : {2.0, 0.5}) {
        for (int lambda : {kStretchLambdaT, kStretchLambdaP}) {
            const Summary s = Stretch(lambda, time, in, onsets);
            std::printf("layout %d time %.1f: error %.1f ms rise %.2f ms pre-echo %.4f\n", lambda, time, s.worstErrorMs,
                        s.meanRiseMs, s.meanPreEcho);
            EXPECT_LT(s.worstErrorMs, 6.0) << lambda << " time " << time;
            EXPECT_LT(s.meanRiseMs, 2.0) << lambda << " time " << time;
            EXPECT_LT(s.meanPreEcho, 0.04) << lambda << " time " << time;
        }
    }
}

// A note and, a moment later, a hi-hat, bar after bar: every hi-hat is heard
// where it belongs at 75 and 50 %, on the phase vocoder and the overlap-added
// layouts, also when the note's attack was placed just before it (such an
// attack was once given up as unplaceable and heard 20-47 ms off).
TEST(StretchTransient, AttackSoonAfterAnotherStaysInPlace)
{
    const double seconds = 6.0;
    std::vector<float> x(static_cast<size_t>(seconds * kRate), 0.0f);
    std::vector<double> hats;
    uint32_t seed = 5;
    const double gaps[] = {0.06, 0.07, 0.08};
    int k = 0;
    for (double t = 0.2; t + 0.4 < seconds; t += 0.4, ++k) {
        const size_t note = static_cast<size_t>(t * kRate);
        for (size_t i = 0; i < static_cast<size_t>(0.35 * kRate); ++i)
            x[note + i] += static_cast<float>(0.25 * std::sin(2 * M_PI * 150.0 * i / kRate) * std::exp(-(i / kRate) / 0.15));
        const double hat = t + gaps[k % 3];
        hats.push_back(hat);
        const size_t h = static_cast<size_t>(hat * kRate);
        for (size_t i = 0; i < static_cast<size_t>(0.03 * kRate); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (seed >> 8) / 8388608.0 - 1.0;
            x[h + i] += static_cast<float>(0.8 * noise * std::exp(-(i / kRate) / 0.004));
        }
    }
    const Planar in{x, x};
    for (int lambda : {kStretchLambdaP, kStretchLambdaV, kStretchLambdaL3}) {
        for (double time : {1.3333, 2.0}) {
            RunOptions o;
            o.lambda = lambda;
            o.time = time;
            const RunResult r = RunStretch(in, o);
            ASSERT_TRUE(r.created);
            double worst = 0;
            for (double hat : hats) {
                if ((hat * time + 0.1) * kRate > r.out[0].size()) break;
                worst = std::max(worst, std::fabs(MeasureOnset(r.out[0], kRate, hat * time).errorMs));
            }
            EXPECT_LT(worst, 3.0) << lambda << " time " << time;
        }
    }
}

// A steady tone gives no onsets after the first hops, and the read position
// follows the ideal position; time 8 is processed as 4 and pitch 3 as 2.
TEST(StretchTransient, SteadyToneAndClamps)
{
    Source src;
    src.data = Planar{Sine(330, 3.0, kRate), Sine(330, 3.0, kRate)};
    StretchCore core(2, static_cast<float>(kRate), kStretchQualityBest);
    core.Configure(kStretchLambdaT, kStretchQualityBest);
    ASSERT_EQ(core.Init(&Source::Callback), 0);
    core.Reset(true);
    StretchTransientProcessor tp(static_cast<float>(kRate), 2, 4);
    ASSERT_EQ(tp.Init(), 0);
    EXPECT_EQ(tp.TransformSize(), 4096);
    std::vector<float> l(8192), r(8192);
    float* p[2] = {l.data(), r.data()};
    int onsetsAfterStart = 0;
    for (int k = 0; k < 60; ++k) {
        const int n = tp.Hop(p, &src, 8.0, 3.0, &core);
        ASSERT_EQ(n, 512);  // H / pitch 2
        if (k == 3) onsetsAfterStart = tp.OnsetCount();  // the tone's start is an attack
        const double a = 1024.0 / (2.0 * 4.0);
        const double lead = 0.5 * 4096 * (1.0 / 8.0 - 1.0);
        // An onset moves the read ahead by H - a; it is pulled back by at most a/2 a hop.
        if (k > 25) EXPECT_LE(std::fabs(tp.ReadPosition() - (tp.IdealPosition() + lead)), a / 2 + 1) << k;
    }
    EXPECT_EQ(tp.OnsetCount(), onsetsAfterStart);
}
