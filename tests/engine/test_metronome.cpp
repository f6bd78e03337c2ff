// The metronome's clicks as the output device hears them.
#include "enginetesthelpers.h"
#include "metronome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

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

// The device waits for the metronomes' threads, however long a busy machine
// holds them up: what it hears is what they lay.
void PaceTo(audiotest::DevicePacer& pacer, const std::vector<Metronome*>& metronomes)
{
    std::vector<audiotest::DevicePacer::Stream> streams;
    for (Metronome* m : metronomes) streams.push_back({m->clickStream(), [m] { return m->isRunning(); }});
    pacer.pace(streams);
}

// Heard at least `frames` more than `from` (capture frames).
bool HeardPast(const Device& device, long from, long frames)
{
    return PumpUntil([&] { return CapturedFrames(device) - from > frames; }, 600000);
}

// Where a seam puts the song heard in its stream, as the engine queues them:
// from stream frame `at` on the song goes on from where it was heard there,
// `timeFactor` stream frames per song frame. A seam on the frame of the one
// before replaces it.
struct Seam {
    std::int64_t at;
    double timeFactor;
};

// The song's places after each seam, from stream frame 0 on at full speed.
std::vector<SongPlace> PlacesOf(const std::vector<Seam>& seams, double songBpm)
{
    std::vector<SongPlace> places{{0, 0.0, 1.0, songBpm}};
    for (const Seam& seam : seams) {
        const SongPlace& before = places.back();
        const double songFrame = before.songFrame + double(seam.at - before.at) / before.timeFactor;
        places.push_back({seam.at, songFrame, seam.timeFactor, songBpm / seam.timeFactor});
    }
    return places;
}

// The stream frames before `frames` at which the song's beats (every
// `songBeat` of its frames from its frame 0) are heard.
std::vector<long> BeatsHeard(const std::vector<SongPlace>& places, double songBeat, long frames)
{
    std::vector<long> out;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const double end = i + 1 < places.size() ? double(places[i + 1].at) : double(frames);
        for (double beat = std::ceil(places[i].songFrame / songBeat) * songBeat;; beat += songBeat) {
            const double at = double(places[i].at) + (beat - places[i].songFrame) * places[i].timeFactor;
            if (at >= end) break;
            out.push_back(std::lround(at));
        }
    }
    return out;
}

// Stereo audio of `frames` frames whose right channel holds a 30-frame pulse
// at each of `at`, and a quiet level between them, so that it sounds
// wherever the song plays.
std::vector<std::int16_t> RightPulses(long frames, const std::vector<long>& at)
{
    std::vector<std::int16_t> audio(2 * std::size_t(frames), 0);
    for (long i = 0; i < frames; ++i) audio[std::size_t(2 * i + 1)] = 300;
    for (long start : at)
        for (long i = start; i < std::min(frames, start + 30); ++i) audio[std::size_t(2 * i + 1)] = 16000;
    return audio;
}

// What was heard while a song of RightPulses played: a song that waited for
// its producer leaves no gap in it (nor a click heard across the wait cut in
// two). `captureFrame` becomes the frame of this that was heard then.
std::vector<float> WhileTheSongPlayed(const std::vector<float>& heard, long* captureFrame = nullptr)
{
    std::vector<float> out;
    long kept = 0;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        if (captureFrame && long(i / 2) == *captureFrame) *captureFrame = kept;
        if (std::fabs(heard[i + 1]) < 0.004f) continue;
        out.push_back(heard[i]);
        out.push_back(heard[i + 1]);
        ++kept;
    }
    return out;
}

// The onsets of one channel of what was heard.
std::vector<long> ChannelOnsets(const std::vector<float>& heard, int channel, float threshold)
{
    std::vector<float> one(heard.size(), 0.0f);
    for (std::size_t i = std::size_t(channel); i < heard.size(); i += 2) one[i] = heard[i];
    return Onsets(one, threshold, 2000);
}

// A song of `frames` stream frames heard through `seams`, at 120 BPM at full
// speed (a beat every 22050 of its frames): where its beats are heard, its
// audio (RightPulses on them) and a push stream that holds it all.
struct SeamedSong {
    SeamedSong(const std::vector<Seam>& seams, long frames)
        : places(PlacesOf(seams, 120.0)), beats(BeatsHeard(places, 22050.0, frames)), audio(RightPulses(frames, beats)),
          stream(lvaudio::CreatePushStream(44100, 2, frames / 44100.0 + 1.0))
    {
    }
    ~SeamedSong() { lvaudio::Free(stream); }
    const std::vector<SongPlace> places;
    const std::vector<long> beats;
    const std::vector<std::int16_t> audio;
    const lvaudio::Handle stream;
};

}  // namespace

TEST(Metronome, AMinuteAt120BpmClicksEvery500MsWithoutDrift)
{
    Device device(6);  // about four times real time
    ASSERT_TRUE(device.opened);
    Metronome metronome(MakeClick());
    EXPECT_EQ(metronome.clickFrames(), 1437);
    metronome.setVolume(100);
    metronome.setBpm(120);
    audiotest::DevicePacer pacer;
    metronome.startBeats();
    PaceTo(pacer, {&metronome});
    const long start = CapturedFrames(device);
    ASSERT_TRUE(HeardPast(device, start, 61 * 44100));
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
// twenty times faster than real time) never waits for the song; it waits for
// the metronomes' threads where a busy machine holds them up.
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
    audiotest::DevicePacer pacer;
    for (const Row& row : rows) {
        metronomes.push_back(std::make_unique<Metronome>(MakeClick(row.channel)));
        metronomes.back()->setVolume(100);
        metronomes.back()->followSong(song, SongPlace{0, 0.0, 1.0, row.bpm});
    }
    PaceTo(pacer, {metronomes[0].get(), metronomes[1].get()});
    ASSERT_TRUE(lvaudio::Play(song));
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::GetState(song) == lvaudio::Stopped; }, 600000));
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
    audiotest::DevicePacer pacer;
    metronome.startBeats();
    PaceTo(pacer, {&metronome});
    long start = CapturedFrames(device);
    ASSERT_TRUE(HeardPast(device, start, 3 * 44100));
    metronome.setBpm(240);
    EXPECT_TRUE(metronome.beatsRunning());
    start = CapturedFrames(device);
    ASSERT_TRUE(HeardPast(device, start, 44100));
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
    audiotest::DevicePacer pacer;
    metronome.followSong(song, SongPlace{1000, 5000.0, 1.0, 120});
    PaceTo(pacer, {&metronome});
    EXPECT_TRUE(metronome.followsSong(song));
    EXPECT_DOUBLE_EQ(metronome.beatBpm(), 120.0);
    // Beats every 22050 frames from stream frame 1000; from frame 60000 on
    // silence, and beats again from 70000 (the song from its frame 30000);
    // from 100000 on the song at half speed, 60 BPM: the beat begun at 92050
    // had 14100 frames of the song to go, which last 28200 now.
    metronome.restartAt(60000, SongPlace{70000, 30000.0, 1.0, 120});
    metronome.changeTempoAt(SongPlace{100000, 60000.0, 2.0, 60});
    EXPECT_DOUBLE_EQ(metronome.beatBpm(), 60.0);
    // From 150000 on the song at full speed, its own beat 29400 frames long
    // (90 BPM): at its frame 85000, 10900 of the 22050 frames of the beat
    // begun at 128200 (its frame 74100) were heard; the rest of that beat
    // keeps its share of the new one, 14866.7 frames.
    metronome.changeTempoAt(SongPlace{150000, 85000.0, 1.0, 90});
    EXPECT_DOUBLE_EQ(metronome.beatBpm(), 90.0);
    const std::vector<long> expected{1000, 23050, 45100, 70000, 92050, 128200, 164867, 194267, 223667};
    // The song: a pulse in its right channel at each of those frames.
    std::vector<std::int16_t> audio(2 * 230000, 0);
    for (long at : expected)
        for (long i = at; i < at + 30; ++i) audio[std::size_t(2 * i + 1)] = 16000;
    ASSERT_TRUE(audiotest::DevicePlays(device, 8192));  // the song has nothing yet
    ASSERT_EQ(lvaudio::PushWrite(song, audio.data(), 50000), 50000);
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::GetState(song) == lvaudio::Stalled; }, 600000));
    ASSERT_TRUE(audiotest::DevicePlays(device, 8192));  // it runs dry for a while
    ASSERT_EQ(lvaudio::PushWrite(song, audio.data() + 2 * 50000, 180000), 180000);
    ASSERT_TRUE(lvaudio::PushEnd(song));
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::GetState(song) == lvaudio::Stopped; }, 600000));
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

// A drag of the tempo slider queues a seam at every step, many within one
// beat, and the engine queues one on the frame of the step before when that
// step's production has not delivered yet: every click lies on the song's
// beat as heard through them all, to the frame. The song's beats are the
// pulses in its right channel, the clicks sound in the left; each seam comes
// while the listener is 50 ms before it, as the engine's do.
TEST(Metronome, ClicksStayOnTheSongsBeatsThroughChangesFasterThanTheBeats)
{
    std::vector<Seam> drag;
    std::int64_t at = 20000;
    for (double factor : {0.9, 0.8, 0.7, 0.6, 0.5, 0.6, 0.8, 1.0, 1.3, 1.6, 2.0, 1.7, 1.4, 1.2}) {
        drag.push_back({at, factor});
        at += 3000;
    }
    struct Row {
        const char* what;
        std::vector<Seam> seams;
    };
    const Row rows[] = {
        {"a drag, a step every 3000 frames", drag},
        {"steps on the frame of the one before",
         {{20000, 0.5}, {20000, 1.5}, {26000, 0.7}, {26000, 0.7}, {26000, 1.25}, {31000, 0.8}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(3);
        ASSERT_TRUE(device.opened);
        const long frames = long(double(row.seams.back().at) + 6.5 * 22050 * row.seams.back().timeFactor);
        const SeamedSong song(row.seams, frames);
        ASSERT_NE(song.stream, 0u);
        const std::vector<SongPlace>& places = song.places;
        Metronome metronome(MakeClick(0));
        metronome.setVolume(100);
        audiotest::DevicePacer pacer;
        metronome.followSong(song.stream, places[0]);
        PaceTo(pacer, {&metronome});
        ASSERT_TRUE(lvaudio::Play(song.stream));
        std::int64_t queued = 0;
        for (std::size_t i = 1; i < places.size(); ++i) {
            // The song up to the seam (nothing after it is queued before the
            // seam is known), then the seam.
            const std::int64_t more = places[i].at - queued;
            ASSERT_EQ(lvaudio::PushWrite(song.stream, song.audio.data() + 2 * queued, more), more);
            queued = places[i].at;
            ASSERT_TRUE(PumpUntil([&] { return lvaudio::Position(song.stream) >= places[i].at - 2205; }, 600000));
            metronome.changeTempoAt(places[i]);
        }
        ASSERT_EQ(lvaudio::PushWrite(song.stream, song.audio.data() + 2 * queued, frames - queued), frames - queued);
        ASSERT_TRUE(lvaudio::PushEnd(song.stream));
        ASSERT_TRUE(PumpUntil([&song] { return lvaudio::GetState(song.stream) == lvaudio::Stopped; }, 600000));
        metronome.stopBeats();

        const std::vector<float> heard = WhileTheSongPlayed(device.heard());
        const std::vector<long> clickAt = ChannelOnsets(heard, 0, 1e-3f);
        const std::vector<long> beatAt = ChannelOnsets(heard, 1, 0.1f);
        ASSERT_EQ(beatAt.size(), song.beats.size());
        ASSERT_EQ(clickAt.size(), song.beats.size()) << "a click where no beat is, or a beat without one";
        for (std::size_t i = 0; i < beatAt.size(); ++i) EXPECT_NEAR(clickAt[i], beatAt[i], 1) << "beat " << i;
    }
}

// A metronome thread that the machine holds up lets its stream run dry while
// the song plays on: here it may run on one processor only, at the lowest
// priority, while another thread keeps that processor busy; meanwhile the
// song changes tempo. Once the thread runs again, every click is on the
// song's beat, to the frame; only those whose moment passed meanwhile are
// missing or cut short.
TEST(Metronome, AStarvedThreadFindsTheSongsBeatAgain)
{
    constexpr std::int64_t kSeam = 8 * 44100;
    const long frames = kSeam + 12 * 44100;
    Device device(3);
    ASSERT_TRUE(device.opened);
    const SeamedSong seamed({{kSeam, 0.6}}, frames);
    const lvaudio::Handle song = seamed.stream;
    ASSERT_NE(song, 0u);
    const std::vector<SongPlace>& places = seamed.places;
    const std::vector<std::int16_t>& audio = seamed.audio;
    Metronome metronome(MakeClick(0));
    metronome.setVolume(100);
    ASSERT_EQ(lvaudio::PushWrite(song, audio.data(), kSeam), kSeam);
    audiotest::DevicePacer pacer;

    // The metronome's thread starts on this thread's processor alone (a new
    // thread takes its maker's), and runs there at the lowest priority.
    cpu_set_t all, one;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(all), &all), 0);
    const int cpu = sched_getcpu();
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);
    metronome.followSong(song, places[0]);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(all), &all), 0);
    metronome.setPriority(QThread::IdlePriority);
    ASSERT_TRUE(lvaudio::Play(song));
    const lvaudio::Handle clicks = metronome.clickStream();
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::Position(song) > 44100; }, 600000));

    std::atomic<bool> busy{true};
    std::thread hog([&busy, one] {
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
        while (busy.load(std::memory_order_relaxed)) {
        }
    });
    const bool dry = PumpUntil([&] { return lvaudio::QueuedFrames(clicks) == 0; }, 600000);
    // The seam, 50 ms before the listener gets there (the song waits there
    // until the seam is known), and a while of the song after it.
    const bool near = PumpUntil([song] { return lvaudio::Position(song) >= kSeam - 2205; }, 600000);
    metronome.changeTempoAt(places[1]);
    // The song goes on for 4 s after the seam, and on once the thread runs
    // again (it waits for what comes meanwhile).
    constexpr std::int64_t kThen = kSeam + 4 * 44100;
    ASSERT_EQ(lvaudio::PushWrite(song, audio.data() + 2 * kSeam, kThen - kSeam), kThen - kSeam);
    const bool dryAgain = PumpUntil([&] { return lvaudio::QueuedFrames(clicks) == 0; }, 600000);
    busy = false;
    hog.join();
    metronome.setPriority(QThread::NormalPriority);
    ASSERT_TRUE(dry && dryAgain) << "the metronome's thread was never held up";
    ASSERT_TRUE(near);
    // Back: the thread has filled its queue again. From here on the device
    // waits for it (it still runs on one processor only, which others may
    // keep busy).
    ASSERT_TRUE(PumpUntil([clicks] { return lvaudio::QueuedFrames(clicks) > 44100; }, 600000));
    // (The device may have mixed a block more than its capture holds.)
    const long heardBack = CapturedFrames(device) + 1024;
    PaceTo(pacer, {&metronome});
    ASSERT_EQ(lvaudio::PushWrite(song, audio.data() + 2 * kThen, frames - kThen), frames - kThen);
    ASSERT_TRUE(lvaudio::PushEnd(song));
    ASSERT_TRUE(PumpUntil([song] { return lvaudio::GetState(song) == lvaudio::Stopped; }, 600000));
    metronome.stopBeats();

    // What was heard of the song from `back` on holds its beats from the
    // one it had reached then.
    long back = heardBack;
    const std::vector<float> heard = WhileTheSongPlayed(device.heard(), &back);
    const std::vector<long> clickAt = ChannelOnsets(heard, 0, 1e-3f);
    const std::vector<long> beatAt = ChannelOnsets(heard, 1, 0.1f);
    ASSERT_EQ(beatAt.size(), seamed.beats.size());
    int missed = 0, cut = 0, beatsBack = 0;
    for (long click : clickAt) {
        // A click either starts on a beat, or (cut short) within its length after one.
        const auto beat = std::upper_bound(beatAt.begin(), beatAt.end(), click + 1);
        ASSERT_NE(beat, beatAt.begin()) << "a click before the song's first beat, at " << click;
        const long off = click - *(beat - 1);
        if (off > 1) {
            EXPECT_LT(off, metronome.clickFrames()) << "a click off the beats, at " << click;
            EXPECT_LT(click, back) << "a click cut short after the thread ran again, at " << click;
            ++cut;
        }
    }
    for (long beat : beatAt) {
        const bool clicked = std::any_of(clickAt.begin(), clickAt.end(), [beat](long c) { return std::labs(c - beat) <= 1; });
        if (beat >= back) {
            EXPECT_TRUE(clicked) << "no click on the beat at " << beat << ", after the thread ran again at " << back;
            ++beatsBack;
        } else if (!clicked) {
            ++missed;
        }
    }
    EXPECT_GT(missed + cut, 0) << "no beat went without its click while the thread was held up";
    EXPECT_GE(beatsBack, 6) << "beats heard after the thread ran again";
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
