#include "pcmwavwriter.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void PutLE(char* at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) at[i] = char((value >> (8 * i)) & 0xFF);
}

// The 44-byte header of a 16-bit PCM WAV; both lengths 0 until patched.
QByteArray PcmWavHeader(int channels, int rate)
{
    QByteArray h(44, '\0');
    char* p = h.data();
    memcpy(p, "RIFF", 4);
    memcpy(p + 8, "WAVE", 4);
    memcpy(p + 12, "fmt ", 4);
    PutLE(p + 16, 16, 4);
    PutLE(p + 20, 1, 2);
    PutLE(p + 22, quint32(channels), 2);
    PutLE(p + 24, quint32(rate), 4);
    PutLE(p + 28, quint32(channels * 2 * rate), 4);
    PutLE(p + 32, quint32(channels * 2), 2);
    PutLE(p + 34, 16, 2);
    memcpy(p + 36, "data", 4);
    return h;
}

bool PatchLengths(QFile& out)
{
    const qint64 size = out.size();
    char field[4];
    PutLE(field, quint32(size - 8), 4);
    bool ok = out.seek(4) && out.write(field, 4) == 4;
    PutLE(field, quint32(size - 44), 4);
    ok = ok && out.seek(40) && out.write(field, 4) == 4;
    return out.flush() && ok;
}

}  // namespace

std::int64_t PcmWavBytes(std::int64_t frames, int channels) { return 44 + frames * channels * 2; }

PcmWavResult WriteStreamAsPcmWav(lvaudio::Handle stream, const QString& path,
                                 const std::function<bool(std::int64_t frames)>& progress)
{
    lvaudio::ChannelInfo info;
    if (!lvaudio::GetInfo(stream, &info) || info.channels <= 0 || info.rate <= 0) return PcmWavResult::DecodeFailed;
    if (PcmWavBytes(std::max<std::int64_t>(0, lvaudio::Length(stream)), info.channels) > kMaxWavBytes)
        return PcmWavResult::TooLarge;
    QFile out(path);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate)) return PcmWavResult::CreateFailed;
    const QByteArray header = PcmWavHeader(info.channels, info.rate);
    if (out.write(header) != header.size()) return PcmWavResult::WriteFailed;

    // One second of 16-bit audio per block, the one buffer reused.
    std::vector<qint16> block(std::size_t(info.channels) * std::size_t(info.rate));
    std::int64_t written = 0;
    for (;;) {
        const std::int64_t frames = lvaudio::ReadInt16(stream, block.data(), info.rate);
        if (frames < 0) return PcmWavResult::DecodeFailed;
        if (frames == 0) break;
        // A stream longer than it said: the data length field holds 32 bits.
        if (PcmWavBytes(written + frames, info.channels) > kMaxWavBytes) return PcmWavResult::TooLarge;
        const qint64 bytes = frames * info.channels * 2;
        if (out.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes) return PcmWavResult::WriteFailed;
        written += frames;
        if (progress && !progress(written)) return PcmWavResult::Cancelled;
    }
    return PatchLengths(out) ? PcmWavResult::Done : PcmWavResult::WriteFailed;
}
