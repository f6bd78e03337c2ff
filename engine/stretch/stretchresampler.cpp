/*
 * Resamples one channel with a polyphase Kaiser-windowed sinc filter. SetRatio picks phases and
 * filter length from the quality code and redesigns only when the length changes. Process filters
 * input through the table, carrying the last taps - 1 inputs and a fractional phase across calls;
 * it designs a unit ratio itself when SetRatio was never called.
 */
#include "stretchresampler.h"

#include <algorithm>
#include <cmath>

namespace {

// Modified Bessel function of order zero from x^2, as a power series.
double BesselI0(double x2)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 500; ++k) {
        term *= x2 / (4.0 * k * k);
        sum += term;
        // The terms are (x2/4)^k / (k!)^2; the loop stops once a term adds less than one part in
        // 10^7.
        if (term <= 1e-7 * sum) break;
    }
    return sum;
}

}  // namespace

int StretchResampler::SetRatio(double inputFrames, double outputFrames)
{
    ratio_ = outputFrames > 0.0 ? inputFrames / outputFrames : 1.0;
    int phases;
    double o;
    if (quality_ == 300 || quality_ == 301 || quality_ == 302) {
        phases = 100;
        o = 12.0;
    } else {
        // 12 taps: flat to within 0.1 dB up to 16 kHz at 44.1 kHz (6 taps lost
        // about 1 dB there on each pass).
        phases = 500;
        o = 70.0;
    }
    // Example: 500 phases with o = 70 give width 0.0006, w = -3017 and length 6035, so Design
    // keeps 6035 / 500 = 12 taps; 100 phases with o = 12 give length 411 and 4 taps.
    double width = ((200.0 - o) / (200.0 * phases)) - (o / (200.0 * phases));
    int w = static_cast<int>(-52.0 / (width * 28.72));
    int length = 1 - 2 * w;
    if (length != designLength_) {
        phases_ = phases;
        Design(length);
    }
    // Table rows advanced per output; the rows below phases_ belong to the current input sample.
    step_ = phases_ * ratio_;
    return 0;
}

void StretchResampler::Design(int length)
{
    designLength_ = length;
    taps_ = length / phases_;
    const int E = phases_ * taps_;
    const int F = E / 2;
    const double pi = 3.141592653589793;
    std::vector<double> h(static_cast<size_t>(E) + 1, 0.0);
    h[F] = 1.0;
    // This is the window's argument at its centre (5.652158^2), so the Kaiser factor there is 1.
    const double i0beta = BesselI0(31.94689);
    for (int n = 1; n < F; ++n) {
        double v = F - n;
        double sinc = std::sin(v * pi / phases_) * phases_ / (v * pi);
        double r = v / F;
        double kaiser = BesselI0(5.652158 * 5.652158 * (1.0 - r * r)) / i0beta;
        h[n] = h[2 * F - n] = sinc * kaiser;
    }
    table_.assign(static_cast<size_t>(phases_) * taps_, 0.0f);
    for (int p = 0; p < phases_; ++p)
        for (int t = 0; t < taps_; ++t) table_[p * taps_ + t] = static_cast<float>(h[p + t * phases_]);
    history_.assign(static_cast<size_t>(std::max(taps_ - 1, 1)), 0.0f);
    phase_ = 0.0;
    centre_ = 0;
    // Example: 12 taps of 500 phases put h[3000], the peak, at tap 6.
    for (int t = 1; t < taps_; ++t)
        if (std::fabs(table_[t]) > std::fabs(table_[centre_])) centre_ = t;
}

void StretchResampler::Reset()
{
    std::fill(history_.begin(), history_.end(), 0.0f);
    phase_ = 0.0;
}

void StretchResampler::Process(const float* in, float* out, int n, int* produced, int cap)
{
    int count = 0;
    if (designLength_ < 0) SetRatio(1.0, 1.0);
    const int taps = taps_;
    float* hist = history_.data();
    // Taken only at phase 0 and without a cap, so the general path resumes in step with it.
    if (ratio_ == 1.0 && phase_ == 0.0 && cap < 1 && taps >= 2) {
        // Unit ratio: every output is the input delayed by the filter's centre
        // tap (the other taps of that phase are zeros of the sinc).
        const int d = centre_;
        for (int i = 0; i < n; ++i) out[i] = i >= d ? in[i - d] : hist[taps - 1 - (d - i)];
        // The history keeps the last taps - 1 inputs, the newest last.
        const int keep = taps - 1;
        if (n >= keep) {
            std::copy(in + n - keep, in + n, hist);
        } else {
            std::copy(hist + n, hist + keep, hist);
            std::copy(in, in + n, hist + keep - n);
        }
        *produced = n;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        // Example: ratio 2 with 500 phases gives a step of 1000. An input at phase 0 emits one
        // output and leaves phase 500 after the subtraction; the next input emits none and returns
        // the phase to 0.
        while (phase_ < phases_) {
            const float* row = table_.data() + static_cast<int>(phase_) * taps;
            float y = row[0] * x;
            for (int t = 1; t < taps; ++t) y += row[t] * hist[taps - 1 - t];
            out[count] = y;
            if (!(cap >= 1 && count == cap - 1)) ++count;
            phase_ += step_;
        }
        phase_ -= phases_;
        for (int t = 0; t < taps - 2; ++t) hist[t] = hist[t + 1];
        if (taps >= 2) hist[taps - 2] = x;
    }
    *produced = count;
}
