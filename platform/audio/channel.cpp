/*
 * Implements the channels that hand audio to the output device or to a reader: a base Channel with
 * a DSP chain and operations that report ErrNotAvail, a FileChannel over a Decoder, a PushChannel
 * fed through a ring buffer, and a ConverterDecoder that remixes and resamples another channel. A
 * playable FileChannel is driven by play, pause and stop and drained through pull; a non-playable
 * one is read directly with its DSP chain applied. PushChannel writers block in write until pull
 * frees room, while cuts, fades and pause ramps rewrite queued samples in place under the same
 * mutex.
 */
#include "channel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace lvaudio {

namespace {
// Process-wide handle counter shared by every channel, so a handle names one DSP entry across all
// channels.
std::atomic<DspHandle> g_nextDsp{1};
}

// ---- Channel ---------------------------------------------------------------

DspHandle Channel::addDsp(DspProc proc, int priority)
{
    DspHandle handle = g_nextDsp.fetch_add(1);
    // Skips 0 once the counter wraps, so a handle handed out is not zero.
    if (handle == 0) handle = g_nextDsp.fetch_add(1);
    std::lock_guard<std::mutex> lock(dspMutex_);
    // Higher priorities first; equal priorities in the order added.
    auto at = std::find_if(dsps_.begin(), dsps_.end(), [&](const Dsp& d) { return d.priority < priority; });
    dsps_.insert(at, Dsp{handle, priority, std::move(proc)});
    return handle;
}

bool Channel::removeDsp(DspHandle dsp)
{
    std::lock_guard<std::mutex> lock(dspMutex_);
    // An unknown handle leaves the chain as it is and returns false.
    auto at = std::find_if(dsps_.begin(), dsps_.end(), [&](const Dsp& d) { return d.handle == dsp; });
    if (at == dsps_.end()) return false;
    dsps_.erase(at);
    return true;
}

void Channel::runDsp(float* data, int frames)
{
    if (frames <= 0) return;
    // The lock is held across every proc, so addDsp and removeDsp from other threads wait for the
    // chain to finish.
    std::lock_guard<std::mutex> lock(dspMutex_);
    // Each proc transforms the buffer in place, in stored order, with the channel count from info.
    for (Dsp& d : dsps_) d.proc(data, frames, info.channels);
}

std::int64_t Channel::length(int* error)
{
    *error = ErrNotAvail;
    return -1;
}
std::int64_t Channel::position(int* error)
{
    *error = ErrNotAvail;
    return -1;
}
bool Channel::seek(std::int64_t, int* error)
{
    *error = ErrNotAvail;
    return false;
}
std::int64_t Channel::read(float*, std::int64_t, int* error)
{
    *error = ErrNotAvail;
    return -1;
}
bool Channel::play(bool, int* error)
{
    *error = ErrNotAvail;
    return false;
}
bool Channel::pause(int* error)
{
    *error = ErrNotAvail;
    return false;
}
bool Channel::stop(int* error)
{
    *error = ErrNotAvail;
    return false;
}
// The base channel gives the device no frames.
int Channel::pull(float*, int) { return 0; }

// ---- FileChannel -----------------------------------------------------------

FileChannel::FileChannel(std::unique_ptr<Decoder> decoder, bool playable)
    : decoder_(std::move(decoder)), playable_(playable)
{
    // Rate, channels and type come from the decoder.
    info = decoder_->info;
}

std::int64_t FileChannel::length(int*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return decoder_->length;
}

std::int64_t FileChannel::position(int*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return decoder_->position;
}

bool FileChannel::seek(std::int64_t frame, int* error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A successful seek clears the end flag, so state reports Playing again while frames remain.
    if (frame < 0 || frame > decoder_->length) {
        *error = ErrPosition;
        return false;
    }
    if (!decoder_->seek(frame)) {
        *error = ErrPosition;
        return false;
    }
    exhausted_ = false;
    return true;
}

std::int64_t FileChannel::read(float* out, std::int64_t frames, int* error)
{
    // Playable channels are fed only through pull; direct reads are refused.
    if (playable_) {
        *error = ErrNotAvail;
        return -1;
    }
    if (frames < 0 || (frames > 0 && !out)) {
        *error = ErrIllegalParam;
        return -1;
    }
    std::int64_t got;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        got = decoder_->read(out, frames);
        // A zero-frame result for a nonzero request marks the end even where position has not
        // reached length.
        if (got == 0 && frames > 0) exhausted_ = true;
    }
    if (got < 0) {
        *error = ErrUnknown;
        return -1;
    }
    // The chain sees blocks of at most a million frames (its int count).
    for (std::int64_t done = 0; done < got; done += 1 << 20)
        runDsp(out + done * info.channels, int(std::min<std::int64_t>(got - done, 1 << 20)));
    return got;
}

bool FileChannel::play(bool restart, int* error)
{
    if (!playable_) {
        *error = ErrNotAvail;
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Restart rewinds to frame 0 before playing.
    if (restart) decoder_->seek(0);
    state_ = Playing;
    return true;
}

bool FileChannel::pause(int* error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Pause needs a playable channel that is playing or already paused.
    if (!playable_ || state_ == Stopped) {
        *error = ErrNotAvail;
        return false;
    }
    state_ = Paused;
    return true;
}

bool FileChannel::stop(int* error)
{
    if (!playable_) {
        *error = ErrNotAvail;
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = Stopped;
    return true;
}

int FileChannel::state()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (playable_) return state_;
    // A non-playable channel reports Playing while frames remain and no read has hit the end.
    return decoder_->position < decoder_->length && !exhausted_ ? Playing : Stopped;
}

bool FileChannel::active()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return playable_ && state_ == Playing;
}

int FileChannel::pull(float* out, int frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playable_ || state_ != Playing) return 0;
    std::int64_t got = decoder_->read(out, frames);
    // A short or failed read stops playback; a -1 from the decoder is returned as 0 frames.
    if (got < frames) state_ = Stopped;  // played to the end
    return int(std::max<std::int64_t>(got, 0));
}

// ---- PushChannel -----------------------------------------------------------

PushChannel::PushChannel(int rate, int channels, std::int64_t capacityFrames)
    : ring_(std::size_t(capacityFrames) * channels), capacity_(capacityFrames)
{
    // Fixed 16-bit interleaved format; the ring holds capacityFrames frames of this many channels.
    info.rate = rate;
    info.channels = channels;
    info.originalBits = 16;
    info.type = SourceType::Push;
}

std::int64_t PushChannel::write(const std::int16_t* data, std::int64_t frames, const std::atomic<bool>* cancel)
{
    const int ch = info.channels;
    std::int64_t done = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    // A cancelled write queues nothing more, also after a wait: a writer that
    // sets its flag before it cuts the queue finds nothing written after the cut.
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    // Runs until every frame is queued or skipped, shutdown sets freed_, or the caller cancels;
    // the return counts queued and skipped frames.
    while (done < frames && !freed_ && !cancelled()) {
        if (owed_ > 0) {
            // Frames whose moment the device has passed are not queued, also
            // where they waited for room meanwhile (a producer the machine
            // held up while the device ran the queue dry).
            const std::int64_t late = std::min(owed_, frames - done);
            owed_ -= late;
            done += late;
            continue;
        }
        std::int64_t space = capacity_ - count_;
        if (space == 0) {
            // Waits in 5 ms slices, so a cancel flag set without a notify is still seen soon.
            space_.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        std::int64_t n = std::min(space, frames - done);
        // Tail is where the next frame goes; the copy splits in two where it wraps. Example:
        // capacity 100, head 90, count 5, n 10: tail 95, five frames at 95 and five at 0. Each
        // sample is two bytes.
        std::int64_t tail = (head_ + count_) % capacity_;
        std::int64_t first = std::min(n, capacity_ - tail);
        std::memcpy(&ring_[std::size_t(tail) * ch], data + done * ch, std::size_t(first) * ch * 2);
        if (n > first) std::memcpy(&ring_[0], data + (done + first) * ch, std::size_t(n - first) * ch * 2);
        // The first frames after a cut fade in over the old audio fading out.
        for (std::int64_t i = 0; i < n && fadeTailDone_ < fadeTailFrames_; ++i, ++fadeTailDone_) {
            // The new audio's weight rises as (k+1)/(F+1): with 3 fade frames, 0.25, 0.5, 0.75,
            // and the old tail gets the rest; results are clamped to 16 bits.
            const float in = float(fadeTailDone_ + 1) / float(fadeTailFrames_ + 1);
            std::int16_t* frame = frameAt(count_ + i);
            for (int c = 0; c < ch; ++c) {
                const float mixed = frame[c] * in + fadeTail_[std::size_t(fadeTailDone_ * ch + c)] * (1.0f - in);
                frame[c] = std::int16_t(std::clamp(std::lround(mixed), -32768L, 32767L));
            }
        }
        count_ += n;
        done += n;
    }
    return done;
}

void PushChannel::markEnd()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    // With nothing left to play the channel stops at once; otherwise pull stops it when the queue
    // drains.
    if (state_ == Playing && count_ == 0) state_ = Stopped;
}

std::int64_t PushChannel::queued()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

std::int16_t* PushChannel::frameAt(std::int64_t index)
{
    // Index counts from head and wraps at capacity.
    return &ring_[std::size_t((head_ + index) % capacity_) * info.channels];
}

std::int64_t PushChannel::rampQueueStart(bool up)
{
    const int ch = info.channels;
    // About 4 ms from the queue's start, e.g. 176 frames at 44.1 kHz, capped at what is queued.
    const std::int64_t n = std::min<std::int64_t>(std::max(1, info.rate * 4 / 1000), count_);
    for (std::int64_t i = 0; i < n; ++i) {
        // Up ramps from 1/(n+1) to n/(n+1) and down ramps the reverse, so neither ramp reaches
        // full silence or full level.
        const float gain = float(up ? i + 1 : n - i) / float(n + 1);
        std::int16_t* frame = frameAt(i);
        for (int c = 0; c < ch; ++c) frame[c] = std::int16_t(std::lround(frame[c] * gain));
    }
    return n;
}

std::int64_t PushChannel::cut(std::int64_t keepFrames, int fadeFrames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cutQueue(keepFrames, fadeFrames);
}

std::int64_t PushChannel::cutQueue(std::int64_t keepFrames, int fadeFrames)
{
    const int ch = info.channels;
    // keep is clamped into the queue, and the fade tail to the frames that follow it.
    const std::int64_t keep = std::clamp<std::int64_t>(keepFrames, 0, count_);
    fadeTailFrames_ = std::clamp<std::int64_t>(fadeFrames, 0, count_ - keep);
    fadeTailDone_ = 0;
    // The first cut-off frames are saved as floats; the next writes crossfade their first frames
    // with them.
    fadeTail_.assign(std::size_t(fadeTailFrames_ * ch), 0.0f);
    for (std::int64_t i = 0; i < fadeTailFrames_; ++i) {
        const std::int16_t* frame = frameAt(keep + i);
        for (int c = 0; c < ch; ++c) fadeTail_[std::size_t(i * ch + c)] = frame[c];
    }
    count_ = keep;
    // A cut reopens the stream, so an earlier end mark no longer applies.
    ended_ = false;
    space_.notify_all();
    // Returns the stream frame the next write will fill. Example: consumed 1000, keep 100, owed 0
    // gives 1100.
    return consumed_ + count_ - owed_;
}

std::int64_t PushChannel::cutAt(std::int64_t frame, int fadeFrames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // next is the stream frame the next write would occupy.
    const std::int64_t next = consumed_ + count_ - owed_;
    if (frame >= next) return next;  // nothing queued from there on
    // The frame is still queued: keep only what precedes it.
    if (frame >= consumed_) return cutQueue(frame - consumed_, fadeFrames);
    // The device is past it: everything queued goes, and what is written
    // for the frames it has passed is skipped.
    count_ = 0;
    fadeTailFrames_ = 0;
    // Example: consumed 1000, frame 900 gives owed 100, so the next 100 written frames are dropped
    // and the one after plays as frame 1000.
    owed_ = consumed_ - frame;
    ended_ = false;
    space_.notify_all();
    return frame;
}

void PushChannel::fadeOut(int fadeFrames)
{
    const int ch = info.channels;
    std::lock_guard<std::mutex> lock(mutex_);
    // Fades the last n queued frames to silence with gain (n-1-i)/n, so the final frame is 0;
    // clearing fadeTailFrames_ cancels any pending crossfade.
    const std::int64_t n = std::min<std::int64_t>(std::max(fadeFrames, 0), count_);
    for (std::int64_t i = 0; i < n; ++i) {
        const float gain = float(n - 1 - i) / float(n);
        std::int16_t* frame = frameAt(count_ - n + i);
        for (int c = 0; c < ch; ++c) frame[c] = std::int16_t(std::lround(frame[c] * gain));
    }
    fadeTailFrames_ = 0;
}

std::int64_t PushChannel::position(int*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Frames the device has taken since the last clear.
    return consumed_;
}

void PushChannel::clearQueue()
{
    // The caller holds mutex_; a clear resets the stream positions to 0 and wakes blocked writers.
    head_ = 0;
    count_ = 0;
    fadeTailFrames_ = 0;
    // A follower stays in step: its new frame 0 goes with the leader's
    // frame its old position went with.
    leaderBase_ += consumed_;
    consumed_ = 0;
    owed_ = 0;
    ended_ = false;
    space_.notify_all();
}

bool PushChannel::play(bool restart, int*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (restart) clearQueue();
    // Only a resume from Paused whose pause ramped down gets the matching ramp up.
    if (state_ == Paused && resumeFade_ && !restart) rampQueueStart(true);
    resumeFade_ = false;
    pausingFrames_ = 0;
    state_ = Playing;
    return true;
}

bool PushChannel::pause(int* error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == Stopped) {
        *error = ErrNotAvail;
        return false;
    }
    if (state_ == Playing) {
        // The next few milliseconds still play, faded out, so the pause does
        // not click; a resume fades back in from where they ended.
        const std::int64_t n = rampQueueStart(false);
        // pull plays these faded frames before the state becomes Paused.
        pausingFrames_ = n;
        resumeFade_ = n > 0;
    }
    // A second pause while Pausing stays Pausing until the ramp drains; pausing with an empty
    // queue goes straight to Paused.
    state_ = pausingFrames_ > 0 ? Pausing : Paused;
    return true;
}

bool PushChannel::stop(int*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = Stopped;
    pausingFrames_ = 0;
    resumeFade_ = false;
    // Stop drops everything queued and resets positions.
    clearQueue();
    return true;
}

int PushChannel::state()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty queue while Playing reads as Stopped after an end mark and as Stalled otherwise;
    // Pausing reads as Paused.
    if (state_ == Playing && count_ == 0) return ended_ ? Stopped : Stalled;
    return state_ == Pausing ? Paused : state_;
}

void PushChannel::shutdown()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Ends every write loop, including those waiting for room.
    freed_ = true;
    state_ = Stopped;
    space_.notify_all();
}

bool PushChannel::active()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == Playing || state_ == Pausing;
}

int PushChannel::pull(float* out, int frames)
{
    const int ch = info.channels;
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != Playing && state_ != Pausing) return 0;
    std::int64_t n = std::min<std::int64_t>(frames, count_);
    if (state_ == Pausing) {
        // While Pausing only the remaining ramp frames are handed out.
        n = std::min(n, pausingFrames_);
        pausingFrames_ -= n;
        if (pausingFrames_ == 0) state_ = Paused;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int16_t* src = &ring_[std::size_t((head_ + i) % capacity_) * ch];
        for (int c = 0; c < ch; ++c) out[i * ch + c] = float(src[c]) * (1.0f / 32768.0f);
    }
    head_ = (head_ + n) % capacity_;
    count_ -= n;
    consumed_ += n;
    played_ += n;
    if (count_ == 0 && ended_) state_ = Stopped;  // everything up to the end mark is played
    // Wakes writers waiting for room.
    if (n > 0) space_.notify_all();
    return int(n);
}

// ---- ConverterDecoder ------------------------------------------------------

ConverterDecoder::ConverterDecoder(std::shared_ptr<Channel> source, int rate, int channels)
    : source_(std::move(source))
{
    // Keeps the source's channel count for remixing before info takes the target format.
    sourceChannels_ = source_->info.channels;
    info = source_->info;
    info.type = SourceType::Converter;
    info.rate = rate;
    info.channels = channels;
    int error = 0;
    const std::int64_t sourceLength = source_->length(&error);
    // Length scales by the rate ratio, e.g. 441000 frames at 44.1 kHz give 480000 at 48 kHz.
    length = std::int64_t(std::llround(double(sourceLength) * rate / source_->info.rate));
    if (rate != source_->info.rate) {
        // A converter exists only when rates differ; it pulls through pullSource, which already
        // remixes to the target channel count.
        converter_ = std::make_unique<RateConverter>(
            channels, double(source_->info.rate), double(rate),
            [this](float* out, std::int64_t frames) { return pullSource(out, frames); }, true);
    }
}

std::int64_t ConverterDecoder::pullSource(float* out, std::int64_t frames)
{
    // The buffer is sized to the request in source channels; a failed or empty source read gives
    // 0.
    sourceBuffer_.resize(std::size_t(frames) * sourceChannels_);
    int error = 0;
    std::int64_t got = source_->read(sourceBuffer_.data(), frames, &error);
    if (got <= 0) return 0;
    RemixChannels(sourceBuffer_.data(), sourceChannels_, out, info.channels, int(got));
    return got;
}

std::int64_t ConverterDecoder::read(float* out, std::int64_t frames)
{
    // Clamped to the remaining computed length.
    frames = std::max<std::int64_t>(0, std::min(frames, length - position));
    std::int64_t got = converter_ ? converter_->read(out, frames) : pullSource(out, frames);
    if (got < 0) return -1;
    if (got < frames) {  // the converter ran short of the computed length: pad with silence
        std::fill(out + got * info.channels, out + frames * info.channels, 0.0f);
        got = frames;
    }
    position += got;
    return got;
}

bool ConverterDecoder::seek(std::int64_t frame)
{
    if (frame < 0 || frame > length) return false;
    int error = 0;
    // The source frame is truncated, e.g. frame 1000 at 48 kHz maps to 918 at 44.1 kHz, and the
    // converter's buffered state is dropped.
    const std::int64_t sourceFrame = std::int64_t(double(frame) * source_->info.rate / info.rate);
    if (!source_->seek(sourceFrame, &error)) return false;
    if (converter_) converter_->reset();
    position = frame;
    return true;
}

}  // namespace lvaudio
