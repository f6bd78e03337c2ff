#include "stretchfft.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

int StretchMakeCosineTable(StretchFftContext* ctx, int N, float* table)
{
    int log2Size = N > 0 ? static_cast<int>(std::log(static_cast<double>(N)) / std::log(2.0) + 0.5) : 0;
    ctx->log2Size = log2Size;
    if (log2Size < 4 || log2Size > 20 || N != (1 << log2Size)) return 1;
    const double twoPi = 6.283185307179586;
    for (int i = 0; i <= N / 4; ++i) table[i] = static_cast<float>(std::cos(twoPi * i / N));
    return 0;
}

bool StretchFftResize(StretchFftContext* ctx, int N)
{
    if (ctx->size == N && ctx->cosineTable) return true;
    std::free(ctx->cosineTable);
    ctx->cosineTable = nullptr;
    ctx->size = 0;
    if (N < 16) return false;
    float* table = static_cast<float*>(std::calloc(static_cast<size_t>(N), sizeof(float)));
    if (!table) return false;
    if (StretchMakeCosineTable(ctx, N, table) != 0) {
        std::free(table);
        return false;
    }
    ctx->cosineTable = table;
    ctx->size = N;
    return true;
}

void StretchFftFree(StretchFftContext* ctx)
{
    std::free(ctx->cosineTable);
    ctx->cosineTable = nullptr;
    ctx->size = 0;
    ctx->log2Size = 0;
}

namespace {

// Per-size data of the split-format kernel: the bit-reversal permutation and
// the twiddles of every stage laid out contiguously, built once per thread and size.
struct FftPlan {
    std::vector<int> reverse;
    std::vector<float> twr, twi;  // stage of length len: e^(-2 pi i k/len), k < len/2, at offset len/2
    std::vector<float> tw3r, tw3i;  // e^(-2 pi i 3k/len), k < len/4, at offset len/4
    std::vector<float> re, im;    // work arrays
};

void BuildPlan(FftPlan& plan, int log2Size, const float* cosTab)
{
    const int N = 1 << log2Size, quarter = N / 4;
    plan.reverse.resize(N);
    for (int i = 0, j = 0; i < N; ++i) {
        plan.reverse[i] = j;
        int bit = N >> 1;
        while (bit && (j & bit)) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    // Stage `len` uses twiddles e^(-2 pi i k/len), k < len/2, stored at offset len/2.
    plan.twr.assign(N, 0.0f);
    plan.twi.assign(N, 0.0f);
    for (int len = 2; len <= N; len <<= 1) {
        const int half = len / 2, step = N / len;
        for (int k = 0; k < half; ++k) {
            const int t = k * step;  // 0 <= t < N/2
            float c, s;
            if (t <= quarter) {
                c = cosTab[t];
                s = cosTab[quarter - t];
            } else {
                c = -cosTab[N / 2 - t];
                s = cosTab[t - quarter];
            }
            plan.twr[half + k] = c;
            plan.twi[half + k] = -s;
        }
    }
    plan.tw3r.assign(N, 0.0f);
    plan.tw3i.assign(N, 0.0f);
    const double twoPi = 6.283185307179586;
    for (int len = 4; len <= N; len <<= 1)
        for (int k = 0; k < len / 4; ++k) {
            plan.tw3r[len / 4 + k] = static_cast<float>(std::cos(twoPi * 3 * k / len));
            plan.tw3i[len / 4 + k] = static_cast<float>(-std::sin(twoPi * 3 * k / len));
        }
    plan.re.assign(N, 0.0f);
    plan.im.assign(N, 0.0f);
}

FftPlan& GetPlan(int log2Size, const float* cosTab)
{
    thread_local std::unique_ptr<FftPlan> plans[21];
    std::unique_ptr<FftPlan>& p = plans[log2Size];
    if (!p) {
        p = std::make_unique<FftPlan>();
        BuildPlan(*p, log2Size, cosTab);
    }
    return *p;
}

// The length-2 butterflies, the same in both directions.
// `live` (optional): prefix counts of the bins whose results are wanted; a block
// [b, b + len) with live[b + len] == live[b] holds nothing wanted and is skipped.
inline bool Dead(const int* live, int b, int len)
{
    return live && live[b + len] == live[b];
}

inline void PairPass(float* re, float* im, int N, const int* live)
{
    for (int i = 0; i < N; i += 2) {
        if (Dead(live, i, 2)) continue;
        float r0 = re[i], i0 = im[i], r1 = re[i + 1], i1 = im[i + 1];
        re[i] = r0 + r1;
        im[i] = i0 + i1;
        re[i + 1] = r0 - r1;
        im[i + 1] = i0 - i1;
    }
}

// Forward radix-2 transform on split arrays already in bit-reversed order.
// The inverse runs the same kernel with re and im exchanged. Built twice: for
// processors with AVX2 and for the baseline.
__attribute__((target_clones("avx2", "default"))) void Kernel(float* __restrict re, float* __restrict im, int N, const float* __restrict twr,
            const float* __restrict twi, const float* __restrict tw3r, const float* __restrict tw3i, const int* live)
{
    PairPass(re, im, N, live);
    for (int i = 0; i < N; i += 4) {
        if (Dead(live, i, 4)) continue;
        // element 3 times -i
        float r0 = re[i], i0 = im[i], r1 = re[i + 1], i1 = im[i + 1];
        float r2 = re[i + 2], i2 = im[i + 2], r3 = re[i + 3], i3 = im[i + 3];
        float t3r = i3, t3i = -r3;
        re[i] = r0 + r2;
        im[i] = i0 + i2;
        re[i + 2] = r0 - r2;
        im[i + 2] = i0 - i2;
        re[i + 1] = r1 + t3r;
        im[i + 1] = i1 + t3i;
        re[i + 3] = r1 - t3r;
        im[i + 3] = i1 - t3i;
    }
    // Two radix-2 stages at a time (len/2 and len), three multiplies per four points.
    int len = 16;
    for (; len <= N; len <<= 2) {
        const int q = len >> 2;
        // W^k, W^2k = e^(-2 pi i k/(len/2)) and W^3k for k < len/4.
        const float *w1r = twr + 2 * q, *w1i = twi + 2 * q, *w2r = twr + q, *w2i = twi + q;
        const float *w3r = tw3r + q, *w3i = tw3i + q;
        for (int b = 0; b < N; b += len) {
            if (Dead(live, b, len)) continue;
            float *r0 = re + b, *r1 = r0 + q, *r2 = r1 + q, *r3 = r2 + q;
            float *i0 = im + b, *i1 = i0 + q, *i2 = i1 + q, *i3 = i2 + q;
#pragma GCC ivdep
            for (int k = 0; k < q; ++k) {
                const float b1r = r1[k] * w2r[k] - i1[k] * w2i[k], b1i = r1[k] * w2i[k] + i1[k] * w2r[k];
                const float b2r = r2[k] * w1r[k] - i2[k] * w1i[k], b2i = r2[k] * w1i[k] + i2[k] * w1r[k];
                const float b3r = r3[k] * w3r[k] - i3[k] * w3i[k], b3i = r3[k] * w3i[k] + i3[k] * w3r[k];
                const float sr = r0[k] + b1r, si = i0[k] + b1i, dr = r0[k] - b1r, di = i0[k] - b1i;
                const float pr = b2r + b3r, pi = b2i + b3i;
                // (-j)(b2 - b3)
                const float mr = b2i - b3i, mi = b3r - b2r;
                r0[k] = sr + pr;
                i0[k] = si + pi;
                r2[k] = sr - pr;
                i2[k] = si - pi;
                r1[k] = dr + mr;
                i1[k] = di + mi;
                r3[k] = dr - mr;
                i3[k] = di - mi;
            }
        }
    }
    if ((len >> 1) == N) {
        // One radix-2 stage left at the full length.
        const int half = N >> 1;
        const float* wr = twr + half;
        const float* wi = twi + half;
        float* pr = re;
        float* pi = im;
        float* qr = re + half;
        float* qi = im + half;
        for (int k = 0; k < half; ++k) {
            const float xr = qr[k], xi = qi[k];
            const float tr = xr * wr[k] - xi * wi[k];
            const float ti = xr * wi[k] + xi * wr[k];
            const float ur = pr[k], ui = pi[k];
            pr[k] = ur + tr;
            pi[k] = ui + ti;
            qr[k] = ur - tr;
            qi[k] = ui - ti;
        }
    }
}

// Forward radix-2 decimation in frequency on split arrays: natural order in,
// bit-reversed order out.
__attribute__((target_clones("avx2", "default"))) void KernelDif(float* __restrict re, float* __restrict im, int N, const float* __restrict twr,
               const float* __restrict twi, const float* __restrict tw3r, const float* __restrict tw3i, const int* live)
{
    int len = N;
    int log2 = 0;
    while ((1 << log2) < N) ++log2;
    if ((log2 - 2) % 2 == 1) {
        // One radix-2 stage first at the full length.
        const int half = N >> 1;
        const float* wr = twr + half;
        const float* wi = twi + half;
        for (int k = 0; k < half; ++k) {
            const float ur = re[k], ui = im[k], vr = re[k + half], vi = im[k + half];
            re[k] = ur + vr;
            im[k] = ui + vi;
            const float dr = ur - vr, di = ui - vi;
            re[k + half] = dr * wr[k] - di * wi[k];
            im[k + half] = dr * wi[k] + di * wr[k];
        }
        len = N >> 1;
    }
    // Two radix-2 stages at a time (len and len/2), three multiplies per four points.
    for (; len >= 16; len >>= 2) {
        const int q = len >> 2;
        const float *w1r = twr + 2 * q, *w1i = twi + 2 * q, *w2r = twr + q, *w2i = twi + q;
        const float *w3r = tw3r + q, *w3i = tw3i + q;
        for (int b = 0; b < N; b += len) {
            if (Dead(live, b, len)) continue;
            float *r0 = re + b, *r1 = r0 + q, *r2 = r1 + q, *r3 = r2 + q;
            float *i0 = im + b, *i1 = i0 + q, *i2 = i1 + q, *i3 = i2 + q;
#pragma GCC ivdep
            for (int k = 0; k < q; ++k) {
                const float t0r = r0[k] + r2[k], t0i = i0[k] + i2[k];
                const float t1r = r1[k] + r3[k], t1i = i1[k] + i3[k];
                const float t2r = r0[k] - r2[k], t2i = i0[k] - i2[k];
                // (x1 - x3)(-j)
                const float t3r = i1[k] - i3[k], t3i = r3[k] - r1[k];
                r0[k] = t0r + t1r;
                i0[k] = t0i + t1i;
                const float ur = t0r - t1r, ui = t0i - t1i;
                r1[k] = ur * w2r[k] - ui * w2i[k];
                i1[k] = ur * w2i[k] + ui * w2r[k];
                const float vr = t2r + t3r, vi = t2i + t3i;
                r2[k] = vr * w1r[k] - vi * w1i[k];
                i2[k] = vr * w1i[k] + vi * w1r[k];
                const float xr = t2r - t3r, xi = t2i - t3i;
                r3[k] = xr * w3r[k] - xi * w3i[k];
                i3[k] = xr * w3i[k] + xi * w3r[k];
            }
        }
    }
    for (int i = 0; i < N; i += 4) {
        if (Dead(live, i, 4)) continue;
        float r0 = re[i], i0 = im[i], r1 = re[i + 1], i1 = im[i + 1];
        float r2 = re[i + 2], i2 = im[i + 2], r3 = re[i + 3], i3 = im[i + 3];
        re[i] = r0 + r2;
        im[i] = i0 + i2;
        re[i + 1] = r1 + r3;
        im[i + 1] = i1 + i3;
        re[i + 2] = r0 - r2;
        im[i + 2] = i0 - i2;
        // (x1 - x3) times -i
        re[i + 3] = i1 - i3;
        im[i + 3] = r3 - r1;
    }
    PairPass(re, im, N, live);
}

void Transform(float* d, int log2Size, const float* cosTab, bool inverse)
{
    const int N = 1 << log2Size;
    FftPlan& plan = GetPlan(log2Size, cosTab);
    float* re = plan.re.data();
    float* im = plan.im.data();
    const int* rev = plan.reverse.data();
    for (int i = 0; i < N; ++i) {
        const int j = rev[i];
        re[i] = d[2 * j];
        im[i] = d[2 * j + 1];
    }
    if (inverse) {
        Kernel(im, re, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), nullptr);
        const float scale = 1.0f / static_cast<float>(N);
        for (int i = 0; i < N; ++i) {
            d[2 * i] = re[i] * scale;
            d[2 * i + 1] = im[i] * scale;
        }
    } else {
        Kernel(re, im, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), nullptr);
        for (int i = 0; i < N; ++i) {
            d[2 * i] = re[i];
            d[2 * i + 1] = im[i];
        }
    }
}

}  // namespace

void StretchFftForward(float* data, int log2Size, int count, const float* cosineTable)
{
    const int N = 1 << log2Size;
    for (int c = 0; c < count; ++c) Transform(data + 2 * N * c, log2Size, cosineTable, false);
}

void StretchFftInverse(float* data, int log2Size, int count, const float* cosineTable)
{
    const int N = 1 << log2Size;
    for (int c = 0; c < count; ++c) Transform(data + 2 * N * c, log2Size, cosineTable, true);
}

void StretchFftPermuteMask(const StretchFftContext* ctx, const float* halfMask, float* permuted)
{
    const int N = ctx->size;
    FftPlan& plan = GetPlan(ctx->log2Size, ctx->cosineTable);
    for (int i = 0; i < N; ++i) {
        const int k = plan.reverse[i];
        float g;
        if (k < N / 2) g = halfMask[k];
        else if (k == N / 2) g = 0.0f;
        else g = halfMask[N - k];
        permuted[i] = g;
    }
}

void StretchFftMaskLive(const StretchFftContext* ctx, const float* permutedMask, int* live)
{
    live[0] = 0;
    for (int i = 0; i < ctx->size; ++i) live[i + 1] = live[i] + (permutedMask[i] != 0.0f ? 1 : 0);
}

void StretchFftFilterPair(const StretchFftContext* ctx, const float* permutedMask, float* re, float* im,
                          const int* live)
{
    const int N = ctx->size;
    FftPlan& plan = GetPlan(ctx->log2Size, ctx->cosineTable);
    // Forward: a block whose outputs all meet a zero weight is left as it is
    // (its values are multiplied by zero below). Inverse: such a block holds only
    // zeros, which its butterflies would keep zero.
    KernelDif(re, im, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), live);
    const float scale = 1.0f / static_cast<float>(N);
    for (int i = 0; i < N; ++i) {
        const float g = permutedMask[i] * scale;
        re[i] *= g;
        im[i] *= g;
    }
    Kernel(im, re, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), live);
}
