// The streams behind the layer's handles.
#pragma once

#include "decoder.h"
#include "lvaudio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lvaudio {

// Base of every stream: its information, its DSP chain and the attributes the
// output applies.  Operations a kind does not support fail with ErrNotAvail.
class Channel {
public:
    virtual ~Channel() = default;

    ChannelInfo info;

    DspHandle addDsp(DspProc proc, int priority);
    bool removeDsp(DspHandle dsp);
    // Runs the chain over `frames` interleaved frames in place.
    void runDsp(float* data, int frames);

    virtual bool isPlayable() const { return false; }  // mixed by the output
    virtual std::int64_t length(int* error);
    virtual std::int64_t position(int* error);
    virtual bool seek(std::int64_t frame, int* error);
    virtual std::int64_t read(float* out, std::int64_t frames, int* error);
    virtual bool play(bool restart, int* error);
    virtual bool pause(int* error);
    virtual bool stop(int* error);
    virtual int state() { return Stopped; }
    // Called once when the handle is freed (wakes waiters, closes devices).
    virtual void shutdown() {}

    // Output side, audio thread only: true while the stream wants the device
    // to pull it; pull() fills up to `frames` frames in the stream's own
    // format and returns how many it gave.
    virtual bool active() { return false; }
    virtual int pull(float* out, int frames);

    std::atomic<float> volume{1.0f};
    std::atomic<float> pan{0.0f};
    std::atomic<float> levelLeft{0.0f};
    std::atomic<float> levelRight{0.0f};

    // Owned by the output's thread.
    std::unique_ptr<RateConverter> outputConverter;
    int outputConverterRate = 0;
    std::vector<float> outputScratch;

private:
    struct Dsp {
        DspHandle handle;
        int priority;
        DspProc proc;
    };
    std::mutex dspMutex_;
    std::vector<Dsp> dsps_;
};

// A file (or converter) as a decode stream, or as a player on the device.
class FileChannel : public Channel {
public:
    FileChannel(std::unique_ptr<Decoder> decoder, bool playable);

    bool isPlayable() const override { return playable_; }
    std::int64_t length(int* error) override;
    std::int64_t position(int* error) override;
    bool seek(std::int64_t frame, int* error) override;
    std::int64_t read(float* out, std::int64_t frames, int* error) override;
    bool play(bool restart, int* error) override;
    bool pause(int* error) override;
    bool stop(int* error) override;
    int state() override;
    bool active() override;
    int pull(float* out, int frames) override;

private:
    std::mutex mutex_;
    std::unique_ptr<Decoder> decoder_;
    const bool playable_;
    bool exhausted_ = false;  // the decoder gave out before its length (a damaged file)
    int state_ = Stopped;  // players: Stopped, Playing or Paused
};

// A 16-bit stream filled by a producer and drained by the device.
class PushChannel : public Channel {
public:
    PushChannel(int rate, int channels, std::int64_t capacityFrames);

    std::int64_t write(const std::int16_t* data, std::int64_t frames, const std::atomic<bool>* cancel);
    void markEnd();
    std::int64_t queued();
    // See lvaudio::PushCut, lvaudio::PushCutAt and lvaudio::PushFadeOut.
    std::int64_t cut(std::int64_t keepFrames, int fadeFrames);
    std::int64_t cutAt(std::int64_t frame, int fadeFrames);
    void fadeOut(int fadeFrames);

    // Following another push stream (pushfollow.cpp; see lvaudio::FollowStream).
    // Empties the queue and ties the stream to `leader` (null: unties it),
    // its frame 0 heard with the leader's frame `leaderFrame` (the leader's
    // position count).
    void follow(const std::shared_ptr<PushChannel>& leader, std::int64_t leaderFrame);
    bool isFollower();
    // The leader (null while the stream follows none, or its leader is gone).
    std::shared_ptr<PushChannel> leader();
    // This stream's frame heard with the leader's frame `leaderFrame`; -1
    // while it follows none.
    std::int64_t followerFrame(std::int64_t leaderFrame);
    // Frames the device took since the stream was made (Stop does not reset it).
    std::int64_t played();
    // played() less the position: what turns a position into a played count.
    std::int64_t playedBeforePosition();
    // Output side, audio thread only: fills `frames` frames (silence where
    // there is nothing) heard with the leader's frames from its played
    // count `leaderPlayed` on; false when the stream itself is not playing.
    bool pullFollowing(float* out, int frames, std::int64_t leaderPlayed);

    bool isPlayable() const override { return true; }
    std::int64_t position(int* error) override;
    bool play(bool restart, int* error) override;
    bool pause(int* error) override;
    bool stop(int* error) override;
    int state() override;
    void shutdown() override;
    bool active() override;
    int pull(float* out, int frames) override;

private:
    static constexpr int Pausing = 100;  // playing the pause's fade-out; reported as Paused
    void clearQueue();  // mutex_ held
    std::int16_t* frameAt(std::int64_t index);  // index-th queued frame; mutex_ held
    // Scales the first 4 ms of the queue (at most what is queued) by a linear
    // ramp, up from silence (a resume) or down to it (a pause); the frames
    // it scaled. mutex_ held.
    std::int64_t rampQueueStart(bool up);

    // cut() with mutex_ held.
    std::int64_t cutQueue(std::int64_t keepFrames, int fadeFrames);
    // Drops `frames` frames from the head of the queue, and as many of the
    // next written frames as the queue lacked. mutex_ held.
    void skip(std::int64_t frames);

    // Old audio cut off by cut(), mixed out under the next written frames.
    std::vector<float> fadeTail_;
    std::int64_t fadeTailFrames_ = 0;
    std::int64_t fadeTailDone_ = 0;

    std::mutex mutex_;
    std::condition_variable space_;
    std::vector<std::int16_t> ring_;
    const std::int64_t capacity_;
    std::int64_t head_ = 0;   // frame index of the oldest queued frame
    std::int64_t count_ = 0;  // queued frames
    std::int64_t consumed_ = 0;
    std::int64_t played_ = 0;  // consumed_ not reset by Stop
    // Frames still to drop from the next writes: their moment has passed.
    std::int64_t owed_ = 0;
    // Following: the leader, and the leader's played count heard with this
    // stream's frame 0.
    bool following_ = false;
    std::weak_ptr<PushChannel> leader_;
    std::int64_t leaderBase_ = 0;
    bool ended_ = false;
    bool freed_ = false;
    int state_ = Stopped;  // Stopped, Playing (1 or 2 by the queue), Pausing or Paused
    std::int64_t pausingFrames_ = 0;  // faded-out frames still to play before the pause
    bool resumeFade_ = false;         // the pause faded out: the resume fades in
};

// Converts a decode stream to another rate and channel count.
class ConverterDecoder : public Decoder {
public:
    ConverterDecoder(std::shared_ptr<Channel> source, int rate, int channels);
    std::int64_t read(float* out, std::int64_t frames) override;
    bool seek(std::int64_t frame) override;

private:
    std::int64_t pullSource(float* out, std::int64_t frames);

    std::shared_ptr<Channel> source_;
    int sourceChannels_;
    std::vector<float> sourceBuffer_;
    std::unique_ptr<RateConverter> converter_;  // null when the rates match
};

}  // namespace lvaudio
