/*
 * Holds each frame in a ring of lookAhead_ + 1 slots per channel, with the gain that frame alone
 * needs. Process pushes every input frame and, once more than lookAhead_ are held, emits the
 * oldest at the gain NextGain picks. pendingOver_ counts held frames above the ceiling, so the
 * scan over the ring runs only while one is pending. LimitedPcm16 feeds a limiter through planar
 * scratch buffers and turns its output into interleaved 16-bit samples.
 */
#include "peaklimiter.h"

#include <algorithm>
#include <cmath>

PeakLimiter::PeakLimiter(int channels, double sampleRate)
    : channels_(std::max(1, channels)),
      lookAhead_(std::max(8, static_cast<int>(std::lround(sampleRate * 0.0015)))),
      release_(1.0 - std::exp(-1.0 / (std::max(8000.0, sampleRate) * 0.05))),
      delay_(channels_, std::vector<float>(lookAhead_ + 1, 0.0f)),
      need_(lookAhead_ + 1, 1.0f)
{
}

void PeakLimiter::Reset()
{
    // Held frames are dropped, not emitted.
    head_ = held_ = pendingOver_ = 0;
    gain_ = 1.0f;
    std::fill(need_.begin(), need_.end(), 1.0f);
}

void PeakLimiter::Push(const float* const* in, int i)
{
    const int size = lookAhead_ + 1;
    const int slot = (head_ + held_) % size;
    float peak = 0.0f;
    for (int c = 0; c < channels_; ++c) {
        float v = in[c][i];
        // NaN or infinity becomes silence, so it cannot reach the gain or the output.
        if (!std::isfinite(v)) v = 0.0f;
        delay_[c][slot] = v;
        peak = std::max(peak, std::fabs(v));
    }
    // A peak of 1.999 needs 0.9995 / 1.999, about 0.5.
    const float need = peak > kCeiling ? kCeiling / peak : 1.0f;
    need_[slot] = need;
    if (need < 1.0f) ++pendingOver_;
    ++held_;
}

// The gain for the oldest held frame: never more than any held frame needs,
// reached along a straight line over the look-ahead, and released slowly.
float PeakLimiter::NextGain()
{
    const int size = lookAhead_ + 1;
    // Each frame the gain moves release_ of the way back to 1.
    float g = gain_ >= 1.0f ? 1.0f : static_cast<float>(gain_ + (1.0 - gain_) * release_);
    if (g > 0.9999f) g = 1.0f;  // the last 0.001 dB at once
    if (pendingOver_ > 0) {
        for (int d = 0; d < held_; ++d) {
            const float need = need_[(head_ + d) % size];
            if (need >= 1.0f) continue;
            // A frame d frames ahead allows at most this now.
            const float allowed = need + (1.0f - need) * static_cast<float>(d) / static_cast<float>(lookAhead_);
            g = std::min(g, allowed);
        }
    }
    gain_ = g;
    return g;
}

void PeakLimiter::Emit(float* const* out, int at, float gain)
{
    const int size = lookAhead_ + 1;
    for (int c = 0; c < channels_; ++c) {
        const float v = delay_[c][head_];
        // At gain 1 the sample passes bit for bit; the clamp catches rounding of v * gain.
        out[c][at] = gain >= 1.0f ? v : std::min(std::max(v * gain, -kCeiling), kCeiling);
    }
    if (need_[head_] < 1.0f) --pendingOver_;
    need_[head_] = 1.0f;
    head_ = (head_ + 1) % size;
    --held_;
}

int PeakLimiter::Process(const float* const* in, int n, float* const* out)
{
    int written = 0;
    for (int i = 0; i < n; ++i) {
        Push(in, i);
        // The first lookAhead_ frames of a run produce no output.
        if (held_ > lookAhead_) {
            const float g = NextGain();
            Emit(out, written++, g);
        }
    }
    return written;
}

int PeakLimiter::Flush(float* const* out)
{
    int written = 0;
    while (held_ > 0) {
        const float g = NextGain();
        Emit(out, written++, g);
    }
    Reset();
    return written;
}

LimitedPcm16::LimitedPcm16(int channels, double sampleRate, int maxFrames)
    : limiter_(channels, sampleRate),
      scratch_(limiter_.Channels(), std::vector<float>(std::max(maxFrames, limiter_.LookAhead()), 0.0f))
{
    for (auto& v : scratch_) scratchPtr_.push_back(v.data());
}

void LimitedPcm16::Interleave(int n, int16_t* pcm) const
{
    const int channels = limiter_.Channels();
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) {
            const float v = std::min(std::max(scratch_[c][i], -1.0f), 1.0f);
            pcm[i * channels + c] = static_cast<int16_t>(v * 32767.0f);
        }
}

int LimitedPcm16::Convert(const float* const* in, int n, int16_t* pcm)
{
    // Frames beyond the scratch length are not taken.
    n = std::min(n, static_cast<int>(scratch_[0].size()));
    const int done = limiter_.Process(in, n, scratchPtr_.data());
    Interleave(done, pcm);
    return done;
}

int LimitedPcm16::Flush(int16_t* pcm)
{
    const int done = limiter_.Flush(scratchPtr_.data());
    Interleave(done, pcm);
    return done;
}
