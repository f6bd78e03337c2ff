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

}  // namespace stretchtest
