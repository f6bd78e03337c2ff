// MIDI files rendered with FluidSynth and a sound font.  The whole song is
// rendered into memory when the file is opened, so its length is exact and
// seeking is free.
#include "decoder.h"

#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace lvaudio {
namespace {

class MidiDecoder : public Decoder {
public:
    std::int64_t read(float* out, std::int64_t frames) override
    {
        std::int64_t n = std::max<std::int64_t>(0, std::min(frames, length - position));
        std::memcpy(out, samples.data() + position * 2, std::size_t(n) * 2 * sizeof(float));
        position += n;
        return n;
    }
    bool seek(std::int64_t frame) override
    {
        if (frame < 0 || frame > length) return false;
        position = frame;
        return true;
    }
    std::vector<float> samples;  // interleaved stereo
};

struct FluidDeleter {
    void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
    void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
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
    if (!QFileInfo(path).isReadable()) {
        *error = ErrFileOpen;
        return nullptr;
    }
    if (!fluid_is_midifile(file.constData())) {
        *error = ErrFileFormat;
        return nullptr;
    }
    if (rate < 8000 || rate > 192000) {
        *error = ErrIllegalParam;
        return nullptr;
    }
    std::unique_ptr<fluid_settings_t, FluidDeleter> settings(new_fluid_settings());
    if (!settings) {
        *error = ErrMemory;
        return nullptr;
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", rate);
    // The player follows the rendered samples, not the wall clock.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    std::unique_ptr<fluid_synth_t, FluidDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        *error = ErrMemory;
        return nullptr;
    }
    if (fluid_synth_sfload(synth.get(), QFile::encodeName(soundFont).constData(), 1) == FLUID_FAILED) {
        *error = ErrFileOpen;  // the sound font is missing or broken
        return nullptr;
    }
    std::unique_ptr<fluid_player_t, FluidDeleter> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add(player.get(), file.constData()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
        *error = ErrFileFormat;
        return nullptr;
    }
    auto decoder = std::make_unique<MidiDecoder>();
    constexpr int kBlock = 256;  // the song ends within this many frames of the player's end
    std::vector<float> block(kBlock * 2);
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
        if (fluid_synth_write_float(synth.get(), kBlock, block.data(), 0, 2, block.data(), 1, 2) != FLUID_OK) {
            *error = ErrUnknown;
            return nullptr;
        }
        decoder->samples.insert(decoder->samples.end(), block.begin(), block.end());
    }
    decoder->length = std::int64_t(decoder->samples.size() / 2);
    decoder->info.rate = rate;
    decoder->info.channels = 2;
    decoder->info.type = SourceType::Midi;
    decoder->info.path = path;
    decoder->info.originalBits = 0;
    return decoder;
}

}  // namespace lvaudio
