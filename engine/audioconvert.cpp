#include "audioconvert.h"

#include "audioeditblocks.h"
#include "logging.h"

#include <samplerate.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace audioedit;

namespace {

// The source of a conversion, decoded to interleaved doubles.  Formats
// libsndfile reads come through it; a decoder of the audio layer can stand
// in here for the others.
std::unique_ptr<CSoundFile> OpenConversionSource(const QString& path)
{
    auto file = std::make_unique<CSoundFile>();
    if (!file->openRead(path)) return nullptr;
    return file;
}

// Copies every frame of the source, unchanged in rate.
AudioEditResult CopyAll(CSoundFile& source, CSoundFile& destination)
{
    std::vector<double> buffer = BlockBuffer(source.channels());
    return CopyFrames(source, destination, buffer);
}

// Resamples the whole source into the destination; the destination gets
// exactly round(frames x outRate / inRate) frames.
class Resampler {
public:
    Resampler(CSoundFile& source, double ratio) : source_(source), ratio_(ratio)
    {
        const int channels = source.channels();
        in_.resize(static_cast<size_t>(kChunk) * channels);
        inDouble_.resize(in_.size());
        int error = 0;
        state_ = src_callback_new(&Resampler::pull, SRC_SINC_MEDIUM_QUALITY, channels, &error, this);
    }
    ~Resampler()
    {
        if (state_) src_delete(state_);
    }
    bool ok() const { return state_ != nullptr; }

    AudioEditResult run(CSoundFile& destination)
    {
        const int channels = source_.channels();
        const qint64 target = std::llround(static_cast<double>(source_.frames()) * ratio_);
        std::vector<float> out(static_cast<size_t>(kBlockFrames) * channels);
        qint64 written = 0;
        while (written < target) {
            const long want = static_cast<long>(std::min<qint64>(kBlockFrames, target - written));
            long got = src_callback_read(state_, ratio_, want, out.data());
            if (source_.failed()) return AudioEditWriteFailed;
            if (got <= 0) {
                // The resampler has nothing more: the last frames are silence.
                std::fill(out.begin(), out.begin() + static_cast<size_t>(want) * channels, 0.0f);
                got = want;
            }
            if (!destination.write(out.data(), got)) return AudioEditWriteFailed;
            written += got;
        }
        return AudioEditOk;
    }

private:
    static long pull(void* self, float** data)
    {
        auto* r = static_cast<Resampler*>(self);
        const qint64 n = r->source_.read(r->inDouble_.data(), kChunk);
        for (size_t i = 0; i < static_cast<size_t>(n) * r->source_.channels(); ++i)
            r->in_[i] = static_cast<float>(r->inDouble_[i]);
        *data = r->in_.data();
        return static_cast<long>(n);
    }

    static constexpr int kChunk = 4096;
    CSoundFile& source_;
    double ratio_;
    SRC_STATE* state_ = nullptr;
    std::vector<float> in_;
    std::vector<double> inDouble_;
};

}  // namespace

int WavFormatKeepingResolution(int format)
{
    int subtype = SF_FORMAT_PCM_16;
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: subtype = SF_FORMAT_PCM_U8; break;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24: subtype = SF_FORMAT_PCM_24; break;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32: subtype = SF_FORMAT_PCM_32; break;
        case SF_FORMAT_FLOAT: subtype = SF_FORMAT_FLOAT; break;
        case SF_FORMAT_DOUBLE: subtype = SF_FORMAT_DOUBLE; break;
        default: break;
    }
    return SF_FORMAT_WAV | subtype;
}

AudioEditResult ConvertBitDepth(const QString& sourcePath, const QString& destinationPath, int bits)
{
    LV_DEBUGV("Bits", bits);
    std::unique_ptr<CSoundFile> source = OpenConversionSource(sourcePath);
    if (!source) return AudioEditSourceNotOpened;
    int subtype = 0;
    switch (bits) {
        case 8: subtype = SF_FORMAT_PCM_U8; break;
        case 16: subtype = SF_FORMAT_PCM_16; break;
        case 24: subtype = SF_FORMAT_PCM_24; break;
        case 32: subtype = SF_FORMAT_FLOAT; break;
        default: return AudioEditDestinationNotCreated;
    }
    CSoundFile destination;
    if (!destination.openWrite(destinationPath, source->sampleRate(), source->channels(),
                               SF_FORMAT_WAV | subtype))
        return AudioEditDestinationNotCreated;
    return CopyAll(*source, destination);
}

AudioEditResult ConvertToSongFormat(const QString& sourcePath, const QString& destinationPath, int sampleRate)
{
    LV_DEBUGV("Sample rate", sampleRate);
    std::unique_ptr<CSoundFile> source = OpenConversionSource(sourcePath);
    if (!source) return AudioEditSourceNotOpened;
    CSoundFile destination;
    if (sampleRate <= 0 || !destination.openWrite(destinationPath, sampleRate, source->channels(),
                                                  WavFormatKeepingResolution(source->info().format)))
        return AudioEditDestinationNotCreated;
    if (sampleRate == source->sampleRate()) return CopyAll(*source, destination);
    Resampler resampler(*source, static_cast<double>(sampleRate) / source->sampleRate());
    if (!resampler.ok()) return AudioEditDestinationNotCreated;
    return resampler.run(destination);
}
