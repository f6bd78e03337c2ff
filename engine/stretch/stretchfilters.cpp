#include "stretchfilters.h"

#include <algorithm>
#include <cmath>

#include "stretchtables.h"

float StretchPitchEstimate(int a, const float* x, float* r)
{
    const int lags = a / 8;
    if (lags < 2) return 0.0f;
    for (int i = 0; i < lags; ++i) {
        float sum = 0.0f;
        for (int k = 0; k <= a - 2 - i; ++k) sum += x[k] * x[k + i];
        r[i] = sum;
    }
    r[lags] = 0.0f;  // one past the computed lags: "no further lag"
    int s = static_cast<int>(a * 0.02);
    if (s >= lags) s = lags - 1;
    if (r[0] > r[s]) {
        while (s < lags && r[s] > r[s + 1]) ++s;
    }
    int result = s;
    float best = 0.0f;
    for (int i = s; i < lags; ++i) {
        if (r[i] > best) {
            best = r[i];
            result = i;
        }
    }
    if (result >= lags) return 0.0f;
    if (r[result] == 0.0f || result == 0) return 0.0f;
    if (result + 1 >= lags) return static_cast<float>(result);
    float d1 = r[result] - r[result - 1];
    float d2 = r[result] - r[result + 1];
    return result + (d1 - d2) / ((d1 + d2 + 1e-30f) * 2.0f);
}

void StretchDecimate(const float* src, float* dst, int count, int n)
{
    if (n < 1) n = 1;
    if (count < 1) {
        for (int i = 0; i < n; ++i) dst[i] = 0.0f;
        return;
    }
    if (n == count) {
        std::copy(src, src + n, dst);
        return;
    }
    if (count % n == 0) {
        // Every (count / n)-th sample: the interpolation weights are exactly 1 and 0.
        const int o = count / n;
        for (int i = 0; i < n; ++i) dst[i] = src[i * o];
        return;
    }
    const float step = static_cast<float>(count) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        float x = i * step;
        int j = static_cast<int>(x);
        if (j > count - 1) j = count - 1;
        float f = x - j;
        dst[i] = (1.0f - f) * src[j] + f * src[std::min(j + 1, count - 1)];
    }
}

namespace {

struct Biquad {
    float b0, b1, b2, a1, a2;
};

Biquad LowpassCoefficients(float w, float alpha)
{
    const float c = std::cos(w);
    const float a0 = 1.0f + alpha;
    Biquad q;
    q.b0 = (1.0f - c) / 2.0f / a0;
    q.b2 = q.b0;
    q.b1 = (1.0f - c) / a0;
    q.a1 = -2.0f * c / a0;
    q.a2 = (1.0f - alpha) / a0;
    return q;
}

// One pass, forwards or backwards, from a given start state: zero, or settled on
// the first sample met (a low-pass passes a constant unchanged, so the edges are
// not pulled to zero).
void Pass(float* x, int count, const Biquad& q, bool backwards, bool settled = false)
{
    if (count <= 0) return;
    const int step = backwards ? -1 : 1;
    int n = backwards ? count - 1 : 0;
    // Held apart from q, which the stores below might otherwise overwrite.
    const float b0 = q.b0, b1 = q.b1, b2 = q.b2, a1 = q.a1, a2 = q.a2;
    float x1, x2, y1, y2;
    x1 = x2 = y1 = y2 = settled ? x[n] : 0.0f;
    for (int i = 0; i < count; ++i, n += step) {
        const float in = x[n];
        const float y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        x[n] = y;
    }
}

}  // namespace

void StretchLowpass(float* x, int count, float cutoff, float q, float rate, int passes)
{
    cutoff = std::min(cutoff, rate / 2.0f - 10.0f);
    cutoff = std::max(cutoff, 10.0f);
    const float w = cutoff * 6.2831855f / rate;
    const Biquad c = LowpassCoefficients(w, std::sin(w) / (2.0f * q));
    if (passes <= 0) {
        Pass(x, count, c, false);
        return;
    }
    for (int p = 0; p < passes; ++p) {
        Pass(x, count, c, false);
        Pass(x, count, c, true);
    }
}

void StretchFormantRatio(const float* magnitude, int N, float f, float rs, float* envelope, float* ratio)
{
    const int n = N / 2;
    const float g = 1.0f / f;
    int J, I;
    if (g > 1.0f) {
        J = static_cast<int>(n / g + 0.5f);
        I = n;
    } else {
        J = n;
        I = static_cast<int>(n * g + 0.5f);
    }
    J = std::min(std::max(J, 1), n);
    I = std::min(std::max(I, 1), n);
    const float step = static_cast<float>(I) / static_cast<float>(J);
    std::copy(magnitude, magnitude + n, envelope);
    // Smooth the envelope along the bin axis (zero phase).
    const float M = (1.0f / rs) * N * 10.7666015625f;
    float cutoff = M * 0.5f - 10.0f;
    cutoff = std::max(std::min(cutoff, 2000.0f), 10.0f);
    const float w = cutoff * 6.2831855f / M;
    const Biquad bc = LowpassCoefficients(w, 2.0f * std::sin(w));
    Pass(envelope, n, bc, false);
    Pass(envelope, n, bc, true);
    for (int m = 0; m < n; ++m) {
        float warped = 0.0f;
        if (m < J) {
            const float pos = m * step;
            const int i0 = std::min(static_cast<int>(pos), I - 1);
            const int i1 = std::min(i0 + 1, I - 1);
            const float fr = pos - static_cast<int>(pos);
            warped = (1.0f - fr) * envelope[i0] + fr * envelope[i1];
        }
        ratio[m] = std::fabs(envelope[m]) > 0.0f ? warped / envelope[m] : 1.0f;
    }
    // Smooth the ratio (zero phase). The passes start settled on the edge values:
    // from zero they would pull the ratio down at the lowest and highest bins and
    // thin out the bass whenever formants are shifted.
    const float cut = std::max(std::min(1000.0f, M / 2.0f - 10.0f), 10.0f);
    const float wr = cut * 6.2831855f / M;
    const Biquad rc = LowpassCoefficients(wr, std::sin(wr) / 2.0f);
    Pass(ratio, n, rc, false, true);
    Pass(ratio, n, rc, true, true);
    // New magnitude = ratio x magnitude x sqrt(g).
    const float sg = std::sqrt(g);
    for (int m = 0; m < n; ++m) ratio[m] *= sg;
}

void StretchFormantShift(float* spectrum, int N, float f, float rs, const StretchFormantScratch& s)
{
    const int n = N / 2;
    for (int k = 0; k < n; ++k) s.magnitude[k] = std::sqrt(spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1]);
    StretchFormantRatio(s.magnitude, N, f, rs, s.envelope, s.ratio);
    // Each bin is scaled as a whole: exactly the phase it had.
    for (int k = 0; k < n; ++k) {
        spectrum[2 * k] *= s.ratio[k];
        spectrum[2 * k + 1] *= s.ratio[k];
    }
}

int StretchFindPeaks(const float* mag, int half, int* pk, int* rg, int highest)
{
    int count = 0;
    pk[count++] = 0;
    for (int j = 1; j <= highest && j + 1 <= half; ++j) {
        const float m = mag[j] - 0.001f;
        if (m > mag[j - 1] && m > mag[j + 1]) pk[count++] = j;
    }
    pk[count] = half;
    rg[0] = 0;
    for (int e = 0; e + 1 < count; ++e) {
        const int a = pk[e], b = pk[e + 1];
        int boundary = (a + b) / 2;
        float best = std::min(mag[a], mag[b]);
        for (int x = a; x < b; ++x) {
            if (mag[x] < best) {
                best = mag[x];
                boundary = x;
            }
        }
        rg[e + 1] = boundary;
    }
    rg[count] = half;
    return count;
}
