// Round trips for the benchmark: a song stretched (or transposed) and brought
// back, compared with the source by log-spectral distance once the two are
// aligned on their energy above 2 kHz and matched in level; the level change
// is reported apart.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "benchsignals.h"
#include "stretchfft.h"
#include "stretchpeers.h"
#include "stretchtiming.h"

namespace roundtrip {

struct Figure {
    double lsdDb = 0.0;    // mean over frames of the RMS (over bins 40 Hz - 16 kHz) of the dB difference
    double levelDb = 0.0;  // level of the result against the source
    double offsetMs = 0.0; // where the result was heard against the source (taken out before comparing)
    bool ok = false;
};

inline std::vector<float> Mix(const benchsignals::Planar& p)
{
    std::vector<float> m(p.empty() ? 0 : p[0].size(), 0.0f);
    for (const auto& c : p)
        for (size_t i = 0; i < m.size() && i < c.size(); ++i) m[i] += c[i] / static_cast<float>(p.size());
    return m;
}

// Power spectra (Hann, 2048 points, hop 512) of x from `from` for `frames` frames.
inline std::vector<std::vector<double>> Spectra(const std::vector<float>& x, long from, int frames, double gain)
{
    const int N = 2048, hop = 512;
    StretchFftContext ctx;
    StretchFftResize(&ctx, N);
    std::vector<std::vector<double>> out(frames, std::vector<double>(N / 2));
    std::vector<float> buf(2 * N);
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < N; ++i) {
            const long at = from + static_cast<long>(f) * hop + i;
            const float v = (at >= 0 && at < static_cast<long>(x.size())) ? x[at] : 0.0f;
            buf[2 * i] = static_cast<float>(v * gain * (0.5 - 0.5 * std::cos(2 * M_PI * i / N)));
            buf[2 * i + 1] = 0.0f;
        }
        StretchFftForward(buf.data(), ctx.log2Size, 1, ctx.cosineTable);
        for (int k = 0; k < N / 2; ++k) out[f][k] = double(buf[2 * k]) * buf[2 * k] + double(buf[2 * k + 1]) * buf[2 * k + 1];
    }
    StretchFftFree(&ctx);
    return out;
}

// The result of a round trip against its source.
inline Figure Compare(const benchsignals::Planar& source, const benchsignals::Planar& result, double rate)
{
    Figure fig;
    const std::vector<float> x = Mix(source), y = Mix(result);
    if (x.size() < rate * 3 || y.size() < rate * 3) return fig;
    // Aligned on the energy above 2 kHz (time ratio 1: the trip comes back).
    fig.offsetMs = stretchtest::TimingErrorMs(x, y, rate, 1.0, 250.0, 0.5);
    const long lag = std::lround(fig.offsetMs * 0.001 * rate);  // y[i + lag] stands for x[i]
    const long from = static_cast<long>(0.5 * rate);
    const long to = std::min(static_cast<long>(x.size()), static_cast<long>(y.size()) - lag) - static_cast<long>(0.5 * rate);
    if (to - from < rate) return fig;
    double ex = 0, ey = 0;
    for (long i = from; i < to; ++i) {
        ex += double(x[i]) * x[i];
        ey += double(y[i + lag]) * y[i + lag];
    }
    if (ex <= 0 || ey <= 0) return fig;
    fig.levelDb = 10 * std::log10(ey / ex);
    const double gain = std::sqrt(ex / ey);
    const int N = 2048, hop = 512;
    const int frames = static_cast<int>((to - from - N) / hop);
    const auto X = Spectra(x, from, frames, 1.0), Y = Spectra(y, from + lag, frames, gain);
    const int k0 = static_cast<int>(std::ceil(40.0 * N / rate)), k1 = static_cast<int>(16000.0 * N / rate);
    double peak = 0, loudest = 0;
    std::vector<double> energy(frames, 0.0);
    for (int f = 0; f < frames; ++f) {
        for (int k = k0; k < k1; ++k) {
            peak = std::max(peak, X[f][k]);
            energy[f] += X[f][k];
        }
        loudest = std::max(loudest, energy[f]);
    }
    // Bins 90 dB below the loudest one count as that floor; frames 50 dB below
    // the loudest frame are left out.
    const double floor = peak * 1e-9;
    double sum = 0;
    int used = 0;
    for (int f = 0; f < frames; ++f) {
        if (energy[f] < loudest * 1e-5) continue;
        double s = 0;
        for (int k = k0; k < k1; ++k) {
            const double d = 10 * std::log10((X[f][k] + floor) / (Y[f][k] + floor));
            s += d * d;
        }
        sum += std::sqrt(s / (k1 - k0));
        ++used;
    }
    if (!used) return fig;
    fig.lsdDb = sum / used;
    fig.ok = true;
    return fig;
}

// There and back through one engine: first (time, pitch), then their inverses.
inline Figure Trip(const PeerSpec& spec, const benchsignals::Planar& song, double rate, double time, double pitch)
{
    const PeerRun there = RunPeer(spec, song, rate, time, pitch);
    if (there.out.empty()) return {};
    const PeerRun back = RunPeer(spec, there.out, rate, 1.0 / time, 1.0 / pitch);
    if (back.out.empty()) return {};
    return Compare(song, back.out, rate);
}

}  // namespace roundtrip
