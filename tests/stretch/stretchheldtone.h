// How steadily a held tone comes through the stretch: its level in 1 ms steps,
// measured in a narrow band around its frequency (so that clicks and bursts
// elsewhere in the spectrum do not count), against its median level.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace stretchtest {

// A Butterworth low-pass of order 2 x kSections on a complex signal, in
// second-order sections (bilinear transform).
class ComplexLowpass {
public:
    static constexpr int kSections = 4;

    ComplexLowpass(double cutoff, double rate)
    {
        const double k = std::tan(M_PI * cutoff / rate);
        for (int s = 0; s < kSections; ++s) {
            const double q = 1.0 / (2.0 * std::cos(M_PI * (2.0 * s + 1.0) / (4.0 * kSections)));
            const double norm = 1.0 / (1.0 + k / q + k * k);
            Section& c = sections_[s];
            c.b0 = k * k * norm;
            c.b1 = 2.0 * c.b0;
            c.b2 = c.b0;
            c.a1 = 2.0 * (k * k - 1.0) * norm;
            c.a2 = (1.0 - k / q + k * k) * norm;
        }
    }

    std::complex<double> operator()(std::complex<double> x)
    {
        for (Section& c : sections_) {
            const std::complex<double> y = c.b0 * x + c.z1;
            c.z1 = c.b1 * x - c.a1 * y + c.z2;
            c.z2 = c.b2 * x - c.a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Section {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        std::complex<double> z1, z2;
    };
    Section sections_[kSections];
};

// The level in dB of the part of x within +-`width` Hz of `hz`, one value per
// millisecond (the RMS of that millisecond).
inline std::vector<double> ToneLevels(const std::vector<float>& x, double rate, double hz, double width = 200.0)
{
    ComplexLowpass lowpass(width, rate);
    const double step = -2.0 * M_PI * hz / rate;
    const std::complex<double> turn(std::cos(step), std::sin(step));
    std::complex<double> osc(1.0, 0.0);
    const size_t ms = static_cast<size_t>(rate / 1000.0);
    std::vector<double> levels;
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const std::complex<double> y = lowpass(osc * static_cast<double>(x[i]));
        sum += std::norm(y);
        osc *= turn;
        if ((i & 1023) == 0) osc /= std::abs(osc);
        if ((i + 1) % ms == 0) {
            levels.push_back(10.0 * std::log10(sum / ms + 1e-30));
            sum = 0.0;
        }
    }
    return levels;
}

struct HeldTone {
    double median = 0;     // dB
    double lowest = 0;     // the lowest 1 ms level, dB against the median
    double highest = 0;    // the highest, dB against the median
    double lowestAtMs = 0;  // where the lowest lies
    int dips = 0;          // stretches of 1 ms levels more than `dipDb` below the median
};

// The levels from `fromMs` to `toMs` against their median.
inline HeldTone MeasureHeldTone(const std::vector<double>& levels, size_t fromMs, size_t toMs, double dipDb)
{
    HeldTone h;
    toMs = std::min(toMs, levels.size());
    if (fromMs >= toMs) return h;
    std::vector<double> sorted(levels.begin() + fromMs, levels.begin() + toMs);
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    h.median = sorted[sorted.size() / 2];
    h.lowest = h.highest = 0.0;
    bool inDip = false;
    for (size_t i = fromMs; i < toMs; ++i) {
        const double d = levels[i] - h.median;
        if (d < h.lowest) {
            h.lowest = d;
            h.lowestAtMs = static_cast<double>(i);
        }
        h.highest = std::max(h.highest, d);
        const bool dip = d < -dipDb;
        if (dip && !inDip) ++h.dips;
        inDip = dip;
    }
    return h;
}

}  // namespace stretchtest
