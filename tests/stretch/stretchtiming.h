// Where stretched output is heard against where it belongs: the energy above
// 2 kHz of the output, cross-correlated with that of the source scaled in time
// by the time ratio. Shared by the time-stretch tests and the quality harness.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace stretchtest {

// Energy of x above about 2 kHz (a second-order high-pass), averaged over
// `scale` x 2 ms and sampled every `scale` x 0.25 ms. Value i averages from
// i x step on and stands for the middle of that window: *step and *centre
// (seconds) say where.
inline std::vector<double> HighEnergyEnvelope(const std::vector<float>& x, double rate, double scale = 1.0,
                                              double* stepS = nullptr, double* centreS = nullptr)
{
    const double w = 2 * M_PI * 2000.0 / rate, c = std::cos(w), alpha = std::sin(w) / (2 * 0.7071);
    const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0;
    const double a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    std::vector<double> e(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x[i], y2 = y1, y1 = y;
        e[i] = y * y;
    }
    const size_t step = std::max<size_t>(1, static_cast<size_t>(std::lround(rate * 0.00025 * scale)));
    const size_t width = std::max<size_t>(1, static_cast<size_t>(std::lround(rate * 0.002 * scale)));
    if (stepS) *stepS = step / rate;
    if (centreS) *centreS = 0.5 * width / rate;
    std::vector<double> prefix(e.size() + 1, 0.0);
    for (size_t i = 0; i < e.size(); ++i) prefix[i + 1] = prefix[i] + e[i];
    std::vector<double> env;
    for (size_t i = 0; i + width <= e.size(); i += step) env.push_back((prefix[i + width] - prefix[i]) / width);
    return env;
}

// How late (ms, negative: early) the output is heard against the source
// stretched by `time`, searched within +-maxMs; the first and last `skipS`
// seconds of the output are left out.
inline double TimingErrorMs(const std::vector<float>& source, const std::vector<float>& output, double rate,
                            double time, double maxMs = 80.0, double skipS = 0.3)
{
    // The source's envelope is averaged over a window shorter by the time
    // ratio, so that once stretched it is as sharp as the output's: an attack
    // then lines up by its start, not by how the averaging smears it.
    double grid, centre, srcGrid, srcCentre;
    const std::vector<double> src = HighEnergyEnvelope(source, rate, 1.0 / time, &srcGrid, &srcCentre);
    const std::vector<double> out = HighEnergyEnvelope(output, rate, 1.0, &grid, &centre);
    // The source envelope at output time t is the source's at t / time.
    auto scaled = [&](double t) {
        const double p = ((t + centre) / time - srcCentre) / srcGrid;
        if (p < 0) return 0.0;
        const size_t i = static_cast<size_t>(p);
        if (i + 1 >= src.size()) return 0.0;
        const double f = p - i;
        return (1 - f) * src[i] + f * src[i + 1];
    };
    const long skip = static_cast<long>(skipS / grid);
    const long lags = static_cast<long>(maxMs * 0.001 / grid);
    const long from = skip + lags, to = static_cast<long>(out.size()) - skip - lags;
    if (to <= from) return 0.0;
    std::vector<double> ref(out.size());
    for (size_t i = 0; i < out.size(); ++i) ref[i] = scaled(i * grid);
    double meanOut = 0, meanRef = 0;
    for (long i = from; i < to; ++i) meanOut += out[i], meanRef += ref[i];
    meanOut /= (to - from), meanRef /= (to - from);
    // corr[l]: output at i + l against the reference at i.
    std::vector<double> corr(2 * lags + 1, 0.0);
    for (long l = -lags; l <= lags; ++l) {
        double s = 0;
        for (long i = from; i < to; ++i) s += (out[i + l] - meanOut) * (ref[i] - meanRef);
        corr[l + lags] = s;
    }
    long best = 0;
    for (long k = 1; k < static_cast<long>(corr.size()); ++k)
        if (corr[k] > corr[best]) best = k;
    double frac = 0;
    if (best > 0 && best + 1 < static_cast<long>(corr.size())) {
        const double l = corr[best - 1], c = corr[best], r = corr[best + 1];
        const double den = l - 2 * c + r;
        if (den < 0) frac = 0.5 * (l - r) / den;
    }
    return (best - lags + frac) * grid * 1000.0;
}

// Clicks at irregular times (so that only one lag fits) over a quiet tone:
// each click a short decaying burst of noise.
inline std::vector<float> ClickTrain(double seconds, double rate)
{
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.05 * std::sin(2 * M_PI * 330.0 * i / rate));
    uint32_t seed = 12345;
    double t = 0.05;
    for (int k = 0; t + 0.05 < seconds; ++k) {
        const size_t start = static_cast<size_t>(t * rate);
        for (size_t i = 0; i < static_cast<size_t>(0.01 * rate) && start + i < x.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (seed >> 8) / 8388608.0 - 1.0;
            x[start + i] += static_cast<float>(0.6 * noise * std::exp(-(i / rate) / 0.002));
        }
        t += 0.17 + 0.09 * ((k * 7) % 5);
    }
    return x;
}

// Tone bursts: 40 ms notes with a sharp attack at irregular times, in
// changing pitches over a soft pad.
inline std::vector<float> ToneBursts(double seconds, double rate)
{
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.04 * std::sin(2 * M_PI * 196.0 * i / rate));
    double t = 0.08;
    for (int k = 0; t + 0.1 < seconds; ++k) {
        const double hz = 2200.0 + 450.0 * (k % 7);
        const size_t start = static_cast<size_t>(t * rate), len = static_cast<size_t>(0.04 * rate);
        for (size_t i = 0; i < len && start + i < x.size(); ++i) {
            const double env = std::exp(-(i / rate) / 0.012);
            x[start + i] += static_cast<float>(0.5 * env * std::sin(2 * M_PI * hz * i / rate));
        }
        t += 0.21 + 0.07 * ((k * 3) % 4);
    }
    return x;
}

}  // namespace stretchtest

namespace stretchtest {

// Onset times (seconds) in an envelope made by HighEnergyEnvelope: where the
// level rises by more than 9 dB within 10 ms, at least 60 ms apart.
inline std::vector<double> EnvelopeOnsets(const std::vector<double>& env, double rate)
{
    const double grid = std::max<size_t>(1, static_cast<size_t>(std::lround(rate * 0.00025))) / rate;
    const double centre = 0.5 * std::lround(rate * 0.002) / rate;
    const long rise = static_cast<long>(0.010 / grid), gap = static_cast<long>(0.060 / grid);
    double floor = 0;
    for (double v : env) floor = std::max(floor, v);
    floor *= 1e-5;  // 50 dB below the loudest moment counts as silence
    std::vector<double> onsets;
    long last = -gap;
    for (long i = rise; i < static_cast<long>(env.size()); ++i) {
        const double gain = 10 * std::log10((env[i] + floor) / (env[i - rise] + floor));
        if (gain > 9.0 && i - last >= gap) {
            onsets.push_back(i * grid + centre);
            last = i;
        }
    }
    return onsets;
}

// Share of the source's onsets, moved by the time ratio, that the output has
// within +-`toleranceS`.
inline double OnsetRecall(const std::vector<float>& source, const std::vector<float>& output, double rate,
                          double time, double toleranceS = 0.025)
{
    const std::vector<double> want = EnvelopeOnsets(HighEnergyEnvelope(source, rate), rate);
    const std::vector<double> got = EnvelopeOnsets(HighEnergyEnvelope(output, rate), rate);
    const double end = output.size() / rate - 0.1;
    int total = 0, found = 0;
    for (double t : want) {
        const double at = t * time;
        if (at > end) break;
        ++total;
        for (double g : got)
            if (std::fabs(g - at) <= toleranceS) {
                ++found;
                break;
            }
    }
    return total ? static_cast<double>(found) / total : 1.0;
}

}  // namespace stretchtest
