#include "stretchfft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LV_STRETCH_X86 1
#endif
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

#if LV_STRETCH_X86
// The three innermost double-stages (lengths 2, 4 and 16) run on eight 16-point
// blocks at once: the blocks are transposed so that each vector holds one
// element of every block, go through exactly the arithmetic of the scalar
// passes, and are transposed back. Returns false where the processor lacks AVX2.
bool VectorEdges()
{
    static const bool ok = __builtin_cpu_supports("avx2");
    return ok;
}

__attribute__((target("avx2"))) inline void Transpose8(__m256& a0, __m256& a1, __m256& a2, __m256& a3, __m256& a4,
                                                     __m256& a5, __m256& a6, __m256& a7)
{
    const __m256 t0 = _mm256_unpacklo_ps(a0, a1), t1 = _mm256_unpackhi_ps(a0, a1);
    const __m256 t2 = _mm256_unpacklo_ps(a2, a3), t3 = _mm256_unpackhi_ps(a2, a3);
    const __m256 t4 = _mm256_unpacklo_ps(a4, a5), t5 = _mm256_unpackhi_ps(a4, a5);
    const __m256 t6 = _mm256_unpacklo_ps(a6, a7), t7 = _mm256_unpackhi_ps(a6, a7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    a0 = _mm256_permute2f128_ps(u0, u4, 0x20);
    a1 = _mm256_permute2f128_ps(u1, u5, 0x20);
    a2 = _mm256_permute2f128_ps(u2, u6, 0x20);
    a3 = _mm256_permute2f128_ps(u3, u7, 0x20);
    a4 = _mm256_permute2f128_ps(u0, u4, 0x31);
    a5 = _mm256_permute2f128_ps(u1, u5, 0x31);
    a6 = _mm256_permute2f128_ps(u2, u6, 0x31);
    a7 = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Loads the 16 elements of eight 16-point blocks found anywhere (block indices
// `at`), one vector per element; StoreBlocksAt puts them back.
__attribute__((target("avx2"))) inline void LoadBlocksAt(const float* p, const int* at, __m256* e)
{
    for (int h = 0; h < 2; ++h) {
        __m256 v[8];
        for (int b = 0; b < 8; ++b) v[b] = _mm256_loadu_ps(p + 16 * at[b] + 8 * h);
        Transpose8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        for (int j = 0; j < 8; ++j) e[8 * h + j] = v[j];
    }
}

__attribute__((target("avx2"))) inline void StoreBlocksAt(float* p, const int* at, const __m256* e)
{
    for (int h = 0; h < 2; ++h) {
        __m256 v[8];
        for (int j = 0; j < 8; ++j) v[j] = e[8 * h + j];
        Transpose8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        for (int b = 0; b < 8; ++b) _mm256_storeu_ps(p + 16 * at[b] + 8 * h, v[b]);
    }
}

// The length-2 butterflies of eight blocks (PairPass), the same in both directions.
__attribute__((target("avx2"))) inline void PairMath(__m256* r, __m256* m)
{
    for (int i = 0; i < 16; i += 2) {
        const __m256 r0 = r[i], i0 = m[i], r1 = r[i + 1], i1 = m[i + 1];
        r[i] = _mm256_add_ps(r0, r1);
        m[i] = _mm256_add_ps(i0, i1);
        r[i + 1] = _mm256_sub_ps(r0, r1);
        m[i + 1] = _mm256_sub_ps(i0, i1);
    }
}

// Decimation in time: the length-2 and length-4 passes and the radix-4 stage of
// length 16, as Kernel runs them, on eight blocks (one vector per element).
__attribute__((target("avx2"))) inline void DitEdgeMath(__m256* r, __m256* m, const float* twr, const float* twi,
                                                        const float* tw3r, const float* tw3i)
{
    PairMath(r, m);
    const __m256 zero = _mm256_setzero_ps();
    for (int i = 0; i < 16; i += 4) {
        const __m256 r0 = r[i], i0 = m[i], r1 = r[i + 1], i1 = m[i + 1];
        const __m256 r2 = r[i + 2], i2 = m[i + 2], r3 = r[i + 3], i3 = m[i + 3];
        const __m256 t3r = i3, t3i = _mm256_sub_ps(zero, r3);
        r[i] = _mm256_add_ps(r0, r2);
        m[i] = _mm256_add_ps(i0, i2);
        r[i + 2] = _mm256_sub_ps(r0, r2);
        m[i + 2] = _mm256_sub_ps(i0, i2);
        r[i + 1] = _mm256_add_ps(r1, t3r);
        m[i + 1] = _mm256_add_ps(i1, t3i);
        r[i + 3] = _mm256_sub_ps(r1, t3r);
        m[i + 3] = _mm256_sub_ps(i1, t3i);
    }
    for (int k = 0; k < 4; ++k) {
        const __m256 w1r = _mm256_set1_ps(twr[8 + k]), w1i = _mm256_set1_ps(twi[8 + k]);
        const __m256 w2r = _mm256_set1_ps(twr[4 + k]), w2i = _mm256_set1_ps(twi[4 + k]);
        const __m256 w3r = _mm256_set1_ps(tw3r[4 + k]), w3i = _mm256_set1_ps(tw3i[4 + k]);
        const __m256 r0 = r[k], i0 = m[k], r1 = r[4 + k], i1 = m[4 + k];
        const __m256 r2 = r[8 + k], i2 = m[8 + k], r3 = r[12 + k], i3 = m[12 + k];
        const __m256 b1r = _mm256_sub_ps(_mm256_mul_ps(r1, w2r), _mm256_mul_ps(i1, w2i));
        const __m256 b1i = _mm256_add_ps(_mm256_mul_ps(r1, w2i), _mm256_mul_ps(i1, w2r));
        const __m256 b2r = _mm256_sub_ps(_mm256_mul_ps(r2, w1r), _mm256_mul_ps(i2, w1i));
        const __m256 b2i = _mm256_add_ps(_mm256_mul_ps(r2, w1i), _mm256_mul_ps(i2, w1r));
        const __m256 b3r = _mm256_sub_ps(_mm256_mul_ps(r3, w3r), _mm256_mul_ps(i3, w3i));
        const __m256 b3i = _mm256_add_ps(_mm256_mul_ps(r3, w3i), _mm256_mul_ps(i3, w3r));
        const __m256 sr = _mm256_add_ps(r0, b1r), si = _mm256_add_ps(i0, b1i);
        const __m256 dr = _mm256_sub_ps(r0, b1r), di = _mm256_sub_ps(i0, b1i);
        const __m256 pr = _mm256_add_ps(b2r, b3r), pi = _mm256_add_ps(b2i, b3i);
        const __m256 mr = _mm256_sub_ps(b2i, b3i), mi = _mm256_sub_ps(b3r, b2r);
        r[k] = _mm256_add_ps(sr, pr);
        m[k] = _mm256_add_ps(si, pi);
        r[8 + k] = _mm256_sub_ps(sr, pr);
        m[8 + k] = _mm256_sub_ps(si, pi);
        r[4 + k] = _mm256_add_ps(dr, mr);
        m[4 + k] = _mm256_add_ps(di, mi);
        r[12 + k] = _mm256_sub_ps(dr, mr);
        m[12 + k] = _mm256_sub_ps(di, mi);
    }
}

// Decimation in frequency: the radix-4 stage of length 16 and the length-4 and
// length-2 passes, as KernelDif runs them, on eight blocks.
__attribute__((target("avx2"))) inline void DifEdgeMath(__m256* r, __m256* m, const float* twr, const float* twi,
                                                        const float* tw3r, const float* tw3i)
{
    for (int k = 0; k < 4; ++k) {
        const __m256 w1r = _mm256_set1_ps(twr[8 + k]), w1i = _mm256_set1_ps(twi[8 + k]);
        const __m256 w2r = _mm256_set1_ps(twr[4 + k]), w2i = _mm256_set1_ps(twi[4 + k]);
        const __m256 w3r = _mm256_set1_ps(tw3r[4 + k]), w3i = _mm256_set1_ps(tw3i[4 + k]);
        const __m256 r0 = r[k], i0 = m[k], r1 = r[4 + k], i1 = m[4 + k];
        const __m256 r2 = r[8 + k], i2 = m[8 + k], r3 = r[12 + k], i3 = m[12 + k];
        const __m256 t0r = _mm256_add_ps(r0, r2), t0i = _mm256_add_ps(i0, i2);
        const __m256 t1r = _mm256_add_ps(r1, r3), t1i = _mm256_add_ps(i1, i3);
        const __m256 t2r = _mm256_sub_ps(r0, r2), t2i = _mm256_sub_ps(i0, i2);
        const __m256 t3r = _mm256_sub_ps(i1, i3), t3i = _mm256_sub_ps(r3, r1);
        r[k] = _mm256_add_ps(t0r, t1r);
        m[k] = _mm256_add_ps(t0i, t1i);
        const __m256 ur = _mm256_sub_ps(t0r, t1r), ui = _mm256_sub_ps(t0i, t1i);
        r[4 + k] = _mm256_sub_ps(_mm256_mul_ps(ur, w2r), _mm256_mul_ps(ui, w2i));
        m[4 + k] = _mm256_add_ps(_mm256_mul_ps(ur, w2i), _mm256_mul_ps(ui, w2r));
        const __m256 vr = _mm256_add_ps(t2r, t3r), vi = _mm256_add_ps(t2i, t3i);
        r[8 + k] = _mm256_sub_ps(_mm256_mul_ps(vr, w1r), _mm256_mul_ps(vi, w1i));
        m[8 + k] = _mm256_add_ps(_mm256_mul_ps(vr, w1i), _mm256_mul_ps(vi, w1r));
        const __m256 xr = _mm256_sub_ps(t2r, t3r), xi = _mm256_sub_ps(t2i, t3i);
        r[12 + k] = _mm256_sub_ps(_mm256_mul_ps(xr, w3r), _mm256_mul_ps(xi, w3i));
        m[12 + k] = _mm256_add_ps(_mm256_mul_ps(xr, w3i), _mm256_mul_ps(xi, w3r));
    }
    for (int i = 0; i < 16; i += 4) {
        const __m256 r0 = r[i], i0 = m[i], r1 = r[i + 1], i1 = m[i + 1];
        const __m256 r2 = r[i + 2], i2 = m[i + 2], r3 = r[i + 3], i3 = m[i + 3];
        r[i] = _mm256_add_ps(r0, r2);
        m[i] = _mm256_add_ps(i0, i2);
        r[i + 1] = _mm256_add_ps(r1, r3);
        m[i + 1] = _mm256_add_ps(i1, i3);
        r[i + 2] = _mm256_sub_ps(r0, r2);
        m[i + 2] = _mm256_sub_ps(i0, i2);
        r[i + 3] = _mm256_sub_ps(i1, i3);
        m[i + 3] = _mm256_sub_ps(r3, r1);
    }
    PairMath(r, m);
}

// The 16-point blocks of N points that `live` does not mark dead (all of them
// without it), eight at a time: each Next() fills `at` with the next eight and
// returns false when none is left. The last group is padded by repeating its
// last block (which then gets the same result twice).
struct LiveGroups {
    const int* live;
    int N;
    int b = 0;
    int at[8];

    bool Next()
    {
        int count = 0;
        for (; b < N && count < 8; b += 16)
            if (!Dead(live, b, 16)) at[count++] = b / 16;
        if (count == 0) return false;
        for (const int last = at[count - 1]; count < 8;) at[count++] = last;
        return true;
    }
};

// The edge stages of Kernel (DitEdgeMath) or KernelDif (DifEdgeMath) on N >= 128
// points, eight live blocks at a time.
template <void (*Math)(__m256*, __m256*, const float*, const float*, const float*, const float*)>
__attribute__((target("avx2"))) void Edges(float* re, float* im, int N, const float* twr, const float* twi,
                                           const float* tw3r, const float* tw3i, const int* live)
{
    LiveGroups groups{live, N};
    while (groups.Next()) {
        const int* at = groups.at;
        __m256 r[16], m[16];
        LoadBlocksAt(re, at, r);
        LoadBlocksAt(im, at, m);
        Math(r, m, twr, twi, tw3r, tw3i);
        StoreBlocksAt(re, at, r);
        StoreBlocksAt(im, at, m);
    }
}

__attribute__((target("avx2"))) void DitEdges(float* re, float* im, int N, const float* twr, const float* twi,
                                              const float* tw3r, const float* tw3i, const int* live)
{
    Edges<DitEdgeMath>(re, im, N, twr, twi, tw3r, tw3i, live);
}

__attribute__((target("avx2"))) void DifEdges(float* re, float* im, int N, const float* twr, const float* twi,
                                              const float* tw3r, const float* tw3i, const int* live)
{
    Edges<DifEdgeMath>(re, im, N, twr, twi, tw3r, tw3i, live);
}

// The filter's middle in one pass over eight blocks at a time: the forward edge
// stages, the weights (times `scale`), the inverse edge stages (on im, re).
__attribute__((target("avx2"))) void FilterEdges(float* re, float* im, int N, const float* twr, const float* twi,
                                                 const float* tw3r, const float* tw3i, const float* weights,
                                                 float scale, const int* live, const StretchFilterExtras& extras)
{
    const __m256 sc = _mm256_set1_ps(scale);
    // The 16-point blocks that hold a weighted bin, eight at a time; the others
    // only meet zero weights.
    for (int b = 0; b < N; b += 16) {
        if (!Dead(live, b, 16)) continue;
        for (int h = b; h < b + 16; h += 8) {
            const __m256 ws = _mm256_mul_ps(_mm256_loadu_ps(weights + h), sc);
            _mm256_storeu_ps(re + h, _mm256_mul_ps(_mm256_loadu_ps(re + h), ws));
            _mm256_storeu_ps(im + h, _mm256_mul_ps(_mm256_loadu_ps(im + h), ws));
        }
    }
    LiveGroups groups{live, N};
    while (groups.Next()) {
        const int* at = groups.at;
        __m256 r[16], m[16], w[16];
        LoadBlocksAt(re, at, r);
        LoadBlocksAt(im, at, m);
        LoadBlocksAt(weights, at, w);
        DifEdgeMath(r, m, twr, twi, tw3r, tw3i);
        if (extras.spectrumRe) {
            StoreBlocksAt(extras.spectrumRe, at, r);
            StoreBlocksAt(extras.spectrumIm, at, m);
        }
        if (extras.weightsIm) {
            __m256 v[16];
            LoadBlocksAt(extras.weightsIm, at, v);
            for (int j = 0; j < 16; ++j) {
                const __m256 ws = _mm256_mul_ps(w[j], sc), vs = _mm256_mul_ps(v[j], sc);
                const __m256 a = r[j], b = m[j];
                r[j] = _mm256_sub_ps(_mm256_mul_ps(a, ws), _mm256_mul_ps(b, vs));
                m[j] = _mm256_add_ps(_mm256_mul_ps(a, vs), _mm256_mul_ps(b, ws));
            }
        } else {
            for (int j = 0; j < 16; ++j) {
                const __m256 ws = _mm256_mul_ps(w[j], sc);
                r[j] = _mm256_mul_ps(r[j], ws);
                m[j] = _mm256_mul_ps(m[j], ws);
            }
        }
        DitEdgeMath(m, r, twr, twi, tw3r, tw3i);
        StoreBlocksAt(re, at, r);
        StoreBlocksAt(im, at, m);
    }
}
#else
bool VectorEdges() { return false; }
void DitEdges(float*, float*, int, const float*, const float*, const float*, const float*, const int*) {}
void DifEdges(float*, float*, int, const float*, const float*, const float*, const float*, const int*) {}
void FilterEdges(float*, float*, int, const float*, const float*, const float*, const float*, const float*, float,
                 const int*, const StretchFilterExtras&)
{
}
#endif

// One block of a radix-4 decimation-in-time stage: quarters of q points, the
// second to fourth multiplied by W^2k, W^k and W^3k; `lowerOnly` leaves out the
// upper two quarters of the results.
template <bool lowerOnly>
__attribute__((always_inline)) inline void DitBlock(float* __restrict re, float* __restrict im, int q,
                                                    const float* __restrict w1r, const float* __restrict w1i,
                                                    const float* __restrict w2r, const float* __restrict w2i,
                                                    const float* __restrict w3r, const float* __restrict w3i)
{
    float *r0 = re, *r1 = r0 + q, *r2 = r1 + q, *r3 = r2 + q;
    float *i0 = im, *i1 = i0 + q, *i2 = i1 + q, *i3 = i2 + q;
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
        r1[k] = dr + mr;
        i1[k] = di + mi;
        if (!lowerOnly) {
            r2[k] = sr - pr;
            i2[k] = si - pi;
            r3[k] = dr - mr;
            i3[k] = di - mi;
        }
    }
}

// Forward radix-2 transform on split arrays already in bit-reversed order.
// The inverse runs the same kernel with re and im exchanged. Built twice: for
// processors with AVX2 and for the baseline.
__attribute__((target_clones("avx2", "default"))) void Kernel(float* __restrict re, float* __restrict im, int N, const float* __restrict twr,
            const float* __restrict twi, const float* __restrict tw3r, const float* __restrict tw3i, const int* live,
            bool edges = true, bool halfOut = false)
{
    int len = 16;
    if (N >= 128 && VectorEdges()) {
        if (edges) DitEdges(re, im, N, twr, twi, tw3r, tw3i, live);
        len = 64;
    } else {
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
    }
    // Two radix-2 stages at a time (len/2 and len), three multiplies per four points.
    for (; len <= N; len <<= 2) {
        const int q = len >> 2;
        // W^k, W^2k = e^(-2 pi i k/(len/2)) and W^3k for k < len/4.
        const float *w1r = twr + 2 * q, *w1i = twi + 2 * q, *w2r = twr + q, *w2i = twi + q;
        const float *w3r = tw3r + q, *w3i = tw3i + q;
        // The last stage leaves out the upper half of the outputs when it is not wanted.
        const bool lower = halfOut && len == N;
        for (int b = 0; b < N; b += len) {
            if (!lower && Dead(live, b, len)) continue;
            if (lower)
                DitBlock<true>(re + b, im + b, q, w1r, w1i, w2r, w2i, w3r, w3i);
            else
                DitBlock<false>(re + b, im + b, q, w1r, w1i, w2r, w2i, w3r, w3i);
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
        if (halfOut) {
            for (int k = 0; k < half; ++k) {
                const float xr = qr[k], xi = qi[k];
                const float tr = xr * wr[k] - xi * wi[k];
                const float ti = xr * wi[k] + xi * wr[k];
                pr[k] = pr[k] + tr;
                pi[k] = pi[k] + ti;
            }
            return;
        }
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
               const float* __restrict twi, const float* __restrict tw3r, const float* __restrict tw3i, const int* live,
               bool edges = true, bool halfIn = false)
{
    int len = N;
    int log2 = 0;
    while ((1 << log2) < N) ++log2;
    if ((log2 - 2) % 2 == 1) {
        // One radix-2 stage first at the full length.
        const int half = N >> 1;
        const float* wr = twr + half;
        const float* wi = twi + half;
        if (halfIn) {
            // The upper half of the input is zero.
            for (int k = 0; k < half; ++k) {
                const float ur = re[k], ui = im[k];
                re[k + half] = ur * wr[k] - ui * wi[k];
                im[k + half] = ur * wi[k] + ui * wr[k];
            }
        } else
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
    const bool vectorEdges = N >= 128 && VectorEdges();
    // Two radix-2 stages at a time (len and len/2), three multiplies per four points.
    for (; len >= (vectorEdges ? 64 : 16); len >>= 2) {
        const int q = len >> 2;
        const float *w1r = twr + 2 * q, *w1i = twi + 2 * q, *w2r = twr + q, *w2i = twi + q;
        const float *w3r = tw3r + q, *w3i = tw3i + q;
        if (halfIn && len == N) {
            // The first stage, with the upper half of the input zero.
            float *r0 = re, *r1 = r0 + q, *r2 = r1 + q, *r3 = r2 + q;
            float *i0 = im, *i1 = i0 + q, *i2 = i1 + q, *i3 = i2 + q;
#pragma GCC ivdep
            for (int k = 0; k < q; ++k) {
                const float x0r = r0[k], x0i = i0[k], x1r = r1[k], x1i = i1[k];
                r0[k] = x0r + x1r;
                i0[k] = x0i + x1i;
                const float ur = x0r - x1r, ui = x0i - x1i;
                r1[k] = ur * w2r[k] - ui * w2i[k];
                i1[k] = ur * w2i[k] + ui * w2r[k];
                const float vr = x0r + x1i, vi = x0i - x1r;
                r2[k] = vr * w1r[k] - vi * w1i[k];
                i2[k] = vr * w1i[k] + vi * w1r[k];
                const float xr = x0r - x1i, xi = x0i + x1r;
                r3[k] = xr * w3r[k] - xi * w3i[k];
                i3[k] = xr * w3i[k] + xi * w3r[k];
            }
            continue;
        }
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
    if (vectorEdges) {
        if (edges) DifEdges(re, im, N, twr, twi, tw3r, tw3i, live);
        return;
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

void StretchFftPermuteResponse(const StretchFftContext* ctx, const float* response, float* permuted)
{
    FftPlan& plan = GetPlan(ctx->log2Size, ctx->cosineTable);
    for (int i = 0; i < ctx->size; ++i) permuted[i] = response[plan.reverse[i]];
}

void StretchFftMaskLive(const StretchFftContext* ctx, const float* permutedMask, int* live)
{
    live[0] = 0;
    for (int i = 0; i < ctx->size; ++i) live[i + 1] = live[i] + (permutedMask[i] != 0.0f ? 1 : 0);
}

void StretchFftFilterPair(const StretchFftContext* ctx, const float* permutedMask, float* re, float* im,
                          const int* live, int used, const StretchFilterExtras* extrasIn)
{
    const StretchFilterExtras extras = extrasIn ? *extrasIn : StretchFilterExtras{};
    const int N = ctx->size;
    FftPlan& plan = GetPlan(ctx->log2Size, ctx->cosineTable);
    // Forward: a block whose outputs all meet a zero weight is left as it is
    // (its values are multiplied by zero below). Inverse: such a block holds only
    // zeros, which its butterflies would keep zero.
    const float scale = 1.0f / static_cast<float>(N);
    const bool vector = N >= 128 && VectorEdges();
    if (used > 0 && used < N) {
        // The transforms leave out an upper half that is zero; below it the
        // samples from `used` on are cleared.
        const int clearTo = vector && used <= N / 2 ? N / 2 : N;
        for (int i = used; i < clearTo; ++i) re[i] = im[i] = 0.0f;
    }
    if (vector) {
        // The inner stages of both transforms and the weights in one pass.
        const bool half = used > 0 && used <= N / 2;
        KernelDif(re, im, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), live, false, half);
        FilterEdges(re, im, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), permutedMask,
                    scale, live, extras);
        Kernel(im, re, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), live, false, half);
        return;
    }
    KernelDif(re, im, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), live);
    if (extras.spectrumRe) {
        std::copy(re, re + N, extras.spectrumRe);
        std::copy(im, im + N, extras.spectrumIm);
    }
    if (extras.weightsIm) {
        // The same arithmetic as the vector path, in the same order.
        for (int i = 0; i < N; ++i) {
            const float g = permutedMask[i] * scale, h = extras.weightsIm[i] * scale;
            const float a = re[i], b = im[i];
            re[i] = a * g - b * h;
            im[i] = a * h + b * g;
        }
    } else {
        for (int i = 0; i < N; ++i) {
            const float g = permutedMask[i] * scale;
            re[i] *= g;
            im[i] *= g;
        }
    }
    Kernel(im, re, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), live);
}

void StretchFftForwardPair(const StretchFftContext* ctx, const float* x0, const float* x1, const float* window,
                           int used, float* re, float* im)
{
    const int N = ctx->size;
    FftPlan& plan = GetPlan(ctx->log2Size, ctx->cosineTable);
    used = std::min(std::max(used, 0), N);
    // A zero upper half is left to the transform.
    const bool half = used <= N / 2;
    const int clearTo = half ? N / 2 : N;
    if (window) {
        for (int n = 0; n < used; ++n) re[n] = x0[n] * window[n];
        if (x1)
            for (int n = 0; n < used; ++n) im[n] = x1[n] * window[n];
    } else {
        std::copy(x0, x0 + used, re);
        if (x1) std::copy(x1, x1 + used, im);
    }
    if (!x1) {
        std::fill(im, im + used, 0.0f);
    }
    std::fill(re + used, re + clearTo, 0.0f);
    std::fill(im + used, im + clearTo, 0.0f);
    KernelDif(re, im, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), nullptr, true, half);
}

const int* StretchFftReverse(const StretchFftContext* ctx)
{
    return GetPlan(ctx->log2Size, ctx->cosineTable).reverse.data();
}

void StretchFftInversePair(const StretchFftContext* ctx, float* re, float* im, const int* live, int used, float* y0,
                           float* y1)
{
    const int N = ctx->size;
    FftPlan& plan = GetPlan(ctx->log2Size, ctx->cosineTable);
    used = std::min(std::max(used, 0), N);
    Kernel(im, re, N, plan.twr.data(), plan.twi.data(), plan.tw3r.data(), plan.tw3i.data(), live, true,
           used <= N / 2);
    const float scale = 1.0f / static_cast<float>(N);
    for (int i = 0; i < used; ++i) y0[i] = re[i] * scale;
    if (y1)
        for (int i = 0; i < used; ++i) y1[i] = im[i] * scale;
}
