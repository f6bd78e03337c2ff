// The preview player, alone and beside the playing engine.
#include "enginetesthelpers.h"
#include "previewplayer.h"
#include "stretch.h"
#include "stretchplayer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace {
// A sine in one channel of a stereo file, silence in the other.
std::vector<float> OneSided(double seconds, double hz, int channel)
{
    std::vector<float> samples = Sine(seconds, hz, 0.4f);
    for (std::size_t i = std::size_t(1 - channel); i < samples.size(); i += 2) samples[i] = 0.0f;
    return samples;
}
}  // namespace

TEST(PreviewPlayer, OpenPlayStopAndFailures)
{
    const QString dir = lvtest::MakeTempDir("preview ñ 音");
    Device device(5);
    ASSERT_TRUE(device.opened);
    SimpleStreamPlayer player;
    EXPECT_EQ(player.Play(), -1) << "nothing open";
    EXPECT_FALSE(player.IsPlaying());
    player.Stop();  // harmless without a stream

    ASSERT_TRUE(WriteWav(dir + "/first.wav", Sine(3.0, 440, 0.3f), 2));
    ASSERT_TRUE(audiotest::Ffmpeg({"-i", dir + "/first.wav", "-c:a", "flac", dir + "/sécond.flac"}));
    ASSERT_EQ(player.Open(dir + "/first.wav"), 0);
    EXPECT_FALSE(player.IsPlaying()) << "Open does not start playback";
    ASSERT_EQ(player.Play(), 0);
    EXPECT_TRUE(player.IsPlaying());
    Pump(100);
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());

    // Opening another file stops the first one at once.
    ASSERT_EQ(player.Open(dir + "/sécond.flac"), 0);
    EXPECT_EQ(player.GetPath(), dir + "/sécond.flac");
    EXPECT_FALSE(player.IsPlaying());
    ASSERT_EQ(player.Play(), 0);
    EXPECT_TRUE(player.IsPlaying());

    EXPECT_EQ(player.Open(dir + "/missing.wav"), -1);
    EXPECT_FALSE(player.IsPlaying()) << "the previous stream is gone too";
    EXPECT_EQ(player.Play(), -1);
}

TEST(PreviewPlayer, StopRewindsSoPlayStartsAgain)
{
    const QString dir = lvtest::MakeTempDir("rewind");
    // One second of 440 Hz followed by one of 880 Hz: the start is recognisable.
    std::vector<float> samples = Sine(1.0, 440, 0.3f);
    const std::vector<float> tail = Sine(1.0, 880, 0.3f);
    samples.insert(samples.end(), tail.begin(), tail.end());
    ASSERT_TRUE(WriteWav(dir + "/song.wav", samples, 2));
    Device device(5);
    ASSERT_TRUE(device.opened);
    SimpleStreamPlayer player;
    ASSERT_EQ(player.Open(dir + "/song.wav"), 0);
    ASSERT_EQ(player.Play(), 0);
    const long start = CapturedFrames(device);
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames(device) >= start + 44100 / 4; }, 60000));
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    // A pause of silence between the two plays.
    const long stopped = CapturedFrames(device);
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames(device) >= stopped + 44100 / 4; }, 60000));
    ASSERT_EQ(player.Play(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !player.IsPlaying(); }, 60000));
    player.Close();
    const std::vector<float> heard = device.heard();
    const std::vector<long> onsets = Onsets(heard, 1e-3f, 4000);
    ASSERT_EQ(onsets.size(), 2u);
    const long second = onsets[1];
    const auto range = audiotest::SoundingRange(heard, 1e-3f);
    EXPECT_NEAR(range.second - second, 2 * 44100, 2000) << "the whole song again";
    EXPECT_NEAR(Frequency(heard, second + 2000, second + 40000), 440.0, 5.0) << "from its beginning";
}

TEST(PreviewPlayer, PlaysWhileTheEnginePlays)
{
    const QString dir = lvtest::MakeTempDir("both");
    ASSERT_TRUE(WriteWav(dir + "/song.wav", OneSided(3.0, 440, 0), 2));
    ASSERT_TRUE(WriteWav(dir + "/preview.wav", OneSided(3.0, 1000, 1), 2));
    // Real time: faster, the stretch under a sanitizer on a busy machine
    // falls behind the device and the song is heard with gaps.
    Device device;
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    {
        CStretchPlayer engine(&owner);
        SimpleStreamPlayer player;
        ASSERT_EQ(engine.Open(dir + "/song.wav", kStretchQualityBetter, kStretchLambdaP), 0);
        ASSERT_EQ(player.Open(dir + "/preview.wav"), 0);
        ASSERT_TRUE(engine.Play(0));
        ASSERT_EQ(player.Play(), 0);
        ASSERT_TRUE(PumpUntil([&] { return !owner.states.empty() && owner.states.back() == 0; }, 60000));
        ASSERT_TRUE(PumpUntil([&] { return !player.IsPlaying(); }, 60000));
    }
    const std::vector<float> heard = device.heard();
    // Where both sound, the left channel carries the song and the right the preview.
    long from = -1, to = -1;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        if (std::fabs(heard[i]) > 1e-3f && std::fabs(heard[i + 1]) > 1e-3f) {
            if (from < 0) from = long(i / 2);
            to = long(i / 2);
        }
    }
    ASSERT_GT(to - from, 44100) << "more than a second of both at once";
    // The song's pitch over its own sounding frames there: where the stretch
    // falls behind the device all the same, the song pauses in silence, which
    // has no pitch, while the preview plays on.
    std::vector<float> song;
    for (long i = from + 1000; i < to - 1000; ++i) {
        const float left = heard[std::size_t(i) * 2];
        if (std::fabs(left) > 1e-3f) song.insert(song.end(), {left, 0.0f});
    }
    ASSERT_GT(long(song.size() / 2), 44100) << "more than a second of the song there";
    EXPECT_NEAR(Frequency(song, 0, long(song.size() / 2), 0), 440.0, 5.0);
    EXPECT_NEAR(Frequency(heard, from + 1000, to - 1000, 1), 1000.0, 10.0);
}
