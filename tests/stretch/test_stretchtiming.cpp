// Where the stretched output is heard and how long it is: every layout, at
// tempos from 25 to 400 % and with transposition, puts the clicks and tone
// bursts of its input where the time ratio wants them, and ends where the
// input ends.
#include <gtest/gtest.h>

#include <cstdio>

#include "stretchtestutil.h"
#include "stretchtiming.h"

using namespace stretchtest;

namespace {

struct TimingCase {
    double time;
    double pitch;
};

// Tempo 25..400 % (time ratio 4..0.25), some with transposition.
const TimingCase kTimingCases[] = {{4.0, 1.0},  {2.0, 1.0},  {1.6667, 1.0}, {1.3333, 1.122}, {1.0, 1.0},
                                   {0.6667, 1.0}, {0.5, 0.749}, {0.25, 1.0}, {2.0, 0.749}, {1.3333, 1.0}};

// How far from its place a click or burst may be heard: within 3 ms, so that
// what is heard is where the position (and with it the cursor, the loop edges
// and the metronome) says. Every layout places attacks at their stretched
// time.
const double kTolerance = 3.0;

}  // namespace

class StretchTiming : public ::testing::TestWithParam<int> {};

// Heard where the position says, at every quality, and exactly as long as
// the input times the time ratio.
TEST_P(StretchTiming, OutputIsInTimeWithTheSource)
{
    const int lambda = GetParam();
    const double rate = 44100.0;
    const std::vector<float> clicks = ClickTrain(4.5, rate);
    const std::vector<float> bursts = ToneBursts(4.5, rate);
    int index = 0;
    for (int quality : kQualities) {
        for (const TimingCase& c : kTimingCases) {
            // Every case at the best quality, every other one at the others
            // (sanitized builds: the best quality only).
            const bool lighter =
                quality != kStretchQualityBest && (kSweepStride > 1 || (&c - kTimingCases + quality) % 2);
            if (index++ % kSweepStride || lighter) continue;
            for (const std::vector<float>* src : {&clicks, &bursts}) {
                RunOptions o;
                o.lambda = lambda;
                o.quality = quality;
                o.time = c.time;
                o.pitch = c.pitch;
                const RunResult r = RunStretch(Planar{*src}, o);
                ASSERT_TRUE(r.created);
                const double t = AppliedTime(lambda, c.time);
                // Within less than half the shortest gap between two clicks or bursts.
                const double err = TimingErrorMs(*src, r.out[0], rate, t, std::min(60.0, 75.0 * t));
                EXPECT_LE(std::fabs(err), kTolerance) << Label(lambda, quality) << " time " << c.time << " pitch "
                                               << c.pitch << (src == &clicks ? " clicks" : " bursts");
                const double lengthError = static_cast<double>(r.out[0].size()) - src->size() * t;
                EXPECT_LE(std::fabs(lengthError), 2.0 + 1.0 / AppliedPitch(lambda, c.pitch))
                    << Label(lambda, quality) << " time " << c.time << " pitch " << c.pitch << " length";
                if (std::getenv("LV_STRETCH_TIMING_PRINT"))
                    std::printf("%s time %.4f pitch %.3f %s: %+.2f ms, length %+.0f\n", Label(lambda, quality).c_str(),
                                c.time, c.pitch, src == &clicks ? "clicks" : "bursts", err, lengthError);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StretchTiming, ::testing::ValuesIn(kLambdas));
