// A logarithmic sine sweep and the level its stretched output keeps at each
// frequency: shared by the band-sum test and the bench's stretchbands.
#pragma once

#include <cmath>
#include <vector>

namespace stretchtest {

struct Sweep {
    double from = 40.0, to = 16000.0, seconds = 16.0, amplitude = 0.25;

    // The input frequency at input time t.
    double HzAt(double t) const { return from * std::exp(t / seconds * std::log(to / from)); }

    std::vector<float> Make(double rate) const
    {
        const size_t n = static_cast<size_t>(seconds * rate);
        const double k = std::log(to / from);
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i) {
            const double t = i / rate;
            x[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * from * seconds / k * (std::exp(t / seconds * k) - 1)));
        }
        return x;
    }

    // The output's level against the input's (dB) in bins of 1/binsPerOctave
    // octave of the input frequency heard (output time / time ratio); the
    // first `skip` seconds of input and the last 0.1 s stay out. Bins the
    // output does not reach are NaN; centres receives each bin's frequency.
    std::vector<double> LevelsDb(const std::vector<float>& y, double rate, double time, int binsPerOctave,
                                 std::vector<double>* centres, double skip = 0.4) const
    {
        const int bins = static_cast<int>(binsPerOctave * std::log2(to / from));
        std::vector<double> sum(bins, 0.0);
        std::vector<long> count(bins, 0);
        for (size_t i = 0; i < y.size(); ++i) {
            const double t = i / rate / time;
            if (t < skip || t > seconds - 0.1) continue;
            const int b = static_cast<int>(binsPerOctave * std::log2(HzAt(t) / from));
            if (b < 0 || b >= bins) continue;
            sum[b] += double(y[i]) * y[i];
            ++count[b];
        }
        std::vector<double> db(bins, std::nan(""));
        centres->assign(bins, 0.0);
        const double reference = amplitude * amplitude / 2;
        for (int b = 0; b < bins; ++b) {
            (*centres)[b] = from * std::pow(2.0, (b + 0.5) / binsPerOctave);
            if (count[b]) db[b] = 10 * std::log10(sum[b] / count[b] / reference + 1e-30);
        }
        return db;
    }
};

}  // namespace stretchtest
