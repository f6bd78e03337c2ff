// The metronome's clicks as the output device hears them.
#include "enginetesthelpers.h"
#include "metronome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

using namespace enginetest;

namespace {

// A 33 ms click: a 1 kHz burst, 16-bit stereo at 44100 Hz.
QString MakeClick()
{
    const QString path = lvtest::MakeTempDir("click") + "/Metronome_beat.wav";
    EXPECT_TRUE(WriteWav(path, Sine(1437 / 44100.0, 1000, 0.8f), 2));
    return path;
}

}  // namespace

TEST(Metronome, AMinuteAt120BpmClicksEvery500MsWithoutDrift)
{
    Device device(6);  // about four times real time
    ASSERT_TRUE(device.opened);
    Metronome metronome(MakeClick());
    EXPECT_EQ(metronome.clickFrames(), 1437);
    metronome.setVolume(100);
    metronome.setBpm(120);
    metronome.startBeats();
    const long start = CapturedFrames(device);
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames(device) - start > 61 * 44100; }, 60000));
    metronome.stopBeats();
    const std::vector<long> onsets = Onsets(device.heard(), 1e-3f, 2000);
    ASSERT_GE(onsets.size(), 120u);
    for (std::size_t i = 1; i < onsets.size(); ++i) ASSERT_EQ(onsets[i] - onsets[i - 1], 22050) << "click " << i;
}

TEST(Metronome, TempoChangeRestartsWithAClickAndStopIsImmediate)
{
    Device device(3);
    ASSERT_TRUE(device.opened);
    Metronome metronome(MakeClick());
    metronome.setVolume(100);
    QElapsedTimer timer;
    timer.start();
    metronome.stopBeats();
    EXPECT_LT(timer.elapsed(), 50) << "stopping a stopped metronome returns at once";

    metronome.setBpm(59.9);  // counts as 59
    metronome.startBeats();
    long start = CapturedFrames(device);
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames(device) - start > 3 * 44100; }, 60000));
    metronome.setBpm(240);
    EXPECT_TRUE(metronome.beatsRunning());
    start = CapturedFrames(device);
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames(device) - start > 44100; }, 60000));
    metronome.stopBeats();
    EXPECT_FALSE(metronome.beatsRunning());
    const std::vector<long> onsets = Onsets(device.heard(), 1e-3f, 2000);
    ASSERT_GE(onsets.size(), 6u);
    // 59 bpm: 1016.95 ms = 44847.46 frames, rounded per click from the first.
    EXPECT_NEAR(onsets[1] - onsets[0], 44847, 1);
    EXPECT_NEAR(onsets[2] - onsets[0], 89695, 1);
    // After the change: a click at once, then every 250 ms.
    const std::size_t n = onsets.size();
    EXPECT_EQ(onsets[n - 1] - onsets[n - 2], 11025);
    EXPECT_EQ(onsets[n - 2] - onsets[n - 3], 11025);
}

// Following a song's stream, the clicks sound with the song frames they are
// laid for, sample for sample: not while the song has not started or runs
// dry, again with the sound after a seam, and across a change of tempo the
// beat in progress ends at the new tempo.
TEST(Metronome, FollowsASongStreamFrameForFrame)
{
    Device device(3);
    ASSERT_TRUE(device.opened);
    Metronome metronome(MakeClick());
    metronome.setVolume(100);
    const lvaudio::Handle song = lvaudio::CreatePushStream(44100, 2);
    ASSERT_NE(song, 0u);
    ASSERT_TRUE(lvaudio::Play(song));  // stalled: nothing produced yet
    metronome.followSong(song, 1000, 120);
    EXPECT_TRUE(metronome.followsSong(song));
    EXPECT_DOUBLE_EQ(metronome.beatBpm(), 120.0);
    // Beats every 22050 frames from song frame 1000; from frame 60000 on
    // silence, and beats again from 70000; from 100000 on 60 BPM: the beat
    // begun at 92050 had 14100 frames to go, which last 28200 now.
    metronome.restartAt(120, 60000, 70000);
    metronome.changeTempoAt(60, 100000);
    EXPECT_DOUBLE_EQ(metronome.beatBpm(), 60.0);
    const std::vector<long> expected{1000, 23050, 45100, 70000, 92050, 128200, 172300};
    // The song: a pulse in its right channel at each of those frames.
    std::vector<std::int16_t> audio(2 * 190000, 0);
    for (long at : expected)
        for (long i = at; i < at + 30; ++i) audio[std::size_t(2 * i + 1)] = 16000;
    ASSERT_TRUE(audiotest::DevicePlays(device, 8192));  // the song has nothing yet
    ASSERT_EQ(lvaudio::PushWrite(song, audio.data(), 50000), 50000);
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::GetState(song) == lvaudio::Stalled; }, 60000));
    ASSERT_TRUE(audiotest::DevicePlays(device, 8192));  // it runs dry for a while
    ASSERT_EQ(lvaudio::PushWrite(song, audio.data() + 2 * 50000, 140000), 140000);
    ASSERT_TRUE(lvaudio::PushEnd(song));
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::GetState(song) == lvaudio::Stopped; }, 60000));
    metronome.stopBeats();
    EXPECT_FALSE(metronome.followsSong(song));
    lvaudio::Free(song);

    // Left: the clicks alone; right less left: the song alone.
    const std::vector<float> heard = device.heard();
    std::vector<float> clicks(heard.size(), 0.0f), beats(heard.size(), 0.0f);
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        clicks[i] = heard[i];
        beats[i] = heard[i + 1] - heard[i];
    }
    const std::vector<long> clickAt = Onsets(clicks, 1e-3f, 2000);
    const std::vector<long> beatAt = Onsets(beats, 0.1f, 2000);
    ASSERT_EQ(beatAt.size(), expected.size());
    ASSERT_EQ(clickAt.size(), expected.size()) << "a click where no beat is, or a beat without one";
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(clickAt[i], beatAt[i], 1) << "click " << i;
}

TEST(Metronome, TempoRulesAndASilentClick)
{
    Metronome metronome(lvtest::MakeTempDir("none") + "/missing.wav");
    EXPECT_EQ(metronome.clickFrames(), 0);
    EXPECT_DOUBLE_EQ(metronome.getBpm(), 60.0);
    metronome.setBpm(0.5);
    metronome.setBpm(0.0);
    metronome.setBpm(-3);
    EXPECT_DOUBLE_EQ(metronome.getBpm(), 60.0) << "tempos below 1 bpm are refused";
    EXPECT_NEAR(metronome.calculateBeatDuration(60), 1000.0, 1e-3);
    EXPECT_NEAR(metronome.calculateBeatDuration(120), 500.0, 1e-3);
    EXPECT_NEAR(metronome.calculateBeatDuration(59), 1016.949, 1e-3);
    EXPECT_EQ(metronome.calculateBeatDuration(0), 0.0);

    Device device(3);
    ASSERT_TRUE(device.opened);
    metronome.setVolume(100);
    metronome.startBeats();
    const long start = CapturedFrames(device);
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames(device) - start > 44100; }, 60000));
    metronome.stopBeats();
    EXPECT_EQ(SoundingFrames(device.heard()), 0) << "without a click the metronome runs silently";
}
