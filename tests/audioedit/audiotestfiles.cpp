/*
 * Writes, reads and compares sample-exact test audio through libsndfile, holding samples as
 * interleaved doubles in Audio. MakePattern fills frames from Pattern, WriteAudio stores them in
 * any format, and ReadAudio brings a file back so MaxDiff can compare two files' frames channel by
 * channel.
 */
#include "audiotestfiles.h"

#include <QFile>

#include <cmath>

namespace edittest {

double Pattern(long long frame, int channel)
{
    // The modulo yields 0..4000 for non-negative frames, so results lie in [-2000, 2000]/4096; for
    // example, frame 0 channel 0 gives (17 - 2000)/4096 = -1983/4096.
    return static_cast<double>((frame * 37 + channel * 1001 + 17) % 4001 - 2000) / 4096.0;
}

Audio MakePattern(long long frames, int channels, int format, int rate)
{
    Audio a;
    a.rate = rate;
    a.channels = channels;
    a.format = format;
    a.s.resize(static_cast<size_t>(frames * channels));
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) a.at(f, c) = Pattern(f, c);
    return a;
}

bool WriteAudio(const QString& path, const Audio& audio)
{
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = audio.channels;
    info.format = audio.format;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f) return false;
    // Succeeds only if every frame was written.
    const sf_count_t n = sf_writef_double(f, audio.s.data(), audio.frames());
    sf_close(f);
    return n == audio.frames();
}

Audio ReadAudio(const QString& path)
{
    Audio a;
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f) {
        a.ok = false;
        // Zero channels makes frames() report 0 for an unreadable file.
        a.channels = 0;
        return a;
    }
    a.rate = info.samplerate;
    a.channels = info.channels;
    a.format = info.format;
    a.s.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t n = sf_readf_double(f, a.s.data(), info.frames);
    // Shrinks to the frames actually read, in case the read came up short.
    a.s.resize(static_cast<size_t>(n * info.channels));
    sf_close(f);
    return a;
}

double MaxDiff(const Audio& a, long long aFrom, const Audio& b, long long bFrom, long long frames, int channel)
{
    double worst = 0.0;
    for (long long f = 0; f < frames; ++f) {
        for (int c = 0; c < a.channels; ++c) {
            // A negative channel compares every channel.
            if (channel >= 0 && c != channel) continue;
            worst = std::max(worst, std::fabs(a.at(aFrom + f, c) - b.at(bFrom + f, c)));
        }
    }
    return worst;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace edittest
