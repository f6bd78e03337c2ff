// Window of recent input between the time-stretch library and its read callback.
#pragma once

#include <cstdint>
#include <vector>

#include "stretch.h"

class StretchInputCache {
public:
    StretchInputCache() = default;

    // Sizes the cache for `channels` at `rate`; -108 when memory is short.
    int Init(int channels, float rate);
    void SetCallback(StretchInputCallback cb) { callback_ = cb; }
    bool HasCallback() const { return callback_ != nullptr; }
    bool IsInitialised() const { return initialised_; }

    // Back to the start of the input: empty, not ended.
    void Rewind();

    // Copies frames [position, position + n) into dst (planar). Frames before the
    // start of the input, before the cached window or past the end of the input
    // are zeros. Returns the number of real input frames in the range when there
    // is at least one (or the range lies before the input's start), 0 when the
    // whole range lies past the end of the input; -5, -1, -3 on misuse.
    int Read(float** dst, int n, int64_t position, void* userData);
    // The same, each frame from `flat` on multiplied by window[i] on the way
    // (the bits of a read followed by that multiplication).
    int ReadWindowed(float** dst, int n, int64_t position, const float* window, int flat, void* userData);

    bool Ended() const { return ended_; }
    // Absolute frame one past the last real input frame (valid once Ended()).
    int64_t EndFrame() const { return end_; }

    int Length() const { return length_; }
    int FramesAhead() const { return framesAhead_; }
    int ReadAhead() const { return readAhead_; }
    void SetReadAhead(int frames) { readAhead_ = frames; }
    float Scale() const { return scale_; }

private:
    // The largest input magnitude kept: far beyond any sound, yet small enough
    // that the processing's sums of squares stay finite. Larger input (and
    // infinities) is limited to it; what is not a number becomes silence.
    static constexpr float kInputLimit = 1.0e6f;

    bool Fetch(int64_t wantedEnd, void* userData);

    std::vector<std::vector<float>> chunk_;
    std::vector<std::vector<float>> store_;
    std::vector<float*> chunkPtr_;
    StretchInputCallback callback_ = nullptr;
    int channels_ = 0;
    int length_ = 0;
    int readAhead_ = 0;
    int keep_ = 0;
    int64_t base_ = 0;  // absolute frame of store[0]
    int64_t end_ = 0;   // absolute frame one past the last cached frame
    bool initialised_ = false;
    bool ended_ = false;
    int framesAhead_ = 0;
    float scale_ = 1.0f;
};
