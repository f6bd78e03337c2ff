// Look-ahead peak limiter for what the program plays and exports: it lowers
// the level only around samples that would pass its ceiling (just below full
// scale), ramping the gain down over its look-ahead before such a peak and
// back up afterwards, so that nothing reaches full scale and no step is
// added. Material that stays at or below the ceiling passes unchanged, bit
// for bit. Plain C++, no Qt.
//
// A frame leaves the limiter `LookAhead()` frames after it enters it, and
// Flush() hands out the frames still held at the end: a run's output holds
// exactly its input's frames, in the same places, none added before them.
#pragma once

#include <cstdint>
#include <vector>

class PeakLimiter {
public:
    PeakLimiter(int channels, double sampleRate);

    int LookAhead() const { return lookAhead_; }
    int Channels() const { return channels_; }

    // Takes n planar frames and writes the frames that leave the look-ahead to
    // out (at most n). Returns how many it wrote.
    int Process(const float* const* in, int n, float* const* out);
    // Writes the frames still held (at most LookAhead()) and starts a new run.
    int Flush(float* const* out);
    void Reset();

    // The largest sample the limiter lets through; larger ones are limited.
    static constexpr float kCeiling = 0.9995f;

private:
    float NextGain();
    void Push(const float* const* in, int i);
    void Emit(float* const* out, int at, float gain);

    int channels_;
    int lookAhead_;
    double release_;                         // share of the way back to 1 per frame
    std::vector<std::vector<float>> delay_;  // per channel, lookAhead_ + 1 frames
    std::vector<float> need_;                // the gain each held frame needs (1 when within full scale)
    int head_ = 0;                           // slot of the oldest held frame
    int held_ = 0;
    int pendingOver_ = 0;                    // held frames that need less than 1
    float gain_ = 1.0f;
};

// Planar float frames to interleaved 16-bit samples through a limiter, as
// the playback stream and 16-bit exports take them.
class LimitedPcm16 {
public:
    LimitedPcm16(int channels, double sampleRate, int maxFrames);
    // Converts n frames (at most maxFrames); returns the frames written to pcm.
    int Convert(const float* const* in, int n, int16_t* pcm);
    // The frames still held at the end of a run; the next run starts afresh.
    int Flush(int16_t* pcm);

private:
    void Interleave(int n, int16_t* pcm) const;

    PeakLimiter limiter_;
    std::vector<std::vector<float>> scratch_;
    std::vector<float*> scratchPtr_;
};
