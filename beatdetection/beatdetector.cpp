// The onset envelope, the tempo curve and the estimate.
#include "beatdetector.h"

#include <algorithm>
#include <cmath>

#include "fft.h"

void BeatDetector::reset(uint32_t sampleRate)
{
    sampleRate_ = sampleRate;
    levelGain_ = 1.0;
    input_.clear();
    frame_.clear();
    envelope_.clear();
    curve_.fill(0.0);
    previous_.fill(0.0);
    onsets_.clear();
    lowOnsets_.clear();
    highOnsets_.clear();
    previousLog_.clear();
}

// Finer onset values per frame for the choice of the metrical level: the
// rise of the log magnitudes of a 512-point spectrum below 150 Hz (bass
// drum, bass) and above 750 Hz (snare, hi-hat, attacks).
void BeatDetector::detailFlux(const double* x, size_t length)
{
    constexpr size_t n = 512;
    detailRe_.assign(n, 0.0);
    detailIm_.assign(n, 0.0);
    const size_t used = std::min(length, n);
    if (detailWindow_.size() != used) {
        detailWindow_.resize(used);
        for (size_t i = 0; i < used; ++i) detailWindow_[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(used));
    }
    for (size_t i = 0; i < used; ++i) detailRe_[i] = x[i] * detailWindow_[i];
    const int dims[1] = {int(n)};
    fftn(1, dims, detailRe_.data(), detailIm_.data(), -1, 0);
    if (previousLog_.size() != n / 2) previousLog_.assign(n / 2, 0.0);
    const double binHz = double(sampleRate_) / double(n);
    double low = 0.0, high = 0.0;
    for (size_t k = 1; k < n / 2; ++k) {
        const double level = std::log1p(std::hypot(detailRe_[k], detailIm_[k]) * levelGain_ / 1000.0);
        const double rise = level - previousLog_[k];
        previousLog_[k] = level;
        if (rise <= 0.0) continue;
        const double hz = double(k) * binHz;
        if (hz < 150.0) low += rise;
        else if (hz >= 750.0) high += rise;
    }
    lowOnsets_.push_back(float(low));
    highOnsets_.push_back(float(high));
}

double BeatDetector::onsetRate() const
{
    const uint32_t frameLength = sampleRate_ >> 4;
    return frameLength > 1 ? double(sampleRate_) / double(frameLength - frameLength / 2) : 0.0;
}

void BeatDetector::process(const uint8_t* bytes, uint32_t count, uint32_t sampleRate, uint32_t blockAlign,
                           uint32_t channels)
{
    if (blockAlign == 0 || channels == 0) return;
    const int bits = int(blockAlign * 8 / channels);
    const size_t frameLength = sampleRate >> 4;
    if (frameLength < 2) return;
    uint32_t used = 0;
    while (used + blockAlign <= count) {
        const size_t room = frameLength - input_.count();
        const size_t k = std::min<size_t>((count - used) / blockAlign, room);
        input_.appendPcmMono(bits, int(channels), k, bytes + used);
        used += uint32_t(k * blockAlign);
        if (input_.count() >= frameLength) analyseFrame();
    }
}

void BeatDetector::analyseFrame()
{
    const size_t length = input_.count();
    const size_t half = length / 2;
    frame_.clear();
    frame_.append(input_.data(), length);
    input_.clear();
    input_.append(frame_.data() + half, half);

    detailFlux(frame_.data(), length);

    frame_.downsample(64);
    frame_.applyHamming();
    frame_.magnitudeSpectrum();
    const double* m = frame_.data();
    double flux = 0.0;
    for (size_t k = 1; k <= 32; ++k) {
        if (m[k] > previous_[k]) flux += m[k] - previous_[k];
        previous_[k] = m[k];
    }
    frame_.clear();
    envelope_.append(&flux, 1);
    onsets_.push_back(float(flux));

    if (envelope_.count() == kEnvelopeBlock) {
        envelope_.preEmphasis();
        envelope_.applyHamming();
        envelope_.magnitudeSpectrum();
        for (size_t i = 0; i < curve_.size() && i < envelope_.count(); ++i) curve_[i] += envelope_.data()[i];
        envelope_.clear();
    }
}

double BeatDetector::estimateBpm()
{
    const uint32_t frameLength = sampleRate_ >> 4;
    if (frameLength == 0) return 0.0;
    const double unit = double(sampleRate_) * 60.0 / (double(frameLength) * kEnvelopeBlock);
    std::array<double, 481>& c = curve_;

    // Rises: each bin keeps how far the curve has climbed into it.
    double rise = 0.0;
    std::array<double, 240> rises{};
    for (size_t i = 1; i < 240; ++i) {
        const double d = c[i] - c[i - 1];
        rise = d > 0 ? rise + d : 0.0;
        rises[i] = rise;
    }
    for (size_t i = 1; i < 240; ++i) c[i] = rises[i];

    // Harmonics: the octave above adds, the fifth below (2/3) takes away.
    // The octave below adds as well: a beat's bin always has a partner at
    // half its value, while a stray multiple of the bar's pulse (2.5 times
    // the tempo of a slow song) has none and no longer wins.
    std::array<double, 240> h{};
    for (size_t j = 1; j < 240; ++j) {
        const double octave = (c[2 * j - 1] + c[2 * j] + c[2 * j + 1]) / 3.0;
        const double below = std::max(c[j / 2], c[(j + 1) / 2]);
        h[j] = 0.5 * (0.2 * octave + c[j] + below - 2.7 * std::max(c[(2 * j) / 3], 0.0));
    }
    for (size_t j = 1; j < 240; ++j) c[j] = h[j];

    // Peak under a half sine over the BPM range.
    const double lo = kMinimumBpm / unit, hi = kMaximumBpm / unit;
    const double span = (kMaximumBpm - kMinimumBpm) / unit;
    size_t best = size_t(lo);
    double bestScore = -1e300;
    for (size_t i = size_t(lo); double(i) <= hi && i < c.size(); ++i) {
        const double score = (std::sin((double(i) - lo) * 3.1415 / span) + 0.5) * c[i];
        if (i == size_t(lo) || score > bestScore) {
            bestScore = score;
            best = i;
        }
    }

    double weighted = 0.0, total = 0.0;
    for (size_t j = best >= 2 ? best - 2 : 0; j <= best + 2 && j < c.size(); ++j) {
        weighted += double(j) * c[j];
        total += c[j];
    }
    return total == 0.0 ? 0.0 : unit * weighted / total;
}
