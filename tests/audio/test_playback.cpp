// Push streams, players, the mixer and capture, heard through SDL's disk
// driver: every test opens the device with its own capture file and reads
// back what would have been heard (32-bit float stereo, 44100 Hz).
#include "audiotesthelpers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cmath>
#include <thread>

using namespace lvaudio;
using audiotest::DiskDevice;
using audiotest::ReadCapture;
using audiotest::WaitUntil;

namespace {

constexpr int kBuffer = 1024;  // device buffer of the tests' device

std::vector<std::int16_t> Dc(std::int64_t frames, int channels, std::int16_t value)
{
    return std::vector<std::int16_t>(std::size_t(frames) * channels, value);
}

// Frames of the capture whose left and right samples are near (l, r).
long CountFrames(const std::vector<float>& heard, float l, float r, float tolerance = 1e-4f)
{
    long n = 0;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2)
        if (std::fabs(heard[i] - l) <= tolerance && std::fabs(heard[i + 1] - r) <= tolerance) ++n;
    return n;
}

bool PlaysOut(Handle h, int ms = 60000)
{
    return WaitUntil([h] { return GetState(h) == Stopped; }, ms);
}

TEST(Playback, PushStreamStatesPositionPauseAndStop)
{
    DiskDevice device;
    ASSERT_TRUE(device.opened) << ErrorText(LastError());
    EXPECT_EQ(GetDeviceInfo().driver, "disk");
    Handle h = CreatePushStream(44100, 2);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetState(h), Stopped);
    EXPECT_EQ(Position(h), 0);
    EXPECT_FALSE(Pause(h)) << "nothing to pause";

    ASSERT_TRUE(Play(h));
    EXPECT_EQ(GetState(h), Stalled) << "playing with an empty queue";
    const auto data = Dc(26460, 2, 8192);  // 0.6 s at 0.25
    ASSERT_EQ(PushWrite(h, data.data(), 26460), 26460);
    ASSERT_TRUE(WaitUntil([h] { return Position(h) >= 4410; }, 60000));
    EXPECT_EQ(GetState(h), Playing);

    const std::int64_t playedBeforePause = Position(h);
    ASSERT_TRUE(Pause(h));
    EXPECT_EQ(GetState(h), Paused);
    ASSERT_TRUE(audiotest::DevicePlays(device, 4096));  // the fade-out has been played
    const std::int64_t pausedAt = Position(h);
    EXPECT_LE(pausedAt - playedBeforePause, 44100 * 4 / 1000 + 2048) << "only the pause's fade-out plays on";
    ASSERT_TRUE(audiotest::DevicePlays(device, 44100 / 8));
    EXPECT_EQ(Position(h), pausedAt) << "a paused stream consumes nothing";
    Levels levels;
    ASSERT_TRUE(GetLevels(h, &levels));
    EXPECT_EQ(levels.left, 0.0f);

    ASSERT_TRUE(Play(h));
    ASSERT_TRUE(WaitUntil([h] { return GetState(h) == Stalled; }, 60000)) << "the queue ran dry";
    ASSERT_TRUE(PushEnd(h));
    EXPECT_EQ(GetState(h), Stopped) << "an empty queue with the end mark has ended";
    EXPECT_EQ(Position(h), 26460) << "position counts consumed frames";

    // Stop empties the queue and sets the position back to 0.
    ASSERT_EQ(PushWrite(h, data.data(), 8820), 8820);
    EXPECT_EQ(QueuedFrames(h), 8820);
    ASSERT_TRUE(Stop(h));
    EXPECT_EQ(QueuedFrames(h), 0);
    EXPECT_EQ(Position(h), 0);
    EXPECT_EQ(GetState(h), Stopped);
    ASSERT_TRUE(Play(h));
    EXPECT_EQ(GetState(h), Stalled) << "the end mark went with the stop";
    Free(h);

    const std::vector<float> heard = ReadCapture(device.close());
    // Every frame heard once, none lost in the pause, which fades out and in
    // over 4 ms each way so that it does not click.
    long heardFrames = 0;
    float steepest = 0.0f;  // between the first frame heard and the last one
    std::size_t first = heard.size(), last = 0;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        if (heard[i] <= 1e-4f) continue;
        ++heardFrames;
        first = std::min(first, i);
        last = i;
    }
    for (std::size_t i = first + 2; i <= last; i += 2) steepest = std::max(steepest, std::fabs(heard[i] - heard[i - 2]));
    EXPECT_EQ(heardFrames, 26460);
    EXPECT_GE(CountFrames(heard, 0.25f, 0.25f), 26460 - 2 * 44100 * 4 / 1000);
    EXPECT_LT(steepest, 0.25f / 8) << "a click at the pause or the resume";
}

TEST(Playback, VolumeAndPanChangeAudioThatIsAlreadyQueued)
{
    DiskDevice device;
    ASSERT_TRUE(device.opened);
    Handle h = CreatePushStream(44100, 2);
    const auto data = Dc(44100, 2, 16384);  // 1 s at 0.5, queued at once
    ASSERT_EQ(PushWrite(h, data.data(), 44100), 44100);
    ASSERT_TRUE(PushEnd(h));
    ASSERT_TRUE(Play(h));
    ASSERT_TRUE(WaitUntil([h] { return Position(h) >= 13000; }, 60000));
    Levels levels;
    GetLevels(h, &levels);
    EXPECT_NEAR(levels.left, 0.5f, 1e-4f);
    const std::int64_t before = Position(h);
    ASSERT_TRUE(SetVolume(h, 0.5f));
    const std::int64_t after = Position(h);
    EXPECT_EQ(GetVolume(h), 0.5f);
    ASSERT_TRUE(WaitUntil([h] { return Position(h) >= 26000; }, 60000));
    GetLevels(h, &levels);
    EXPECT_NEAR(levels.right, 0.25f, 1e-4f);
    const std::int64_t beforePan = Position(h);
    ASSERT_TRUE(SetPan(h, 1.0f));
    const std::int64_t afterPan = Position(h);
    EXPECT_FALSE(SetPan(h, 1.5f));
    EXPECT_EQ(LastError(), ErrIllegalParam);
    ASSERT_TRUE(PlaysOut(h));
    Free(h);

    const std::vector<float> heard = ReadCapture(device.close());
    const long full = CountFrames(heard, 0.5f, 0.5f);
    const long half = CountFrames(heard, 0.25f, 0.25f);
    const long right = CountFrames(heard, 0.0f, 0.25f);
    EXPECT_EQ(full + half + right, 44100);
    // Each change is heard within one device buffer (the buffer being mixed
    // at that moment may already have counted its frames as consumed).
    EXPECT_GE(full, before - kBuffer);
    EXPECT_LE(full, after + kBuffer);
    EXPECT_GE(full + half, beforePan - kBuffer);
    EXPECT_LE(full + half, afterPan + kBuffer);
}

TEST(Playback, DspAddedWhilePlayingChangesQueuedAudio)
{
    DiskDevice device;
    ASSERT_TRUE(device.opened);
    Handle h = CreatePushStream(44100, 2);
    const auto data = Dc(66150, 2, 16384);  // 1.5 s at 0.5
    ASSERT_EQ(PushWrite(h, data.data(), 66150), 66150);
    ASSERT_TRUE(PushEnd(h));
    ASSERT_TRUE(Play(h));
    ASSERT_TRUE(WaitUntil([h] { return Position(h) >= 13000; }, 60000));
    const std::int64_t before = Position(h);
    EXPECT_GT(QueuedFrames(h), 22050) << "the producer is far ahead of the listener";
    std::atomic<int> calls{0};
    DspHandle invert = AddDsp(h, [&calls](float* s, int n, int ch) {
        ++calls;
        for (int i = 0; i < n * ch; ++i) s[i] = -s[i];
    });
    const std::int64_t after = Position(h);
    ASSERT_NE(invert, 0u);
    ASSERT_TRUE(WaitUntil([h] { return Position(h) >= 44100; }, 60000));
    ASSERT_TRUE(RemoveDsp(h, invert));
    const int callsWhenRemoved = calls;
    ASSERT_TRUE(PlaysOut(h));
    EXPECT_EQ(calls, callsWhenRemoved) << "a removed procedure is never called again";
    Free(h);

    const std::vector<float> heard = ReadCapture(device.close());
    const long plain = CountFrames(heard, 0.5f, 0.5f);
    const long inverted = CountFrames(heard, -0.5f, -0.5f);
    EXPECT_EQ(plain + inverted, 66150);
    EXPECT_GT(inverted, 20000);
    // The frames before the procedure came are plain, then it is heard within one buffer.
    std::size_t firstInverted = 0;
    while (firstInverted < heard.size() && heard[firstInverted] > -0.25f) ++firstInverted;
    const long plainBefore = CountFrames(std::vector<float>(heard.begin(), heard.begin() + firstInverted), 0.5f, 0.5f);
    EXPECT_GE(plainBefore, before - kBuffer);
    EXPECT_LE(plainBefore, after + kBuffer);
}

TEST(Playback, StreamsAreMixedAndConvertedToTheDevice)
{
    DiskDevice device;
    ASSERT_TRUE(device.opened);
    Handle a = CreatePushStream(44100, 2);
    Handle b = CreatePushStream(48000, 1);  // mono at another rate
    const auto dataA = Dc(44100, 2, 8192);  // 1 s at 0.25
    const auto dataB = Dc(24000, 1, 16384);  // 0.5 s at 0.5
    ASSERT_EQ(PushWrite(a, dataA.data(), 44100), 44100);
    ASSERT_EQ(PushWrite(b, dataB.data(), 24000), 24000);
    PushEnd(a);
    PushEnd(b);
    ASSERT_TRUE(Play(a));
    ASSERT_TRUE(Play(b));
    ASSERT_TRUE(PlaysOut(a));
    ASSERT_TRUE(PlaysOut(b));
    EXPECT_EQ(Position(b), 24000) << "position in the stream's own frames";
    Free(a);
    Free(b);

    const std::vector<float> heard = ReadCapture(device.close());
    const long both = CountFrames(heard, 0.75f, 0.75f, 0.01f);
    // 0.5 s at 48000 Hz lasts 22050 frames at 44100 Hz (the resampler rings a little at the edges).
    EXPECT_NEAR(double(both), 22050.0, 60.0);
    EXPECT_NEAR(double(CountFrames(heard, 0.25f, 0.25f, 0.01f)), 44100.0 - 22050.0, 60.0);
}

TEST(Playback, AProducerThatIsAheadWaits)
{
    DiskDevice device;
    ASSERT_TRUE(device.opened);
    Handle h = CreatePushStream(44100, 2, 0.25);
    const auto data = Dc(44100, 2, 100);
    ASSERT_TRUE(Play(h));
    std::atomic<bool> writing{true};
    std::int64_t written = -1;
    std::thread producer([&] {
        written = PushWrite(h, data.data(), 44100);
        writing = false;
    });
    std::int64_t mostQueued = 0;
    QElapsedTimer timer;
    timer.start();
    while (writing) {
        mostQueued = std::max(mostQueued, QueuedFrames(h));
        QThread::msleep(2);
    }
    const qint64 elapsed = timer.elapsed();
    producer.join();
    EXPECT_EQ(written, 44100);
    EXPECT_LE(mostQueued, 11025) << "the queue is bounded";
    EXPECT_GE(elapsed, 500) << "the producer waited for the device";

    // A waiting producer gives up when its cancel flag is set, or the stream is freed.
    ASSERT_TRUE(Stop(h));
    // With its flag set a producer queues nothing, though there is room: one
    // that cuts the queue after setting the flag finds nothing of a write in
    // progress after its cut.
    const std::atomic<bool> set{true};
    EXPECT_EQ(PushWrite(h, data.data(), 44100, &set), 0);
    EXPECT_EQ(QueuedFrames(h), 0);
    std::atomic<bool> cancel{false};
    std::thread cancelled([&] { written = PushWrite(h, data.data(), 44100, &cancel); });
    ASSERT_TRUE(WaitUntil([h] { return QueuedFrames(h) == 11025; }, 60000));
    cancel = true;
    cancelled.join();
    EXPECT_EQ(written, 11025);
    // Freed while it waits for room: it returns what it had queued. The queue
    // filling up says the producer is inside its write (a stream freed before
    // that is no stream to it).
    ASSERT_TRUE(Stop(h));
    std::thread freed([&] { written = PushWrite(h, data.data(), 44100); });
    ASSERT_TRUE(WaitUntil([h] { return QueuedFrames(h) == 11025; }, 60000));
    Free(h);
    freed.join();
    EXPECT_EQ(written, 11025);
}

// Frames of `frames` silent stereo frames with a 20-frame pulse of `value`
// in one channel (0 left, 1 right) at each of `at`.
std::vector<std::int16_t> Pulses(std::int64_t frames, int channel, std::int16_t value,
                                 const std::vector<std::int64_t>& at)
{
    std::vector<std::int16_t> data(std::size_t(frames) * 2, 0);
    for (std::int64_t start : at)
        for (std::int64_t i = start; i < std::min(frames, start + 20); ++i) data[std::size_t(2 * i + channel)] = value;
    return data;
}

// Capture frames at which one channel rises above 0.1.
std::vector<long> Rises(const std::vector<float>& heard, int channel)
{
    std::vector<long> out;
    for (std::size_t i = 2; i + 1 < heard.size(); i += 2)
        if (std::fabs(heard[i + channel]) > 0.1f && std::fabs(heard[i - 2 + channel]) <= 0.1f) out.push_back(long(i / 2));
    return out;
}

// A follower sounds with its leader's frames: its pulses land on the
// leader's, sample for sample, although the leader starts late, runs dry in
// the middle and pauses, and although part of the follower comes too late.
TEST(Playback, AFollowerIsHeardWithItsLeadersFrames)
{
    DiskDevice device;
    ASSERT_TRUE(device.opened);
    Handle leader = CreatePushStream(44100, 2);
    Handle follower = CreatePushStream(44100, 2);
    Handle other = CreatePushStream(48000, 2);
    ASSERT_TRUE(leader && follower && other);
    EXPECT_FALSE(FollowStream(other, leader, 0));
    EXPECT_EQ(LastError(), ErrFormat) << "a follower plays at its leader's rate";
    EXPECT_FALSE(FollowStream(leader, leader, 0));
    EXPECT_EQ(FollowerFrame(follower, 0), -1);
    EXPECT_EQ(LastError(), ErrNotAvail) << "follows nothing yet";

    // The follower's frame f goes with the leader's frame 1000 + f.
    ASSERT_TRUE(Play(leader));
    ASSERT_TRUE(FollowStream(follower, leader, 1000));
    EXPECT_FALSE(FollowStream(other, follower, 0));
    EXPECT_EQ(LastError(), ErrNotAvail) << "a follower leads nothing";
    ASSERT_TRUE(Play(follower));
    EXPECT_EQ(FollowerFrame(follower, 31000), 30000);
    const std::vector<std::int64_t> beats{2000, 12000, 31000, 52000, 70000};
    std::vector<std::int64_t> followerBeats;
    for (std::int64_t b : beats) followerBeats.push_back(b - 1000);
    const auto lead = Pulses(80000, 1, 16384, beats);
    const auto follow = Pulses(79000, 0, 16384, followerBeats);
    // The follower is queued first, and nothing of it sounds while the
    // leader has nothing (the device plays on meanwhile).
    ASSERT_EQ(PushWrite(follower, follow.data(), 20000), 20000);
    ASSERT_TRUE(audiotest::DevicePlays(device, 8192));
    EXPECT_EQ(Position(follower), 0);
    // The leader's first part, then it runs dry.
    ASSERT_EQ(PushWrite(leader, lead.data(), 20000), 20000);
    ASSERT_TRUE(WaitUntil([leader] { return GetState(leader) == Stalled; }, 60000));
    ASSERT_TRUE(audiotest::DevicePlays(device, 4096));
    EXPECT_EQ(Position(follower), 19000) << "the follower stalls with its leader";
    ASSERT_EQ(PushWrite(leader, lead.data() + 40000, 60000), 60000);
    // The follower's next part comes late: what the leader has played by
    // then is skipped, and the rest lands in step.
    ASSERT_TRUE(WaitUntil([leader] { return Position(leader) >= 36000; }, 60000));
    ASSERT_EQ(PushWrite(follower, follow.data() + 40000, 59000), 59000);
    // A pause of the leader pauses both.
    ASSERT_TRUE(WaitUntil([leader] { return Position(leader) >= 45000; }, 60000));
    ASSERT_TRUE(Pause(leader));
    ASSERT_TRUE(audiotest::DevicePlays(device, 8192));
    const std::int64_t pausedAt = Position(follower);
    ASSERT_TRUE(audiotest::DevicePlays(device, 4096));
    EXPECT_EQ(Position(follower), pausedAt);
    ASSERT_TRUE(Play(leader));
    ASSERT_TRUE(PushEnd(leader));
    ASSERT_TRUE(PlaysOut(leader));
    ASSERT_TRUE(audiotest::DevicePlays(device, 4096));
    EXPECT_EQ(Position(follower), 79000) << "the follower went as far as its leader";

    // A Stop of the leader keeps them in step: the leader's next frame goes
    // with the follower's next one.
    ASSERT_TRUE(Stop(leader));
    EXPECT_EQ(FollowerFrame(follower, 0), 79000);
    ASSERT_TRUE(FollowStream(follower, 0, 0));
    EXPECT_EQ(FollowerFrame(follower, 0), -1) << "untied";
    Free(leader);
    Free(follower);
    Free(other);

    const std::vector<float> heard = ReadCapture(device.close());
    const std::vector<long> heardLead = Rises(heard, 1);
    const std::vector<long> heardFollow = Rises(heard, 0);
    ASSERT_EQ(heardLead.size(), beats.size());
    // The follower's pulse at leader frame 31000 was queued too late.
    ASSERT_EQ(heardFollow.size(), beats.size() - 1);
    EXPECT_EQ(heardFollow[0], heardLead[0]);
    EXPECT_EQ(heardFollow[1], heardLead[1]);
    EXPECT_EQ(heardFollow[2], heardLead[3]);
    EXPECT_EQ(heardFollow[3], heardLead[4]);
}

// PushCutAt keeps what plays before a frame and says where the next write plays.
// A producer that waits for room in a follower's queue while the device runs
// the queue dry and past it (a thread the machine held up): what it still had
// to queue is for moments the device has passed and is dropped, so nothing
// of it is heard out of step. Blocks of 4096 frames against a queue of 1024
// make the device pass the queue within one block.
TEST(Playback, AFollowersProducerHeldUpWhileItsQueueRunsDryQueuesNothingLate)
{
    const QString file = lvtest::MakeTempDir("disk") + "/heard.raw";
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(file));
    ASSERT_TRUE(InitDevice(44100, 4096));
    ASSERT_EQ(GetDeviceInfo().bufferFrames, 4096);
    Handle leader = CreatePushStream(44100, 2);
    Handle follower = CreatePushStream(44100, 2, 1024 / 44100.0);
    ASSERT_TRUE(leader && follower);
    ASSERT_TRUE(FollowStream(follower, leader, 0));
    ASSERT_TRUE(Play(follower));
    // In the device's first block the follower's pulse at 500 lies in what
    // its queue holds, the one at 2000 after it.
    const auto lead = Pulses(40960, 1, 16384, {500});
    const auto follow = Pulses(8192, 0, 16384, {500, 2000});
    ASSERT_EQ(PushWrite(leader, lead.data(), 40960), 40960);
    ASSERT_TRUE(PushEnd(leader));
    std::int64_t written = 0;
    std::thread producer([&] { written = PushWrite(follower, follow.data(), 8192); });
    // The producer waits with the queue full until the leader plays.
    ASSERT_TRUE(WaitUntil([follower] { return QueuedFrames(follower) == 1024; }, 60000));
    ASSERT_TRUE(Play(leader));
    producer.join();
    EXPECT_EQ(written, 8192) << "the frames passed count as written";
    ASSERT_TRUE(PlaysOut(leader));
    Free(leader);
    Free(follower);
    FreeDevice();

    const std::vector<float> heard = ReadCapture(file);
    const std::vector<long> heardLead = Rises(heard, 1);
    const std::vector<long> heardFollow = Rises(heard, 0);
    ASSERT_EQ(heardLead.size(), 1u);
    ASSERT_EQ(heardFollow.size(), 1u) << "a pulse heard out of step";
    EXPECT_EQ(heardFollow[0], heardLead[0]);
}

TEST(Playback, PushCutAtAFrame)
{
    DiskDevice device;
    ASSERT_TRUE(device.opened);
    Handle h = CreatePushStream(44100, 2);
    const auto ones = Dc(20000, 2, 8192);
    ASSERT_EQ(PushWrite(h, ones.data(), 20000), 20000);
    EXPECT_EQ(PushCutAt(h, 30000, 0), 20000) << "nothing queued there: the queue's end";
    EXPECT_EQ(PushCutAt(h, 15000, 0), 15000);
    EXPECT_EQ(QueuedFrames(h), 15000);
    ASSERT_TRUE(Play(h));
    ASSERT_TRUE(WaitUntil([h] { return Position(h) >= 10000; }, 60000));
    // The device is past frame 5000: what is written for it is skipped.
    const std::int64_t next = PushCutAt(h, 5000, 0);
    EXPECT_EQ(next, 5000);
    const std::int64_t position = Position(h);
    const auto half = Dc(20000, 2, 16384);
    ASSERT_EQ(PushWrite(h, half.data(), 20000), 20000);
    EXPECT_EQ(QueuedFrames(h), 20000 - (position - 5000));
    ASSERT_TRUE(PushEnd(h));
    ASSERT_TRUE(PlaysOut(h));
    EXPECT_EQ(Position(h), 25000);
    EXPECT_EQ(PushCutAt(h, -1, 0), -1);
    EXPECT_EQ(LastError(), ErrIllegalParam);
    Free(h);
}

TEST(Playback, PlayerPlaysAFileAndKeepsItsPositionOnStop)
{
    const QString dir = lvtest::MakeTempDir("player");
    ASSERT_TRUE(lvtest::MakeSox(dir + "/tone.wav", {"synth", "0.4", "sine", "1000"}, 44100, 2, 16));
    DiskDevice device;
    ASSERT_TRUE(device.opened);
    Handle h = OpenPlayer(dir + "/tone.wav");
    ASSERT_NE(h, 0u);
    float buffer[8];
    EXPECT_EQ(Read(h, buffer, 2), -1) << "a player is not read by the program";
    EXPECT_EQ(LastError(), ErrNotAvail);
    ASSERT_TRUE(Play(h));
    ASSERT_TRUE(WaitUntil([h] { return Position(h) > 4410; }, 60000));
    ASSERT_TRUE(Stop(h));
    const std::int64_t stoppedAt = Position(h);
    EXPECT_GT(stoppedAt, 0) << "stop keeps a player's position";
    ASSERT_TRUE(Play(h, true));  // from the start
    ASSERT_TRUE(PlaysOut(h));
    EXPECT_EQ(Position(h), Length(h));
    Free(h);
    const std::vector<float> heard = ReadCapture(device.close());
    const auto range = audiotest::SoundingRange(heard);
    EXPECT_GT(range.second - range.first, 17640 + stoppedAt - 100);
}

TEST(Playback, CaptureDeliversTheInputWithLevels)
{
    const QString dir = lvtest::MakeTempDir("capture");
    const QString input = dir + "/input.raw";
    std::vector<std::int16_t> samples(44100 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t((i % 2 == 0) ? 16384 : -8192);
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * 2));
    file.close();
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(input));

    std::mutex mutex;
    std::vector<std::int16_t> got;
    Levels blockLevels;
    Handle h = StartCapture(44100, 2, [&](const std::int16_t* data, int frames, int channels, const Levels& l) {
        std::lock_guard<std::mutex> lock(mutex);
        got.insert(got.end(), data, data + frames * channels);
        blockLevels = l;
    });
    ASSERT_NE(h, 0u) << ErrorText(LastError());
    EXPECT_EQ(GetState(h), Playing);
    ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> lock(mutex); return got.size() >= 8192; }, 60000));
    Levels levels;
    GetLevels(h, &levels);
    EXPECT_NEAR(levels.left, 0.5f, 1e-3f);
    EXPECT_NEAR(levels.right, 0.25f, 1e-3f);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_NEAR(blockLevels.left, 0.5f, 1e-3f);
        EXPECT_NEAR(blockLevels.right, 0.25f, 1e-3f);
    }
    ASSERT_TRUE(Pause(h));
    EXPECT_EQ(GetState(h), Paused);
    std::size_t atPause;
    {
        std::lock_guard<std::mutex> lock(mutex);
        atPause = got.size();
    }
    QThread::msleep(80);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(got.size(), atPause) << "a paused capture delivers nothing";
    }
    ASSERT_TRUE(Stop(h));
    EXPECT_EQ(GetState(h), Stopped);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 8192, samples.begin()));
    EXPECT_EQ(Position(h), std::int64_t(got.size() / 2));
    EXPECT_TRUE(Free(h));
}

}  // namespace
