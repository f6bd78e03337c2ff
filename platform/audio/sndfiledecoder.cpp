// Decoding through libsndfile: WAV, AIFF, FLAC, OGG, MP3 and the other
// formats libsndfile reads.
#include "decoder.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <vector>

namespace lvaudio {
namespace {

class SndfileDecoder : public Decoder {
public:
    explicit SndfileDecoder(SNDFILE* file) : file_(file) {}
    ~SndfileDecoder() override
    {
        if (file_) sf_close(file_);
    }

    std::int64_t read(float* out, std::int64_t frames) override
    {
        if (frames <= 0) return 0;
        sf_count_t got = sf_readf_float(file_, out, frames);
        if (got < 0) return -1;
        position += got;
        return got;
    }

    bool seek(std::int64_t frame) override
    {
        if (frame < 0 || frame > length) return false;
        if (info.type == SourceType::Ogg) return seekByDecoding(frame);
        if (sf_seek(file_, frame, SEEK_SET) < 0) return false;
        position = frame;
        return true;
    }

private:
    // libsndfile's Vorbis seek lands off the frame asked for; starting again
    // and decoding forward gives exactly the samples of a full decode.
    bool seekByDecoding(std::int64_t frame)
    {
        if (frame < position) {
            SF_INFO sfinfo{};
            SNDFILE* again = sf_open(QFile::encodeName(info.path).constData(), SFM_READ, &sfinfo);
            if (!again) return false;
            sf_close(file_);
            file_ = again;
            sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
            position = 0;
        }
        std::vector<float> scratch(std::size_t(4096) * info.channels);
        while (position < frame) {
            if (read(scratch.data(), std::min<std::int64_t>(4096, frame - position)) <= 0) return false;
        }
        return true;
    }

    SNDFILE* file_;
};

SourceType TypeOf(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return SourceType::Wav;
    case SF_FORMAT_AIFF:
        return SourceType::Aiff;
    case SF_FORMAT_FLAC:
        return SourceType::Flac;
    case SF_FORMAT_OGG:
        return SourceType::Ogg;
    case SF_FORMAT_MPEG:
        return SourceType::Mp3;
    default:
        return SourceType::OtherSndfile;
    }
}

// Bits per sample of the stored samples, 0 for lossy codings.
int BitsOf(int format, bool* isFloat)
{
    *isFloat = false;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    case SF_FORMAT_FLOAT:
        *isFloat = true;
        return 32;
    case SF_FORMAT_DOUBLE:
        *isFloat = true;
        return 64;
    default:
        return 0;
    }
}

// Frames that decode from the file's start, for a file whose length libsndfile
// cannot tell (an OGG cut off before its last page says SF_COUNT_MAX).
sf_count_t CountFrames(SNDFILE* file, int channels)
{
    std::vector<float> scratch(std::size_t(4096) * channels);
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file, scratch.data(), 4096);
        if (got <= 0) return frames;
        frames += got;
    }
}

}  // namespace

std::unique_ptr<Decoder> OpenSndfileDecoder(const QString& path, int* error)
{
    SF_INFO sfinfo{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &sfinfo);
    if (!file) {
        *error = QFileInfo(path).isReadable() ? ErrFileFormat : ErrFileOpen;
        return nullptr;
    }
    if (sfinfo.frames == SF_COUNT_MAX && sfinfo.channels > 0) {
        const sf_count_t frames = CountFrames(file, sfinfo.channels);
        sf_close(file);
        file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &sfinfo);
        if (!file) {
            *error = ErrFileOpen;
            return nullptr;
        }
        sfinfo.frames = frames;
        if (frames == 0) {  // nothing decodes: not a file libsndfile reads
            sf_close(file);
            *error = ErrFileFormat;
            return nullptr;
        }
    }
    if (sfinfo.channels <= 0 || sfinfo.samplerate <= 0 || sfinfo.frames < 0) {
        sf_close(file);
        *error = ErrFileFormat;
        return nullptr;
    }
    // Integer files are read as floats in [-1, 1); float files unchanged.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    auto decoder = std::make_unique<SndfileDecoder>(file);
    decoder->info.rate = sfinfo.samplerate;
    decoder->info.channels = sfinfo.channels;
    decoder->info.type = TypeOf(sfinfo.format);
    decoder->info.originalBits = BitsOf(sfinfo.format, &decoder->info.originalFloat);
    decoder->info.path = path;
    decoder->length = sfinfo.frames;
    return decoder;
}

}  // namespace lvaudio
