// Reads a WAV file made for or by the time-stretch tests (libsndfile).
#pragma once

#include <sndfile.h>

#include <QString>

#include <vector>

namespace stretchtest {

struct WavInfo {
    sf_count_t frames = 0;
    int rate = 0, channels = 0;
    std::vector<float> samples;  // interleaved
};

// frames is 0 when the file cannot be opened.
inline WavInfo ReadWav(const QString& path)
{
    WavInfo info;
    SF_INFO sf{};
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_READ, &sf);
    if (!f) return info;
    info.frames = sf.frames;
    info.rate = sf.samplerate;
    info.channels = sf.channels;
    info.samples.resize(static_cast<size_t>(sf.frames) * sf.channels);
    sf_readf_float(f, info.samples.data(), sf.frames);
    sf_close(f);
    return info;
}

}  // namespace stretchtest
