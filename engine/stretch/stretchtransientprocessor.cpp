#include "stretchtransientprocessor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "stretchcore.h"
#include "stretchfilters.h"
#include "stretchtables.h"

StretchTransientProcessor::StretchTransientProcessor(float rate, int channels, int oversampling)
    : rate_(rate), channels_(channels), m_(oversampling < 1 ? 1 : oversampling)
{
}

StretchTransientProcessor::~StretchTransientProcessor()
{
    StretchFftFree(&lookTransform_);
    StretchFftFree(&transform_);
}

int StretchTransientProcessor::Init()
{
    int scaled = static_cast<int>(rate_ * (1.0f / 44100.0f) * 4096.0f);
    int lg = static_cast<int>(std::log(static_cast<double>(std::max(scaled, 1))) / std::log(2.0) + 0.5);
    N_ = 1 << lg;
    F_ = m_ * N_;
    const size_t F = static_cast<size_t>(F_);
    try {
        auto perChannel = [&](std::vector<std::vector<float>>& v, size_t n) { v.assign(channels_, std::vector<float>(n, 0.0f)); };
        perChannel(cur_, F + 4);
        perChannel(look_, F + 4);
        perChannel(search_, 2 * static_cast<size_t>(N_) + 4);
        perChannel(spec_, 2 * F + 8);
        perChannel(prevPhase_, F / 2 + 4);
        perChannel(synPhase_, F / 2 + 4);
        perChannel(freq_, F / 2 + 4);
        perChannel(phase_, F / 2 + 4);
        perChannel(mag_, F + 4);
        perChannel(acc_, 2 * F + 8);
        curPtr_.resize(channels_);
        lookPtr_.resize(channels_);
        searchPtr_.resize(channels_);
        for (int c = 0; c < channels_; ++c) {
            curPtr_[c] = cur_[c].data();
            lookPtr_[c] = look_[c].data();
        }
        monoFrame_.assign(F + 4, 0.0f);
        monoSpec_.assign(2 * F + 8, 0.0f);
        monoPrevPhase_.assign(F / 2 + 4, 0.0f);
        monoSynPhase_.assign(F / 2 + 4, 0.0f);
        monoFreq_.assign(F / 2 + 4, 0.0f);
        monoPhase_.assign(F / 2 + 4, 0.0f);
        monoMag_.assign(F / 2 + 4, 0.0f);
        peaks_.assign(F + 4, 0);
        regions_.assign(F + 4, 0);
        bh_.assign(N_, 0.0f);
        hann_.assign(N_, 0.0f);
    } catch (const std::bad_alloc&) {
        return -108;
    }
    if (!StretchFftResize(&lookTransform_, N_) || !StretchFftResize(&transform_, F_)) return -108;
    const double twoPi = 6.283185307179586;
    double sb = 0, sh = 0;
    for (int i = 0; i < N_; ++i) {
        double x = twoPi * i / N_;
        bh_[i] = static_cast<float>(0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x));
        hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(x));
        sb += bh_[i];
        sh += hann_[i];
    }
    meanBH_ = static_cast<float>(sb / N_);
    meanHann_ = static_cast<float>(sh / N_);
    initialised_ = true;
    Reset(true);
    return 0;
}

void StretchTransientProcessor::Reset(bool full)
{
    readPos_ = 1;
    prevReadPos_ = 0;
    idealPos_ = 1.0;
    firstHop_ = true;
    outClock_ = 0.0;
    outFraction_ = 0.0;
    attackPending_ = false;
    pendingAttack_ = 0;
    holdHops_ = 0;
    placedAny_ = false;
    lastPlaced_ = 0;
    if (!full || !initialised_) return;
    for (auto& v : acc_) std::fill(v.begin(), v.end(), 0.0f);
    // A full reset also forgets the analysis, so the output equals a new instance's.
    processed_ = false;
    smoothed_ = prevSmoothed_ = 0.0f;
    prevSign_ = 1.0f;
    onsets_ = 0;
    for (auto* set : {&prevPhase_, &synPhase_})
        for (auto& v : *set) std::fill(v.begin(), v.end(), 0.0f);
    std::fill(monoPrevPhase_.begin(), monoPrevPhase_.end(), 0.0f);
    std::fill(monoSynPhase_.begin(), monoSynPhase_.end(), 0.0f);
}

int StretchTransientProcessor::LocateAttack(int frames) const
{
    // The 128-sample block of the searched mix whose energy rises most over the
    // two blocks before it.
    const int block = 128, blocks = frames / block;
    float e1 = 0.0f, e2 = 0.0f, bestRise = -1.0f;
    int best = 0;
    for (int b = 0; b < blocks; ++b) {
        float e = 0.0f;
        for (int i = b * block; i < (b + 1) * block; ++i) {
            float v = 0.0f;
            for (int c = 0; c < channels_; ++c) v += searchPtr_[c][i];
            e += v * v;
        }
        const float rise = e - std::max(e1, e2);
        if (b >= 2 && rise > bestRise) {
            bestRise = rise;
            best = b;
        }
        e2 = e1;
        e1 = e;
    }
    // Within that block (and the one before it), the attack starts at the first
    // sample that reaches a third of the block's peak.
    const int from = std::max(0, (best - 1) * block), to = std::min(frames, (best + 1) * block);
    auto mixAt = [&](int i) {
        float v = 0.0f;
        for (int c = 0; c < channels_; ++c) v += searchPtr_[c][i];
        return std::fabs(v);
    };
    float peak = 0.0f;
    for (int i = best * block; i < to; ++i) peak = std::max(peak, mixAt(i));
    for (int i = from; i < to; ++i)
        if (mixAt(i) >= peak * (1.0f / 3.0f)) return i;
    return best * block;
}

void StretchTransientProcessor::ArrangeZeroPhase(const float* in, float* out) const
{
    const int half = N_ / 2;
    if (m_ == 1) {
        for (int i = 0; i < half; ++i) {
            out[i] = in[i + half];
            out[i + half] = in[i];
        }
        return;
    }
    std::fill(out, out + F_, 0.0f);
    for (int i = 0; i < half; ++i) {
        out[F_ - half + i] = in[i];
        out[i] = in[half + i];
    }
}

void StretchTransientProcessor::Analyse(const float* s, float* mag, float* prev, float* ph, float* freq, int d,
                                        bool jumped)
{
    const float b = rate_ / F_;
    const float binStep = 6.2831855f * d / F_;
    const float scale = static_cast<float>(N_) / d * 0.15915494f;
    const float alias = b * static_cast<float>(N_) / static_cast<float>(std::abs(d));
    for (int k = 0; k < F_ / 2; ++k) {
        float re = s[2 * k], im = s[2 * k + 1];
        mag[k] = std::sqrt(re * re + im * im);
        float phi = StretchFastAtan2(im, re);
        if (!processed_) prev[k] = phi;
        float dev = phi - prev[k] - k * binStep;
        prev[k] = phi;
        ph[k] = phi;
        const float f = b * (k + scale * StretchWrapPhase(dev));
        // Across a jump the turn of the phase knows the frequency only modulo
        // `alias`: the one nearest to what the bin held before (a tone held
        // through an attack stays in phase with itself).
        freq[k] = jumped ? f + alias * std::round((freq[k] - f) / alias) : f;
    }
}

int StretchTransientProcessor::Hop(float** hopOut, void* userData, double time, double pitch, StretchCore* core)
{
    if (!initialised_) return -1;
    h_ = static_cast<float>(ClampTime(time));
    w_ = static_cast<float>(ClampPitch(pitch));
    const int N = N_, F = F_, half = N / 2, fh = F / 2;
    const int H = static_cast<int>(N * 0.25);
    // Output frames of this hop: H / w on average, the fraction carried on, so
    // that the output keeps the time ratio exactly however long it runs.
    const double exactOut = H / static_cast<double>(w_) + outFraction_;
    const int A = std::max(1, static_cast<int>(exactOut));
    outFraction_ = exactOut - A;
    const float a = H / (w_ * h_);
    const float twoPi = 6.2831855f;

    // A frame read at p is heard around its centre, p + N/2, at output position
    // (p + N/2) x w x h; reading (N/2)(1/(w h) - 1) ahead of the ideal position
    // puts every input instant where the stretched time wants it.
    const double lead = 0.5 * N * (1.0 / (static_cast<double>(w_) * h_) - 1.0);
    if (firstHop_) {
        readPos_ = static_cast<int64_t>(std::floor(idealPos_ + lead));
        prevReadPos_ = readPos_ - 1;
    }
    // The look-ahead frame runs N/2 + a ahead, so that an attack is detected
    // before it enters the current frame at every tempo (a fixed 2.5 a detects it
    // only after it has passed the frame's middle when playing faster); it is
    // then placed by the frame that reaches it (below).
    const double lookAhead = 0.5 * N + a;
    const int64_t lookPos = static_cast<int64_t>(lookAhead + static_cast<double>(readPos_));
    // The look-ahead frame is read together with one analysis hop before it:
    // when the entropy turns late, the attack is found there.
    const int before = std::min(static_cast<int>(a), N);
    for (int c = 0; c < channels_; ++c) searchPtr_[c] = search_[c].data();
    core->ReadInput(searchPtr_.data(), N + before, lookPos - before, userData);
    for (int c = 0; c < channels_; ++c) lookPtr_[c] = search_[c].data() + before;

    // Onset measure: spectral entropy of the look-ahead mix.
    float* ls = monoSpec_.data();
    for (int i = 0; i < N; ++i) {
        float v = 0.0f;
        for (int c = 0; c < channels_; ++c) v += hann_[i] * lookPtr_[c][i];
        ls[2 * i] = v;
        ls[2 * i + 1] = 0.0f;
    }
    StretchFftForward(ls, lookTransform_.log2Size, 1, lookTransform_.cosineTable);
    double ent = 0.0;
    for (int k = 0; k < half; ++k) {
        float mg = std::sqrt(ls[2 * k] * ls[2 * k] + ls[2 * k + 1] * ls[2 * k + 1]);
        if (mg > 0.0f) ent += mg * std::log(mg);
    }
    const float E = static_cast<float>(std::fabs(-ent) / std::log(2.0));

    bool onset = false;
    double inputSpan = 0.0;
    const double m = static_cast<double>(w_) * h_;
    if (!firstHop_) {
        // Onset decision from E: the smoothed entropy turns from rising to falling.
        smoothed_ = E > smoothed_ ? E : (4.0f * smoothed_ + E) * 0.2f;
        const float slope = smoothed_ - prevSmoothed_;
        const float sign = slope < 0.0f ? -1.0f : 1.0f;
        const bool detected = sign < prevSign_ && std::fabs(slope) > 1.0f;
        prevSign_ = sign;
        prevSmoothed_ = smoothed_;
        if (detected) {
            const int64_t at = lookPos - before + LocateAttack(N + before);
            // The same attack seen again while it is being played is ignored.
            if (!(placedAny_ && std::llabs(at - lastPlaced_) < N / 2)) {
                pendingAttack_ = at;
                attackPending_ = true;
            }
        }
        // The attack is handled by the first frame that can hold it within its
        // first three quarters: that frame is read so that the attack lands
        // exactly where the stretched time wants it (input b at output b x w x h),
        // its phases are reset there, and reading goes on at unit speed across it.
        if (attackPending_) {
            const double x = static_cast<double>(pendingAttack_) * m - outClock_;
            if (x < 0.0) {
                attackPending_ = false;  // passed: too late to place it
            } else if (x <= 0.75 * N) {
                readPos_ = pendingAttack_ - static_cast<int64_t>(x);
                onset = true;
                attackPending_ = false;
                lastPlaced_ = pendingAttack_;
                placedAny_ = true;
                // Every later frame that still holds the attack follows at unit
                // speed too, so all of them put it at the same place.
                holdHops_ = std::max(0, static_cast<int>(x / H) - 1);
                ++onsets_;
            }
        }
    }
    core->ReadInput(curPtr_.data(), N, readPos_, userData);
    if (firstHop_) {
        const float g = 0.6f / (meanBH_ * 1.68f);
        for (int c = 0; c < channels_; ++c) {
            float* acc = acc_[c].data();
            const float* blk = curPtr_[c];
            for (int i = 0; i < N; ++i) acc[i] += g * (i < half ? 1.0f : bh_[i]) * blk[i];
        }
        // The primed output stands for one analysis hop of input: the next frame
        // is read one hop on, so that frames keep their place in time.
        idealPos_ += a;
        prevReadPos_ = readPos_;
        readPos_ = static_cast<int64_t>(std::floor(idealPos_ + lead));
        inputSpan = a;
    } else {
        // Windowed frames, zero-phase in F samples, forward transforms.
        float* mono = monoFrame_.data();
        for (int i = 0; i < N; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels_; ++c) {
                float v = hann_[i] * curPtr_[c][i];
                curPtr_[c][i] = v;
                sum += v;
            }
            mono[i] = sum / channels_;
        }
        auto transform = [&](const float* frame, float* spec, float gain) {
            // spec holds the arranged frame in its upper half first, then spreads.
            float* tmp = spec + F;
            ArrangeZeroPhase(frame, tmp);
            for (int i = 0; i < F; ++i) {
                spec[2 * i] = tmp[i] * gain;
                spec[2 * i + 1] = 0.0f;
            }
            StretchFftForward(spec, transform_.log2Size, 1, transform_.cosineTable);
            spec[2 * fh] = spec[1];
            spec[1] = 0.0f;
            spec[2 * fh + 1] = 0.0f;
        };
        // The spread writes index 2i while reading tmp[i] = spec[F + i]; 2i < F + i
        // for i < F, so the read is always ahead of the write.
        transform(mono, monoSpec_.data(), 1.0f);
        for (int c = 0; c < channels_; ++c) transform(curPtr_[c], spec_[c].data(), 1.0f / meanHann_);

        const int64_t advance = readPos_ - prevReadPos_;
        // Signed: a frame placed at an attack may be read before the last one.
        const int d = advance == 0 ? 1 : static_cast<int>(advance);
        // A frame placed at an attack jumps.
        const bool jumped = onset && processed_;
        Analyse(monoSpec_.data(), monoMag_.data(), monoPrevPhase_.data(), monoPhase_.data(), monoFreq_.data(), d,
                jumped);
        for (int c = 0; c < channels_; ++c)
            Analyse(spec_[c].data(), mag_[c].data(), prevPhase_[c].data(), phase_[c].data(), freq_[c].data(), d,
                    jumped);

        // Positions.
        // (A frame placed at an attack jumps; its phases are reset below anyway.)
        const float g = onset ? 1.0f : static_cast<float>(H) / static_cast<float>(std::max<int64_t>(1, advance));
        prevReadPos_ = readPos_;
        const bool unitSpeed = onset || holdHops_ > 0;
        if (!onset && holdHops_ > 0) --holdHops_;
        readPos_ = static_cast<int64_t>(static_cast<double>(readPos_) + (unitSpeed ? static_cast<double>(H) : a));
        idealPos_ += a;
        inputSpan = a;
        if (!unitSpeed) {
            double err = static_cast<double>(readPos_) - (idealPos_ + lead);
            if (std::fabs(err) > a / 2) err = err > 0 ? a / 2 : -a / 2;
            readPos_ = static_cast<int64_t>(static_cast<double>(readPos_) - err);
        }

        // Peaks and regions of the mono spectrum.
        const float* mm = monoMag_.data();
        int* pk = peaks_.data();
        int* rg = regions_.data();
        const int count = StretchFindPeaks(mm, fh, pk, rg, fh / 2);

        // Phase advance of every bin.
        const float b = rate_ / F;
        const float fac = (twoPi / (static_cast<float>(N) / H)) * (1.0f / b);
        const float binAdv = twoPi * H / F;
        auto advancePhases = [&](float* syn, const float* fr) {
            for (int k = 0; k < fh; ++k) syn[k] = StretchWrapPhase(syn[k] + (fr[k] - b * k) * fac + k * binAdv);
        };
        advancePhases(monoSynPhase_.data(), monoFreq_.data());
        for (int c = 0; c < channels_; ++c) advancePhases(synPhase_[c].data(), freq_[c].data());

        // Lock each region to its peak.
        auto lock = [&](float* syn, const float* ph) {
            for (int e = 0; e < count; ++e) {
                const int q = pk[e];
                const int r0 = rg[e], r1 = std::min(rg[e + 1], fh);
                const float base = syn[q];
                for (int x = r0; x < r1; ++x)
                    if (x != q) syn[x] = base + g * StretchWrapPhase(ph[x] - ph[q]);
            }
        };
        lock(monoSynPhase_.data(), monoPhase_.data());
        for (int c = 0; c < channels_; ++c) lock(synPhase_[c].data(), phase_[c].data());

        if (onset) {
            int f = 0;
            float best = 0.0f;
            for (int k = 0; k < fh; ++k)
                if (mm[k] > best) {
                    best = mm[k];
                    f = k;
                }
            float* ms = monoSynPhase_.data();
            const float* mp = monoPhase_.data();
            const float msf = ms[f], mpf = mp[f];
            for (int k = 0; k < fh; ++k)
                if (monoFreq_[k] >= 900.0f) ms[k] = StretchWrapPhase(mp[k] - mpf) + msf;
            for (int c = 0; c < channels_; ++c) {
                float* cs = synPhase_[c].data();
                const float* cp = phase_[c].data();
                const float csf = cs[f], cpf = cp[f];
                for (int k = 0; k < fh; ++k) cs[k] = StretchWrapPhase(cp[k] - cpf) + csf;
            }
        }

        // Channel spectra coherent with the mono phases; bins that would fold
        // over the output's Nyquist frequency after an upward pitch shift stay silent.
        const int cutoff = w_ > 1.0f ? static_cast<int>(rate_ * 0.5f / w_ / b) : fh;
        const float gain = 0.5f / (meanBH_ * 1.68f);
        for (int c = 0; c < channels_; ++c) {
            float* cs = synPhase_[c].data();
            const float* cp = phase_[c].data();
            const float* cm = mag_[c].data();
            float* sp = spec_[c].data();
            for (int k = 0; k < fh; ++k) {
                float ph = StretchWrapPhase(monoSynPhase_[k] - StretchWrapPhase(monoPhase_[k] - cp[k]));
                ph = StretchFoldPhase(ph);
                cs[k] = ph;
                const float amp = k < cutoff ? 0.5f * cm[k] : 0.0f;
                sp[2 * k] = amp * StretchParabolicSine(StretchFoldPhase(1.5707964f - ph));
                sp[2 * k + 1] = amp * StretchParabolicSine(ph);
            }
            sp[1] = 0.0f;
            std::fill(sp + 2 * fh, sp + 2 * F, 0.0f);
            StretchFftInverse(sp, transform_.log2Size, 1, transform_.cosineTable);
            // 2 x real part x 0.5, back from the zero-phase arrangement.
            float* acc = acc_[c].data();
            for (int i = 0; i < N; ++i) {
                int src;
                if (m_ == 1) src = i < half ? i + half : i - half;
                else src = i < half ? F - half + i : i - half;
                acc[i] += bh_[i] * sp[2 * src] * gain * 2.0f;
            }
        }
    }

    // Output: the first H accumulated samples, resampled to A frames.
    const float step = static_cast<float>(H) / A;
    for (int c = 0; c < channels_; ++c) {
        float* acc = acc_[c].data();
        float* out = hopOut[c];
        for (int j = 0; j < A; ++j) {
            float x = j * step;
            int i = static_cast<int>(x);
            float fr = x - i;
            out[j] = (1.0f - fr) * acc[i] + fr * acc[std::min(i + 1, H - 1)];
        }
        std::copy(acc + H, acc + N, acc);
        std::fill(acc + N - H, acc + 2 * F + 8, 0.0f);
    }
    outClock_ += H;
    processed_ = processed_ || !firstHop_;
    firstHop_ = false;
    // Frames are read ahead of the ideal position when playing faster, so the
    // current frame reaches the input's end before the output has: the output
    // clock alone decides where it ends.
    return core->EndOfHop(A, inputSpan);
}
