// Decoding through FFmpeg's libraries: AAC, M4A, AC3, WMA, video soundtracks
// and whatever else libavformat can demux.
//
// The length is made exact by counting the decoded frames once when the file
// is opened.  Seeking is sample-exact: going back re-opens the file and every
// seek decodes forward to the frame asked for, so the samples after a seek
// are exactly those of a decode from the start.
#include "decoder.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace lvaudio {
namespace {

// A Decoder over one FFmpeg demuxer and codec context. pending_ holds decoded samples as
// interleaved floats between decodeFrame and read, and pendingStart_ marks how far read has used
// them.
class MediaDecoder : public Decoder {
public:
    ~MediaDecoder() override { close(); }

    // Opens the file and its best audio stream; false with *error set.
    bool open(const QString& path, int* error)
    {
        // Frees any earlier contexts first, so measure and seek can call open again on the same
        // object to restart decoding at frame 0.
        close();
        path_ = path;
        const QByteArray name = QFile::encodeName(path);
        if (avformat_open_input(&format_, name.constData(), nullptr, nullptr) < 0) {
            *error = QFileInfo(path).isReadable() ? ErrFileFormat : ErrFileOpen;
            return false;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0) {
            *error = ErrFileFormat;
            return false;
        }
        const AVCodec* codec = nullptr;
        // Picks the audio stream libavformat ranks best, together with its decoder; a negative
        // index means the file has no usable audio.
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) {
            *error = ErrFileFormat;
            return false;
        }
        // The demuxer is told to discard every other stream, such as video or subtitles;
        // decodeFrame also drops any packet from a different stream index.
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (int(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
        AVCodecParameters* par = format_->streams[stream_]->codecpar;
        codecContext_ = avcodec_alloc_context3(codec);
        if (!codecContext_ || avcodec_parameters_to_context(codecContext_, par) < 0 ||
            avcodec_open2(codecContext_, codec, nullptr) < 0) {
            *error = ErrFileFormat;
            return false;
        }
        // read divides pending_'s size by the channel count and info needs a rate, so a codec that
        // reports zero for either is refused here.
        if (codecContext_->sample_rate <= 0 || codecContext_->ch_layout.nb_channels <= 0) {
            *error = ErrFileFormat;
            return false;
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) {
            *error = ErrMemory;
            return false;
        }
        info.rate = codecContext_->sample_rate;
        info.channels = codecContext_->ch_layout.nb_channels;
        info.type = SourceType::Media;
        info.codec = avcodec_get_name(par->codec_id);
        info.path = path;
        info.originalBits = par->bits_per_raw_sample;
        // Stored sample width only for uncompressed PCM; lossy codecs have none.
        const bool rawPcm = par->codec_id >= AV_CODEC_ID_FIRST_AUDIO && par->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
        if (rawPcm) {
            // When the container gives no raw bit depth, the width of the decoder's sample format
            // is used instead; for example, 2 bytes per sample gives 16.
            if (info.originalBits == 0) info.originalBits = av_get_bytes_per_sample(codecContext_->sample_fmt) * 8;
            const AVSampleFormat packed = av_get_packed_sample_fmt(codecContext_->sample_fmt);
            // Planar formats map to their packed form first, so FLTP and DBLP also count as float.
            info.originalFloat = packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
        }
        // Resetting the position, the end flags and the buffer is what turns a re-open into a
        // restart from frame 0. length is left alone, so the bound that seek checks survives the
        // restart.
        position = 0;
        inputEnded_ = false;
        decoderEnded_ = false;
        pending_.clear();
        pendingStart_ = 0;
        return true;
    }

    // Counts the frames of the whole stream, then starts again from the beginning.
    bool measure(int* error)
    {
        // Decodes without converting, so only each frame's sample count is summed. Counting stops
        // at the first -1, whether that is the real end of the stream or a decoder error.
        std::int64_t frames = 0;
        for (;;) {
            int got = decodeFrame(false);
            if (got < 0) break;
            frames += got;
        }
        length = frames;
        // Counting used up the stream, so the file is opened again to leave the decoder at frame 0
        // with length already set.
        if (!open(path_, error)) return false;
        return true;
    }

    std::int64_t read(float* out, std::int64_t frames) override
    {
        std::int64_t done = 0;
        const int ch = info.channels;
        while (done < frames) {
            // Whole frames left in pending_; for example, 10 floats past pendingStart_ with 2
            // channels gives 5.
            std::size_t available = (pending_.size() - pendingStart_) / ch;
            if (available == 0) {
                // Emptying the buffer before each decode keeps pending_ at about one frame's size.
                // A decode that adds nothing, because conversion failed, just sends the loop round
                // to decode again.
                pending_.clear();
                pendingStart_ = 0;
                // At the end of the stream read returns a short count; seek treats a count of zero
                // as failure.
                if (decodeFrame(true) < 0) break;
                continue;
            }
            std::size_t n = std::min<std::size_t>(available, std::size_t(frames - done));
            // With a null out the samples are only skipped over, which is how seek advances.
            if (out) std::memcpy(out + done * ch, pending_.data() + pendingStart_, n * ch * sizeof(float));
            pendingStart_ += n * ch;
            done += std::int64_t(n);
        }
        position += done;
        return done;
    }

    bool seek(std::int64_t frame) override
    {
        // A target equal to length is accepted; it is the end of the stream, reached by decoding
        // everything.
        if (frame < 0 || frame > length) return false;
        // Decoding only runs forward, so a target before the current position re-opens the file
        // and decodes again from frame 0.
        if (frame < position) {
            int error = 0;
            if (!open(path_, &error)) return false;
        }
        while (position < frame) {
            // Skips in chunks of at most 65536 frames. A read that yields nothing means the stream
            // ended before the target, so the seek fails.
            if (read(nullptr, std::min<std::int64_t>(frame - position, 65536)) <= 0) return false;
        }
        return true;
    }

private:
    // Frees every FFmpeg object and forgets the resampler's format, rate and layout, so
    // appendFrame builds a fresh resampler after a re-open.
    void close()
    {
        if (swr_) swr_free(&swr_);
        if (frame_) av_frame_free(&frame_);
        if (packet_) av_packet_free(&packet_);
        if (codecContext_) avcodec_free_context(&codecContext_);
        if (format_) avformat_close_input(&format_);
        swrFormat_ = -1;
        swrRate_ = 0;
        av_channel_layout_uninit(&swrLayout_);
    }

    // Decodes the next audio frame.  With `convert` its samples are appended
    // to pending_ as interleaved floats.  Returns the frame's sample count,
    // -1 at the end of the stream.
    int decodeFrame(bool convert)
    {
        // Once the end has been reached, later calls return -1 at once without calling FFmpeg.
        if (decoderEnded_) return -1;
        for (;;) {
            // Takes any frame the decoder already holds before feeding it another packet; EAGAIN
            // means it needs more input.
            int r = avcodec_receive_frame(codecContext_, frame_);
            if (r == 0) {
                int n = frame_->nb_samples;
                // A frame that cannot be converted counts as 0 samples, so read moves on to the
                // next frame.
                if (convert && !appendFrame()) n = 0;
                av_frame_unref(frame_);
                return n;
            }
            if (r != AVERROR(EAGAIN)) {
                decoderEnded_ = true;  // AVERROR_EOF or a broken decoder
                return -1;
            }
            // The input has already been flushed, so more packets can never arrive; EAGAIN at this
            // point also ends the stream, where waiting for input would loop forever.
            if (inputEnded_) {
                decoderEnded_ = true;
                return -1;
            }
            r = av_read_frame(format_, packet_);
            if (r < 0) {
                inputEnded_ = true;
                // A null packet puts the decoder into draining mode: it hands back the frames it
                // still holds, then reports AVERROR_EOF.
                avcodec_send_packet(codecContext_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codecContext_, packet_);  // a damaged packet is skipped
            av_packet_unref(packet_);
        }
    }

    // Appends frame_'s samples to pending_ as interleaved floats. Returns false when the frame's
    // channel count differs from info.channels or when conversion fails.
    bool appendFrame()
    {
        const int ch = info.channels;
        // read and stage assume every pending frame has exactly info.channels samples, so a frame
        // with any other count is dropped.
        if (frame_->ch_layout.nb_channels != ch) return false;
        if (frame_->format == AV_SAMPLE_FMT_FLT) {
            const float* src = reinterpret_cast<const float*>(frame_->data[0]);
            pending_.insert(pending_.end(), src, src + std::size_t(frame_->nb_samples) * ch);
            return true;
        }
        // Planar float is interleaved by hand: sample i of channel c goes to i*ch + c. With 2
        // channels, the right sample of frame 3 lands at index 7.
        if (frame_->format == AV_SAMPLE_FMT_FLTP) {
            std::size_t base = pending_.size();
            pending_.resize(base + std::size_t(frame_->nb_samples) * ch);
            for (int c = 0; c < ch; ++c) {
                const float* src = reinterpret_cast<const float*>(frame_->extended_data[c]);
                float* dst = pending_.data() + base + c;
                for (int i = 0; i < frame_->nb_samples; ++i) dst[std::size_t(i) * ch] = src[i];
            }
            return true;
        }
        // The resampler is rebuilt only when the format, rate or layout differs from the last
        // frame. Input and output rates are equal, so it converts only the sample format.
        if (!swr_ || swrFormat_ != frame_->format || swrRate_ != frame_->sample_rate ||
            av_channel_layout_compare(&swrLayout_, &frame_->ch_layout) != 0) {
            if (swr_) swr_free(&swr_);
            av_channel_layout_uninit(&swrLayout_);
            if (av_channel_layout_copy(&swrLayout_, &frame_->ch_layout) < 0) return false;
            // A layout with unspecified order is replaced by the default layout for that channel
            // count, which then serves as both input and output layout.
            if (swrLayout_.order == AV_CHANNEL_ORDER_UNSPEC) {
                av_channel_layout_uninit(&swrLayout_);
                av_channel_layout_default(&swrLayout_, ch);
            }
            if (swr_alloc_set_opts2(&swr_, &swrLayout_, AV_SAMPLE_FMT_FLT, frame_->sample_rate, &swrLayout_,
                                    AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr_) < 0) {
                // On failure swrFormat_ and swrRate_ keep their old values, so the next frame
                // tries to build the resampler again.
                if (swr_) swr_free(&swr_);
                return false;
            }
            swrFormat_ = frame_->format;
            swrRate_ = frame_->sample_rate;
        }
        std::size_t base = pending_.size();
        // Room for the whole frame is reserved before converting, then the vector is cut back to
        // the count swr_convert returned, or to nothing when it fails.
        pending_.resize(base + std::size_t(frame_->nb_samples) * ch);
        uint8_t* out = reinterpret_cast<uint8_t*>(pending_.data() + base);
        int got = swr_convert(swr_, &out, frame_->nb_samples, const_cast<const uint8_t**>(frame_->extended_data),
                              frame_->nb_samples);
        pending_.resize(base + std::size_t(std::max(got, 0)) * ch);
        return got >= 0;
    }

    QString path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codecContext_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrFormat_ = -1;
    int swrRate_ = 0;
    AVChannelLayout swrLayout_{};
    int stream_ = -1;
    bool inputEnded_ = false;
    bool decoderEnded_ = false;
    std::vector<float> pending_;
    std::size_t pendingStart_ = 0;
};

}  // namespace

// Silences FFmpeg's log once per process, then opens and measures the file; the caller owns the
// returned decoder.
std::unique_ptr<Decoder> OpenMediaDecoder(const QString& path, int* error)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto decoder = std::make_unique<MediaDecoder>();
    if (!decoder->open(path, error)) return nullptr;
    if (!decoder->measure(error)) return nullptr;
    // A stream that decodes to no frames at all is refused as not a usable media file.
    if (decoder->length <= 0) {
        *error = ErrFileFormat;
        return nullptr;
    }
    return decoder;
}

}  // namespace lvaudio
