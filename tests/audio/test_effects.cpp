// The ready-made effects: channel volume, peaking equaliser bands and the
// reverb, on buffers and on a decode stream's chain.
#include "audiotesthelpers.h"
#include "effects.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lvaudio;

namespace {

// Every synthetic buffer and every `prepare` call uses this rate; only the decode-stream test runs
// at 48000 Hz, which comes from its file.
constexpr double kRate = 44100.0;

// The buffer is interleaved, and each channel of a frame gets the same sample, so frame i sits at
// index i*channels+c.
std::vector<float> Sine(double hz, int frames, int channels, float amplitude = 0.25f)
{
    std::vector<float> s(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[std::size_t(i) * channels + c] = amplitude * float(std::sin(2.0 * M_PI * hz * i / kRate));
    return s;
}

// Gives the RMS of one channel over frames [from, to). The max(1, ...) guard makes an empty range
// return 0 instead of dividing by zero.
double Rms(const std::vector<float>& s, int channels, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i) sum += double(s[std::size_t(i) * channels + channel]) * s[std::size_t(i) * channels + channel];
    return std::sqrt(sum / std::max(1, to - from));
}

double GainDb(PeakingEqEffect& eq, double hz)
{
    eq.reset();
    std::vector<float> s = Sine(hz, 44100, 1);
    const double before = Rms(s, 1, 0, 22050, 44100);
    eq.process(s.data(), 44100, 1);
    return 20.0 * std::log10(Rms(s, 1, 0, 22050, 44100) / before);
}

// Each row gives a channel selection and the factor expected on the left and right sides.
TEST(Effects, VolumeScalesOnlyTheSelectedChannels)
{
    struct {
        int selection;
        float left, right;
    } cases[] = {{kLeftChannel, 0.5f, 1.0f}, {kRightChannel, 1.0f, 0.5f}, {kAllChannels, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        VolumeEffect volume(c.selection, 0.5f);
        // 200 samples make 100 stereo frames. Index 0 is the left sample of the first frame and
        // index 199 is the right sample of the last frame.
        std::vector<float> s(200, 0.8f);
        volume.process(s.data(), 100, 2);
        EXPECT_FLOAT_EQ(s[0], 0.8f * c.left) << c.selection;
        EXPECT_FLOAT_EQ(s[199], 0.8f * c.right) << c.selection;
    }
}

TEST(Effects, PeakingBandsBoostAndCutAroundTheirCentre)
{
    PeakingEqEffect eq;
    eq.prepare(kRate);
    // This sets band 0 to a 1000 Hz centre with a 12 dB boost.
    ASSERT_TRUE(eq.setBand(0, {1000.0f, 1.0f, 12.0f}));
    EXPECT_NEAR(GainDb(eq, 1000.0), 12.0, 0.2);
    // 5000 Hz is log2(5) ≈ 2.32 octaves above the centre.
    EXPECT_LT(std::fabs(GainDb(eq, 5000.0)), 1.5) << "a band an octave wide leaves 2.3 octaves away nearly alone";
    ASSERT_TRUE(eq.setBand(0, {1000.0f, 1.0f, -15.0f}));
    EXPECT_NEAR(GainDb(eq, 1000.0), -15.0, 0.2);
    // Setting index 30 makes the band count 31.
    ASSERT_TRUE(eq.setBand(30, {16000.0f, 0.5f, 6.0f}));
    EXPECT_EQ(eq.bandCount(), 31);
    EXPECT_NEAR(GainDb(eq, 16000.0), 6.0, 0.3);
    PeakingEqEffect::Band band;
    ASSERT_TRUE(eq.band(30, &band));
    EXPECT_EQ(band.centreHz, 16000.0f);
    // A negative index and a zero centre frequency are both rejected.
    EXPECT_FALSE(eq.setBand(-1, band));
    EXPECT_FALSE(eq.setBand(2, {0.0f, 1.0f, 3.0f}));
}

TEST(Effects, NeutralBandsAndUnselectedChannelsPassUnchanged)
{
    PeakingEqEffect eq(kLeftChannel);
    eq.prepare(kRate);
    // Centres are spaced a third of an octave apart, from 20 Hz up to 20·2^10 = 20480 Hz at band
    // 30. That is still below half of 44100, and every band has 0 dB gain.
    for (int b = 0; b < 31; ++b) eq.setBand(b, {float(20.0 * std::pow(2.0, b / 3.0)), 0.33f, 0.0f});
    eq.setBand(40, {30000.0f, 1.0f, 12.0f});  // above half the rate: inactive
    const std::vector<float> input = Sine(440.0, 4096, 2);
    std::vector<float> s = input;
    eq.process(s.data(), 4096, 2);
    // Requiring exact equality means neutral bands must not change a single sample.
    EXPECT_EQ(s, input) << "0 dB bands are exact";
    eq.setBand(10, {1000.0f, 1.0f, 9.0f});
    eq.process(s.data(), 4096, 2);
    // Odd indices hold the right channel of the interleaved stereo buffer.
    for (std::size_t i = 1; i < s.size(); i += 2) ASSERT_EQ(s[i], input[i]) << "the right channel is not selected";
    // Index 100 is the left sample of frame 50, which must now carry the 9 dB band.
    EXPECT_NE(s[100], input[100]);
}

// Feeds a unit impulse on both channels at frame 0. The response is processed in 1024-frame
// blocks, and the last block is shortened to whatever frames remain.
std::vector<float> ImpulseResponse(const ReverbParameters& p, int frames = 2 * 44100)
{
    ReverbEffect reverb;
    reverb.prepare(kRate);
    EXPECT_TRUE(reverb.setParameters(p));
    std::vector<float> s(std::size_t(frames) * 2, 0.0f);
    s[0] = s[1] = 1.0f;
    // The pointer offset is done*2 because each frame holds two interleaved samples.
    for (int done = 0; done < frames; done += 1024)
        reverb.process(s.data() + done * 2, std::min(1024, frames - done), 2);
    return s;
}

TEST(Effects, ReverbTailFallsSixtyDecibelsInTheReverbTime)
{
    for (float ms : {500.0f, 1000.0f, 2000.0f}) {
        const std::vector<float> ir = ImpulseResponse({0.0f, 0.0f, ms, 0.999f});
        const double early = Rms(ir, 2, 0, 4410, 8820);    // 0.1 .. 0.2 s
        const double late = Rms(ir, 2, 0, 22050, 26460);   // 0.5 .. 0.6 s
        // The two windows start 0.4 s apart. For 1000 ms the expected fall is 60 dB/s, with a
        // tolerance of 15.
        const double fallPerSecond = 20.0 * std::log10(early / late) / 0.4;
        EXPECT_NEAR(fallPerSecond, 60.0 / (ms / 1000.0), 0.25 * 60.0 / (ms / 1000.0)) << ms;
        EXPECT_GT(early, 1e-3) << "the tail is audible";
        EXPECT_NEAR(Rms(ir, 2, 1, 4410, 8820), early, early * 0.5) << "both sides reverberate";
    }
    // A small high-frequency ratio dulls the tail: less energy late on.
    const double bright = Rms(ImpulseResponse({0.0f, 0.0f, 1000.0f, 0.999f}), 2, 0, 22050, 44100);
    // Both runs compare the same 0.5 to 1.0 s window.
    const double dull = Rms(ImpulseResponse({0.0f, 0.0f, 1000.0f, 0.1f}), 2, 0, 22050, 44100);
    EXPECT_LT(dull, bright * 0.8);
}

TEST(Effects, ReverbGainsMixAndReset)
{
    ReverbEffect reverb;
    EXPECT_FALSE(reverb.setParameters({1.0f, 0.0f, 1000.0f, 0.5f})) << "input gain above 0 dB";
    EXPECT_FALSE(reverb.setParameters({0.0f, 0.0f, 4000.0f, 0.5f}));
    EXPECT_FALSE(reverb.setParameters({0.0f, 0.0f, 1000.0f, 1.0f}));
    // After three rejected calls, the parameters still report 1000 ms.
    EXPECT_EQ(reverb.parameters().reverbTimeMs, 1000.0f);

    // -6.0206 dB is a factor of 0.5. A length of 4410 frames is 0.1 s.
    const std::vector<float> dry = ImpulseResponse({-6.0206f, -96.0f, 1000.0f, 0.5f}, 4410);
    EXPECT_NEAR(dry[0], 0.5f, 1e-4f) << "the input gain scales the direct sound";
    EXPECT_LT(Rms(dry, 2, 0, 100, 4410), 1e-5) << "a mix of -96 dB leaves no audible tail";

    // 8192 samples make 4096 stereo frames, with the impulse only on the left channel.
    reverb.prepare(kRate);
    std::vector<float> s(8192, 0.0f);
    s[0] = 1.0f;
    reverb.process(s.data(), 4096, 2);
    reverb.reset();
    std::vector<float> silence(8192, 0.0f);
    reverb.process(silence.data(), 4096, 2);
    // After a reset, silent input must give exact zeros, with no leftover tail.
    for (float v : silence) ASSERT_EQ(v, 0.0f) << "reset forgets the tail";
}

TEST(Effects, AnEffectRunsInADecodeStreamsChain)
{
    const QString dir = lvtest::MakeTempDir("effects");
    // Writes one second of a 1000 Hz tone at -12 dB, stereo, 48000 Hz.
    ASSERT_TRUE(lvtest::MakeSox(dir + "/tone.wav", {"synth", "1", "sine", "1000", "gain", "-12"}, 48000, 2, 16));
    Handle plain = OpenDecoder(dir + "/tone.wav");
    Handle boosted = OpenDecoder(dir + "/tone.wav");
    auto eq = std::make_shared<PeakingEqEffect>();
    eq->setBand(0, {1000.0f, 1.0f, 6.0f});
    // A non-zero handle means the effect was attached to the boosted stream only.
    const DspHandle dsp = AddEffect(boosted, eq);
    ASSERT_NE(dsp, 0u);
    const std::vector<float> a = audiotest::DecodeAll(plain, 2);
    const std::vector<float> b = audiotest::DecodeAll(boosted, 2);
    ASSERT_EQ(a.size(), b.size());
    // The effect learnt the stream's rate (48000 Hz): +6 dB right at 1000 Hz.
    EXPECT_NEAR(20.0 * std::log10(Rms(b, 2, 0, 24000, 48000) / Rms(a, 2, 0, 24000, 48000)), 6.0, 0.2);
    EXPECT_TRUE(RemoveDsp(boosted, dsp));
    // Handle 0 is not a stream, so attaching to it fails with 0.
    EXPECT_EQ(AddEffect(0, eq), 0u);
    Free(plain);
    Free(boosted);
}

}  // namespace
