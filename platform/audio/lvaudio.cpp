// The layer's public functions: handles, errors and dispatch to the streams.
#include "lvaudio.h"

#include "capturechannel.h"
#include "channel.h"
#include "output.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace lvaudio {
namespace {

// The last error is kept per thread, so one thread's call never overwrites the code another thread
// is about to read with LastError().
thread_local int t_lastError = ErrOk;

// Fail and Done set the calling thread's last error and pass the result through, so a function can
// return in one statement.
template <typename T>
T Fail(int code, T result)
{
    t_lastError = code;
    return result;
}

template <typename T>
T Done(T result)
{
    t_lastError = ErrOk;
    return result;
}

// Handles: the low 16 bits are the slot number + 1, the high 16 bits the
// slot's generation, which changes whenever the slot is freed.
class Registry {
public:
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }

    Handle add(std::shared_ptr<Channel> channel)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t index;
        // Freed slot numbers are reused first. The generation bump in remove() makes old handles
        // to a reused slot fail.
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            // Slot numbers must fit the low 16 bits with 0 reserved, so at most 0xFFFF slots
            // exist. A return of 0 means no handle.
            if (slots_.size() >= 0xFFFF) return 0;
            index = slots_.size();
            slots_.push_back(Slot{});
        }
        slots_[index].channel = std::move(channel);
        // Example: the second slot (index 1) at generation 3 gives handle 0x00030002.
        return (Handle(slots_[index].generation) << 16) | Handle(index + 1);
    }

    std::shared_ptr<Channel> get(Handle handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = find(handle);
        return slot ? slot->channel : nullptr;
    }

    std::shared_ptr<Channel> remove(Handle handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = find(handle);
        if (!slot) return nullptr;
        // The registry's reference moves to the caller. The stream lives on while any WithChannel
        // call or converter still holds it.
        std::shared_ptr<Channel> channel = std::move(slot->channel);
        slot->channel.reset();
        // The generation stays within 1..0xFFFF: it wraps to 1, never to 0.
        slot->generation = std::uint16_t(slot->generation == 0xFFFF ? 1 : slot->generation + 1);
        // The handle has already passed find(), so its low 16 bits are a valid slot number + 1.
        free_.push_back(std::size_t((handle & 0xFFFF) - 1));
        return channel;
    }

    // Every handle whose stream satisfies `pick`.
    template <typename Pick>
    std::vector<Handle> handles(Pick pick)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Handle> result;
        // The list is a snapshot taken under the lock. The caller acts on it after the lock is
        // released, so any of these handles may be stale by then.
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].channel && pick(*slots_[i].channel))
                result.push_back((Handle(slots_[i].generation) << 16) | Handle(i + 1));
        return result;
    }

private:
    struct Slot {
        std::shared_ptr<Channel> channel;
        std::uint16_t generation = 1;
    };
    Slot* find(Handle handle)
    {
        std::size_t index = handle & 0xFFFF;
        if (index == 0 || index > slots_.size()) return nullptr;
        Slot& slot = slots_[index - 1];
        // A handle matches only while its slot is occupied and its generation is current.
        if (!slot.channel || slot.generation != (handle >> 16)) return nullptr;
        return &slot;
    }
    std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
};

std::mutex g_soundFontMutex;
QString g_soundFont = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

Handle Register(std::shared_ptr<Channel> channel)
{
    // When add() returns 0, no handle ever reached the channel, so it is shut down here before
    // being dropped.
    Handle handle = Registry::instance().add(channel);
    if (!handle) {
        channel->shutdown();
        return Fail(ErrMemory, Handle(0));
    }
    // Players are attached to the output only after registration succeeds, so the output never
    // mixes a stream that has no handle.
    if (channel->isPlayable()) Output::instance().attach(channel);
    return Done(handle);
}

// A decode stream or (playable) a player over the decoder that `open` makes.
template <typename Open>
Handle OpenStream(bool playable, Open open)
{
    // Creating a player fails early when the output is closed, before any file is opened.
    if (playable && !Output::instance().isOpen()) return Fail(ErrInit, Handle(0));
    int error = ErrOk;
    std::unique_ptr<Decoder> decoder = open(&error);
    if (!decoder) return Fail(error, Handle(0));
    // Every file or CD stream becomes a FileChannel; playable decides whether the output mixes it.
    return Register(std::make_shared<FileChannel>(std::move(decoder), playable));
}

Handle OpenFile(const QString& path, const OpenOptions& options, bool playable)
{
    return OpenStream(playable, [&](int* error) { return OpenAnyDecoder(path, options, playable, error); });
}

Handle OpenTrack(const QString& source, int track, bool playable)
{
    return OpenStream(playable, [&](int* error) { return OpenCdTrackDecoder(source, track, error); });
}

// Runs `op` on the stream of `handle`; ErrHandle for a stale or unknown handle.
template <typename T, typename Op>
T WithChannel(Handle handle, T failure, Op op)
{
    // The shared pointer keeps the stream alive during op, even if another thread frees its handle
    // meanwhile.
    std::shared_ptr<Channel> channel = Registry::instance().get(handle);
    if (!channel) return Fail(ErrHandle, failure);
    int error = ErrOk;
    T result = op(*channel, &error);
    // The op's error becomes the thread's last error; it is ErrOk unless the op set one.
    t_lastError = error;
    return result;
}

}  // namespace

int LastError() { return t_lastError; }

const char* ErrorText(int code)
{
    switch (code) {
    case ErrOk: return "No error.";
    case ErrMemory: return "There is insufficient memory.";
    case ErrFileOpen: return "The file could not be opened.";
    case ErrDriver: return "There is no available audio driver.";
    case ErrHandle: return "The handle is not valid.";
    case ErrFormat: return "The sample format is not supported.";
    case ErrPosition: return "The position is outside the stream.";
    case ErrInit: return "The audio output has not been initialised.";
    case ErrStart: return "The stream could not be started.";
    case ErrAlready: return "The audio output has already been initialised.";
    case ErrIllegalParam: return "A parameter is out of range.";
    case ErrDevice: return "The audio device could not be opened.";
    case ErrNotAvail: return "The operation is not available for this stream.";
    case ErrFileFormat: return "The file's format is not supported.";
    case ErrEnded: return "The stream has ended.";
    case ErrNetwork: return "The online CD database could not be reached.";
    case ErrNoMatch: return "The online CD database does not know the disc.";
    case ErrTooLarge: return "The online CD database sent more than a disc record holds.";
    default: return "Unknown audio error.";
    }
}

std::uint32_t Version() { return kVersion; }

bool InitDevice(int rate, int bufferFrames)
{
    int error = ErrOk;
    if (!Output::instance().open(rate, bufferFrames, &error)) return Fail(error, false);
    return Done(true);
}

bool FreeDevice()
{
    if (!Output::instance().isOpen()) return Fail(ErrInit, false);
    // Players and capture streams depend on the open device, so they are freed before it closes.
    // Decode streams and converters stay valid.
    for (Handle h : Registry::instance().handles([](Channel& c) {
             return c.isPlayable() || c.info.type == SourceType::Capture;
         }))
        Free(h);
    Output::instance().close();
    return Done(true);
}

DeviceInfo GetDeviceInfo() { return Output::instance().deviceInfo(); }

void SetDefaultSoundFont(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_soundFontMutex);
    g_soundFont = path;
}

QString DefaultSoundFont()
{
    std::lock_guard<std::mutex> lock(g_soundFontMutex);
    return g_soundFont;
}

Handle OpenDecoder(const QString& path, const OpenOptions& options) { return OpenFile(path, options, false); }

Handle OpenPlayer(const QString& path, const OpenOptions& options) { return OpenFile(path, options, true); }

Handle OpenConverter(Handle source, int rate, int channels)
{
    // Parameters are checked before the handle, so bad parameters report ErrIllegalParam even with
    // a stale handle.
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 2) return Fail(ErrIllegalParam, Handle(0));
    std::shared_ptr<Channel> channel = Registry::instance().get(source);
    if (!channel) return Fail(ErrHandle, Handle(0));
    // Player, push and capture streams are refused. Any other stream, including another converter,
    // can be a source.
    if (channel->isPlayable() || channel->info.type == SourceType::Push ||
        channel->info.type == SourceType::Capture)
        return Fail(ErrNotAvail, Handle(0));
    // The source's handle stops working here. The converter's shared pointer keeps the source
    // alive, and it is released with the converter.
    Registry::instance().remove(source);  // the converter owns it from now on
    auto decoder = std::make_unique<ConverterDecoder>(std::move(channel), rate, channels);
    return Register(std::make_shared<FileChannel>(std::move(decoder), false));
}

bool GetInfo(Handle stream, ChannelInfo* info)
{
    if (!info) return Fail(ErrIllegalParam, false);
    return WithChannel(stream, false, [&](Channel& c, int*) {
        *info = c.info;
        return true;
    });
}

std::int64_t Length(Handle stream)
{
    // Gives -1 with the stream's own error when its kind has no length.
    return WithChannel(stream, std::int64_t(-1), [](Channel& c, int* e) { return c.length(e); });
}

std::int64_t Position(Handle stream)
{
    return WithChannel(stream, std::int64_t(-1), [](Channel& c, int* e) { return c.position(e); });
}

bool Seek(Handle stream, std::int64_t frame)
{
    return WithChannel(stream, false, [&](Channel& c, int* e) { return c.seek(frame, e); });
}

std::int64_t Read(Handle stream, float* interleaved, std::int64_t frames)
{
    return WithChannel(stream, std::int64_t(-1), [&](Channel& c, int* e) {
        std::int64_t got = c.read(interleaved, frames, e);
        // Zero frames for a positive request means the stream has ended. It is reported as
        // ErrEnded, so callers can tell it from a zero-length request.
        if (got == 0 && frames > 0) *e = ErrEnded;
        return got;
    });
}

std::int64_t ReadInt16(Handle stream, std::int16_t* interleaved, std::int64_t frames)
{
    return WithChannel(stream, std::int64_t(-1), [&](Channel& c, int* e) -> std::int64_t {
        // Negative counts, and a null buffer for a positive count, are refused before any read.
        if (frames < 0 || (frames > 0 && !interleaved)) {
            *e = ErrIllegalParam;
            return -1;
        }
        const int ch = c.info.channels;
        // Reads go through a float buffer of at most 16384 frames, so a long request converts in
        // chunks without allocating its whole size.
        std::vector<float> buffer(std::size_t(std::min<std::int64_t>(frames, 16384)) * ch);
        std::int64_t done = 0;
        while (done < frames) {
            std::int64_t want = std::min<std::int64_t>(frames - done, 16384);
            std::int64_t got = c.read(buffer.data(), want, e);
            // An error after some frames returns what was already converted; the error code stays
            // set.
            if (got < 0) return done > 0 ? done : -1;
            // x / 32768 back to x: 16-bit sources come back unchanged.
            for (std::int64_t i = 0; i < got * ch; ++i) {
                // Example: 0.5 becomes 16384. 1.0 would be 32768 and is clamped to 32767, while
                // -1.0 stays -32768.
                const float v = std::lrint(buffer[std::size_t(i)] * 32768.0f);
                interleaved[done * ch + i] = std::int16_t(std::max(-32768.0f, std::min(32767.0f, v)));
            }
            done += got;
            // A short read means the source has ended, so no further read is tried.
            if (got < want) break;
        }
        if (done == 0 && frames > 0) *e = ErrEnded;
        return done;
    });
}

bool Free(Handle stream)
{
    std::shared_ptr<Channel> channel = Registry::instance().remove(stream);
    if (!channel) return Fail(ErrHandle, false);
    // The handle is gone before shutdown, so no new call can reach the stream. Players are then
    // taken off the output.
    channel->shutdown();
    if (channel->isPlayable()) Output::instance().detach(channel.get());
    return Done(true);
}

double FramesToSeconds(Handle stream, std::int64_t frames)
{
    // -1.0 marks a stale handle; no non-negative frame count gives a negative result.
    return WithChannel(stream, -1.0, [&](Channel& c, int*) { return double(frames) / c.info.rate; });
}

std::int64_t SecondsToFrames(Handle stream, double seconds)
{
    // floor picks the frame that starts at or before the given time. Example: 1.5 s at 44100 Hz
    // gives 66150.
    return WithChannel(stream, std::int64_t(-1),
                       [&](Channel& c, int*) { return std::int64_t(std::floor(seconds * c.info.rate)); });
}

// Runs `fn` on a push stream; ErrNotAvail for other streams.
template <typename T, typename Fn>
T WithPush(Handle stream, T failure, Fn fn)
{
    return WithChannel(stream, failure, [&](Channel& c, int* e) -> T {
        auto* push = dynamic_cast<PushChannel*>(&c);
        if (!push) {
            *e = ErrNotAvail;
            return failure;
        }
        return fn(*push);
    });
}

Handle CreatePushStream(int rate, int channels, double queueSeconds)
{
    // Push streams are always playable, so the output must be open.
    if (!Output::instance().isOpen()) return Fail(ErrInit, Handle(0));
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 8 || !(queueSeconds > 0.0) ||
        queueSeconds > 600.0)
        return Fail(ErrIllegalParam, Handle(0));
    // The queue capacity in frames is never below 1024. Example: 2 s at 48000 Hz gives 96000,
    // while 0.01 s at 44100 Hz (441) is raised to 1024.
    const auto capacity = std::max<std::int64_t>(1024, std::int64_t(std::ceil(queueSeconds * rate)));
    return Register(std::make_shared<PushChannel>(rate, channels, capacity));
}

std::int64_t PushWrite(Handle stream, const std::int16_t* interleaved, std::int64_t frames,
                       const std::atomic<bool>* cancel)
{
    return WithChannel(stream, std::int64_t(-1), [&](Channel& c, int* e) -> std::int64_t {
        auto* push = dynamic_cast<PushChannel*>(&c);
        if (!push) {
            *e = ErrNotAvail;
            return -1;
        }
        // These checks come after the kind check, so a non-push stream reports ErrNotAvail
        // whatever the arguments.
        if (frames < 0 || (frames > 0 && !interleaved)) {
            *e = ErrIllegalParam;
            return -1;
        }
        return push->write(interleaved, frames, cancel);
    });
}

bool PushEnd(Handle stream)
{
    return WithPush(stream, false, [](PushChannel& push) {
        push.markEnd();
        return true;
    });
}

std::int64_t PushCut(Handle stream, std::int64_t keepFrames, int fadeFrames)
{
    return WithPush(stream, std::int64_t(-1), [&](PushChannel& push) { return push.cut(keepFrames, fadeFrames); });
}

std::int64_t PushCutAt(Handle stream, std::int64_t frame, int fadeFrames)
{
    // A negative frame fails before the handle lookup, so it reports ErrIllegalParam even with a
    // stale handle.
    if (frame < 0) return Fail(ErrIllegalParam, std::int64_t(-1));
    return WithPush(stream, std::int64_t(-1), [&](PushChannel& push) { return push.cutAt(frame, fadeFrames); });
}

bool FollowStream(Handle follower, Handle leader, std::int64_t leaderFrame)
{
    std::shared_ptr<PushChannel> lead;
    // A leader of 0 unties the follower: lead stays null and follow() receives null.
    if (leader != 0) {
        if (leader == follower) return Fail(ErrIllegalParam, false);
        lead = std::dynamic_pointer_cast<PushChannel>(Registry::instance().get(leader));
        // The leader is looked up a second time only to choose the error: a live non-push stream
        // gives ErrNotAvail, an unknown handle ErrHandle.
        if (!lead) return Fail(Registry::instance().get(leader) ? ErrNotAvail : ErrHandle, false);
        // A follower cannot lead, so following never forms chains.
        if (lead->isFollower()) return Fail(ErrNotAvail, false);
    }
    return WithChannel(follower, false, [&](Channel& c, int* e) {
        auto* push = dynamic_cast<PushChannel*>(&c);
        // Both streams must share a rate. A rate mismatch gives ErrFormat; a follower that is not
        // a push stream gives ErrNotAvail.
        if (!push || (lead && lead->info.rate != push->info.rate)) {
            *e = push ? ErrFormat : ErrNotAvail;
            return false;
        }
        push->follow(lead, leaderFrame);
        return true;
    });
}

std::int64_t FollowerFrame(Handle follower, std::int64_t leaderFrame)
{
    return WithChannel(follower, std::int64_t(-1), [&](Channel& c, int* e) -> std::int64_t {
        auto* push = dynamic_cast<PushChannel*>(&c);
        const std::int64_t frame = push ? push->followerFrame(leaderFrame) : -1;
        // -1 counts as an error (ErrNotAvail) only when the stream is not a push stream that
        // follows another.
        if (frame == -1 && !(push && push->isFollower())) *e = ErrNotAvail;
        return frame;
    });
}

bool PushFadeOut(Handle stream, int fadeFrames)
{
    return WithPush(stream, false, [&](PushChannel& push) {
        push.fadeOut(fadeFrames);
        return true;
    });
}

std::int64_t QueuedFrames(Handle stream)
{
    return WithPush(stream, std::int64_t(-1), [](PushChannel& push) { return push.queued(); });
}

bool Play(Handle stream, bool restart)
{
    return WithChannel(stream, false, [&](Channel& c, int* e) { return c.play(restart, e); });
}

bool Pause(Handle stream)
{
    return WithChannel(stream, false, [](Channel& c, int* e) { return c.pause(e); });
}

bool Stop(Handle stream)
{
    return WithChannel(stream, false, [](Channel& c, int* e) { return c.stop(e); });
}

int GetState(Handle stream)
{
    return WithChannel(stream, -1, [](Channel& c, int*) { return c.state(); });
}

bool SetVolume(Handle stream, float volume)
{
    // The negated test also rejects NaN. The factor may range from 0 to 16.
    if (!(volume >= 0.0f) || volume > 16.0f) return Fail(ErrIllegalParam, false);
    return WithChannel(stream, false, [&](Channel& c, int*) {
        // The atomic store lets the output apply the volume without taking a lock.
        c.volume = volume;
        return true;
    });
}

float GetVolume(Handle stream)
{
    // Failure is -1.0, which SetVolume never accepts as a volume, since it takes only 0 to 16.
    return WithChannel(stream, -1.0f, [](Channel& c, int*) { return c.volume.load(); });
}

bool SetPan(Handle stream, float pan)
{
    // Written as one negated range so that NaN fails too.
    if (!(pan >= -1.0f && pan <= 1.0f)) return Fail(ErrIllegalParam, false);
    return WithChannel(stream, false, [&](Channel& c, int*) {
        c.pan = pan;
        return true;
    });
}

float GetPan(Handle stream)
{
    // Failure is -2 because -1 is a valid pan.
    return WithChannel(stream, -2.0f, [](Channel& c, int*) { return c.pan.load(); });
}

bool GetLevels(Handle stream, Levels* levels)
{
    if (!levels) return Fail(ErrIllegalParam, false);
    return WithChannel(stream, false, [&](Channel& c, int*) {
        // The output stores the levels. A stream it does not mix reads whatever was last stored,
        // which is 0 at first.
        levels->left = c.levelLeft;
        levels->right = c.levelRight;
        return true;
    });
}

DspHandle AddDsp(Handle stream, DspProc proc, int priority)
{
    // A null proc is refused before the handle lookup.
    if (!proc) return Fail(ErrIllegalParam, DspHandle(0));
    return WithChannel(stream, DspHandle(0), [&](Channel& c, int*) { return c.addDsp(std::move(proc), priority); });
}

bool RemoveDsp(Handle stream, DspHandle dsp)
{
    return WithChannel(stream, false, [&](Channel& c, int* e) {
        // An unknown DSP handle on a live stream gives ErrHandle, just as a stale stream handle
        // does.
        if (c.removeDsp(dsp)) return true;
        *e = ErrHandle;
        return false;
    });
}

DspHandle AddOutputDsp(DspProc proc, int priority)
{
    if (!proc) return Fail(ErrIllegalParam, DspHandle(0));
    // Output DSPs need no stream handle. The output's own result passes through, and the last
    // error is not touched here.
    return Output::instance().addDsp(std::move(proc), priority);
}

bool RemoveOutputDsp(DspHandle dsp)
{
    // On success the last error is not touched.
    if (Output::instance().removeDsp(dsp)) return true;
    return Fail(ErrHandle, false);
}

bool ReadCdDisc(const QString& source, CdDiscInfo* disc)
{
    if (!disc) return Fail(ErrIllegalParam, false);
    int error = ErrOk;
    if (!ReadCdDiscInfo(source, disc, &error)) return Fail(error, false);
    return Done(true);
}

bool LookUpCdDisc(const CdDiscInfo& disc, const CdDatabaseServer& server, QString* record)
{
    // A disc with no tracks is refused before the database lookup.
    if (!record || disc.tracks.empty()) return Fail(ErrIllegalParam, false);
    int error = ErrOk;
    if (!LookUpCdDiscInDatabase(disc, server, record, &error)) return Fail(error, false);
    return Done(true);
}

Handle OpenCdTrack(const QString& source, int track) { return OpenTrack(source, track, false); }

Handle OpenCdTrackPlayer(const QString& source, int track) { return OpenTrack(source, track, true); }

Handle StartCapture(int rate, int channels, CaptureProc proc)
{
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 2) return Fail(ErrIllegalParam, Handle(0));
    auto channel = std::make_shared<CaptureChannel>(rate, channels, std::move(proc));
    int error = ErrOk;
    // The capture is started before it is registered, so a failed start leaves no handle and the
    // channel is dropped here.
    if (!channel->start(&error)) return Fail(error, Handle(0));
    return Register(channel);
}

}  // namespace lvaudio
