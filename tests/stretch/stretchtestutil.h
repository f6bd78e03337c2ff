// Helpers shared by the time-stretch tests: signal makers, a planar input
// source for the read callback, a whole-file run and measurements.
#pragma once

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "stretch.h"

namespace stretchtest {

// Sanitized builds run about ten times slower: their sweeps take every n-th
// case (all code paths stay covered, only fewer ratio combinations).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSweepStride = 3;
#else
constexpr int kSweepStride = 1;
#endif

using Planar = std::vector<std::vector<float>>;

// Feeds planar input to the library and reports bytes, as a decoder does.
struct Source {
    Planar data;
    size_t position = 0;
    int calls = 0;
    int callsAfterEnd = 0;
    bool endReported = false;
    static int Callback(float** channels, int frames, void* user);
};

inline int Source::Callback(float** channels, int frames, void* user)
{
    Source* s = static_cast<Source*>(user);
    ++s->calls;
    if (s->endReported) ++s->callsAfterEnd;
    const size_t total = s->data.empty() ? 0 : s->data[0].size();
    if (s->position >= total) {
        s->endReported = true;
        return 0;
    }
    const size_t n = std::min<size_t>(frames, total - s->position);
    for (size_t c = 0; c < s->data.size(); ++c)
        for (size_t i = 0; i < n; ++i) channels[c][i] = s->data[c][s->position + i];
    s->position += n;
    return static_cast<int>(n * s->data.size() * 4);
}

inline std::vector<float> Sine(double hz, double seconds, double rate, double amplitude = 0.5)
{
    std::vector<float> v(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

// Deterministic white noise in [-amplitude, amplitude].
inline std::vector<float> Noise(size_t frames, uint32_t seed, double amplitude = 1.0)
{
    std::vector<float> v(frames);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(amplitude * ((seed >> 8) / 8388608.0 - 1.0));
    }
    return v;
}

struct RunOptions {
    int lambda = kStretchLambdaP;
    int quality = kStretchQualityBest;
    float rate = 44100.0f;
    double time = 1.0;
    double pitch = 1.0;
    double formant = 1.0;
    int block = 16384;
    int maxCalls = 100000;  // a hang guard
};

struct RunResult {
    Planar out;
    bool created = false;
    int calls = 0;
    int lastResult = 0;
    int callsAfterEnd = 0;
};

// Creates an instance, sets the ratios and processes the whole input.
inline RunResult RunStretch(const Planar& input, const RunOptions& o)
{
    RunResult r;
    Source src;
    src.data = input;
    const int ch = static_cast<int>(input.size());
    StretchInstance* st = StretchCreate(o.lambda, o.quality, ch, o.rate, &Source::Callback, &src);
    if (!st) return r;
    r.created = true;
    StretchSetPropertyValue(kStretchPropertyPitchRatio, o.pitch, st);
    StretchSetPropertyValue(kStretchPropertyTimeRatio, o.time, st);
    StretchSetPropertyValue(kStretchPropertyFormantRatio, o.formant, st);
    r.out.assign(ch, {});
    Planar buf(ch, std::vector<float>(o.block));
    std::vector<float*> ptr(ch);
    for (int c = 0; c < ch; ++c) ptr[c] = buf[c].data();
    for (; r.calls < o.maxCalls; ++r.calls) {
        int n = StretchProcess(ptr.data(), o.block, st);
        r.lastResult = n;
        if (n <= 0) break;
        for (int c = 0; c < ch; ++c) r.out[c].insert(r.out[c].end(), buf[c].begin(), buf[c].begin() + n);
    }
    r.callsAfterEnd = src.callsAfterEnd;
    StretchRelease(st);
    return r;
}

// Magnitude of the spectrum of the (already windowed) samples w at frequency hz.
inline double SpectrumAt(const std::vector<double>& w, double rate, double hz)
{
    const double step = 2 * M_PI * hz / rate;
    const double cw = std::cos(step), sw = std::sin(step);
    double re = 0, im = 0, c = 1, s = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        re += w[i] * c;
        im -= w[i] * s;
        const double c2 = c * cw - s * sw;
        s = s * cw + c * sw;
        c = c2;
    }
    return std::sqrt(re * re + im * im) / w.size();
}

// The frequency of the strongest component within +-`rangeCents` of `expected`
// (Hann window, grid search, golden-section refinement).
inline double MeasurePitch(const float* x, size_t n, double rate, double expected, double rangeCents = 40)
{
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) w[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
    const double lo = expected * std::pow(2.0, -rangeCents / 1200), hi = expected * std::pow(2.0, rangeCents / 1200);
    const double step = rate / n * 0.25;
    double best = lo, bestMag = -1;
    for (double f = lo; f <= hi; f += step) {
        double m = SpectrumAt(w, rate, f);
        if (m > bestMag) {
            bestMag = m;
            best = f;
        }
    }
    double a = best - step, b = best + step;
    const double g = 0.6180339887498949;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = SpectrumAt(w, rate, c), fd = SpectrumAt(w, rate, d);
    for (int i = 0; i < 20; ++i) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = SpectrumAt(w, rate, c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = SpectrumAt(w, rate, d);
        }
    }
    return (a + b) / 2;
}

inline double Cents(double measured, double expected)
{
    return 1200.0 * std::log2(measured / expected);
}

const int kLambdas[] = {kStretchLambdaP, kStretchLambdaV, kStretchLambdaL2, kStretchLambdaL3,
                        kStretchLambdaL4, kStretchLambdaL5, kStretchLambdaT};
const int kQualities[] = {kStretchQualityPreview, kStretchQualityGood, kStretchQualityBetter, kStretchQualityBest};

inline std::string Label(int lambda, int quality) { return std::to_string(lambda) + "/" + std::to_string(quality); }

// The ratios a layout really applies (the transient layout limits them).
inline double AppliedPitch(int lambda, double pitch)
{
    return lambda == kStretchLambdaT ? std::min(std::max(pitch, 0.5), 2.0) : pitch;
}
inline double AppliedTime(int lambda, double time)
{
    return lambda == kStretchLambdaT ? std::min(std::max(time, 0.5), 4.0) : time;
}

inline double Rms(const float* x, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += double(x[i]) * x[i];
    return n ? std::sqrt(s / n) : 0.0;
}

inline bool AllFinite(const Planar& p)
{
    for (const auto& c : p)
        for (float v : c)
            if (!std::isfinite(v)) return false;
    return true;
}

// ---- Attacks: noise bursts at known times and where they come out


// Bursts of decaying noise every 0.25 s from 0.1 s on, over a quiet tone.
inline Planar Bursts(double seconds, double rate, std::vector<double>* onsets)
{
    std::vector<float> x = Sine(220, seconds, rate, 0.02);
    uint32_t seed = 77;
    for (double t = 0.1; t + 0.1 < seconds; t += 0.25) {
        onsets->push_back(t);
        const size_t start = static_cast<size_t>(t * rate);
        for (size_t i = 0; i < static_cast<size_t>(0.04 * rate); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (seed >> 8) / 8388608.0 - 1.0;
            x[start + i] += static_cast<float>(0.7 * noise * std::exp(-(i / rate) / 0.008));
        }
    }
    return Planar{x, x};
}

struct Onset {
    double errorMs = 0;   // first crossing of half the burst's peak, against where it belongs
    double riseMs = 0;    // from 10 % to 90 % of the peak envelope
    double preEcho = 0;   // energy ahead of the onset relative to the burst's energy
    double peakMs = 0;    // the envelope's peak, against where the burst's start belongs
};

// Envelope in 0.5 ms blocks (peak absolute value).
inline std::vector<float> Envelope(const std::vector<float>& x, size_t block)
{
    std::vector<float> env(x.size() / block);
    for (size_t b = 0; b < env.size(); ++b) {
        float m = 0;
        for (size_t i = 0; i < block; ++i) m = std::max(m, std::fabs(x[b * block + i]));
        env[b] = m;
    }
    return env;
}

inline Onset MeasureOnset(const std::vector<float>& x, double rate, double expected)
{
    const size_t block = static_cast<size_t>(rate * 0.0005);
    const std::vector<float> env = Envelope(x, block);
    auto idx = [&](double t) { return static_cast<long>(std::max(0.0, t) * rate / block); };
    const long lo = idx(expected - 0.06), hi = std::min<long>(idx(expected + 0.08), static_cast<long>(env.size()) - 1);
    float peak = 0;
    for (long b = lo; b <= hi; ++b) peak = std::max(peak, env[b]);
    long first10 = -1, first50 = -1, first90 = -1, at = lo;
    for (long b = lo; b <= hi; ++b)
        if (env[b] > env[at]) at = b;
    for (long b = lo; b <= hi; ++b) {
        if (first10 < 0 && env[b] >= 0.1f * peak) first10 = b;
        if (first50 < 0 && env[b] >= 0.5f * peak) first50 = b;
        if (first90 < 0 && env[b] >= 0.9f * peak) first90 = b;
    }
    Onset o;
    o.errorMs = (first50 * block / rate - expected) * 1000.0;
    o.riseMs = (first90 - first10) * block / rate * 1000.0;
    o.peakMs = (at * block / rate - expected) * 1000.0;
    const size_t e0 = static_cast<size_t>(std::max(0.0, expected - 0.06) * rate), e1 = static_cast<size_t>((expected - 0.005) * rate);
    const size_t b1 = static_cast<size_t>((expected + 0.03) * rate);
    double pre = 0, burst = 0;
    for (size_t i = e0; i < e1 && i < x.size(); ++i) pre += double(x[i]) * x[i];
    for (size_t i = e1; i < b1 && i < x.size(); ++i) burst += double(x[i]) * x[i];
    o.preEcho = burst > 0 ? pre / burst : 1.0;
    return o;
}

}  // namespace stretchtest
