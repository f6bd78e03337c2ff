// MIDI files rendered with FluidSynth and a sound font, block by block as
// they are read: memory stays flat however long the song is. The length is
// known before anything is rendered (see miditiming.h): the last event, then
// the synthesiser's release, after which anything still sounding is cut.
#include "decoder.h"
#include "miditiming.h"

#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace lvaudio {
namespace {

struct FluidDeleter {
    void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
    void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

// Frames after the last event before the notes are released: the player
// reaches an event within a few milliseconds of its time.
constexpr std::int64_t kSettleFrames = 1024;
// The cut at the very end fades over this many frames, so it never clicks.
constexpr std::int64_t kFadeFrames = 512;

class MidiDecoder : public Decoder {
public:
    MidiDecoder(QByteArray file, QByteArray soundFont) : file_(std::move(file)), soundFont_(std::move(soundFont)) {}

    std::int64_t read(float* out, std::int64_t frames) override
    {
        const std::int64_t n = std::max<std::int64_t>(0, std::min(frames, length - position));
        return render(out, n) ? n : -1;
    }

    bool seek(std::int64_t frame) override
    {
        if (frame < 0 || frame > length) return false;
        if (frame < position) {
            // The synthesiser only runs forward: start again and render up to the frame.
            player_.reset();
            synth_.reset();
            settings_.reset();
            position = 0;
        }
        std::vector<float> skip(kBlock * 2);
        while (position < frame) {
            if (!render(skip.data(), std::min<std::int64_t>(kBlock, frame - position))) return false;
        }
        return true;
    }

    std::int64_t releaseAt = 0;  // frame at which every note is released

private:
    static constexpr std::int64_t kBlock = 4096;

    bool start()
    {
        settings_.reset(new_fluid_settings());
        if (!settings_) return false;
        fluid_settings_setnum(settings_.get(), "synth.sample-rate", info.rate);
        // The player follows the rendered samples, not the wall clock.
        fluid_settings_setstr(settings_.get(), "player.timing-source", "sample");
        fluid_settings_setint(settings_.get(), "synth.lock-memory", 0);
        synth_.reset(new_fluid_synth(settings_.get()));
        if (!synth_ || fluid_synth_sfload(synth_.get(), soundFont_.constData(), 1) == FLUID_FAILED) return false;
        player_.reset(new_fluid_player(synth_.get()));
        return player_ && fluid_player_add(player_.get(), file_.constData()) == FLUID_OK &&
               fluid_player_play(player_.get()) == FLUID_OK;
    }

    // Renders the next `frames` frames (interleaved stereo) into out.
    bool render(float* out, std::int64_t frames)
    {
        if (frames > 0 && !synth_ && !start()) return false;
        std::int64_t done = 0;
        while (done < frames) {
            std::int64_t n = std::min(frames - done, kBlock);
            if (position < releaseAt) n = std::min(n, releaseAt - position);
            if (position == releaseAt) releaseAll();
            float* at = out + done * 2;
            if (fluid_synth_write_float(synth_.get(), int(n), at, 0, 2, at, 1, 2) != FLUID_OK) return false;
            fadeEnd(at, n);
            position += n;
            done += n;
        }
        return true;
    }

    // The song's events are over: stop the player and release every note,
    // held pedals included.
    void releaseAll()
    {
        fluid_player_stop(player_.get());
        for (int channel = 0; channel < fluid_synth_count_midi_channels(synth_.get()); ++channel) {
            fluid_synth_cc(synth_.get(), channel, 64, 0);  // sustain
            fluid_synth_cc(synth_.get(), channel, 66, 0);  // sostenuto
        }
        fluid_synth_all_notes_off(synth_.get(), -1);
    }

    void fadeEnd(float* block, std::int64_t frames) const
    {
        const std::int64_t fadeFrom = length - kFadeFrames;
        for (std::int64_t i = std::max<std::int64_t>(0, fadeFrom - position); i < frames; ++i) {
            const float gain = float(length - position - i) / float(kFadeFrames);
            block[2 * i] *= gain;
            block[2 * i + 1] *= gain;
        }
    }

    QByteArray file_;
    QByteArray soundFont_;
    std::unique_ptr<fluid_settings_t, FluidDeleter> settings_;
    std::unique_ptr<fluid_synth_t, FluidDeleter> synth_;
    std::unique_ptr<fluid_player_t, FluidDeleter> player_;
};

}  // namespace

std::unique_ptr<Decoder> OpenMidiDecoder(const QString& path, int rate, const QString& soundFont, int* error)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
    const QByteArray file = QFile::encodeName(path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = ErrFileOpen;
        return nullptr;
    }
    const QByteArray bytes = in.readAll();
    MidiTiming timing;
    if (!fluid_is_midifile(file.constData()) ||
        !ReadMidiTiming(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()),
                        &timing)) {
        *error = ErrFileFormat;
        return nullptr;
    }
    if (rate < 8000 || rate > 192000) {
        *error = ErrIllegalParam;
        return nullptr;
    }
    if (!QFileInfo(soundFont).isReadable() || !fluid_is_soundfont(QFile::encodeName(soundFont).constData())) {
        *error = ErrFileOpen;  // the sound font is missing or broken
        return nullptr;
    }
    if (timing.lastEventSeconds + kMidiReleaseSeconds > kMaxMidiSeconds) {
        *error = ErrTooLong;
        return nullptr;
    }
    auto decoder = std::make_unique<MidiDecoder>(file, QFile::encodeName(soundFont));
    decoder->releaseAt = std::int64_t(std::ceil(timing.lastEventSeconds * rate)) + kSettleFrames;
    decoder->length = decoder->releaseAt + std::int64_t(kMidiReleaseSeconds * rate);
    decoder->info.rate = rate;
    decoder->info.channels = 2;
    decoder->info.type = SourceType::Midi;
    decoder->info.path = path;
    decoder->info.originalBits = 0;
    return decoder;
}

}  // namespace lvaudio
