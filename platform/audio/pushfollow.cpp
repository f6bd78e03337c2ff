// A push stream that follows another: it is heard only along with what its
// leader plays, frame for frame, so whatever it queues for a frame of the
// leader sounds with that frame, however late the leader's producer delivers
// and however often the leader stalls or pauses.
#include "channel.h"

#include <algorithm>

namespace lvaudio {

void PushChannel::follow(const std::shared_ptr<PushChannel>& leader, std::int64_t leaderFrame)
{
    const std::int64_t base = leader ? leaderFrame + leader->playedBeforePosition() : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = 0;
    count_ = 0;
    fadeTailFrames_ = 0;
    consumed_ = 0;
    owed_ = 0;
    ended_ = false;
    space_.notify_all();
    following_ = leader != nullptr;
    leader_ = leader;
    leaderBase_ = base;
}

bool PushChannel::isFollower()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return following_;
}

std::shared_ptr<PushChannel> PushChannel::leader()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return following_ ? leader_.lock() : nullptr;
}

std::int64_t PushChannel::followerFrame(std::int64_t leaderFrame)
{
    const std::shared_ptr<PushChannel> lead = leader();
    if (!lead) return -1;
    const std::int64_t leaderPlayed = leaderFrame + lead->playedBeforePosition();
    std::lock_guard<std::mutex> lock(mutex_);
    return leaderPlayed - leaderBase_;
}

std::int64_t PushChannel::played()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

std::int64_t PushChannel::playedBeforePosition()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return played_ - consumed_;
}

void PushChannel::skip(std::int64_t frames)
{
    const std::int64_t queuedPart = std::min(frames, count_);
    head_ = (head_ + queuedPart) % capacity_;
    count_ -= queuedPart;
    owed_ += frames - queuedPart;
    consumed_ += frames;
    played_ += frames;
}

bool PushChannel::pullFollowing(float* out, int frames, std::int64_t leaderPlayed)
{
    const int ch = info.channels;
    std::fill(out, out + std::size_t(frames) * ch, 0.0f);
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != Playing || frames <= 0) return false;
    // This stream's frame heard with out[0]; frames before the position have
    // been heard (or lie before the stream's start): silence there.
    const std::int64_t first = leaderPlayed - leaderBase_;
    const std::int64_t from = std::max(first, consumed_);
    if (from - first >= frames) return true;
    skip(from - consumed_);  // frames the device passed while none were queued
    const int lead = int(from - first);
    const std::int64_t n = std::min<std::int64_t>(frames - lead, count_);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int16_t* src = frameAt(i);
        for (int c = 0; c < ch; ++c) out[(lead + i) * ch + c] = float(src[c]) * (1.0f / 32768.0f);
    }
    skip(frames - lead);  // the frames taken, and those that came too late
    space_.notify_all();
    return true;
}

}  // namespace lvaudio
