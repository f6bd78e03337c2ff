// Hard inputs and formats at extreme ratios, for every band layout: the output
// stays finite and bounded, silence stays silent, and every run ends (with the
// formant warp on).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stretchtestutil.h"

using namespace stretchtest;


TEST(StretchQuality, RobustnessTable)
{
    struct Input {
        const char* name;
        float rate;
        Planar data;
    };
    const size_t n = 1500;
    std::vector<Input> inputs;
    inputs.push_back({"silence", 44100, Planar{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)}});
    inputs.push_back({"dc", 44100, Planar{std::vector<float>(n, 0.7f), std::vector<float>(n, -0.7f)}});
    inputs.push_back({"full-scale noise", 44100, Planar{Noise(n, 11), Noise(n, 12)}});
    inputs.push_back({"8 kHz mono", 8000, Planar{Sine(440, 0.2, 8000)}});
    inputs.push_back({"96 kHz stereo", 96000, Planar{Sine(440, 0.02, 96000), Noise(1920, 5, 0.5)}});
    const double ratios[][2] = {{10.0, 0.1}, {0.1, 10.0}, {10.0, 10.0}, {0.1, 0.1}};
    int index = 0;
    for (int lambda : kLambdas) {
        for (const Input& in : inputs) {
            for (const auto& ratio : ratios) {
                if (index++ % kSweepStride) continue;
                RunOptions o;
                o.lambda = lambda;
                o.quality = (lambda % 2) ? kStretchQualityPreview : kStretchQualityBest;
                o.rate = in.rate;
                o.time = ratio[0];
                o.pitch = ratio[1];
                o.formant = ratio[0] > 1.0 ? 2.5 : 0.4;  // the formant warp runs too
                o.block = 4096;
                o.maxCalls = 2000;
                RunResult r = RunStretch(in.data, o);
                ASSERT_TRUE(r.created) << in.name;
                EXPECT_LT(r.calls, o.maxCalls) << lambda << " " << in.name << " never ended";
                EXPECT_TRUE(AllFinite(r.out)) << lambda << " " << in.name;
                float peak = 0;
                for (const auto& c : r.out)
                    for (float v : c) peak = std::max(peak, std::fabs(v));
                EXPECT_LT(peak, 8.0f) << lambda << " " << in.name << " time " << ratio[0] << " pitch " << ratio[1];
                if (std::string(in.name) == "silence") EXPECT_EQ(peak, 0.0f) << lambda;
            }
        }
    }
}


// Samples that are not numbers, infinite or far beyond any sound, alone or as
// a whole block: every layout ends on time with finite output of the right
// length, and one block after the bad samples it sounds as it would without them.
TEST(StretchQuality, NonFiniteInputLeavesNoTrace)
{
    struct Bad {
        const char* name;
        float value;
        size_t count;
    };
    const Bad bads[] = {{"one NaN", std::nanf(""), 1},
                        {"NaN block", std::nanf(""), 4096},
                        {"+inf", INFINITY, 1},
                        {"-inf block", -INFINITY, 4096},
                        {"3e38", 3e38f, 1}};
    const double rate = 44100;
    const size_t at = 22050;
    int index = 0;
    for (int lambda : kLambdas) {
        RunOptions o;
        o.lambda = lambda;
        o.quality = kStretchQualityBetter;
        o.time = 1.25;
        o.block = 4096;
        o.maxCalls = 500;
        // Tones clear of every layout's band edges.
        const Planar clean{Sine(200, 2.0, rate, 0.5), Sine(1100, 2.0, rate, 0.5)};
        const RunResult reference = RunStretch(clean, o);
        for (const Bad& bad : bads) {
            if (index++ % kSweepStride) continue;
            Planar in = clean;
            for (auto& ch : in)
                for (size_t i = at; i < at + bad.count; ++i) ch[i] = (i % 2) ? bad.value : -bad.value;
            const RunResult r = RunStretch(in, o);
            ASSERT_TRUE(r.created);
            EXPECT_LT(r.calls, o.maxCalls) << lambda << " " << bad.name << " never ended";
            EXPECT_TRUE(AllFinite(r.out)) << lambda << " " << bad.name;
            EXPECT_NEAR(static_cast<double>(r.out[0].size()), 2.0 * rate * 1.25, 2.0) << lambda << " " << bad.name;
            // From one block (and the longest frame) after the bad samples on.
            const size_t from = static_cast<size_t>((at + bad.count) * 1.25) + 4096 + 8192;
            const size_t len = 11025;
            ASSERT_LT(from + len, r.out[0].size());
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(Rms(r.out[c].data() + from, len), Rms(reference.out[c].data() + from, len), 0.02)
                    << lambda << " " << bad.name << " channel " << c;
        }
    }
}
