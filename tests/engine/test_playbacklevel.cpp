// What the playback engine lets through, heard through SDL's disk driver: a
// loud mastered song played slower is never clipped, and samples of a float
// file that are not numbers or beyond any sound do not silence the rest.
#include "enginetesthelpers.h"
#include "stretch.h"
#include "stretchplayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace enginetest;

namespace {

// A dense mix mastered to full scale: bass, chords, lead and drum hits, the
// whole scaled so that its loudest samples sit at full scale.
std::vector<float> LoudMix(double seconds)
{
    const int rate = 44100;
    const long frames = long(seconds * rate);
    std::vector<float> stereo(std::size_t(frames) * 2);
    uint32_t seed = 4242;
    for (long i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double beat = std::fmod(t, 0.5);
        seed = seed * 1664525u + 1013904223u;
        const double noise = (seed >> 8) / 8388608.0 - 1.0;
        const double kick = std::sin(2 * M_PI * 55 * t) * std::exp(-beat / 0.08);
        const double snare = noise * std::exp(-std::fmod(t + 0.25, 0.5) / 0.05);
        double chord = 0;
        for (double hz : {261.63, 329.63, 392.0, 523.25}) chord += 0.25 * std::sin(2 * M_PI * hz * t);
        const double lead = std::sin(2 * M_PI * 880 * t + 2 * std::sin(2 * M_PI * 5 * t));
        stereo[2 * i] = float(kick + 0.6 * snare + 0.5 * chord + 0.3 * lead);
        stereo[2 * i + 1] = float(kick + 0.5 * snare + 0.6 * chord + 0.2 * lead);
    }
    float peak = 0;
    for (float v : stereo) peak = std::max(peak, std::fabs(v));
    for (float& v : stereo) v /= peak;
    return stereo;
}

long FullScale(const std::vector<float>& samples)
{
    long n = 0;
    for (float v : samples)
        if (std::fabs(v) >= 32766.5f / 32768.0f) ++n;
    return n;
}

class PlaybackLevel : public testing::Test {
protected:
    void SetUp() override { dir = lvtest::MakeTempDir("playback level"); }
    std::vector<float> Play(const QString& path, int tempo, int lambda)
    {
        Device device(1);
        EXPECT_TRUE(device.opened);
        TestOwner owner;
        {
            CStretchPlayer engine(&owner);
            EXPECT_EQ(engine.Open(path, kStretchQualityBetter, lambda), 0);
            EXPECT_TRUE(engine.SetTempo(tempo));
            EXPECT_TRUE(engine.Play(0));
            EXPECT_TRUE(PumpUntil([&] { return !owner.states.empty() && owner.states.back() == 0; }, 60000));
        }
        return Sounding(device.heard());
    }
    QString dir;
};

}  // namespace

// At 75 % every layout's output of a song at full scale overshoots; what is
// heard has no sample at full scale, and all of the song is there.
TEST_F(PlaybackLevel, LoudSongPlayedSlowerIsNeverClipped)
{
    const std::vector<float> song = LoudMix(4.0);
    const QString path = dir + "/loud.wav";
    ASSERT_TRUE(WriteWav(path, song, 2));
    ASSERT_GT(FullScale(song), 0) << "the fixture reaches full scale";
    for (int lambda : {kStretchLambdaP, kStretchLambdaL3, kStretchLambdaT}) {
        const std::vector<float> heard = Play(path, 75, lambda);
        EXPECT_EQ(FullScale(heard), 0) << lambda;
        EXPECT_NEAR(heard.size() / 2 / 44100.0, 4.0 / 0.75, 0.1) << lambda;
    }
}

// A float file with a sample that is not a number, an infinite one or one of
// 3e38 plays on normally after it.
TEST_F(PlaybackLevel, NonFiniteSamplesDoNotSilenceTheSong)
{
    const struct {
        const char* name;
        float value;
    } rows[] = {{"nan", std::numeric_limits<float>::quiet_NaN()},
                {"inf", std::numeric_limits<float>::infinity()},
                {"huge", 3e38f}};
    for (const auto& row : rows) {
        std::vector<float> song = Sine(3.0, 440, 0.5f);
        song[2 * 44100] = row.value;
        song[2 * 44100 + 3] = -row.value;
        const QString path = dir + "/" + row.name + ".wav";
        ASSERT_TRUE(WriteWav(path, song, 2, 44100, true));
        const std::vector<float> heard = Play(path, 100, kStretchLambdaV);
        EXPECT_NEAR(heard.size() / 2 / 44100.0, 3.0, 0.1) << row.name;
        for (float v : heard) ASSERT_TRUE(std::isfinite(v)) << row.name;
        // The second after the bad samples sounds as the second before them.
        EXPECT_NEAR(Rms(heard, 66150, 110250), Rms(heard, 22050, 66150), 0.02) << row.name;
    }
}
