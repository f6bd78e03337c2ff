// The playback engine, heard through SDL's disk driver: every test opens the
// device with its own capture file (most of them faster than real time) and
// reads back what would have been heard.
#include "enginetesthelpers.h"
#include "stretch.h"
#include "stretchplayer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace enginetest;

namespace {

// The quality and layout handed to Open by most tests here; a few tests pass their own to reach
// other paths through the stretch library.
constexpr int kQuality = kStretchQualityBetter;
constexpr int kLambda = kStretchLambdaP;

// Each test gets a fresh temporary directory whose name holds a non-ASCII letter, so every Open
// also goes through a path with such a letter in it.
class Engine : public testing::Test {
protected:
    void SetUp() override { dir = lvtest::MakeTempDir("engine ü"); }
    // Writes the samples as a WAV file in the test's directory and returns its path; a failed
    // write is marked as a test failure, but the path is returned anyway, so the Open that follows
    // is what stops the test.
    QString Song(const QString& name, const std::vector<float>& samples, int channels = 2, int rate = 44100)
    {
        const QString path = dir + "/" + name;
        EXPECT_TRUE(WriteWav(path, samples, channels, rate));
        return path;
    }
    // Plays until the owner hears that the song has stopped.
    static bool PlaysToEnd(const TestOwner& owner, int ms = 60000)
    {
        // State 0 is the owner's stopped report, so this waits until the last state heard is 0,
        // for at most ms milliseconds.
        return PumpUntil([&] { return !owner.states.empty() && owner.states.back() == 0; }, ms);
    }
    QString dir;
};

}  // namespace

// A closed engine answers every query with zero and refuses every action; then each refusal of
// Open has its own code, and a refused Open leaves the engine as it was.
TEST_F(Engine, OpenResultsAndQueriesOfAClosedEngine)
{
    Device device(0);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    CStretchPlayer engine(&owner);
    EXPECT_FALSE(engine.IsOpen());
    EXPECT_EQ(engine.GetLengthBytes(), 0u);
    EXPECT_EQ(engine.GetLengthSeconds(), 0.0);
    EXPECT_EQ(engine.GetLengthFrames(), 0u);
    EXPECT_EQ(engine.SecondsToBytes(1.0), 0);
    EXPECT_EQ(engine.BytesToSeconds(1000), 0.0);
    EXPECT_EQ(engine.GetPositionBytes(), 0);
    EXPECT_FALSE(engine.Play(0));
    EXPECT_FALSE(engine.Pause());
    EXPECT_FALSE(engine.Resume());
    EXPECT_FALSE(engine.Stop());
    EXPECT_FALSE(engine.Close());
    EXPECT_FALSE(engine.IsPlaying() || engine.IsActive() || engine.IsPaused() || engine.IsStopped());

    // Each refusal has its own code: -3 for a file that cannot be opened, -4 for three channels,
    // -5 for a rate of 4000 Hz.
    EXPECT_EQ(engine.Open(dir + "/missing.wav", kQuality, kLambda), -3);
    ASSERT_TRUE(lvtest::MakeSox(dir + "/three.wav", {"synth", "0.5", "sine", "440"}, 44100, 3));
    EXPECT_EQ(engine.Open(dir + "/three.wav", kQuality, kLambda), -4);
    EXPECT_EQ(engine.Open(Song("low.wav", Sine(0.5, 440, 0.5f), 2, 4000), kQuality, kLambda), -5)
        << "the time-stretch library takes 8000 to 96000 Hz";
    EXPECT_FALSE(engine.IsOpen());

    // 1.5 s of mono at 44100 Hz is 66150 frames; a mono frame is one float of 4 bytes, so the
    // length is 264600 bytes.
    ASSERT_EQ(engine.Open(Song("mono.wav", Sine(1.5, 440, 0.5f, 1), 1), kQuality, kLambda), 0);
    // A second Open while a song is open is refused with -2 and changes nothing; the song must be
    // closed first.
    EXPECT_EQ(engine.Open(Song("other.wav", Sine(0.5, 440, 0.5f)), kQuality, kLambda), -2);
    EXPECT_EQ(engine.GetLengthFrames(), 66150u) << "the first song stays";
    EXPECT_EQ(engine.GetLengthBytes(), 66150u * 4);
    EXPECT_DOUBLE_EQ(engine.GetLengthSeconds(), 1.5);
    EXPECT_TRUE(engine.IsStopped());
    ASSERT_TRUE(engine.Close());

    // The 0.5 s stereo song is 22050 frames of 8 bytes each, that is two floats per frame.
    ASSERT_EQ(engine.Open(dir + "/other.wav", kQuality, kLambda), 0);
    EXPECT_EQ(engine.GetLengthBytes(), 22050u * 8);
    EXPECT_EQ(engine.streamState->channelInfo.freq, 44100);
    EXPECT_EQ(engine.streamState->channelInfo.chans, 2);
    // Positions beyond 2^31 bytes (songs longer than an hour) stay exact.
    EXPECT_EQ(engine.SecondsToBytes(7000.0), qint64(7000) * 44100 * 8);
    EXPECT_DOUBLE_EQ(engine.BytesToSeconds(qint64(7000) * 44100 * 8), 7000.0);
    // Times from a damaged project: a whole frame's offset at a far bound,
    // never an overflow.
    struct Far {
        double seconds;
        qint64 bytes;
    } far[] = {{1e308, (qint64(1) << 50) * 8}, {-1e308, -(qint64(1) << 50) * 8}, {HUGE_VAL, 0},
               {std::nan(""), 0}, {1e300 / 44100, (qint64(1) << 50) * 8}};
    for (const Far& f : far) EXPECT_EQ(engine.SecondsToBytes(f.seconds), f.bytes) << f.seconds;
}

// The engine needs no owner or device for these checks; the factors are computed when they are
// set.
TEST_F(Engine, PitchAndTempoRanges)
{
    CStretchPlayer engine(nullptr);
    // The second argument is taken as hundredths of a semitone: 24 and 50 give 24.5 semitones, a
    // factor of 2^(24.5/12), about 4.12.
    EXPECT_TRUE(engine.SetPitch(24, 50));
    EXPECT_NEAR(engine.GetPitchFactor(), std::pow(2.0, 24.5 / 12), 1e-12);
    // 24.01 semitones up and 25 down are refused, and a refusal keeps the factor that was set
    // before.
    EXPECT_FALSE(engine.SetPitch(24.01, 0));
    EXPECT_FALSE(engine.SetPitch(-25, 0));
    EXPECT_NEAR(engine.GetPitchFactor(), std::pow(2.0, 24.5 / 12), 1e-12) << "a refused pitch keeps the factor";
    // The time factor is 100 / tempo: a tempo of 10 gives 10.0 and 400 gives 0.25; 9.9 and 401 are
    // outside and refused.
    EXPECT_TRUE(engine.SetTempo(10));
    EXPECT_DOUBLE_EQ(engine.GetTimeFactor(), 10.0);
    EXPECT_TRUE(engine.SetTempo(400));
    EXPECT_DOUBLE_EQ(engine.GetTimeFactor(), 0.25);
    EXPECT_FALSE(engine.SetTempo(9.9));
    EXPECT_FALSE(engine.SetTempo(401));
    EXPECT_DOUBLE_EQ(engine.GetTimeFactor(), 0.25);
}

// A 10 s song at tempo 50 lasts 20 s, and 12 semitones up doubles 440 Hz to 880 Hz; formant
// preservation is switched off before Play.
TEST_F(Engine, HalfTempoAndAnOctaveUpGiveTwiceTheLengthAtTwiceTheFrequency)
{
    Device device(1);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    {
        CStretchPlayer engine(&owner);
        ASSERT_EQ(engine.Open(Song("a440.wav", Sine(10.0, 440, 0.5f)), kStretchQualityBest, kLambda), 0);
        ASSERT_TRUE(engine.SetTempo(50));
        ASSERT_TRUE(engine.SetPitch(12, 0));
        engine.SetFormantOn(false);
        ASSERT_TRUE(engine.Play(0));
        ASSERT_TRUE(PlaysToEnd(owner));
        // At the end the position is 10 s, the song's length, although 20 s were heard.
        EXPECT_NEAR(engine.GetPositionSeconds(), 10.0, 0.05) << "positions count in the song's own seconds";
        EXPECT_EQ(owner.progress.back(), 100);
    }
    // Only the sounding part is measured, and frequency and level are taken over the middle 80 %
    // of it, away from the fades at either end.
    const std::vector<float> heard = Sounding(device.heard());
    const long frames = long(heard.size() / 2);
    EXPECT_NEAR(frames / 44100.0, 20.0, 0.3);
    EXPECT_NEAR(Frequency(heard, frames / 10, frames * 9 / 10, 0), 880.0, 880.0 * 0.01);
    EXPECT_NEAR(Frequency(heard, frames / 10, frames * 9 / 10, 1), 880.0, 880.0 * 0.01);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, in each channel.
    EXPECT_NEAR(Rms(heard, frames / 10, frames * 9 / 10), 0.5 / std::sqrt(2.0), 0.1);
}

TEST_F(Engine, PlayFromAPositionAndRestartMidSong)
{
    // Three seconds of 440 Hz, then three of 660 Hz.
    std::vector<float> samples = Sine(3.0, 440, 0.5f);
    const std::vector<float> second = Sine(3.0, 660, 0.5f);
    samples.insert(samples.end(), second.begin(), second.end());
    Device device(5);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    {
        CStretchPlayer engine(&owner);
        ASSERT_EQ(engine.Open(Song("two.wav", samples), kQuality, kLambda), 0);
        // Play takes a byte offset, so the middle at 3 s becomes 3 * 44100 * 8 bytes.
        const qint64 middle = engine.SecondsToBytes(3.0);
        ASSERT_TRUE(engine.Play(middle));
        ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() > 3.5; }, 60000));
        // Play while playing is refused; it is accepted only while restartInProgress is set, which
        // the test raises around the single call.
        EXPECT_FALSE(engine.Play(0)) << "Play(0) while playing is refused without a restart";
        EXPECT_GT(engine.GetPositionSeconds(), 3.5);
        engine.restartInProgress = true;
        ASSERT_TRUE(engine.Play(0));
        engine.restartInProgress = false;
        // The jump is crossfaded in after the few milliseconds still queued;
        // the position says what is heard.
        ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() < 0.2; }, 60000));
        ASSERT_TRUE(PlaysToEnd(owner));
        // Only one stop report comes, the one at the very end.
        EXPECT_EQ(std::count(owner.states.begin(), owner.states.end(), 0), 1) << "a restart is no stop";
    }
    // Heard: 660 Hz from the middle, then the whole song from its start.
    const std::vector<float> heard = Sounding(device.heard());
    const long frames = long(heard.size() / 2);
    ASSERT_GT(frames, 6 * 44100);
    EXPECT_NEAR(Frequency(heard, 2000, 12000), 660.0, 10.0) << "the first sound is the second half";
    // The whole 6 s song follows the restart, so the restart is found by counting 6 s back from
    // the end of what sounded.
    const long restart = frames - 6 * 44100;
    // 4410 frames, a tenth of a second, are skipped at each edge, so the crossfade and the change
    // from 440 to 660 Hz stay out of the measurement.
    EXPECT_NEAR(Frequency(heard, restart + 4410, restart + 3 * 44100 - 4410), 440.0, 5.0);
    EXPECT_NEAR(Frequency(heard, restart + 3 * 44100 + 4410, frames - 4410), 660.0, 5.0);
    EXPECT_NEAR(frames - restart, 6 * 44100, 2000) << "nothing lost or repeated after the restart";
}

TEST_F(Engine, PauseAndResumeLoseNothing)
{
    Device device(5);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    {
        CStretchPlayer engine(&owner);
        ASSERT_EQ(engine.Open(Song("a440.wav", Sine(6.0, 440, 0.5f)), kQuality, kLambda), 0);
        ASSERT_TRUE(engine.Play(0));
        ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() > 1.0; }, 60000));
        // The byte position when Pause is called; later readings are compared with it.
        const qint64 pausing = engine.GetPositionBytes();
        ASSERT_TRUE(engine.Pause());
        EXPECT_TRUE(engine.IsPaused());
        // The pause's fade-out plays.
        ASSERT_TRUE(PumpUntil([&device, to = CapturedFrames(device) + 8192] { return CapturedFrames(device) >= to; }, 60000));
        const qint64 paused = engine.GetPositionBytes();
        // At most 4 ms of frames (44100 * 4 / 1000 = 176) plus 4096 frames, at 8 bytes each, that
        // is 34176 bytes, may be played after Pause.
        EXPECT_LE(paused - pausing, (44100 * 4 / 1000 + 4096) * 8) << "only the fade-out plays on";
        const int events = owner.positionEvents;
        // Half a second more of captured frames: neither the position nor the count of position
        // reports may move meanwhile.
        ASSERT_TRUE(PumpUntil([&device, to = CapturedFrames(device) + 44100 / 2] { return CapturedFrames(device) >= to; }, 60000));
        EXPECT_EQ(engine.GetPositionBytes(), paused);
        EXPECT_EQ(owner.positionEvents, events) << "no position reports while paused";
        EXPECT_TRUE(engine.Pause()) << "pausing a paused engine changes nothing";
        EXPECT_TRUE(engine.IsPaused());
        ASSERT_TRUE(engine.Resume());
        ASSERT_TRUE(PlaysToEnd(owner));
        EXPECT_GT(owner.positionEvents, events);
    }
    // Pause and Resume together neither lose nor repeat anything: the sounding frames add up to
    // the 6 s song within 2000 frames.
    EXPECT_NEAR(SoundingFrames(device.heard()), 6 * 44100, 2000);
}

TEST_F(Engine, PauseOnAStalledStreamReturnsAtOnce)
{
    Device device(5);
    ASSERT_TRUE(device.opened);
    CStretchPlayer engine(nullptr);
    ASSERT_EQ(engine.Open(Song("a440.wav", Sine(3.0, 440, 0.5f)), kStretchQualityBest, kStretchLambdaL5), 0);
    // At tempo 10 a chunk of output takes longer to come, so right after Play the stream is still
    // waiting for its first chunk when Pause is called.
    ASSERT_TRUE(engine.SetTempo(10));
    // Five rounds of restart and Pause, each of which must return within 100 ms.
    for (int i = 0; i < 5; ++i) {
        engine.restartInProgress = true;
        ASSERT_TRUE(engine.Play(0));
        engine.restartInProgress = false;
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(engine.Pause());  // right after Play the stream waits for its first chunk
        EXPECT_LT(timer.elapsed(), 100);
        EXPECT_TRUE(engine.IsPaused());
    }
}

TEST_F(Engine, ReadAheadIsBoundedAndCloseEndsAProducerThatWaits)
{
    Device device;  // real time
    ASSERT_TRUE(device.opened);
    CStretchPlayer engine(nullptr);
    ASSERT_EQ(engine.Open(Song("long.wav", Sine(60.0, 440, 0.5f)), kQuality, kLambda), 0);
    // 60 s at tempo 10 would play for ten minutes, so the producer can never run out of song
    // during the test.
    ASSERT_TRUE(engine.SetTempo(10));  // ten minutes of output
    ASSERT_TRUE(engine.Play(0));
    // The producer has had time to fill the queue: the device played a second and a half.
    const long start = CapturedFrames(device);
    // Waits until the device has played a second and a half, long enough for the producer to fill
    // the queue.
    ASSERT_TRUE(PumpUntil([&] { return CapturedFrames(device) >= start + 3 * 44100 / 2; }, 60000));
    const quint64 produced = engine.streamState->framesProduced;
    const std::int64_t played = lvaudio::Position(engine.GetPlaybackStream());
    // Production may run ahead of what has played by at most the 2 s queue and two stretch chunks.
    EXPECT_LE(produced, quint64(played) + 2 * 44100 + 2 * kStretchChunkFrames)
        << "the producer stays within the push stream's queue of the listener";
    EXPECT_LE(lvaudio::QueuedFrames(engine.GetPlaybackStream()), 2 * 44100);
    // The queue is full and the producer waits for room. With the stream
    // paused the device makes none: only the close can end that wait. Should
    // it not, a watchdog plays the stream on after a minute, so that the
    // producer finishes its write and the test fails instead of hanging.
    const lvaudio::Handle stream = engine.GetPlaybackStream();
    // With the stream paused the device drains nothing, so the producer stays blocked waiting for
    // room in the queue.
    ASSERT_TRUE(lvaudio::Pause(stream));
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false, playedOn = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for with a predicate returns true once done is set, and then the watchdog leaves;
        // it returns false only after a full minute without it.
        if (closed.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) return;
        playedOn = true;
        lvaudio::Play(stream);
    });
    // Close has to end the producer's wait on its own, while the stream is still paused.
    EXPECT_TRUE(engine.Close());
    {
        std::lock_guard<std::mutex> lock(mutex);
        // done is set under the mutex, so the watchdog's predicate cannot miss it between checking
        // and waiting; the notify comes after the lock is released.
        done = true;
    }
    closed.notify_one();
    watchdog.join();
    EXPECT_FALSE(playedOn) << "the close waited for the device to make room in the queue";
}

TEST_F(Engine, StateReportsProgressAndPositionEvents)
{
    Device device(5);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    CStretchPlayer engine(&owner);
    ASSERT_EQ(engine.Open(Song("a440.wav", Sine(4.0, 440, 0.5f)), kQuality, kLambda), 0);
    qint64 lastPosition = -1;
    // Each position report records the engine's byte position, so the last reported value can be
    // checked against the song's length.
    owner.onPosition = [&] { lastPosition = engine.GetPositionBytes(); };
    ASSERT_TRUE(engine.Play(0));
    ASSERT_TRUE(PlaysToEnd(owner));
    EXPECT_EQ(std::count(owner.states.begin(), owner.states.end(), 0), 1);
    // The first state reported is 1, for the stream that had been waiting for its first chunk and
    // now starts playing.
    EXPECT_EQ(owner.states.front(), 1) << "the stalled stream starts playing";
    EXPECT_GT(owner.positionEvents, 3);
    EXPECT_GT(lastPosition, 0);
    EXPECT_LE(lastPosition, qint64(engine.GetLengthBytes()));
    EXPECT_EQ(owner.progress.back(), 100);
    // Progress only ever grows, up to 100 at the end.
    EXPECT_TRUE(std::is_sorted(owner.progress.begin(), owner.progress.end()));

    // Stop tells the owner before it returns; a Play from an earlier position
    // reports its first position although it went back.
    ASSERT_TRUE(engine.Play(engine.SecondsToBytes(1.0)));
    ASSERT_TRUE(PumpUntil([&] { return engine.IsPlaying(); }, 60000));
    // The old states are cleared, so that only what Stop reports is counted.
    owner.states.clear();
    ASSERT_TRUE(engine.Stop());
    // Stop reports the single state 0 before it returns, and the position goes back to 0.
    EXPECT_EQ(owner.states, std::vector<int>{0});
    EXPECT_EQ(engine.GetPositionBytes(), 0);
    const int events = owner.positionEvents;
    ASSERT_TRUE(engine.Play(0));
    // A Play from 0 after stopping at 1 s still brings a new position report, although the
    // position went back.
    ASSERT_TRUE(PumpUntil([&] { return owner.positionEvents > events; }, 60000));
}

TEST_F(Engine, ChannelMuteSilencesTheMutedSide)
{
    Device device(1);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    {
        CStretchPlayer engine(&owner);
        ASSERT_EQ(engine.Open(Song("a440.wav", Sine(1.0, 440, 0.5f)), kQuality, kLambda), 0);
        // After these two calls the left channel must be silent and the right one must still carry
        // the sine.
        engine.SetChannelMute(true, false);
        engine.SetChannelMute(true, true);  // both: the pan stays
        ASSERT_TRUE(engine.Play(0));
        ASSERT_TRUE(PlaysToEnd(owner));
    }
    const std::vector<float> heard = Sounding(device.heard());
    const long frames = long(heard.size() / 2);
    ASSERT_GT(frames, 40000);
    EXPECT_LT(Rms(heard, 0, frames, 0), 1e-4);
    // The unmuted side keeps its full level: a 0.5 sine has an RMS of about 0.354, above 0.2.
    EXPECT_GT(Rms(heard, 0, frames, 1), 0.2);
}

TEST_F(Engine, DelayedRestartAndItsCancellation)
{
    Device device(5);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    CStretchPlayer engine(&owner);
    ASSERT_EQ(engine.Open(Song("a440.wav", Sine(8.0, 440, 0.5f)), kQuality, kLambda), 0);
    ASSERT_TRUE(engine.Play(0));
    ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() > 2.0; }, 60000));
    // Pauses at once and holds the restart from 0.5 s as pending until the delay has passed.
    engine.PauseAndRestartLater(200, engine.SecondsToBytes(0.5));
    EXPECT_TRUE(engine.IsPaused());
    EXPECT_TRUE(engine.HasPendingRestart());
    // The pending restart ends when the engine becomes active again, and then it is no longer
    // reported as pending.
    ASSERT_TRUE(PumpUntil([&] { return engine.IsActive(); }, 60000));
    EXPECT_FALSE(engine.HasPendingRestart());
    // Having played on from above 2 s would give more than 1.5 s; a restart from 0.5 s stays below
    // it.
    EXPECT_LT(engine.GetPositionSeconds(), 1.5) << "restarted from 0.5 s";

    ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() > 2.0; }, 60000));
    engine.PauseAndRestartLater(200, engine.SecondsToBytes(0.5));
    // Resume before the delay has passed cancels the pending restart.
    ASSERT_TRUE(engine.Resume());
    EXPECT_FALSE(engine.HasPendingRestart());
    // 400 is longer than the 200 given above, so a restart that was not cancelled would have
    // happened by now.
    Pump(400);
    EXPECT_GT(engine.GetPositionSeconds(), 2.0) << "Resume cancelled the restart";
}

TEST_F(Engine, CloseAndReopenWhilePlayingWithRepeatInTheStopReport)
{
    Device device(1);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    auto engine = std::make_unique<CStretchPlayer>(&owner);
    // The owner repeats the song whenever it stops, also from inside Close.
    int repeats = 0;
    // The guard on engine matters at the end: unique_ptr::reset stores null before it deletes, so
    // a stop report sent from the destructor finds no engine and repeats nothing.
    owner.onState = [&](int state) {
        if (state != 0 || !engine) return;
        ++repeats;
        // The repeat is a Play while playing, which is accepted only with restartInProgress set.
        engine->restartInProgress = true;
        engine->Play(0);
        engine->restartInProgress = false;
    };
    const QString first = Song("a440.wav", Sine(0.5, 440, 0.5f));
    const QString second = Song("a660.wav", Sine(0.7, 660, 0.5f));
    // Alternates the 0.5 s and the 0.7 s song over four rounds of open, play, repeat and close.
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(engine->Open(round % 2 ? second : first, kQuality, kLambda), 0);
        ASSERT_TRUE(engine->Play(0));
        const int before = repeats;
        ASSERT_TRUE(PumpUntil([&] { return repeats > before; }, 60000)) << "the song repeats";
        EXPECT_TRUE(engine->Close());
        EXPECT_FALSE(engine->IsOpen());
        // After Close no song is open, whatever the stop report did inside it, so Play is refused.
        EXPECT_FALSE(engine->Play(0));
    }
    ASSERT_EQ(engine->Open(first, kQuality, kLambda), 0);
    ASSERT_TRUE(engine->Play(0));
    Pump(50);
    // Destroys the engine while its song still plays, with the owner still attached.
    engine.reset();  // destroyed while it plays
}

TEST_F(Engine, ReadCallbacksDeliverPlanarFramesInPiecesAndThenTheEnd)
{
    // 20000 frames of a ramp, inverted in the right channel.
    std::vector<float> samples(40000);
    for (std::size_t i = 0; i < 20000; ++i) {
        samples[2 * i] = 0.5f * float(i) / 20000.0f;
        samples[2 * i + 1] = -samples[2 * i];
    }
    const QString path = dir + "/ramp.wav";
    // A ramp inverted in the right channel makes every frame and each side unique, so any
    // misplaced or lost sample shows.
    ASSERT_TRUE(WriteWav(path, samples, 2, 44100, true));
    Device device(0);
    ASSERT_TRUE(device.opened);
    CStretchPlayer engine(nullptr);
    ASSERT_EQ(engine.Open(path, kQuality, kLambda), 0);

    // A request beyond the engine's read buffer of 16384 frames.
    std::vector<float> left(30000, 0.0f), right(30000, 0.0f);
    float* planar[2] = {left.data(), right.data()};
    // 30000 frames are asked for, more than the 16384 of the read buffer; all 20000 come, one
    // channel per buffer, and the result is in bytes: 20000 * 2 * 4 = 160000.
    EXPECT_EQ(BASSReadDataForPlayback(planar, 30000, engine.streamState), 20000 * 2 * 4);
    for (std::size_t i = 0; i < 20000; ++i) {
        ASSERT_FLOAT_EQ(left[i], samples[2 * i]) << i;
        ASSERT_FLOAT_EQ(right[i], samples[2 * i + 1]) << i;
    }
    // Frames past the end of the song are not written: the zero the buffer was filled with is
    // still there.
    EXPECT_EQ(left[20000], 0.0f) << "the frames beyond the end stay as handed over";
    // At the end a read gives 0, and so does a read with no buffers.
    EXPECT_EQ(BASSReadDataForPlayback(planar, 30000, engine.streamState), 0);
    EXPECT_EQ(BASSReadDataForPlayback(nullptr, 100, engine.streamState), 0);

    // The export twin reads through its own, smaller buffer.
    const lvaudio::Handle render = lvaudio::OpenDecoder(path);
    ASSERT_NE(render, 0u);
    std::vector<float> buffer(1000 * 2);
    // The export context reads from its own decoder through a buffer of 1000 frames, so a request
    // for 2500 frames takes several reads.
    ExportReadContext context{render, buffer.data(), 1000, &engine.streamState->channelInfo};
    EXPECT_EQ(BASSReadDataForExport(planar, 2500, &context), 2500 * 2 * 4);
    EXPECT_FLOAT_EQ(left[2499], samples[2 * 2499]);
    EXPECT_FLOAT_EQ(right[1234], samples[2 * 1234 + 1]);
    ASSERT_TRUE(lvaudio::Seek(render, 19990));
    // After a seek to frame 19990 only 10 frames are left: 10 * 2 * 4 = 80 bytes, then 0.
    EXPECT_EQ(BASSReadDataForExport(planar, 2500, &context), 10 * 2 * 4) << "the final, partial request";
    EXPECT_EQ(BASSReadDataForExport(planar, 2500, &context), 0);
    lvaudio::Free(render);
}

TEST_F(Engine, NextSongOpensAndPlaysFromInsideTheStopReport)
{
    Device device(1);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    CStretchPlayer engine(&owner);
    const QString songs[] = {Song("one.wav", Sine(0.4, 440, 0.5f)), Song("two.wav", Sine(0.6, 660, 0.5f)),
                             Song("three.wav", Sine(0.8, 880, 0.5f))};
    int next = 1;
    // Like a playlist: when a song has played out, the owner closes it and
    // opens and plays the next one, all inside the report.
    owner.onState = [&](int state) {
        // The owner moves on only from a stop report and only up to the third song, whose own stop
        // ends the playlist.
        if (state != 0 || next > 2) return;
        EXPECT_TRUE(engine.Close());
        EXPECT_EQ(engine.Open(songs[next++], kQuality, kLambda), 0);
        EXPECT_TRUE(engine.Play(0));
    };
    ASSERT_EQ(engine.Open(songs[0], kQuality, kLambda), 0);
    ASSERT_TRUE(engine.Play(0));
    // The last song has played out once next is past 2 and the engine is stopped.
    ASSERT_TRUE(PumpUntil([&] { return next > 2 && engine.IsStopped(); }, 60000));
    ASSERT_TRUE(engine.Close());
    const std::vector<float> heard = Sounding(device.heard());
    // 0.4 + 0.6 + 0.8 = 1.8 s, so no song is heard twice or cut short.
    EXPECT_NEAR(heard.size() / 2 / 44100.0, 1.8, 0.05) << "all three songs, each once";
}

TEST_F(Engine, PlayHandsTheFactorsToTheLibraryAndRebuildsItOnRequest)
{
    Device device(1);
    ASSERT_TRUE(device.opened);
    CStretchPlayer engine(nullptr);
    ASSERT_EQ(engine.Open(Song("a440.wav", Sine(2.0, 440, 0.5f)), kQuality, kLambda), 0);
    ASSERT_TRUE(engine.SetPitch(12, 0));
    ASSERT_TRUE(engine.SetTempo(200));
    // This global is the formant factor the library gets; for 12 semitones up it is read back
    // below as 0.5, the inverse of the pitch ratio of 2.
    CurrentFormantValue = FormantFactorFromPitch(12, 0);
    StretchInstance* first = engine.streamState->stretchInstance;
    ASSERT_TRUE(engine.Play(0));
    // Stopping before reading the instance means no producer thread is using it while it is read.
    ASSERT_TRUE(engine.Stop());  // the instance is read without a producer running
    EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyPitchRatio, first), 2.0);
    // Tempo 200 gives a time factor of 100 / 200 = 0.5.
    EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyTimeRatio, first), 0.5);
    EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyFormantRatio, first), 0.5);

    engine.SetFormantOn(false);
    engine.SetStretchParameters(kStretchQualityBest, kStretchLambdaT);
    // With this flag set, the next Play builds a new instance with the new quality and layout, and
    // clears the flag.
    engine.recreateInstance = true;
    ASSERT_TRUE(engine.Play(0));
    ASSERT_TRUE(engine.Stop());
    EXPECT_FALSE(engine.recreateInstance);
    StretchInstance* second = engine.streamState->stretchInstance;
    ASSERT_NE(second, nullptr);
    // With formant preservation off, the new instance gets a formant ratio of 1.0, while the pitch
    // ratio stays 2.0.
    EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyFormantRatio, second), 1.0) << "formant preservation off";
    EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyPitchRatio, second), 2.0);
    // Sets the global back to 1.0, so later tests do not start from the 0.5 set here.
    CurrentFormantValue = 1.0;
}

// Every production reaches the owner with its seam before any of its audio
// can be heard: a Play from rest (its stream not yet playing), a change of
// tempo that goes on from what is heard, a jump, and a repeat after a pause
// at a loop end. An owner that is late in each report (the listener reaches
// the seam meanwhile) finds the stream waiting there: nothing after a seam is
// heard before the owner has had it, however late the owner's thread runs.
TEST_F(Engine, EachProductionIsReportedBeforeAnyOfItsAudioIsHeard)
{
    Device device(5);
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    CStretchPlayer engine(&owner);
    ASSERT_EQ(engine.Open(Song("seams.wav", Sine(20.0, 440, 0.5f)), kQuality, kLambda), 0);
    const qint64 loopEnd = engine.SecondsToBytes(6.0);
    // Any production that starts before 6 s is given the loop end at 6 s; -1 means none, for a
    // start at or after it.
    engine.SetLoopEndProvider([loopEnd](qint64 start) { return start < loopEnd ? loopEnd : -1; });
    const lvaudio::Handle stream = engine.GetPlaybackStream();
    // What the stream looked like when each seam was reported, and again once the late owner has
    // let the listener reach the seam.
    struct Seen {
        int state = -1;
        std::int64_t heard = -1;
        std::int64_t queued = -1;        // heard + queued: where the next queued frame plays
        int stateAtSeam = -1;            // once the late owner finds the listener at the seam
        std::int64_t heardAtSeam = -1;
    };
    std::vector<Seen> seen;
    owner.onSeam = [&](const PlaybackSeam& seam) {
        Seen s;
        s.state = lvaudio::GetState(stream);
        s.heard = lvaudio::Position(stream);
        s.queued = s.heard + lvaudio::QueuedFrames(stream);
        // The seam from rest is skipped here: its stream does not play until the report is done,
        // so the listener could never reach it.
        if (!seam.fromRest) {
            // Held up here (no events handled) until the listener is at the seam.
            QElapsedTimer t;
            t.start();
            while (lvaudio::Position(stream) < seam.endsAt && t.elapsed() < 60000) QThread::yieldCurrentThread();
            s.stateAtSeam = lvaudio::GetState(stream);
            s.heardAtSeam = lvaudio::Position(stream);
        }
        seen.push_back(s);
    };

    ASSERT_TRUE(engine.Play(0));
    ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() > 1.0; }, 60000));
    // Tempo 75 gives a time factor of 100 / 75 = 4/3, applied by PlayChanges without a jump.
    ASSERT_TRUE(engine.SetTempo(75));
    ASSERT_TRUE(engine.PlayChanges());
    ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() > 2.0; }, 60000));
    engine.restartInProgress = true;
    ASSERT_TRUE(engine.Play(engine.SecondsToBytes(4.0)));
    engine.restartInProgress = false;
    // The cut is pending once the production from 4 s has reached the loop end at 6 s.
    ASSERT_TRUE(PumpUntil([&] { return engine.PendingCutBytes() == loopEnd; }, 60000));
    // The 300 shows up in the rows as 13230 frames of silence, 0.3 s at 44100 Hz, between the
    // seam's end and its sound.
    ASSERT_TRUE(engine.ContinueAfterCut(engine.SecondsToBytes(4.0), 300));
    // Stops only after the repeat is heard and no seam is left ahead, so that all four reports are
    // in.
    ASSERT_TRUE(PumpUntil([&] { return engine.GetPositionSeconds() > 4.5 && !engine.IsSeamAhead(); }, 60000));
    ASSERT_TRUE(engine.Stop());
    engine.SetLoopEndProvider(nullptr);

    // Exactly four seams: the start from rest, the change of tempo, the jump and the repeat.
    ASSERT_EQ(owner.seams.size(), 4u);
    ASSERT_EQ(seen.size(), 4u);
    const PlaybackSeam& rest = owner.seams[0];
    EXPECT_TRUE(rest.fromRest && rest.jump);
    EXPECT_EQ(rest.endsAt, 0);
    EXPECT_EQ(rest.soundAt, 0);
    // At the report of the start from rest the stream is still stopped and has played nothing.
    EXPECT_EQ(seen[0].state, lvaudio::Stopped) << "the stream plays only after the report";
    EXPECT_EQ(seen[0].heard, 0);
    EXPECT_EQ(rest.songFrame, 0.0);
    // The song's frame heard where each sound starts: a change goes on from
    // where the song was heard (-1 here), a jump and a repeat start at 4 s.
    struct Expected {
        const char* what;
        bool jump;
        double timeFactor;
        std::int64_t silence;
        double songFrame;
    };
    // A negative songFrame stands for a change that goes on from where the song was heard, so its
    // frame is computed from the seam before it.
    const Expected rows[] = {{"a change of tempo", false, 4.0 / 3.0, 0, -1.0},
                             {"a jump", true, 4.0 / 3.0, 0, 4.0 * 44100},
                             {"a repeat after a pause", true, 4.0 / 3.0, 44100 * 3 / 10, 4.0 * 44100}};
    for (size_t i = 1; i < 4; ++i) {
        const Expected& row = rows[i - 1];
        const PlaybackSeam& seam = owner.seams[i];
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(seam.fromRest);
        EXPECT_EQ(seam.jump, row.jump);
        EXPECT_NEAR(seam.timeFactor, row.timeFactor, 1e-3);
        EXPECT_EQ(seam.soundAt - seam.endsAt, row.silence);
        const PlaybackSeam& before = owner.seams[i - 1];
        // Output frames since the previous sound, divided by its time factor, give song frames: at
        // a factor of 1.0, 52920 output frames after song frame 0 give song frame 52920.
        const double goesOn = before.songFrame + double(seam.soundAt - before.soundAt) / before.timeFactor;
        EXPECT_NEAR(seam.songFrame, row.songFrame < 0 ? goesOn : row.songFrame, 1.0);
        // Each seam lies after the one before it in the stream's own frame count.
        EXPECT_GT(seam.endsAt, owner.seams[i - 1].endsAt);
        // The report comes before anything of its production is queued: at that moment, heard plus
        // queued frames end at the seam.
        EXPECT_EQ(seen[i].queued, seam.endsAt) << "nothing of the production queued at its report";
        // The late owner finds the listener stalled exactly at the seam, not past it.
        EXPECT_EQ(seen[i].heardAtSeam, seam.endsAt) << "the listener waits at the seam";
        EXPECT_EQ(seen[i].stateAtSeam, lvaudio::Stalled);
    }
}
