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

// Pass over C arrays at once: the filters are independent, and running them
// side by side keeps the processor busy while each waits for its last output.
template <int C>
void PassSideBySide(float* const* x, int count, const Biquad& q, bool backwards, bool settled)
{
    if (count <= 0) return;
    const int step = backwards ? -1 : 1;
    int n = backwards ? count - 1 : 0;
    // Held apart from q, which the stores below might otherwise overwrite.
    const float b0 = q.b0, b1 = q.b1, b2 = q.b2, a1 = q.a1, a2 = q.a2;
    float* row[C];
    float x1[C], x2[C], y1[C], y2[C];
    for (int c = 0; c < C; ++c) {
        row[c] = x[c];
        x1[c] = x2[c] = y1[c] = y2[c] = settled ? x[c][n] : 0.0f;
    }
    for (int i = 0; i < count; ++i, n += step) {
        for (int c = 0; c < C; ++c) {
            const float in = row[c][n];
            const float y = b0 * in + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
            x2[c] = x1[c];
            x1[c] = in;
            y2[c] = y1[c];
            y1[c] = y;
            row[c][n] = y;
        }
    }
}

// One pass, forwards or backwards, from a given start state: zero, or settled on
// the first sample met (a low-pass passes a constant unchanged, so the edges are
// not pulled to zero).
void Pass(float* x, int count, const Biquad& q, bool backwards, bool settled = false)
{
    PassSideBySide<1>(&x, count, q, backwards, settled);
}

// The bins the warp of bins [kLo, kHi) works on. Only those bins are wanted;
// the smoothing filters forget within a few dozen bins, so the ratio is worked
// out over the wanted bins plus a margin ([r0, r1)), and the envelope over the
// bins the warp reads plus a margin ([e0, e1)). (The whole range gives exactly
// the full computation.)
struct FormantSpan {
    int J, I;
    float step;
    int r0, r1, e0, e1;
};

FormantSpan Span(int N, float f, int kLo, int kHi)
{
    const int n = N / 2;
    const float g = 1.0f / f;
    FormantSpan s;
    if (g > 1.0f) {
        s.J = static_cast<int>(n / g + 0.5f);
        s.I = n;
    } else {
        s.J = n;
        s.I = static_cast<int>(n * g + 0.5f);
    }
    s.J = std::min(std::max(s.J, 1), n);
    s.I = std::min(std::max(s.I, 1), n);
    s.step = static_cast<float>(s.I) / static_cast<float>(s.J);
    const int margin = 64;
    s.r0 = std::max(0, kLo - margin);
    s.r1 = std::min(n, kHi + margin);
    const int w0 = std::min(s.r0, static_cast<int>(s.r0 * s.step));
    const int w1 = std::max(s.r1, std::min(static_cast<int>((s.r1 - 1) * s.step) + 2, s.I));
    s.e0 = std::max(0, w0 - margin);
    s.e1 = std::min(n, w1 + margin);
    return s;
}

}  // namespace

void StretchFormantReach(int N, float formantRatio, int kLo, int kHi, int* from, int* to)
{
    const int n = N / 2;
    kLo = std::max(kLo, 0);
    kHi = std::min(kHi, n);
    if (kLo >= kHi) {
        *from = *to = kLo;
        return;
    }
    const FormantSpan span = Span(N, formantRatio, kLo, kHi);
    *from = span.e0;
    *to = span.e1;
}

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

void StretchFormantShift(float* spectrum, int N, float f, float rs, const StretchFormantScratch& s)
{
    StretchFormantShiftRange(spectrum, N, f, rs, s, 0, N / 2);
}

namespace {

// The warp of C spectra at once; channel c smooths its envelope and ratio in
// envelope[c] and ratio[c].
template <int C>
void FormantShiftSideBySide(float* const* spectrum, int N, float f, float rs, float* const* envelope,
                            float* const* ratio, int kLo, int kHi)
{
    const int n = N / 2;
    kLo = std::max(kLo, 0);
    kHi = std::min(kHi, n);
    if (kLo >= kHi) return;
    const float g = 1.0f / f;
    const FormantSpan span = Span(N, f, kLo, kHi);
    const int J = span.J, I = span.I;
    const float step = span.step;
    const int r0 = span.r0, r1 = span.r1, e0 = span.e0, e1 = span.e1;

    for (int c = 0; c < C; ++c) {
        const float* sp = spectrum[c];
        float* env = envelope[c];
        for (int k = e0; k < e1; ++k) {
            const float re = sp[2 * k], im = sp[2 * k + 1];
            env[k] = std::sqrt(re * re + im * im);
        }
    }
    // Smooth the envelope along the bin axis (zero phase); a pass that starts
    // inside the spectrum starts settled on its first bin.
    const float M = (1.0f / rs) * N * 10.7666015625f;
    float cutoff = M * 0.5f - 10.0f;
    cutoff = std::max(std::min(cutoff, 2000.0f), 10.0f);
    const float w = cutoff * 6.2831855f / M;
    const Biquad bc = LowpassCoefficients(w, 2.0f * std::sin(w));
    float* from[C];
    for (int c = 0; c < C; ++c) from[c] = envelope[c] + e0;
    PassSideBySide<C>(from, e1 - e0, bc, false, e0 > 0);
    PassSideBySide<C>(from, e1 - e0, bc, true, e1 < n);

    for (int m = r0; m < r1; ++m) {
        int i0 = 0, i1 = 0;
        float fr = 0.0f;
        if (m < J) {
            const float pos = m * step;
            i0 = std::min(std::max(static_cast<int>(pos), e0), std::min(I - 1, e1 - 1));
            i1 = std::min(i0 + 1, std::min(I - 1, e1 - 1));
            fr = pos - static_cast<int>(pos);
        }
        for (int c = 0; c < C; ++c) {
            const float* env = envelope[c];
            const float warped = m < J ? (1.0f - fr) * env[i0] + fr * env[i1] : 0.0f;
            ratio[c][m] = std::fabs(env[m]) > 0.0f ? warped / env[m] : 1.0f;
        }
    }
    // Smooth the ratio (zero phase). The passes start settled on the edge values:
    // from zero they would pull the ratio down at the lowest and highest bins and
    // thin out the bass whenever formants are shifted.
    {
        const float cut = std::max(std::min(1000.0f, M / 2.0f - 10.0f), 10.0f);
        const float wr = cut * 6.2831855f / M;
        const Biquad rc = LowpassCoefficients(wr, std::sin(wr) / 2.0f);
        for (int c = 0; c < C; ++c) from[c] = ratio[c] + r0;
        PassSideBySide<C>(from, r1 - r0, rc, false, true);
        PassSideBySide<C>(from, r1 - r0, rc, true, true);
    }
    // New magnitude = ratio x magnitude x sqrt(g) with the bin's phase kept: the
    // bin is scaled as a whole (exactly the phase it had, no trigonometry).
    const float sg = std::sqrt(g);
    for (int c = 0; c < C; ++c) {
        float* sp = spectrum[c];
        const float* r = ratio[c];
        for (int k = kLo; k < kHi; ++k) {
            const float scale = r[k] * sg;
            sp[2 * k] *= scale;
            sp[2 * k + 1] *= scale;
        }
    }
}

}  // namespace

void StretchFormantShiftRange(float* spectrum, int N, float f, float rs, const StretchFormantScratch& s, int kLo,
                              int kHi)
{
    float* const env[1] = {s.envelope};
    float* const ratio[1] = {s.ratio};
    FormantShiftSideBySide<1>(&spectrum, N, f, rs, env, ratio, kLo, kHi);
}

void StretchFormantShiftRangePair(float* spectrum0, float* spectrum1, int N, float f, float rs,
                                  const StretchFormantScratch& s, int kLo, int kHi)
{
    float* const spectra[2] = {spectrum0, spectrum1};
    float* const env[2] = {s.envelope, s.magnitude};
    float* const ratio[2] = {s.ratio, s.phase};
    FormantShiftSideBySide<2>(spectra, N, f, rs, env, ratio, kLo, kHi);
}

int StretchFindPeaks(const float* mag, int half, int* pk, int* rg)
{
    int count = 0;
    pk[count++] = 0;
    for (int j = 1; j <= half / 2 && j + 1 <= half; ++j) {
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
