// Sources of decoded audio behind the layer's decode streams and players.
#pragma once

#include "lvaudio.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lvaudio {

// A source of interleaved 32-bit float frames with an exact length and
// sample-exact seeking.  Used by one thread at a time (its owner locks).
class Decoder {
public:
    virtual ~Decoder() = default;
    // Reads up to `frames` frames; returns the frames read (0 at the end, -1 on error).
    virtual std::int64_t read(float* out, std::int64_t frames) = 0;
    virtual bool seek(std::int64_t frame) = 0;

    ChannelInfo info;
    std::int64_t length = 0;    // frames
    std::int64_t position = 0;  // frames delivered since the start
};

// Each returns null with *error set when the file cannot be decoded.
std::unique_ptr<Decoder> OpenSndfileDecoder(const QString& path, int* error);
std::unique_ptr<Decoder> OpenMediaDecoder(const QString& path, int* error);
std::unique_ptr<Decoder> OpenMidiDecoder(const QString& path, int rate, const QString& soundFont,
                                         int* error);
std::unique_ptr<Decoder> OpenCdTrackDecoder(const QString& source, int track, int* error);
bool ReadCdDiscInfo(const QString& source, CdDiscInfo* disc, int* error);
bool LookUpCdDiscInDatabase(const CdDiscInfo& disc, const CdDatabaseServer& server, QString* record, int* error);
// A libsndfile decoder that reads on through FFmpeg where libsndfile stops
// before the file's end (damaged frames, a cut-off file); where nothing more
// decodes, the stream ends there and its length becomes what was read.
std::unique_ptr<Decoder> WithDamageRecovery(std::unique_ptr<Decoder> primary);
// Tries MIDI (by content), libsndfile, then FFmpeg.  Decoders for reading
// (not for a player, whose reads happen on the audio thread) read on past
// damage.
std::unique_ptr<Decoder> OpenAnyDecoder(const QString& path, const OpenOptions& options, bool forPlayer,
                                        int* error);

// Mixes `inChannels` interleaved channels into `outChannels` (1 or 2): mono is
// copied to both sides, more than two channels are averaged per side
// (even-numbered channels to the left, odd-numbered ones to the right).
void RemixChannels(const float* in, int inChannels, float* out, int outChannels, int frames);

// Sample-rate conversion of a pulled source (libsamplerate).  `pull` fills up
// to `frames` frames of `channels` channels and returns how many it gave;
// 0 means the source has ended.
class RateConverter {
public:
    using Pull = std::function<std::int64_t(float* out, std::int64_t frames)>;
    RateConverter(int channels, double inRate, double outRate, Pull pull, bool highQuality);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;
    bool ok() const { return state_ != nullptr; }
    // Produces up to `frames` output frames; fewer only once the source has ended.
    std::int64_t read(float* out, std::int64_t frames);
    void reset();  // forget buffered input (after a seek of the source)

private:
    static long Callback(void* self, float** data);
    int channels_;
    double ratio_;
    Pull pull_;
    void* state_ = nullptr;
    std::unique_ptr<float[]> buffer_;
    static constexpr int kChunk = 1024;
};

}  // namespace lvaudio
