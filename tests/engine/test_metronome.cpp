// The metronome's clicks as the output device hears them.
#include "enginetesthelpers.h"
#include "metronome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace enginetest;

namespace {

// A 33 ms click: a 1 kHz burst, 16-bit stereo at 44100 Hz; in both
// channels, or in the one given alone.
QString MakeClick(int onlyChannel = -1)
{
    const QString path = lvtest::MakeTempDir("click") + "/Metronome_beat.wav";
    std::vector<float> click = Sine(1437 / 44100.0, 1000, 0.8f);
    if (onlyChannel >= 0)
        for (std::size_t i = std::size_t(1 - onlyChannel); i < click.size(); i += 2) click[i] = 0.0f;
    EXPECT_TRUE(WriteWav(path, click, 2));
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

// Five minutes of beats at tempi that are no whole number of beats per
// minute, 10 and 400 % of a song at 116.9 BPM, from two metronomes at once
// (the one's click in the left channel, the other's in the right): click k of
// each lies k x 60 / bpm seconds after its first, to the frame. They follow a
// song stream that holds all five minutes from the start, so the device (some
// twenty times faster than real time) never waits for the song.
TEST(Metronome, FiveMinutesAtFractionalTempiStayOnTheirGrid)
{
    constexpr int kRate = 44100;
    constexpr long kFrames = 5 * 60 * kRate;
    struct Row {
        double bpm;
        int channel;
    };
    const Row rows[] = {{11.69, 0}, {467.6, 1}};
    Device device(1);
    ASSERT_TRUE(device.opened);
    const lvaudio::Handle song = lvaudio::CreatePushStream(kRate, 2, kFrames / double(kRate) + 1.0);
    ASSERT_NE(song, 0u);
    const std::vector<std::int16_t> silence(2 * std::size_t(kFrames), 0);
    ASSERT_EQ(lvaudio::PushWrite(song, silence.data(), kFrames), kFrames);
    ASSERT_TRUE(lvaudio::PushEnd(song));
    std::vector<std::unique_ptr<Metronome>> metronomes;
    for (const Row& row : rows) {
        metronomes.push_back(std::make_unique<Metronome>(MakeClick(row.channel)));
        metronomes.back()->setVolume(100);
        metronomes.back()->followSong(song, 0, row.bpm);
    }
    ASSERT_TRUE(lvaudio::Play(song));
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::GetState(song) == lvaudio::Stopped; }, 300000));
    for (auto& metronome : metronomes) metronome->stopBeats();
    lvaudio::Free(song);

    const std::vector<float> heard = device.heard();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bpm);
        std::vector<float> channel(heard.size(), 0.0f);
        for (std::size_t i = std::size_t(row.channel); i < heard.size(); i += 2) channel[i] = heard[i];
        const std::vector<long> onsets = Onsets(channel, 1e-3f, 1000);
        ASSERT_FALSE(onsets.empty());
        const double beat = 60.0 * kRate / row.bpm;
        // Each click's number counted from the one before, so that a missing
        // click or a drift cannot make it another's.
        long k = 0, worst = 0;
        for (std::size_t i = 1; i < onsets.size(); ++i) {
            k += std::lround(double(onsets[i] - onsets[i - 1]) / beat);
            worst = std::max(worst, std::labs(onsets[i] - onsets[0] - std::lround(double(k) * beat)));
        }
        EXPECT_LE(worst, 1) << "frames off the grid, the worst of " << onsets.size() << " clicks";
        EXPECT_GT(double(onsets.back() - onsets.front()), kFrames - 2 * beat) << "clicks to the end";
        EXPECT_GE(double(onsets.size()), 0.9 * kFrames / beat) << "clicks heard";
    }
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

    metronome.setBpm(59.9);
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
    // 59.9 bpm: 1001.67 ms = 44173.62 frames, rounded per click from the first.
    EXPECT_NEAR(onsets[1] - onsets[0], 44174, 1);
    EXPECT_NEAR(onsets[2] - onsets[0], 88347, 1);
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
    EXPECT_NEAR(metronome.calculateBeatDuration(97.5), 615.385, 1e-3);
    EXPECT_NEAR(metronome.calculateBeatDuration(59.9), 1001.669, 1e-3);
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
