// Mixing to mono and lowering the rate while reading.
#include "reducedreader.h"

#include <sndfile.h>

#include <algorithm>

namespace {
constexpr int kLowestRate = 11025;
constexpr sf_count_t kBlock = 16384;
}  // namespace

CReducedReader::~CReducedReader()
{
    if (file) sf_close(static_cast<SNDFILE*>(file));
}

// The divisor is the whole number of times 11025 fits into the rate, at least 1. For example,
// 44100/4 = 11025, 48000/4 = 12000, 22050/2 = 11025, and 8000 stays 8000 because the divisor
// becomes 1.
int CReducedReader::ReducedRate(int sampleRate) { return sampleRate / std::max(1, sampleRate / kLowestRate); }

bool CReducedReader::open(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        errorText = sf_strerror(nullptr);
        return false;
    }
    // Rates from 2000 up to 11024 are accepted and read at their own rate.
    if (info.channels < 1 || info.samplerate < 2000) {
        sf_close(f);
        errorText = "unsupported sample format";
        return false;
    }
    file = f;
    channels = info.channels;
    frames = info.frames;
    fileRate = info.samplerate;
    reducedRate = ReducedRate(info.samplerate);
    // This is the same divisor that ReducedRate uses, so the decimator's output is at rate().
    decimator = std::make_unique<CDecimator>(std::max(1, info.samplerate / kLowestRate));
    interleaved.resize(size_t(kBlock) * size_t(channels));
    mono.reserve(size_t(kBlock));
    return true;
}

bool CReducedReader::next(std::vector<float>& out)
{
    if (!file) return false;
    const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(file), interleaved.data(), kBlock);
    if (got <= 0) {
        // Emptying mono makes lastMonoBlock() return nothing once the file is exhausted.
        mono.clear();
        return false;
    }
    mono.resize(size_t(got));
    for (sf_count_t f = 0; f < got; ++f) {
        float sum = 0.0f;
        // Frame f's channels sit side by side from index f*channels, and their mean becomes the
        // mono sample.
        for (int c = 0; c < channels; ++c) sum += interleaved[size_t(f * channels + c)];
        mono[size_t(f)] = sum / float(channels);
    }
    decimator->process(mono.data(), size_t(got), out);
    framesRead += got;
    return true;
}

// Returns 0 when the file reports no frame count.
int CReducedReader::percentRead() const { return frames > 0 ? int(framesRead * 100 / frames) : 0; }
