// Windowed-sinc decimation (Blackman window, cut-off at 45 % of the new rate).
#include "decimator.h"

#include <cmath>

CDecimator::CDecimator(int factor) : factor_(factor < 1 ? 1 : factor)
{
    if (factor_ == 1) {
        // A factor of 1 gives a single tap and an empty history, so samples pass through
        // unchanged.
        taps_ = {1.0f};
    } else {
        const int n = 16 * factor_ + 1;
        // With factor 4 this gives 65 taps and a cut-off of 0.45 / 4 = 0.1125 cycles per input
        // sample.
        const double cutoff = 0.45 / factor_;  // of the input rate
        taps_.resize(size_t(n));
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = i - (n - 1) / 2.0;
            const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin(2.0 * M_PI * cutoff * x) / (M_PI * x);
            const double w = 0.42 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)) + 0.08 * std::cos(4.0 * M_PI * i / (n - 1));
            taps_[size_t(i)] = float(sinc * w);
            sum += sinc * w;
        }
        // Dividing by the sum gives the filter a gain of exactly 1 for a constant signal.
        for (float& t : taps_) t = float(t / sum);
    }
    // The history starts as taps-1 zeros, as if silence came before the signal.
    history_.assign(taps_.size() - 1, 0.0f);
}

void CDecimator::process(const float* in, size_t count, std::vector<float>& out)
{
    const size_t keep = taps_.size() - 1;
    history_.insert(history_.end(), in, in + count);
    size_t i = phase_;
    for (; i < count; i += size_t(factor_)) {
        const float* x = history_.data() + i;  // the window ending at input i
        float acc = 0.0f;
        for (size_t t = 0; t < taps_.size(); ++t) acc += taps_[t] * x[t];
        out.push_back(acc);
    }
    // Carries the offset into the next block: factor 4, phase 0 and 10 samples give outputs at 0,
    // 4 and 8, leaving phase 2.
    phase_ = i - count;
    // Keeps the last taps-1 samples for the windows of the next block.
    history_.erase(history_.begin(), history_.end() - long(keep));
}
