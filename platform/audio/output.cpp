/*
 * Owns the one stereo float playback device and mixes every attached channel into it. open starts
 * an SDL device whose callback calls mix for each buffer; when no device opens, a thread paced by
 * a steady clock calls mix instead. mix zeroes the buffer and calls mixStreams, which sends each
 * active channel that is not a follower through render, converting its rate when needed, and
 * stage, which pulls, runs DSP, remixes to stereo and applies volume and pan. stage also adds the
 * followers of a push channel; the master chain runs last. stateMutex_ guards the device and
 * info_, while mixMutex_ guards the channel list.
 */
#include "output.h"

#include "sdldevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace lvaudio {

Output& Output::instance()
{
    // A function-local static, so there is one Output per process; its destructor closes the
    // device at exit.
    static Output output;
    return output;
}

Output::~Output() { close(); }

bool Output::isOpen()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return info_.initialized;
}

DeviceInfo Output::deviceInfo()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return info_;
}

bool Output::open(int rate, int bufferFrames, int* error)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (info_.initialized) {
        *error = ErrAlready;
        return false;
    }
    if (rate < 8000 || rate > 384000 || bufferFrames < 64 || bufferFrames > 65536) {
        *error = ErrIllegalParam;
        return false;
    }
    info_ = DeviceInfo{};
    info_.initialized = true;
    info_.rate = rate;
    info_.channels = 2;
    info_.bufferFrames = bufferFrames;

    // Receives the buffer size the device actually granted, which replaces the requested one.
    int framesGot = bufferFrames;
    device_ = OpenSdlDevice(false, rate, AUDIO_F32SYS, 2, bufferFrames, &Output::SdlCallback, this, &framesGot,
                            error);
    // When no device opens, the null output still drives mixing at the requested rate and info_
    // stays initialized with nullOutput set, yet open reports false with error set.
    if (device_ == 0) {
        startNullOutput();
        return false;
    }
    info_.bufferFrames = framesGot;
    const char* driver = SDL_GetCurrentAudioDriver();
    info_.driver = driver ? driver : "";
    return true;
}

void Output::startNullOutput()
{
    info_.nullOutput = true;
    info_.driver = "null";
    nullRunning_ = true;
    nullThread_ = std::thread([this] { runNullOutput(); });
}

void Output::close()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    CloseSdlDevice(device_);  // waits for a running callback
    device_ = 0;
    // Clearing nullRunning_ stops the thread's loop after at most one more mix, and join waits for
    // that.
    if (nullThread_.joinable()) {
        nullRunning_ = false;
        nullThread_.join();
    }
    info_ = DeviceInfo{};
    // The channel list is emptied only after the device and thread have stopped, under mixMutex_,
    // so no mix can be using it.
    std::lock_guard<std::mutex> mixLock(mixMutex_);
    channels_.clear();
}

void Output::attach(const std::shared_ptr<Channel>& channel)
{
    std::lock_guard<std::mutex> lock(mixMutex_);
    // Attaching the same channel twice keeps a single entry.
    if (std::find(channels_.begin(), channels_.end(), channel) == channels_.end()) channels_.push_back(channel);
}

void Output::detach(Channel* channel)
{
    std::lock_guard<std::mutex> lock(mixMutex_);
    channels_.erase(std::remove_if(channels_.begin(), channels_.end(),
                                   [&](const std::shared_ptr<Channel>& c) { return c.get() == channel; }),
                    channels_.end());
}

void Output::SdlCallback(void* self, Uint8* stream, int bytes)
{
    // SDL gives a byte count; stereo float frames are 8 bytes each, so 4096 bytes is 512 frames.
    static_cast<Output*>(self)->mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

void Output::runNullOutput()
{
    const int rate = info_.rate;
    const int frames = info_.bufferFrames;
    std::vector<float> buffer(std::size_t(frames) * 2);
    // One buffer's duration; for example, 512 frames at 48000 Hz is 10666666 ns.
    const auto period = std::chrono::nanoseconds(std::int64_t(frames) * 1000000000LL / rate);
    auto next = std::chrono::steady_clock::now();
    while (nullRunning_) {
        mix(buffer.data(), frames);
        // Advancing from the previous deadline rather than from now keeps sleep overshoot from
        // adding up over time.
        next += period;
        std::this_thread::sleep_until(next);
    }
}

void Output::mix(float* out, int frames)
{
    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    mixStreams(out, frames);
    // The chain over the mix holds up no stream being made or freed meanwhile.
    mixChain_.runDsp(out, frames);
}

void Output::mixStreams(float* out, int frames)
{
    std::lock_guard<std::mutex> lock(mixMutex_);
    channelBuffer_.resize(std::size_t(frames) * 2);
    // Followers are mixed with their leader's frames (stage), if it plays.
    followers_.clear();
    for (const std::shared_ptr<Channel>& channel : channels_) {
        auto* push = dynamic_cast<PushChannel*>(channel.get());
        // A follower's levels are zeroed here and set again only if mixFollowers mixes it under an
        // active leader.
        if (push && push->isFollower()) {
            followers_.push_back(push);
            push->levelLeft = 0.0f;
            push->levelRight = 0.0f;
        }
    }
    for (const std::shared_ptr<Channel>& channel : channels_) {
        // Followers are skipped here; they are mixed only inside their leader's stage.
        if (std::find(followers_.begin(), followers_.end(), channel.get()) != followers_.end()) continue;
        if (!channel->active()) {
            channel->levelLeft = 0.0f;
            channel->levelRight = 0.0f;
            continue;
        }
        render(*channel, channelBuffer_.data(), frames);
        for (std::size_t i = 0; i < std::size_t(frames) * 2; ++i) out[i] += channelBuffer_[i];
    }
}

namespace {
// A stream's volume and pan on its stereo frames, and its levels from them.
void ApplyVolumeAndPan(Channel& channel, float* stereo, int frames)
{
    const float volume = channel.volume.load();
    const float pan = channel.pan.load();
    // Panning only turns down the opposite side. For example, pan 0.5 at volume 1 gives left 0.5
    // and right 1.0.
    const float gainLeft = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    const float gainRight = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < frames; ++i) {
        stereo[2 * i] *= gainLeft;
        stereo[2 * i + 1] *= gainRight;
        peakLeft = std::max(peakLeft, std::fabs(stereo[2 * i]));
        peakRight = std::max(peakRight, std::fabs(stereo[2 * i + 1]));
    }
    // Levels report the peak absolute sample of this buffer, capped at 1.
    channel.levelLeft = std::min(peakLeft, 1.0f);
    channel.levelRight = std::min(peakRight, 1.0f);
}
}  // namespace

// One stream's share of a device buffer, in the device's rate, stereo.
void Output::render(Channel& channel, float* out, int frames)
{
    const int deviceRate = info_.rate;
    if (channel.info.rate == deviceRate) {
        stage(channel, out, frames);
        return;
    }
    // The converter is created on first use or when the device rate changes, and it pulls its
    // input through stage at the channel's own rate.
    if (!channel.outputConverter || channel.outputConverterRate != deviceRate) {
        Channel* ch = &channel;
        channel.outputConverter = std::make_unique<RateConverter>(
            2, double(channel.info.rate), double(deviceRate),
            [this, ch](float* o, std::int64_t n) { return std::int64_t(stage(*ch, o, int(n))); }, false);
        channel.outputConverterRate = deviceRate;
    }
    std::int64_t got = channel.outputConverter->read(out, frames);
    // A short or failed conversion is padded with silence so the caller always gets the full
    // buffer.
    if (got < frames) std::fill(out + std::max<std::int64_t>(got, 0) * 2, out + std::size_t(frames) * 2, 0.0f);
}

// Pulls `frames` frames of the stream, runs its DSP chain, makes them stereo
// and applies volume and pan.  Always fills `frames` frames (silence where the
// stream had nothing) and returns `frames`.
int Output::stage(Channel& channel, float* out, int frames)
{
    const int ch = channel.info.channels;
    std::vector<float>& raw = channel.outputScratch;
    // Sized for at least two samples per frame, even when the channel is mono.
    raw.resize(std::size_t(frames) * std::max(ch, 2));
    int got = channel.pull(raw.data(), frames);
    channel.runDsp(raw.data(), got);
    // Frames the channel did not supply are zeroed after its DSP has run, so the DSP sees only
    // real samples.
    std::fill(raw.begin() + std::size_t(got) * ch, raw.begin() + std::size_t(frames) * ch, 0.0f);
    RemixChannels(raw.data(), ch, out, 2, frames);
    ApplyVolumeAndPan(channel, out, frames);
    // Followers are given only the frames the leader actually produced, not the padding.
    if (auto* push = dynamic_cast<PushChannel*>(&channel)) mixFollowers(*push, out, got);
    return frames;
}

// The streams that follow `leader`, for the `frames` frames it just gave
// (the last ones of its played count), added to its stereo `out`.
void Output::mixFollowers(PushChannel& leader, float* out, int frames)
{
    if (frames <= 0) return;
    // The leader's played count before these frames; for example, 10000 played after giving 512
    // yields 9488, the position that followers align to.
    const std::int64_t leaderPlayed = leader.played() - frames;
    for (PushChannel* follower : followers_) {
        if (follower->leader().get() != &leader) continue;
        const int ch = follower->info.channels;
        std::vector<float>& raw = follower->outputScratch;
        raw.resize(std::size_t(frames) * std::max(ch, 2));
        // A follower that cannot supply frames for this position adds nothing, and its levels stay
        // at zero.
        if (!follower->pullFollowing(raw.data(), frames, leaderPlayed)) continue;
        follower->runDsp(raw.data(), frames);
        followerBuffer_.resize(std::size_t(frames) * 2);
        RemixChannels(raw.data(), ch, followerBuffer_.data(), 2, frames);
        ApplyVolumeAndPan(*follower, followerBuffer_.data(), frames);
        for (int i = 0; i < 2 * frames; ++i) out[i] += followerBuffer_[std::size_t(i)];
    }
}

}  // namespace lvaudio
