// Reading and reducing the key finder's input.
#include "keyaudio.h"

#include <sndfile.h>

#include <algorithm>

#include "decimator.h"

bool ReadKeyAudio(const std::string& path, KeyAudio& audio, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate < 2000) {
        sf_close(file);
        error = "unsupported sample format";
        return false;
    }
    const int factor = std::max(1, info.samplerate / 11025);
    audio.rate = info.samplerate / factor;
    audio.samples.clear();
    CDecimator decimator(factor);
    const sf_count_t block = 16384;
    std::vector<float> frames(size_t(block) * size_t(info.channels));
    std::vector<float> mono(static_cast<size_t>(block));
    sf_count_t got;
    while ((got = sf_readf_float(file, frames.data(), block)) > 0) {
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c) sum += frames[size_t(f * info.channels + c)];
            mono[size_t(f)] = sum / float(info.channels);
        }
        decimator.process(mono.data(), size_t(got), audio.samples);
    }
    sf_close(file);
    return true;
}
