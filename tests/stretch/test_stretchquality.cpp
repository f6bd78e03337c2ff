// What the library does to real signals: output length, channel identity,
// reset and determinism, and that upward pitch shifts do not alias.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stretchtestutil.h"

using namespace stretchtest;


// The output of a whole input is its length times the time ratio (within one
// hop), and nothing is lost at the end: a short last block comes back as a
// partial count, and the callback is never asked again after it reported the end.
TEST(StretchQuality, OutputLengthFollowsInput)
{
    struct Case {
        int lambda;
        double time;
        double pitch;
        int frames;
    };
    const Case cases[] = {{kStretchLambdaP, 2.0, 1.0, 44100},     {kStretchLambdaV, 0.5, 1.5, 30011},
                          {kStretchLambdaL2, 1.0, 1.0, 12345},    {kStretchLambdaL5, 1.37, 0.8, 50000},
                          {kStretchLambdaT, 0.7, 1.2, 40000},     {kStretchLambdaT, 8.0, 1.0, 20000},
                          {kStretchLambdaL3, 1.0, 1.0, 100},      {kStretchLambdaP, 0.25, 4.0, 44100}};
    for (const Case& c : cases) {
        RunOptions o;
        o.lambda = c.lambda;
        o.time = c.time;
        o.pitch = c.pitch;
        o.block = 5000;
        Planar in{Noise(c.frames, 7, 0.3), Noise(c.frames, 8, 0.3)};
        RunResult r = RunStretch(in, o);
        ASSERT_TRUE(r.created);
        const double expected = c.frames * AppliedTime(c.lambda, c.time);
        const double hop = 1100.0 / AppliedPitch(c.lambda, c.pitch);
        EXPECT_NEAR(static_cast<double>(r.out[0].size()), expected, hop)
            << c.lambda << " time " << c.time << " pitch " << c.pitch;
        EXPECT_EQ(r.lastResult, 0);
        EXPECT_EQ(r.callsAfterEnd, 0);
    }
}

// Identical channels stay identical (up to rounding) for every layout.
TEST(StretchQuality, IdenticalChannelsStayIdentical)
{
    std::vector<float> mono = Noise(15000, 3, 0.4);
    std::vector<float> tone = Sine(330, 15000 / 44100.0, 44100, 0.4);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] += tone[i];
    for (int lambda : kLambdas) {
        RunOptions o;
        o.lambda = lambda;
        o.time = 1.3;
        o.pitch = 1.12;
        o.formant = lambda == kStretchLambdaV ? 1.3 : 1.0;
        RunResult r = RunStretch(Planar{mono, mono}, o);
        ASSERT_TRUE(r.created);
        ASSERT_EQ(r.out[0].size(), r.out[1].size());
        double worst = 0, peak = 0;
        for (size_t i = 0; i < r.out[0].size(); ++i) {
            worst = std::max(worst, double(std::fabs(r.out[0][i] - r.out[1][i])));
            peak = std::max(peak, double(std::fabs(r.out[0][i])));
        }
        EXPECT_GT(peak, 0.05) << lambda;
        EXPECT_LT(worst, 1e-4) << lambda;
    }
}

// The same input gives the same output bit for bit, from a second instance and
// from the same instance after a full reset.
TEST(StretchQuality, ResetAndRepeatGiveIdenticalOutput)
{
    Planar in{Noise(20000, 21, 0.3), Sine(500, 20000 / 44100.0, 44100)};
    for (int lambda : kLambdas) {
        Source src, other;
        src.data = other.data = in;
        StretchInstance* st = StretchCreate(lambda, kStretchQualityBest, 2, 44100, &Source::Callback, &src);
        StretchInstance* st2 = StretchCreate(lambda, kStretchQualityBest, 2, 44100, &Source::Callback, &other);
        ASSERT_NE(st, nullptr);
        ASSERT_NE(st2, nullptr);
        auto take = [](StretchInstance* s, std::vector<float>& dst) {
            StretchSetPropertyValue(kStretchPropertyPitchRatio, 1.25, s);
            StretchSetPropertyValue(kStretchPropertyTimeRatio, 1.5, s);
            StretchSetPropertyValue(kStretchPropertyFormantRatio, 1.0, s);
            std::vector<float> l(8192), r(8192);
            float* p[2] = {l.data(), r.data()};
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(StretchProcess(p, 8192, s), 8192);
                dst.insert(dst.end(), l.begin(), l.end());
                dst.insert(dst.end(), r.begin(), r.end());
            }
        };
        std::vector<float> first, second, fresh;
        take(st, first);
        StretchResetState(1, st);
        src.position = 0;
        src.endReported = false;
        take(st, second);
        take(st2, fresh);
        StretchRelease(st);
        StretchRelease(st2);
        EXPECT_TRUE(first == second) << lambda << ": reset differs from a fresh instance";
        EXPECT_TRUE(first == fresh) << lambda << ": two instances differ";
    }
}

// Raising the pitch never folds energy above the new Nyquist frequency back
// into the audible band.
TEST(StretchQuality, PitchUpDoesNotAlias)
{
    const double rate = 44100;
    std::vector<float> high = Sine(15000, 0.5, rate, 0.5);
    for (int lambda : kLambdas) {
        RunOptions o;
        o.lambda = lambda;
        o.pitch = 2.0;  // 15 kHz would become 30 kHz: nothing of it may remain
        RunResult r = RunStretch(Planar{high}, o);
        ASSERT_TRUE(r.created);
        const auto& out = r.out[0];
        ASSERT_GT(out.size(), 20000u);
        const double rms = Rms(out.data() + 6000, 12000);
        EXPECT_LT(rms, 0.5 / std::sqrt(2.0) * 0.01) << lambda << ": folded energy " << rms;
    }
}
