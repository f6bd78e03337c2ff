// Choice of decoder, channel remixing and the sample-rate converter.
#include "decoder.h"

#include "regularfile.h"

#include <QFile>

#include <samplerate.h>

#include <algorithm>
#include <cstring>

namespace lvaudio {

std::unique_ptr<Decoder> OpenAnyDecoder(const QString& path, const OpenOptions& options, bool forPlayer,
                                        int* error)
{
    // Only a regular file: a FIFO or device (the open dialog previews the
    // file under the cursor) would hold the caller until another program
    // opens its other end.
    QFile file;
    if (!OpenRegularFile(file, path)) {
        *error = ErrFileOpen;
        return nullptr;
    }
    // The first four bytes detect MIDI by content, not by file name. The file is closed again
    // before a decoder reopens the path.
    const QByteArray head = file.read(4);
    file.close();
    if (head == "MThd") {
        // An empty sound font in the options falls back to the layer-wide default set by
        // SetDefaultSoundFont.
        const QString font = options.soundFont.isEmpty() ? DefaultSoundFont() : options.soundFont;
        return OpenMidiDecoder(path, options.midiRate, font, error);
    }
    if (auto decoder = OpenSndfileDecoder(path, error))
        return forPlayer ? std::move(decoder) : WithDamageRecovery(std::move(decoder));
    // Reached only when libsndfile cannot decode the file.
    return OpenMediaDecoder(path, error);
}

void RemixChannels(const float* in, int inChannels, float* out, int outChannels, int frames)
{
    if (inChannels == outChannels) {
        // memmove keeps the copy correct when out and in overlap.
        std::memmove(out, in, std::size_t(frames) * inChannels * sizeof(float));
        return;
    }
    if (outChannels == 1) {
        for (int i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < inChannels; ++c) sum += in[i * inChannels + c];
            out[i] = sum / float(inChannels);
        }
        return;
    }
    // outChannels == 2
    if (inChannels == 1) {
        // Going backwards lets out share in's buffer: frame i writes slots 2i and 2i+1, which lie
        // past every input frame still to be read.
        for (int i = frames - 1; i >= 0; --i) out[2 * i] = out[2 * i + 1] = in[i];
        return;
    }
    // Example with five channels: channels 0, 2 and 4 average into the left side (count 3), and
    // channels 1 and 3 into the right (count 2).
    const int leftCount = (inChannels + 1) / 2;
    const int rightCount = inChannels / 2;
    for (int i = 0; i < frames; ++i) {
        float l = 0.0f, r = 0.0f;
        for (int c = 0; c < inChannels; ++c) (c % 2 == 0 ? l : r) += in[i * inChannels + c];
        out[2 * i] = l / float(leftCount);
        out[2 * i + 1] = r / float(rightCount);
    }
}

RateConverter::RateConverter(int channels, double inRate, double outRate, Pull pull, bool highQuality)
    : channels_(channels), ratio_(outRate / inRate), pull_(std::move(pull)),
      buffer_(new float[std::size_t(kChunk) * channels])
{
    int error = 0;
    // The creation error is not kept. On failure state_ stays null, so ok() is false and read()
    // returns -1.
    state_ = src_callback_new(&RateConverter::Callback, highQuality ? SRC_SINC_MEDIUM_QUALITY : SRC_SINC_FASTEST,
                              channels, &error, this);
}

RateConverter::~RateConverter()
{
    if (state_) src_delete(static_cast<SRC_STATE*>(state_));
}

long RateConverter::Callback(void* self, float** data)
{
    auto* me = static_cast<RateConverter*>(self);
    *data = me->buffer_.get();
    std::int64_t got = me->pull_(me->buffer_.get(), kChunk);
    // libsamplerate treats a return of 0 as the end of input, so a negative (error) result from
    // pull ends the stream as well.
    return long(std::max<std::int64_t>(got, 0));
}

std::int64_t RateConverter::read(float* out, std::int64_t frames)
{
    if (!state_) return -1;
    std::int64_t done = 0;
    while (done < frames) {
        // src_callback_read may give fewer frames than asked before the input ends, so the loop
        // asks again. Each request is capped at 1<<20 frames to stay within a long.
        long want = long(std::min<std::int64_t>(frames - done, 1 << 20));
        long got = src_callback_read(static_cast<SRC_STATE*>(state_), ratio_, want, out + done * channels_);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

void RateConverter::reset()
{
    if (state_) src_reset(static_cast<SRC_STATE*>(state_));
}

}  // namespace lvaudio
