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

