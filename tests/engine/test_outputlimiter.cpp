// The limiter at the end of the output, heard through SDL's disk driver: what
// the streams play together stays under full scale, however loud their sum,
// and a quiet stream is heard bit for bit, its look-ahead later.
#include "enginetesthelpers.h"
#include "outputlimiter.h"
#include "peaklimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace enginetest;

namespace {

// A push stream playing `seconds` of a tone of 16-bit amplitude `amplitude`.
lvaudio::Handle PlayTone(double seconds, double hz, int amplitude, float volume)
{
    const int rate = 44100, frames = int(seconds * rate);
    std::vector<std::int16_t> tone(std::size_t(2 * frames));
    for (int i = 0; i < frames; ++i)
        tone[std::size_t(2 * i)] = tone[std::size_t(2 * i + 1)] =
            std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    const lvaudio::Handle stream = lvaudio::CreatePushStream(rate, 2, seconds + 1.0);
    EXPECT_NE(stream, 0u);
    EXPECT_EQ(lvaudio::PushWrite(stream, tone.data(), frames), frames);
    EXPECT_TRUE(lvaudio::PushEnd(stream));
    EXPECT_TRUE(lvaudio::SetVolume(stream, volume));
    return stream;
}

// Plays the streams together until all have ended, then frees them.
void PlayTogether(const std::vector<lvaudio::Handle>& streams)
{
    for (lvaudio::Handle s : streams) EXPECT_TRUE(lvaudio::Play(s));
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (lvaudio::Handle s : streams)
                if (lvaudio::GetState(s) != lvaudio::Stopped) return false;
            return true;
        },
        20000));
    for (lvaudio::Handle s : streams) lvaudio::Free(s);
}

}  // namespace

TEST(OutputLimiter, WhatPlaysTogetherStaysUnderFullScaleAndQuietSoundPassesBitForBit)
{
    Device device(1);
    ASSERT_TRUE(device.opened);
    ASSERT_TRUE(InstallOutputLimiter());
    ASSERT_TRUE(InstallOutputLimiter()) << "a second call changes nothing";
    // Quiet (-6 dBFS), then two loud tones whose sum, raised by a volume
    // above unity, lies far over full scale.
    PlayTogether({PlayTone(1.0, 1000, 16384, 1.0f)});
    PlayTogether({PlayTone(1.0, 440, 30000, 1.5f), PlayTone(1.0, 660, 30000, 1.0f)});
    const std::vector<float> heard = device.heard();

    float peak = 0;
    long atFullScale = 0;
    for (float v : heard) {
        peak = std::max(peak, std::fabs(v));
        if (std::fabs(v) >= 1.0f) ++atFullScale;
    }
    EXPECT_EQ(atFullScale, 0);
    EXPECT_LE(peak, PeakLimiter::kCeiling);
    EXPECT_GT(peak, 0.9f) << "the loud part was heard";

    // The quiet second, sample for sample.
    long first = 0;
    while (first < long(heard.size() / 2) && heard[std::size_t(2 * first)] == 0.0f) ++first;
    ASSERT_LT(first + 44100, long(heard.size() / 2));
    long differing = 0;
    for (int i = 1; i < 44100; ++i) {
        const float want = float(std::lround(16384 * std::sin(2 * M_PI * 1000.0 * i / 44100))) / 32768.0f;
        // The first sample of the tone is 0: the capture's first sounding frame is sample 1.
        if (heard[std::size_t(2 * (first + i - 1))] != want || heard[std::size_t(2 * (first + i - 1) + 1)] != want)
            ++differing;
    }
    EXPECT_EQ(differing, 0);
}
