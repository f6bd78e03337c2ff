// Reading on past damage.  libsndfile stops an MP3 or OGG at the first frame
// it cannot decode (garbage in the middle of the file, a cut-off end) and
// reports a plain end of stream, so the rest of the song would be lost.  The
// wrapper below then carries on through FFmpeg, which skips damaged frames:
// its decode of the same file is started again, brought to the frame where
// libsndfile stopped, and read from there to its end.  Both decoders give the
// same samples for the undamaged part, so the song reads as the converter
// program decodes it; the last frames libsndfile gave are compared with
// FFmpeg's at the same place first, and where the two disagree (they skipped
// damage differently, so the rest would not join up) FFmpeg is not used.
// Where nothing more can be decoded the stream ends there, and its length
// becomes what was read.
#include "decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace lvaudio {
namespace {

class RecoveringDecoder : public Decoder {
public:
    explicit RecoveringDecoder(std::unique_ptr<Decoder> primary) : primary_(std::move(primary))
    {
        info = primary_->info;
        length = primary_->length;
        position = primary_->position;
    }

    std::int64_t read(float* out, std::int64_t frames) override
    {
        if (frames <= 0) return 0;
        if (!rescue_) {
            const std::int64_t got = primary_->read(out, frames);
            if (got > 0) {
                keepTail(out, got);
                position = primary_->position;
                return got;
            }
            if (got == 0 && position >= length) return 0;  // the real end
            if (!takeOver(position)) {
                if (got < 0) return -1;
                length = position;  // nothing more decodes: the song ends here
                return 0;
            }
        }
        const std::int64_t got = rescue_->read(out, frames);
        if (got < 0) return -1;
        position = rescue_->position;
        if (got == 0) length = position;
        return got;
    }

    bool seek(std::int64_t frame) override
    {
        if (frame < 0 || frame > length) return false;
        if (!rescue_ && primary_->seek(frame)) {
            position = frame;
            tail_.clear();
            return true;
        }
        if (!rescue_ && !takeOver(frame)) return false;
        if (!rescue_->seek(frame)) return false;
        position = frame;
        return true;
    }

private:
    // FFmpeg's decode of the file, brought to `frame`; false (once and for
    // all) when it cannot go beyond it.
    bool takeOver(std::int64_t frame)
    {
        if (tried_) return rescue_ != nullptr;
        tried_ = true;
        int error = ErrOk;
        std::unique_ptr<Decoder> rescue = OpenMediaDecoder(info.path, &error);
        if (!rescue || rescue->info.channels != info.channels || rescue->info.rate != info.rate ||
            rescue->length <= frame || !joinsUp(*rescue, frame))
            return false;
        length = rescue->length;
        rescue_ = std::move(rescue);
        return true;
    }

    // The last frames libsndfile gave (at most kTail), that FFmpeg's must match.
    void keepTail(const float* frames, std::int64_t count)
    {
        if (!frames) {
            tail_.clear();
            return;
        }
        const std::size_t ch = std::size_t(info.channels);
        const std::size_t keep = std::size_t(std::min<std::int64_t>(count, kTail)) * ch;
        tail_.insert(tail_.end(), frames + std::size_t(count) * ch - keep, frames + std::size_t(count) * ch);
        if (tail_.size() > kTail * ch) tail_.erase(tail_.begin(), tail_.end() - std::ptrdiff_t(kTail * ch));
    }

    // Brings `rescue` to `frame`, checking on the way that its frames before
    // it are the ones libsndfile gave.
    bool joinsUp(Decoder& rescue, std::int64_t frame)
    {
        const std::int64_t kept = std::int64_t(tail_.size()) / info.channels;
        if (kept == 0 || kept > frame) return rescue.seek(frame);
        if (!rescue.seek(frame - kept)) return false;
        std::vector<float> theirs(tail_.size());
        if (rescue.read(theirs.data(), kept) != kept) return false;
        for (std::size_t i = 0; i < theirs.size(); ++i)
            if (!(std::fabs(theirs[i] - tail_[i]) <= kSameSample)) return false;
        return true;
    }

    static constexpr std::int64_t kTail = 256;
    static constexpr float kSameSample = 2e-3f;  // the two decoders' rounding differs
    std::vector<float> tail_;
    std::unique_ptr<Decoder> primary_;
    std::unique_ptr<Decoder> rescue_;
    bool tried_ = false;
};

}  // namespace

std::unique_ptr<Decoder> WithDamageRecovery(std::unique_ptr<Decoder> primary)
{
    if (!primary) return primary;
    return std::make_unique<RecoveringDecoder>(std::move(primary));
}

}  // namespace lvaudio
