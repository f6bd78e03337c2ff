// Pitch accuracy of stretched sines for every band layout and quality.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stretchtestutil.h"

using namespace stretchtest;


// A stretched sine keeps the expected pitch within 2 cents for every layout and
// quality across the tempo and pitch range.
TEST(StretchQuality, PitchOfStretchedSine)
{
    struct Case {
        double tempo;      // percent
        double semitones;
    };
    const Case cases[] = {{25, 24}, {400, -24}, {75, 3.5}, {160, -7}};
    const double rate = 44100, hz = 440;
    int index = 0;
    for (int lambda : kLambdas) {
        for (int quality : kQualities) {
            for (const Case& c : cases) {
                if (index++ % kSweepStride) continue;
                RunOptions o;
                o.lambda = lambda;
                o.quality = quality;
                o.time = 100.0 / c.tempo;
                o.pitch = std::pow(2.0, c.semitones / 12.0);
                const double time = AppliedTime(lambda, o.time);
                const double seconds = 0.7 / time + 0.1;  // about 0.7 s of output
                Planar in{Sine(hz, seconds, rate)};
                RunResult r = RunStretch(in, o);
                ASSERT_TRUE(r.created);
                const auto& out = r.out[0];
                const size_t skip = static_cast<size_t>(0.25 * rate), len = static_cast<size_t>(0.4 * rate);
                ASSERT_GE(out.size(), skip + len) << Label(lambda, quality);
                const double expected = hz * AppliedPitch(lambda, o.pitch);
                const double measured = MeasurePitch(out.data() + skip, len, rate, expected);
                EXPECT_NEAR(Cents(measured, expected), 0.0, 2.0)
                    << Label(lambda, quality) << " tempo " << c.tempo << " semitones " << c.semitones
                    << " measured " << measured << " expected " << expected;
            }
        }
    }
}

