// The output limiter: material up to its ceiling passes bit for bit, peaks
// at full scale and above are brought under it without steps of their own, and a run gives
// back exactly the frames it was given, however it is cut into blocks.
#include "peaklimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Planar = std::vector<std::vector<float>>;

Planar Tone(double seconds, double amplitude, double hz, int channels)
{
    Planar p(channels, std::vector<float>(static_cast<size_t>(seconds * 44100)));
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < p[c].size(); ++i)
            p[c][i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / 44100.0 + c));
    return p;
}

// A dense mix: tones and decaying noise hits, scaled so its peak is `peak`.
Planar Mix(double seconds, double peak, int channels)
{
    Planar p = Tone(seconds, 0.3, 110, channels);
    uint32_t seed = 99;
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < p[c].size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (seed >> 8) / 8388608.0 - 1.0;
            const double hit = std::exp(-static_cast<double>(i % 11025) / 900.0);
            p[c][i] += static_cast<float>(0.25 * std::sin(2 * M_PI * 660 * i / 44100.0) + 0.5 * hit * noise);
        }
    float m = 0;
    for (auto& ch : p)
        for (float v : ch) m = std::max(m, std::fabs(v));
    for (auto& ch : p)
        for (float& v : ch) v = static_cast<float>(v * peak / m);
    return p;
}

// Runs the whole input through a limiter in blocks of `block` frames.
Planar Limit(const Planar& in, int block)
{
    const int channels = static_cast<int>(in.size());
    PeakLimiter limiter(channels, 44100);
    Planar out(channels);
    Planar buf(channels, std::vector<float>(std::max(block, limiter.LookAhead())));
    std::vector<float*> ptr;
    for (auto& b : buf) ptr.push_back(b.data());
    auto take = [&](int n) {
        for (int c = 0; c < channels; ++c) out[c].insert(out[c].end(), buf[c].begin(), buf[c].begin() + n);
    };
    const size_t total = in[0].size();
    for (size_t at = 0; at < total; at += block) {
        const int n = static_cast<int>(std::min<size_t>(block, total - at));
        std::vector<const float*> src;
        for (auto& ch : in) src.push_back(ch.data() + at);
        take(limiter.Process(src.data(), n, ptr.data()));
    }
    take(limiter.Flush(ptr.data()));
    return out;
}

float LargestStep(const std::vector<float>& x)
{
    float s = 0;
    for (size_t i = 1; i < x.size(); ++i) s = std::max(s, std::fabs(x[i] - x[i - 1]));
    return s;
}

float Peak(const std::vector<float>& x)
{
    float m = 0;
    for (float v : x) m = std::max(m, std::fabs(v));
    return m;
}

}  // namespace

// Up to the ceiling nothing changes, bit for bit, in any block size.
TEST(PeakLimiter, MaterialWithinFullScalePassesUnchanged)
{
    struct Case {
        std::string name;
        Planar signal;
    };
    const Case cases[] = {{"-6 dBFS tone", Tone(2.0, 0.5012, 1000, 2)},
                          {"-6 dBFS mix", Mix(2.0, 0.5012, 2)},
                          {"mix peaking at the ceiling", Mix(2.0, PeakLimiter::kCeiling, 1)}};
    for (const Case& c : cases)
        for (int block : {1, 37, 4096, 16384}) {
            const Planar out = Limit(c.signal, block);
            ASSERT_EQ(out.size(), c.signal.size());
            for (size_t ch = 0; ch < out.size(); ++ch)
                EXPECT_TRUE(out[ch] == c.signal[ch]) << c.name << ", blocks of " << block;
        }
}

// Overshoots are brought under full scale, with no step larger than the
// signal's own, the rest of the signal untouched, and nothing lost.
TEST(PeakLimiter, OvershootStaysWithinFullScaleWithoutSteps)
{
    struct Case {
        std::string name;
        Planar signal;
    };
    Planar burst = Tone(3.0, 0.5, 440, 2);
    for (auto& ch : burst)
        for (size_t i = 44100; i < 2 * 44100; ++i) ch[i] *= 4.0f;  // +6 dB over full scale for one second
    const Case cases[] = {{"+6 dB tone", Tone(2.0, 1.995, 1000, 2)},
                          {"+6 dB dense mix", Mix(2.0, 1.995, 2)},
                          {"one loud second", burst},
                          {"+6 dB mono mix", Mix(1.0, 1.995, 1)},
                          {"mix peaking at full scale", Mix(2.0, 1.0, 2)}};
    for (const Case& c : cases)
        for (int block : {100, 16384}) {
            const Planar out = Limit(c.signal, block);
            for (size_t ch = 0; ch < out.size(); ++ch) {
                ASSERT_EQ(out[ch].size(), c.signal[ch].size()) << c.name;
                EXPECT_LE(Peak(out[ch]), PeakLimiter::kCeiling) << c.name;
                EXPECT_LE(LargestStep(out[ch]), LargestStep(c.signal[ch])) << c.name;
            }
        }
    // Well after the loud second the level is the source's again, bit for bit.
    const Planar out = Limit(burst, 16384);
    for (size_t i = 2 * 44100 + 22050; i < burst[0].size(); ++i) ASSERT_EQ(out[0][i], burst[0][i]) << i;
    for (size_t i = 0; i < 44100 - 1000; ++i) ASSERT_EQ(out[0][i], burst[0][i]) << i;
}

// The 16-bit conversion never reaches the clipping value.
TEST(PeakLimiter, SixteenBitOutputIsNeverClipped)
{
    const Planar loud = Mix(1.0, 2.2, 2);
    LimitedPcm16 pcm(2, 44100, 4096);
    std::vector<int16_t> samples(2 * 4096);
    long frames = 0, clipped = 0;
    auto count = [&](int n) {
        frames += n;
        for (int i = 0; i < 2 * n; ++i)
            if (samples[i] >= 32767 || samples[i] <= -32767) ++clipped;
    };
    for (size_t at = 0; at < loud[0].size(); at += 4096) {
        const int n = static_cast<int>(std::min<size_t>(4096, loud[0].size() - at));
        const float* src[2] = {loud[0].data() + at, loud[1].data() + at};
        count(pcm.Convert(src, n, samples.data()));
    }
    count(pcm.Flush(samples.data()));
    EXPECT_EQ(frames, static_cast<long>(loud[0].size()));
    EXPECT_EQ(clipped, 0);
}
