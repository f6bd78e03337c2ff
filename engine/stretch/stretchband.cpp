#include "stretchband.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "stretchfilters.h"
#include "stretchtables.h"

StretchBand::~StretchBand()
{
    StretchFftFree(&transform_);
}

int StretchBand::Init()
{
    if (initialised_) return -1;
    const int N = size_;
    const double twoPi = 6.283185307179586;
    try {
        analysisWindow_.assign(N, 0.0f);
        synthesisWindow_.assign(N, 0.0f);
        crossfadeWindow_.assign(N, 0.0f);
        accumulator_.assign(2 * N, 0.0f);
        const size_t arr = 2 * static_cast<size_t>(N) + 16;
        magnitude_.assign(arr, 0.0f);
        smoothedMagnitude_.assign(arr, 0.0f);
        frequency_.assign(arr, 0.0f);
        frame_.assign(arr, 0.0f);
        previousPhase_.assign(arr, 0.0f);
        phase_.assign(arr, 0.0f);
        synthesisPhase_.assign(arr, 0.0f);
        heldMagnitude_.assign(arr, 0.0f);
        regionStart_.assign(arr, 0);
        peaks_.assign(arr, 0);
    } catch (const std::bad_alloc&) {
        return -108;
    }
    double sumA = 0, sumS = 0;
    std::vector<double> a(N), s(N);
    for (int i = 0; i < N; ++i) {
        double x = twoPi * i / N;
        a[i] = (1.0 - std::cos(x)) / 2.0;
        s[i] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        sumA += std::fabs(a[i]);
        sumS += std::fabs(s[i]);
        crossfadeWindow_[i] = static_cast<float>(0.5 - 0.5 * std::cos(x));
    }
    for (int i = 0; i < N; ++i) {
        analysisWindow_[i] = static_cast<float>(a[i] / (sumA / N));
        synthesisWindow_[i] = static_cast<float>(s[i] / (sumS / N));
    }
    if (!StretchFftResize(&transform_, N)) return -108;
    initialised_ = true;
    firstFrame_ = true;
    return 0;
}

void StretchBand::Reset(bool full, bool clearAnalysis)
{
    if (!initialised_ || !full) return;
    std::fill(accumulator_.begin(), accumulator_.end(), 0.0f);
    firstFrame_ = true;
    if (clearAnalysis) {
        for (auto* v : {&magnitude_, &smoothedMagnitude_, &frequency_, &frame_, &previousPhase_, &phase_,
                        &synthesisPhase_, &heldMagnitude_})
            std::fill(v->begin(), v->end(), 0.0f);
        shapeKept_ = false;
        std::fill(regionStart_.begin(), regionStart_.end(), 0);
        std::fill(peaks_.begin(), peaks_.end(), 0);
        peakCount_ = 0;
        meanMagnitude_ = smoothedMean_ = strongestHz_ = heldMax_ = 0.0f;
        frameRising_ = false;
    }
}

namespace {

// Magnitudes, phases and the smoothed magnitudes of a transformed frame.
// Branch-free, so that it runs vectorised.
__attribute__((target_clones("avx2", "default"))) void AnalyzeBins(const float* f, float* mag, float* ph, float* sm,
                                                                 int half)
{
    for (int j = 0; j < half; ++j) {
        const float re = f[2 * j], im = f[2 * j + 1];
        const float m = 2.0f * std::sqrt(re * re + im * im);
        mag[j] = m;
        ph[j] = StretchFastAtan2(im, re);
        sm[j] = (2.0f * sm[j] + m) * 0.33333334f;
    }
}

// The spectrum of the output frame from magnitudes and synthesis phases (each
// brought into [-pi, pi]); bins from `cutoff` on are silent. Branch-free, so
// that it runs vectorised.
__attribute__((target_clones("avx2", "default"))) void SynthesizeBins(float* sp, const float* mag, float* f, int half,
                                                                    int cutoff)
{
    for (int i = 0; i < half; ++i) {
        const float s = StretchFoldPhase(sp[i]);
        sp[i] = s;
        const float m = StretchFoldPhase(1.5707964f - s);
        const float c = i < cutoff ? mag[i] : 0.0f;
        f[2 * i] = c * StretchParabolicSine(m);
        f[2 * i + 1] = c * StretchParabolicSine(s);
    }
}

// out[i] = in[i] * w[i] (vectorised where the processor can: the same bits).
__attribute__((target_clones("avx2", "default"))) void Windowed(const float* in, const float* w, float* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = in[i] * w[i];
}

// Overlap-add of a frame f of N samples, windowed by sw and weighted by w: the
// first h samples of the accumulator plus the frame go out, the rest moves on by h.
__attribute__((target_clones("avx2", "default"))) void OverlapAdd(float* acc, const float* f, const float* sw, float w,
                                                                float* out, int N, int h)
{
    for (int i = 0; i < h; ++i) out[i] = acc[i] + w * (f[i] * sw[i]);
    for (int i = 0; i < N - h; ++i) acc[i] = acc[i + h] + w * (f[i + h] * sw[i + h]);
}

}  // namespace

float StretchBand::Analyze(const float* block, int advance)
{
    if (!initialised_) return 0.0f;
    const int N = size_, half = N / 2;
    float* f = frame_.data();
    // The time-domain mode only uses the N windowed samples.
    if (!timeDomainMode_) std::fill(frame_.begin() + N, frame_.begin() + 2 * N, 0.0f);
    const float* aw = analysisWindow_.data();
    if (firstFrame_) {
        const float peak = aw[half];
        for (int i = 0; i < half; ++i) f[i] = block[i] * peak;
        for (int i = half; i < N; ++i) f[i] = block[i] * aw[i];
    } else {
        Windowed(block, aw, f, N);
    }
    if (timeDomainMode_) return 1.0f;

    // Zero-phase arrangement, spread to complex, forward transform.
    for (int i = 0; i < half; ++i) std::swap(f[i], f[i + half]);
    for (int i = N - 1; i >= 0; --i) {
        f[2 * i] = f[i];
        f[2 * i + 1] = 0.0f;
    }
    StretchFftForward(f, transform_.log2Size, 1, transform_.cosineTable);
    f[2 * half] = f[1];
    f[1] = 0.0f;
    f[2 * half + 1] = 0.0f;

    float* mag = magnitude_.data();
    float* ph = phase_.data();
    float* sm = smoothedMagnitude_.data();
    const float inv = 1.0f / static_cast<float>(half);
    AnalyzeBins(f, mag, ph, sm, half);
    float mean = 0.0f;
    for (int j = 0; j < half; ++j) mean += mag[j] * inv;
    // An onset of the whole frame: its mean magnitude 10 % above its recent level.
    frameRising_ = mean > 1.1f * smoothedMean_;
    smoothedMean_ = (2.0f * smoothedMean_ + mean) * 0.33333334f;
    meanMagnitude_ = mean;

    // Peaks over the whole spectrum, led by bin 0 and closed by the sentinel N/2,
    // each with its region (high partials locked to a peak far below them would
    // come out of step with themselves from frame to frame and fade).
    int* pk = peaks_.data();
    const int count = StretchFindPeaks(mag, half, pk, regionStart_.data(), half - 1);
    peakCount_ = count;

    // Instantaneous frequency of each peak.
    const int t = advance == 0 ? 1 : advance;
    const float twoPi = 6.2831855f;
    const float binStep = twoPi * static_cast<float>(t) / static_cast<float>(N);
    float best = 0.0f, v = 0.0f;
    int bestBin = 0;
    float* fr = frequency_.data();
    const float* prev = previousPhase_.data();
    for (int e = 0; e < count; ++e) {
        int p = pk[e];
        float d = ph[p] - prev[p] - p * binStep;
        float q = std::floor(d * 0.15915494f + 0.5f);
        fr[p] = (rate_ / N) * (p + (static_cast<float>(N) / t) * 0.15915494f * (d - q * 6.2831855f));
        // The phase difference only knows the frequency modulo rate / t; after a
        // long advance pick the alias nearest to the peak's interpolated position.
        // (Up to N/5 the aliases lie 5 bins apart or more, which the main lobe's
        // +-2 bins leave no doubt about.)
        if (p > 0 && p + 1 < half && mag[p] > 0.0f && (advance == 0 || 5 * t > N)) {
            const float l0 = std::log(mag[p - 1] + 1e-20f), l1 = std::log(mag[p]), l2 = std::log(mag[p + 1] + 1e-20f);
            const float den = l0 - 2.0f * l1 + l2;
            const float delta = den < 0.0f ? std::min(std::max(0.5f * (l0 - l2) / den, -0.5f), 0.5f) : 0.0f;
            const float coarse = (rate_ / N) * (p + delta);
            const float spacing = rate_ / static_cast<float>(t);
            // The same block again (advance 0) says nothing of the frequency
            // through its phases: the peak's interpolated position does.
            if (advance == 0)
                fr[p] = coarse;
            else
                fr[p] += spacing * std::round((coarse - fr[p]) / spacing);
        }
        if (mag[p] > best) {
            best = mag[p];
            bestBin = p;
            v = fr[p];
        }
    }
    if (firstFrame_) std::copy(phase_.begin(), phase_.begin() + half, synthesisPhase_.begin());
    std::copy(phase_.begin(), phase_.begin() + half, previousPhase_.begin());
    strongestHz_ = (bestBin != 0 && v >= 1.0f) ? v : 0.0f;
    if (bestBin != 0 && v >= 1.0f) return rate_ / v;
    return 1.0f;
}


void StretchBand::Synthesize(double time, double pitch, float* out, int hop, const StretchBand* reference)
{
    if (!initialised_) return;
    const int N = size_, half = N / 2;
    float* f = frame_.data();
    if (!timeDomainMode_) {
        const float e = rate_ / N;
        const float fac = 6.2831855f / (static_cast<float>(N) / hop) * (1.0f / e);
        const float g = hop * 6.2831855f / N;
        float* sp = synthesisPhase_.data();
        const float* ph = phase_.data();
        const float* mag = magnitude_.data();
        const float* sm = smoothedMagnitude_.data();
        const float* fr = frequency_.data();
        const int* pk = peaks_.data();
        const int* rs = regionStart_.data();
        const float u = static_cast<float>(time * pitch);
        if (keepShape_ && !shapeKept_) {
            // The level of each bin before the attack came in (its smoothed
            // magnitude before this frame).
            float* held = heldMagnitude_.data();
            heldMax_ = 0.0f;
            for (int i = 0; i < half; ++i) {
                held[i] = std::max(0.5f * (3.0f * sm[i] - mag[i]), 0.0f);
                heldMax_ = std::max(heldMax_, held[i]);
            }
        }
        shapeKept_ = keepShape_;
        // Each peak's phase runs on at its frequency, also for weak peaks (taking
        // their analysis phases would put them out of step with the frame before,
        // and the cross-fade would thin them out). The bins of its region keep
        // their distance in phase to it, stretched by the time ratio while the
        // peak grows (which keeps an attack's shape). A peak that grows fast (an
        // onset: by half in a frame that rises as a whole, else threefold) takes
        // the frame's own phases; a tone that only swells keeps running. While
        // an attack passes through the frames, every peak that it brought takes
        // the frame's phases (its shape stays as it was played); a tone held
        // through it (one of the strongest before the attack, and not much
        // louder since) keeps running, or the cross-fade from its running
        // phases to the frame's would drop it out.
        const float onset = frameRising_ ? 1.5f : 3.0f;
        const float* held = heldMagnitude_.data();
        for (int i = 0; i < peakCount_; ++i) {
            const int p = pk[i];
            sp[p] += fac * (fr[p] - e * p) + g * p;
            const int r0 = rs[i], r1 = std::min(rs[i + 1], half);
            bool fresh = mag[p] > onset * sm[p];
            if (keepShape_) {
                const float before = std::max(std::max(held[std::max(p - 1, 0)], held[p]), held[p + 1]);
                fresh = mag[p] > kHeldGrowth * before || before < kHeldShare * heldMax_;
            }
            if (fresh) {
                sp[p] = ph[p];
                for (int x = r0; x < r1; ++x) sp[x] = sp[p] + StretchWrapPhase(ph[x] - ph[p]);
            } else {
                const float base = sp[p], spread = mag[p] > sm[p] ? u : 1.0f;
                for (int x = r0; x < r1; ++x)
                    if (x != p) sp[x] = base + spread * StretchWrapPhase(ph[x] - ph[p]);
            }
        }
        int cutoff = static_cast<int>(rate_ * 0.5 / pitch / e);
        const float twoPi = 6.2831855f;
        const float* rsp = reference ? reference->synthesisPhase_.data() : nullptr;
        const float* rph = reference ? reference->phase_.data() : nullptr;
        if (rsp) {
            for (int i = 0; i < half; ++i) {
                float y = rsp[i] - rph[i];
                sp[i] = y - std::trunc(y / twoPi) * twoPi + ph[i];
            }
        }
        SynthesizeBins(sp, mag, f, half, std::min(std::max(cutoff, 0), half));
        f[0] *= 0.5f;
        f[1] = 0.0f;  // the Nyquist bin carries nothing into the real output
        std::fill(f + 2 * half, f + 2 * N, 0.0f);
        StretchFftInverse(f, transform_.log2Size, 1, transform_.cosineTable);
        for (int i = 0; i < N; ++i) f[i] = 2.0f * f[2 * i];
        for (int i = 0; i < half; ++i) std::swap(f[i], f[i + half]);
    }
    float* acc = accumulator_.data();
    const int h = std::min(hop, N);
    if (!lambda200Mode_) {
        const float* sw = synthesisWindow_.data();
        const float w = timeDomainMode_ ? 1.0f : 0.25f;
        if (firstFrame_) {
            // Flat over the first half: the window's peak there.
            const float peak = sw[half];
            for (int i = 0; i < half; ++i) f[i] *= peak;
            for (int i = half; i < N; ++i) f[i] *= sw[i];
            for (int i = 0; i < h; ++i) out[i] = acc[i] + w * f[i];
            for (int i = 0; i < N - h; ++i) acc[i] = acc[i + h] + w * f[i + h];
        } else {
            // Windowed, added, handed out and moved on by the hop in one pass.
            OverlapAdd(acc, f, sw, w, out, N, h);
        }
        // The frames only reach the lower N samples; the upper N stay zero.
        std::fill(acc + N - h, acc + N, 0.0f);
    } else {
        const float* cw = crossfadeWindow_.data();
        for (int i = 0; i < N; ++i) {
            float d = (firstFrame_ && i < half) ? 1.0f : cw[i];
            acc[i] = d * f[i] + (1.0f - d) * acc[i];
        }
        std::copy(acc, acc + h, out);
        std::copy(acc + h, acc + N, acc);
        std::fill(acc + N - h, acc + N, 0.0f);
    }
    for (int i = h; i < hop; ++i) out[i] = 0.0f;
    firstFrame_ = false;
}
