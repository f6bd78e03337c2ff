#include "stretchinputcache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

int StretchInputCache::Init(int channels, float rate)
{
    int scaled = static_cast<int>(rate * 4096.0f * static_cast<float>(1.0 / 44100.0));
    int lg = static_cast<int>(std::log(static_cast<double>(std::max(scaled, 1))) / std::log(2.0) + 0.5);
    scale_ = static_cast<float>(std::ldexp(1.0, lg)) / 4096.0f;
    length_ = std::max(static_cast<int>(scale_ * 65536.0f), 10000);
    readAhead_ = static_cast<int>(scale_ * 4096.0f);
    keep_ = static_cast<int>(std::floor(2.0 * length_ / 3.0));
    channels_ = channels;
    try {
        chunk_.assign(channels, std::vector<float>(length_, 0.0f));
        store_.assign(channels, std::vector<float>(length_, 0.0f));
        chunkPtr_.assign(channels, nullptr);
    } catch (const std::bad_alloc&) {
        return -108;
    }
    for (int c = 0; c < channels; ++c) chunkPtr_[c] = chunk_[c].data();
    Rewind();
    initialised_ = true;
    return 0;
}

void StretchInputCache::Rewind()
{
    base_ = end_ = 0;
    for (auto& v : chunk_) std::fill(v.begin(), v.end(), 0.0f);
    for (auto& v : store_) std::fill(v.begin(), v.end(), 0.0f);
    ended_ = false;
    framesAhead_ = 0;
}

// Asks the callback for input until `wantedEnd` (plus the read-ahead) is cached or
// the input ends. Returns false when the callback delivered nothing usable.
bool StretchInputCache::Fetch(int64_t wantedEnd, void* userData)
{
    const int maxChunk = length_ - keep_;
    while (!ended_ && end_ < wantedEnd) {
        int64_t want = readAhead_ + (wantedEnd - end_);
        int k = static_cast<int>(std::min<int64_t>(want, maxChunk));
        for (int c = 0; c < channels_; ++c) std::memset(chunkPtr_[c], 0, sizeof(float) * k);
        int r = callback_(chunkPtr_.data(), k, userData);
        if (r <= 0) {
            ended_ = true;
            return true;
        }
        // The callback reports bytes of 32-bit float frames; a short delivery
        // means the frames after it are not input.
        int64_t frames = static_cast<int64_t>(r) / (4 * channels_);
        int got = static_cast<int>(std::min<int64_t>(frames, k));
        if (got <= 0) return false;
        // Make room, keeping the most recent frames.
        int64_t held = end_ - base_;
        if (held + got > length_) {
            int64_t keepNow = std::min<int64_t>(keep_, length_ - got);
            int64_t drop = held - keepNow;
            for (int c = 0; c < channels_; ++c) {
                float* s = store_[c].data();
                std::memmove(s, s + drop, sizeof(float) * static_cast<size_t>(keepNow));
            }
            base_ += drop;
        }
        int64_t w = end_ - base_;
        for (int c = 0; c < channels_; ++c) {
            // Input that is not a number, or beyond any sound, would poison the
            // phases and positions of every later hop: it is taken as silence
            // or as the loudest sound the processing keeps finite.
            float* chunk = chunkPtr_[c];
            for (int i = 0; i < got; ++i) {
                const float v = chunk[i];
                if (!(std::fabs(v) <= kInputLimit)) chunk[i] = std::isnan(v) ? 0.0f : std::copysign(kInputLimit, v);
            }
            std::memcpy(store_[c].data() + w, chunk, sizeof(float) * static_cast<size_t>(got));
        }
        end_ += got;
    }
    return true;
}

namespace {

// out[i] = in[i] * w[i] (vectorised where the processor can: the same bits).
__attribute__((target_clones("avx2", "default"))) void WindowedCopy(const float* in, const float* w, float* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = in[i] * w[i];
}

}  // namespace

int StretchInputCache::Read(float** dst, int n, int64_t position, void* userData)
{
    return ReadWindowed(dst, n, position, nullptr, 0, userData);
}

int StretchInputCache::ReadWindowed(float** dst, int n, int64_t position, const float* window, int flat,
                                    void* userData)
{
    if (!initialised_) return -5;
    if (n == 0) return 0;
    if (!dst || n < 0) return -1;
    if (!callback_) return -3;

    const int64_t readEnd = position + n;
    if (readEnd > end_ && !ended_) {
        // A read far behind the window cannot be served from the stream again;
        // only the part inside the window (or ahead of it) is fetched.
        Fetch(readEnd, userData);
    }
    framesAhead_ = static_cast<int>(std::max<int64_t>(0, end_ - readEnd));

    // Copy the cached part of the range; everything else is zeros.
    const int64_t from = std::max(position, base_), to = std::min(readEnd, end_);
    for (int c = 0; c < channels_; ++c) {
        float* d = dst[c];
        if (to <= from) {
            std::memset(d, 0, sizeof(float) * static_cast<size_t>(n));
            continue;
        }
        const int64_t head = from - position, tail = readEnd - to;
        if (head > 0) std::memset(d, 0, sizeof(float) * static_cast<size_t>(head));
        const float* s = store_[c].data() + (from - base_);
        if (!window) {
            std::memcpy(d + head, s, sizeof(float) * static_cast<size_t>(to - from));
        } else {
            // Frames before `flat` as they are; zeros stay zeros under a window >= 0.
            const int copied = static_cast<int>(std::min<int64_t>(std::max<int64_t>(flat - head, 0), to - from));
            std::memcpy(d + head, s, sizeof(float) * static_cast<size_t>(copied));
            WindowedCopy(s + copied, window + head + copied, d + head + copied, static_cast<int>(to - from) - copied);
        }
        if (tail > 0) std::memset(d + (to - position), 0, sizeof(float) * static_cast<size_t>(tail));
    }
    const int64_t lo = std::max<int64_t>(position, 0), hi = std::min(readEnd, end_);
    const int64_t realFrames = hi > lo ? hi - lo : 0;
    if (ended_ && position >= end_) return 0;
    if (realFrames == 0) return n;  // before the start, or not delivered yet
    return static_cast<int>(realFrames);
}
