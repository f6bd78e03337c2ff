/*
 * Converts audio files to WAV, either to a given bit depth or to the song's sample rate.
 * OpenConversionSource tries libsndfile first and, when the audio layer is built in, falls back to
 * its decoder. Both present interleaved doubles plus rate, channel count, length and a WAV format
 * keeping the source's resolution. CopyAll streams blocks unchanged, while Resampler feeds
 * libsamplerate's callback API from the source in 4096-frame chunks and writes exactly the rounded
 * target length. Failures come back as AudioEditResult codes.
 */
#include "audioconvert.h"

#include "audioeditblocks.h"
#include "logging.h"

#include <samplerate.h>

#ifdef LV_AUDIOEDIT_HAVE_AUDIO_LAYER
#include "lvaudio.h"
#endif

#include <cmath>
#include <memory>
#include <vector>

using namespace audioedit;

namespace {

// The source of a conversion, decoded to interleaved doubles.
class ConversionSource {
public:
    virtual ~ConversionSource() = default;
    // Frames read, 0 at the end or after a failure (failed() then says so).
    virtual qint64 read(double* buffer, qint64 frames) = 0;
    virtual bool failed() const = 0;
    int rate = 0;
    int channels = 0;
    qint64 frames = 0;
    // Left at 16-bit PCM WAV unless open sets it.
    int wavFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;  // the WAV that keeps its resolution
};

// Files libsndfile reads: exact samples of every integer width.
class SndfileSource : public ConversionSource {
public:
    bool open(const QString& path)
    {
        if (!file_.openRead(path)) return false;
        rate = file_.sampleRate();
        channels = file_.channels();
        frames = file_.frames();
        wavFormat = WavFormatKeepingResolution(file_.info().format);
        return true;
    }
    qint64 read(double* buffer, qint64 n) override { return file_.read(buffer, n); }
    bool failed() const override { return file_.failed(); }

private:
    CSoundFile file_;
};

#ifdef LV_AUDIOEDIT_HAVE_AUDIO_LAYER
// Everything else the program opens (AAC, M4A, WMA, video soundtracks, MIDI)
// through a decode stream of the audio layer, in 32-bit float.
class LayerSource : public ConversionSource {
public:
    ~LayerSource() override
    {
        // The stream is freed only when OpenDecoder gave one.
        if (stream_) lvaudio::Free(stream_);
    }
    bool open(const QString& path)
    {
        stream_ = lvaudio::OpenDecoder(path);
        lvaudio::ChannelInfo info;
        if (!stream_ || !lvaudio::GetInfo(stream_, &info) || info.channels < 1 || info.rate <= 0) return false;
        rate = info.rate;
        channels = info.channels;
        frames = lvaudio::Length(stream_);
        int subtype = SF_FORMAT_PCM_16;
        // Floats over 32 bits become double, other floats float; 8-bit becomes unsigned 8-bit;
        // 17..24 bits become 24-bit; over 24 bits become 32-bit PCM; anything else stays 16-bit. A
        // 20-bit source, for instance, is written as 24-bit PCM.
        if (info.originalFloat) subtype = info.originalBits > 32 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
        else if (info.originalBits == 8) subtype = SF_FORMAT_PCM_U8;
        else if (info.originalBits > 16 && info.originalBits <= 24) subtype = SF_FORMAT_PCM_24;
        else if (info.originalBits > 24) subtype = SF_FORMAT_PCM_32;
        wavFormat = SF_FORMAT_WAV | subtype;
        // A negative length fails the open, even though rate and channels are already set.
        return frames >= 0;
    }
    qint64 read(double* buffer, qint64 n) override
    {
        if (failed_) return 0;
        // Resized on each call to n frames times channels, so the float buffer always fits the
        // request.
        floats_.resize(static_cast<size_t>(n) * channels);
        const qint64 got = lvaudio::Read(stream_, floats_.data(), n);
        if (got < 0) {
            failed_ = true;
            return 0;
        }
        // Only the frames actually read are copied into the caller's double buffer.
        std::copy(floats_.begin(), floats_.begin() + got * channels, buffer);
        return got;
    }
    bool failed() const override { return failed_; }

private:
    lvaudio::Handle stream_ = 0;
    std::vector<float> floats_;
    bool failed_ = false;
};
#endif

std::unique_ptr<ConversionSource> OpenConversionSource(const QString& path)
{
    auto file = std::make_unique<SndfileSource>();
    // The decoder is tried only when libsndfile cannot open the path; nullptr when neither can.
    if (file->open(path)) return file;
#ifdef LV_AUDIOEDIT_HAVE_AUDIO_LAYER
    auto stream = std::make_unique<LayerSource>();
    if (stream->open(path)) return stream;
#endif
    return nullptr;
}

// Copies every frame of the source, unchanged in rate.
AudioEditResult CopyAll(ConversionSource& source, CSoundFile& destination)
{
    std::vector<double> buffer = BlockBuffer(source.channels);
    for (;;) {
        const qint64 n = source.read(buffer.data(), kBlockFrames);
        // A read failure ends the loop like the end of the file, which is why failed() is checked
        // afterwards.
        if (n <= 0) break;
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
    }
    // Read and write failures both come back as AudioEditWriteFailed.
    return source.failed() ? AudioEditWriteFailed : AudioEditOk;
}

// Resamples the whole source into the destination; the destination gets
// exactly round(frames x outRate / inRate) frames.
class Resampler {
public:
    Resampler(ConversionSource& source, double ratio) : source_(source), ratio_(ratio)
    {
        in_.resize(static_cast<size_t>(kChunk) * source.channels);
        inDouble_.resize(in_.size());
        int error = 0;
        // The error code is not read; a null state_ is what ok() reports to the caller.
        state_ = src_callback_new(&Resampler::pull, SRC_SINC_MEDIUM_QUALITY, source.channels, &error, this);
    }
    ~Resampler()
    {
        if (state_) src_delete(state_);
    }
    bool ok() const { return state_ != nullptr; }

    AudioEditResult run(CSoundFile& destination)
    {
        const int channels = source_.channels;
        // The source's length scaled by the ratio and rounded: 100000 frames going from 44100 to
        // 48000 Hz give round(108843.5...) = 108844 frames.
        const qint64 target = std::llround(static_cast<double>(source_.frames) * ratio_);
        std::vector<float> out(static_cast<size_t>(kBlockFrames) * channels);
        qint64 written = 0;
        while (written < target) {
            const long want = static_cast<long>(std::min<qint64>(kBlockFrames, target - written));
            // May return fewer frames than want; it calls pull whenever it needs more input.
            long got = src_callback_read(state_, ratio_, want, out.data());
            // Checked before got is used, since pull returns 0 on a failed read, which
            // libsamplerate would take as the end of input.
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
        // Reads up to kChunk frames as doubles and narrows them to the floats libsamplerate takes.
        // in_ belongs to the Resampler, so the pointer stays valid until the next pull, and a
        // return of 0 tells libsamplerate the input has ended.
        const qint64 n = r->source_.read(r->inDouble_.data(), kChunk);
        std::copy(r->inDouble_.begin(), r->inDouble_.begin() + n * r->source_.channels, r->in_.begin());
        *data = r->in_.data();
        return static_cast<long>(n);
    }

    static constexpr int kChunk = 4096;
    ConversionSource& source_;
    double ratio_;
    SRC_STATE* state_ = nullptr;
    std::vector<float> in_;
    std::vector<double> inDouble_;
};

}  // namespace

// Maps a libsndfile subtype to a WAV one with the same resolution. Signed and unsigned 8-bit both
// become unsigned 8-bit, and 20-bit ALAC becomes 24-bit PCM. Any subtype not listed, 16-bit PCM
// included, becomes 16-bit PCM.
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
    std::unique_ptr<ConversionSource> source = OpenConversionSource(sourcePath);
    if (!source) return AudioEditSourceNotOpened;
    // Checked after the source is open, because opening the same path for writing would overwrite
    // the file being read.
    if (SameFile(sourcePath, destinationPath)) return AudioEditDestinationNotCreated;
    int subtype = 0;
    switch (bits) {
        case 8: subtype = SF_FORMAT_PCM_U8; break;
        case 16: subtype = SF_FORMAT_PCM_16; break;
        case 24: subtype = SF_FORMAT_PCM_24; break;
        // 32 bits means float, not 32-bit PCM; any width other than 8, 16, 24 or 32 fails before a
        // file is made.
        case 32: subtype = SF_FORMAT_FLOAT; break;
        default: return AudioEditDestinationNotCreated;
    }
    CSoundFile destination;
    if (!destination.openWrite(destinationPath, source->rate, source->channels, SF_FORMAT_WAV | subtype))
        return AudioEditDestinationNotCreated;
    // The rate and channel count are kept; only the sample format changes.
    return CopyAll(*source, destination);
}

AudioEditResult ConvertToSongFormat(const QString& sourcePath, const QString& destinationPath, int sampleRate)
{
    LV_DEBUGV("Sample rate", sampleRate);
    std::unique_ptr<ConversionSource> source = OpenConversionSource(sourcePath);
    if (!source) return AudioEditSourceNotOpened;
    if (SameFile(sourcePath, destinationPath)) return AudioEditDestinationNotCreated;
    CSoundFile destination;
    // The destination takes the source's resolution-keeping format at the new rate; a rate of zero
    // or less is refused.
    if (sampleRate <= 0 || !destination.openWrite(destinationPath, sampleRate, source->channels, source->wavFormat))
        return AudioEditDestinationNotCreated;
    // When the rates already match, the data is copied without resampling.
    if (sampleRate == source->rate) return CopyAll(*source, destination);
    // The ratio is output rate over input rate, e.g. 48000 / 44100 ≈ 1.088.
    Resampler resampler(*source, static_cast<double>(sampleRate) / source->rate);
    if (!resampler.ok()) return AudioEditDestinationNotCreated;
    return resampler.run(destination);
}
