#include "pcmwavwriter.h"

#include "wavheader.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The header again, now with the lengths.
bool PatchLengths(QFile& out, int channels, int rate)
{
    const QByteArray header = PcmWavHeader(channels, rate, quint32(out.size() - 44));
    const bool ok = out.seek(0) && out.write(header) == header.size();
    return out.flush() && ok;
}

}  // namespace

std::int64_t PcmWavBytes(std::int64_t frames, int channels)
{
    const std::int64_t perFrame = std::int64_t(std::max(channels, 0)) * 2;
    if (frames <= 0 || perFrame == 0) return 44;
    // A length no file can have (an unknown one read as the largest number)
    // counts as too large rather than overflowing.
    if (frames > (std::numeric_limits<std::int64_t>::max() - 44) / perFrame)
        return std::numeric_limits<std::int64_t>::max();
    return 44 + frames * perFrame;
}

PcmWavResult WriteStreamAsPcmWav(lvaudio::Handle stream, const QString& path,
                                 const std::function<bool(std::int64_t frames)>& progress)
{
    lvaudio::ChannelInfo info;
    if (!lvaudio::GetInfo(stream, &info) || info.channels <= 0 || info.rate <= 0) return PcmWavResult::DecodeFailed;
    if (PcmWavBytes(std::max<std::int64_t>(0, lvaudio::Length(stream)), info.channels) > kMaxWavBytes)
        return PcmWavResult::TooLarge;
    QFile out(path);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate)) return PcmWavResult::CreateFailed;
    const QByteArray header = PcmWavHeader(info.channels, info.rate, 0);
    if (out.write(header) != header.size()) return PcmWavResult::WriteFailed;

    // One second of 16-bit audio per block, the one buffer reused.
    std::vector<qint16> block(std::size_t(info.channels) * std::size_t(info.rate));
    std::int64_t written = 0;
    for (;;) {
        const std::int64_t frames = lvaudio::ReadInt16(stream, block.data(), info.rate);
        if (frames < 0) return PcmWavResult::DecodeFailed;
        if (frames == 0) {
            if (written == 0) return PcmWavResult::DecodeFailed;  // nothing of the file decodes
            break;
        }
        // A stream longer than it said: the data length field holds 32 bits.
        if (PcmWavBytes(written + frames, info.channels) > kMaxWavBytes) return PcmWavResult::TooLarge;
        const qint64 bytes = frames * info.channels * 2;
        if (out.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes) return PcmWavResult::WriteFailed;
        written += frames;
        if (progress && !progress(written)) return PcmWavResult::Cancelled;
    }
    return PatchLengths(out, info.channels, info.rate) ? PcmWavResult::Done : PcmWavResult::WriteFailed;
}
