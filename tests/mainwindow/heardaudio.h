// Measuring what the window played (32-bit float stereo at 44100 Hz from
// SDL's disk driver): quiet runs, tone levels, onsets, sample steps and
// repeated stretches.
#pragma once

#include <QList>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lvheard {

constexpr double kRate = 44100.0;

// The left channel.
inline std::vector<float> Left(const std::vector<float>& stereo)
{
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
    return out;
}

// Runs of near silence of at least `minSeconds` in stereo float audio: (start, length) in seconds.
inline QList<QPair<double, double>> SilentRuns(const std::vector<float>& samples, double minSeconds)
{
    QList<QPair<double, double>> runs;
    const size_t frames = samples.size() / 2;
    size_t runStart = 0;
    bool inRun = false;
    for (size_t i = 0; i <= frames; ++i) {
        const bool quiet = i < frames && std::fabs(samples[2 * i]) < 0.01f && std::fabs(samples[2 * i + 1]) < 0.01f;
        if (quiet && !inRun) {
            inRun = true;
            runStart = i;
        } else if (!quiet && inRun) {
            inRun = false;
            const double length = double(i - runStart) / kRate;
            // Zero crossings of a sine are short; only real gaps count.
            if (length >= minSeconds) runs << qMakePair(double(runStart) / kRate, length);
        }
    }
    return runs;
}

// Milliseconds at which `x` rises above 0.1 after at least 200 ms below it:
// the onsets of clicks and drum hits.
inline std::vector<double> Attacks(const std::vector<float>& x)
{
    std::vector<double> out;
    double last = -1e9;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) < 0.1f) continue;
        const double at = 1000.0 * double(i) / kRate;
        if (at - last > 200.0) out.push_back(at);
        last = at;
    }
    return out;
}

// A Hann window of n samples.
inline std::vector<double> Hann(size_t n)
{
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) w[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
    return w;
}

// The amplitude of a tone of `hz` in the samples from `start` under `window` (Goertzel).
inline double WindowedToneLevel(const std::vector<float>& x, size_t start, const std::vector<double>& window, double hz)
{
    const size_t n = window.size();
    if (start + n > x.size() || n < 2) return 0.0;
    const double w = 2.0 * M_PI * hz / kRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (size_t i = 0; i < n; ++i) {
        windowSum += window[i];
        const double s0 = x[start + i] * window[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

// The amplitude of a tone of `hz` in n samples from `start` (Hann-windowed).
inline double ToneLevel(const std::vector<float>& x, size_t start, size_t n, double hz)
{
    if (start + n > x.size() || n < 2) return 0.0;
    return WindowedToneLevel(x, start, Hann(n), hz);
}

// Level of a tone over time: one value per millisecond, from 20 ms windows
// centred on it.
inline std::vector<double> ToneTrack(const std::vector<float>& x, double hz)
{
    // Millisecond i is centred on sample round(i x 44.1): a whole hop of 44
    // samples would put the values 0.23 % early (23 ms after 10 s).
    const size_t n = size_t(kRate / 50);
    // The window's cosines once, not again for every millisecond.
    const std::vector<double> hann = Hann(n);
    std::vector<double> track;
    for (size_t i = 0;; ++i) {
        const size_t centre = size_t(std::lround(double(i) * kRate / 1000.0));
        if (centre >= x.size()) break;
        track.push_back(centre < n / 2 ? 0.0 : WindowedToneLevel(x, centre - n / 2, hann, hz));
    }
    return track;
}

// Milliseconds at which a track rises through `level` (at least `gapMs` apart).
inline std::vector<double> Onsets(const std::vector<double>& track, double level, double gapMs = 200)
{
    std::vector<double> out;
    for (size_t i = 1; i < track.size(); ++i) {
        if (track[i - 1] < level && track[i] >= level && (out.empty() || double(i) - out.back() >= gapMs))
            out.push_back(double(i));
    }
    return out;
}

inline float MaxStep(const std::vector<float>& x, size_t from, size_t to)
{
    float most = 0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, x.size()); ++i)
        most = std::max(most, std::fabs(x[i] - x[i - 1]));
    return most;
}

// The highest normalised cross-correlation of any `block`-sample stretch of
// x[from, to) with the audio between `minLag` and `maxLag` samples before it:
// near 1 where something is heard twice.
inline double MostRepeated(const std::vector<float>& x, size_t from, size_t to, size_t block, size_t minLag,
                           size_t maxLag)
{
    double most = 0;
    for (size_t b = std::max(from, maxLag); b + block <= std::min(to, x.size()); b += block / 2) {
        double eb = 0;
        for (size_t i = 0; i < block; ++i) eb += double(x[b + i]) * x[b + i];
        if (eb < 1e-6) continue;
        for (size_t lag = minLag; lag <= maxLag; ++lag) {
            double dot = 0, ea = 0;
            for (size_t i = 0; i < block; ++i) {
                const double a = x[b - lag + i];
                dot += a * x[b + i];
                ea += a * a;
            }
            if (ea > 1e-6) most = std::max(most, dot / std::sqrt(ea * eb));
        }
    }
    return most;
}

}  // namespace lvheard
