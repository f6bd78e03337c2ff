/*
 * Converts float frames into a WAV file through libsndfile. open() picks the bit depth from the
 * subtype and makes a PeakLimiter for the channel count. write() splits interleaved input into
 * planar chunks scaled by the gain and passes them through the limiter; writeLimited() interleaves
 * what comes back, and writeFrames() converts and writes it. A failed write sets `failed`, which
 * stays set and stops every later write and the limiter flush. close() comes last: it writes the
 * frames the limiter still holds and finishes the header.
 */
#include "exportwriter.h"

#include <sndfile.h>

#include <QFile>
#include <algorithm>
#include <cmath>

ExportWavWriter::~ExportWavWriter()
{
    // After close() the handle is null, so the file is not closed twice.
    if (file) sf_close(file);
}

int ExportWavWriter::subtypeOf(const QString& path)
{
    SF_INFO info{};
    SNDFILE* in = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!in) return SF_FORMAT_PCM_16;
    sf_close(in);
    // Only the subtype bits are kept, since open() always writes a WAV container.
    return info.format & SF_FORMAT_SUBMASK;
}

bool ExportWavWriter::open(const QString& path, int rate, int channelCount, int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_U8: bits = 8; break;
    case SF_FORMAT_PCM_24: bits = 24; break;
    case SF_FORMAT_PCM_32: bits = 32; break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: bits = 0; break;
    // Any other subtype is written as 16-bit PCM.
    default: subtype = SF_FORMAT_PCM_16; bits = 16; break;
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | subtype;
    file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    channels = channelCount;
    failed = false;
    // max(…, 1) keeps at least one limiter channel when channelCount is 0. The limiter is made
    // even when sf_open failed; write() then refuses because the handle is null.
    limiter = std::make_unique<PeakLimiter>(std::max(channelCount, 1), rate);
    return file != nullptr;
}

bool ExportWavWriter::write(const float* interleaved, std::int64_t frames, float gain)
{
    if (!file || failed || !limiter) return false;
    const int lc = limiter->Channels();
    constexpr std::int64_t kPiece = 16384;
    planarIn.resize(size_t(lc));
    planarOut.resize(size_t(lc));
    for (int c = 0; c < lc; ++c) {
        planarIn[c].resize(kPiece);
        // planarOut has room for a whole chunk and at least LookAhead frames per channel; close()
        // makes the same room before Flush.
        planarOut[c].resize(std::max<std::int64_t>(kPiece, limiter->LookAhead()));
    }
    std::vector<const float*> in(static_cast<size_t>(lc));
    std::vector<float*> out(static_cast<size_t>(lc));
    for (int c = 0; c < lc; ++c) in[c] = planarIn[c].data(), out[c] = planarOut[c].data();
    // The input goes in chunks of 16384 frames: for example, 40000 frames go as 16384, 16384 and
    // 7232.
    for (std::int64_t at = 0; at < frames && !failed; at += kPiece) {
        const int n = int(std::min(kPiece, frames - at));
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < lc; ++c) planarIn[c][i] = interleaved[(at + i) * channels + c] * gain;
        // Process returns how many frames it left in planarOut, and only those are written.
        writeLimited(limiter->Process(in.data(), n, out.data()));
    }
    return !failed;
}

// Writes the first `frames` frames the limiter left in planarOut.
void ExportWavWriter::writeLimited(int frames)
{
    const int lc = limiter->Channels();
    limited.resize(size_t(frames) * size_t(lc));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < lc; ++c) limited[size_t(i) * lc + c] = planarOut[c][i];
    if (frames > 0) writeFrames(limited.data(), frames);
}

bool ExportWavWriter::writeFrames(const float* interleaved, std::int64_t frames)
{
    const size_t count = size_t(frames) * size_t(channels);
    sf_count_t written;
    if (bits == 0) {
        floatBuffer.resize(count);
        // Float output is also clamped to [-1, 1], so a peak the limiter let through is cut at
        // full scale.
        for (size_t i = 0; i < count; ++i) floatBuffer[i] = std::clamp(interleaved[i], -1.0f, 1.0f);
        written = sf_writef_float(file, floatBuffer.data(), frames);
    } else {
        // Integers at the decoder's scale (full scale = 2^(bits-1)), then moved
        // to the top of a 32-bit word as libsndfile takes them.
        const double scale = std::ldexp(1.0, bits - 1);
        const double top = scale - 1.0;
        const int shift = 32 - bits;
        intBuffer.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // For 16 bits the scale is 32768 and the top is 32767. A sample of 1.0 becomes 32768
            // and is clamped to 32767, while -1.0 stays -32768. The shift of 16 then places 32767
            // at 0x7FFF0000.
            const double v = std::clamp(std::nearbyint(double(interleaved[i]) * scale), -scale, top);
            // The shift goes through uint32 so that negative values keep their bits when moved up.
            // For example, -1 at 24 bits becomes 0xFFFFFF00.
            intBuffer[i] = int(std::uint32_t(std::int64_t(v)) << shift);
        }
        written = sf_writef_int(file, intBuffer.data(), frames);
    }
    // A short write marks the file as failed for good, so every later call returns false.
    if (written != frames) failed = true;
    return !failed;
}

bool ExportWavWriter::writeSilence(std::int64_t frames)
{
    // One block of zeros, at most 65536 frames long, is reused each round.
    const std::vector<float> zeros(size_t(std::min<std::int64_t>(frames, 65536)) * size_t(channels), 0.0f);
    while (frames > 0 && !failed) {
        const std::int64_t n = std::min<std::int64_t>(frames, 65536);
        // Silence passes through write() and so through the limiter, which keeps it in order
        // behind the frames the limiter still holds.
        write(zeros.data(), n, 1.0f);
        frames -= n;
    }
    return !failed;
}

bool ExportWavWriter::close()
{
    if (!file) return false;
    // After a failure nothing more is written, but the header is still finished.
    if (limiter && !failed) {
        const int lc = limiter->Channels();
        planarOut.resize(size_t(lc));
        std::vector<float*> out(static_cast<size_t>(lc));
        for (int c = 0; c < lc; ++c) {
            planarOut[c].resize(std::max<size_t>(planarOut[c].size(), size_t(limiter->LookAhead())));
            out[c] = planarOut[c].data();
        }
        writeLimited(limiter->Flush(out.data()));
    }
    sf_write_sync(file);
    // The error state is read before sf_close, because the handle is gone after it.
    const bool ok = !failed && sf_error(file) == SF_ERR_NO_ERROR;
    const bool closed = sf_close(file) == 0;
    file = nullptr;
    return ok && closed;
}
