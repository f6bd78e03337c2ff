/*
 * Writes a stereo WAV that pairs two mono files frame by frame. The first file goes on the left
 * from frame 0 and the second on the right from an offset. It works in fixed blocks, so neither
 * input is loaded whole.
 */
#include "overdubmerge.h"

#include <sndfile.h>

#include <QFile>
#include <algorithm>
#include <vector>

namespace {

// Owns one libsndfile handle opened for reading. A failed open leaves file null, which
// MergeOverdub checks before any read, and the destructor closes only a handle that opened.
struct Reader {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    explicit Reader(const QString& path) { file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info); }
    ~Reader()
    {
        if (file) sf_close(file);
    }
    // Up to n samples into out; zeros after the end.
    void read(short* out, sf_count_t n)
    {
        // A negative return from sf_readf_short counts as nothing read, so the whole block is
        // zero-filled and a source that ends early reads as silence.
        const sf_count_t got = file ? std::max<sf_count_t>(0, sf_readf_short(file, out, n)) : 0;
        std::fill(out + got, out + n, short(0));
    }
};

}  // namespace

int MergeOverdub(const QString& songMono, const QString& take, qint64 offsetFrames, const QString& result)
{
    Reader left(songMono), right(take);
    if (!left.file || !right.file || left.info.channels != 1 || right.info.channels != 1) return 2;
    // A negative offset is treated as 0, which starts the take at the first frame.
    offsetFrames = std::max<qint64>(0, offsetFrames);
    const qint64 total = std::max<qint64>(left.info.frames, offsetFrames + right.info.frames);
    SF_INFO outInfo{};
    outInfo.samplerate = left.info.samplerate;
    outInfo.channels = 2;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(QFile::encodeName(result).constData(), SFM_WRITE, &outInfo);
    if (!out) return 3;

    constexpr qint64 kBlock = 16384;
    std::vector<short> l(kBlock), r(kBlock), both(kBlock * 2);
    bool ok = true;
    for (qint64 at = 0; at < total && ok; at += kBlock) {
        const qint64 n = std::min(kBlock, total - at);
        left.read(l.data(), n);
        // Silence before the take's start, then the take.
        const qint64 silent = std::clamp<qint64>(offsetFrames - at, 0, n);
        std::fill(r.begin(), r.begin() + silent, short(0));
        right.read(r.data() + silent, n - silent);
        for (qint64 i = 0; i < n; ++i) {
            both[size_t(2 * i)] = l[size_t(i)];
            both[size_t(2 * i + 1)] = r[size_t(i)];
        }
        ok = sf_writef_short(out, both.data(), n) == n;
    }
    // A failed close also counts as failure, so a partly flushed file is removed too.
    ok = sf_close(out) == 0 && ok;
    if (!ok) QFile::remove(result);
    return ok ? 0 : 5;
}
