#include "stretchcore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "stretchfilters.h"
#include "stretchtransientprocessor.h"

namespace {

int RoundedPowerOfTwo(int x)
{
    if (x < 1) x = 1;
    int lg = static_cast<int>(std::log(static_cast<double>(x)) / std::log(2.0) + 0.5);
    return 1 << lg;
}

double ClampRatio(double v)
{
    if (std::isnan(v)) return 0.1;
    return std::min(std::max(v, 0.1), 10.0);
}

// sums[l] += |x[p] - x[p + from + l]| over the positions p, for lags l < lags.
__attribute__((target_clones("avx2", "default"))) void AccumulateDifferences(const float* x, const int* positions, int count, int from, int lags, float* sums)
{
    int i = 0;
    // Four positions per pass over the sums.
    for (; i + 4 <= count; i += 4) {
        const float v0 = x[positions[i]], v1 = x[positions[i + 1]];
        const float v2 = x[positions[i + 2]], v3 = x[positions[i + 3]];
        const float* r0 = x + positions[i] + from;
        const float* r1 = x + positions[i + 1] + from;
        const float* r2 = x + positions[i + 2] + from;
        const float* r3 = x + positions[i + 3] + from;
#pragma GCC ivdep
        for (int l = 0; l < lags; ++l)
            sums[l] += (std::fabs(v0 - r0[l]) + std::fabs(v1 - r1[l])) + (std::fabs(v2 - r2[l]) + std::fabs(v3 - r3[l]));
    }
    for (; i < count; ++i) {
        const float v = x[positions[i]];
        const float* row = x + positions[i] + from;
#pragma GCC ivdep
        for (int l = 0; l < lags; ++l) sums[l] += std::fabs(v - row[l]);
    }
}

// sums[l] += x[p] * y[p + l] over the positions p, for lags l < lags.
__attribute__((target_clones("avx2", "default"))) void AccumulateProducts(const float* x, const float* y,
                                                                         const int* positions, int count, int lags,
                                                                         float* sums)
{
    for (int i = 0; i < count; ++i) {
        const float v = x[positions[i]];
        const float* row = y + positions[i];
#pragma GCC ivdep
        for (int l = 0; l < lags; ++l) sums[l] += v * row[l];
    }
}

// out[i] += in[i] * g (vectorised where the processor can: the same bits).
__attribute__((target_clones("avx2", "default"))) void AddScaled(const float* in, float g, float* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] += in[i] * g;
}

}  // namespace

// Attack scan: blocks of kAttackBlock frames; an attack is a block whose
// energy of the first difference (which leaves low, steady tones out) is
// kAttackRise times that of each of the kAttackHistory blocks before it.
constexpr int kAttackBlock = 64;
constexpr int kAttackHistory = 4;
constexpr float kAttackRise = 8.0f;
constexpr float kAttackFloor = 1e-6f;  // mean square per frame below which nothing counts
constexpr size_t kAttackCapacity = 256;  // attacks known at once (allocated at creation)
constexpr int kMaxSearchStep = 4;  // the coarsest period search of a narrow band
// How far (frames at 44100 Hz) a placed attack may move to keep a tone in
// phase: 1.5 ms where a band reaches the highs that tell where an attack is
// heard; 5 ms in a band below 2 kHz (its share of the attack moves, the highs
// stay in place), which keeps tones down to 100 Hz in phase.
constexpr int kShiftWhole = 66;
constexpr int kShiftWholeLow = 220;
constexpr double kLowBandTop = 2000.0;

StretchCore::StretchCore(int channels, float rate, int quality)
    : channels_(channels), rate_(rate), rs_(rate * (1.0 / 44100.0)), quality_(quality)
{
    wf_ = quality == kStretchQualityPreview ? 4.0f : 6.0f;
}

StretchCore::~StretchCore()
{
    StretchFftFree(&splitTransform_);
    for (auto& t : shortTransform_) StretchFftFree(&t);
}

void StretchCore::Configure(int lambda, int quality)
{
    lambda_ = lambda;
    quality_ = quality;
    struct Layout {
        std::vector<int> sizes;
        std::vector<double> edges;
    };
    const Layout l203{{4096, 4096, 2048, 1024}, {0, 300, 1300, 2700, 22050}};
    Layout layout = l203;
    bandGain_ = 0.6f;
    switch (lambda) {
    case kStretchLambdaP:
        layout = {{4096}, {0, 22050}};
        bandGain_ = (quality == kStretchQualityBetter || quality == kStretchQualityBest) ? 0.29f : 0.2175f;
        break;
    case kStretchLambdaV:
        layout = {{2048}, {0, 22050}};
        bandGain_ = 0.58f;
        break;
    case kStretchLambdaL2:
        layout = {{4096, 2048, 1024}, {0, 700, 2500, 22050}};
        break;
    case kStretchLambdaL4:
        layout = {{4096, 4096, 2048, 2048, 1024, 512}, {0, 300, 700, 1300, 2700, 5500, 22050}};
        break;
    case kStretchLambdaL5:
        layout = {{4096, 4096, 4096, 2048, 2048, 2048, 2048, 1024, 1024, 512, 512},
                  {0, 350, 600, 720, 864, 1036, 1791, 2579, 3715, 6419, 9244, 22050}};
        break;
    default:
        break;  // 203, 206 and any other code
    }
    bandCount_ = static_cast<int>(layout.sizes.size());
    baseSize_ = layout.sizes;
    edge_ = layout.edges;
    timeDomainMode_ = lambda != kStretchLambdaP;
    switch (quality) {
    case kStretchQualityPreview:
        sharedHop_ = false, trackedSearch_ = true, decimatedSearch_ = true, transientOversampling_ = 1;
        break;
    case kStretchQualityGood:
        sharedHop_ = false, trackedSearch_ = false, decimatedSearch_ = true, transientOversampling_ = 2;
        break;
    case kStretchQualityBetter:
        sharedHop_ = true, trackedSearch_ = true, decimatedSearch_ = false, transientOversampling_ = 2;
        break;
    case kStretchQualityBest:
        sharedHop_ = true, trackedSearch_ = false, decimatedSearch_ = false, transientOversampling_ = 4;
        break;
    default:
        sharedHop_ = false, trackedSearch_ = false, decimatedSearch_ = true, transientOversampling_ = 4;
        break;
    }
}

int StretchCore::Init(StretchInputCallback callback)
{
    if (initialised_) return kStretchErrorAlreadyInitialised;
    if (!callback) {
        std::printf("\nCan't set channel callback\n");
        return kStretchErrorNoCallback;
    }
    tuning_ = 440.0;
    smoothing_ = 0.0f;
    targetFrequency_ = -1.0f;
    correctionRatio_ = 1.0f;
    pitchCorrection_ = false;
    correctionFormants_ = false;

    size_.resize(bandCount_);
    scaledEdge_.resize(bandCount_ + 1);
    for (int j = 0; j < bandCount_; ++j) size_[j] = RoundedPowerOfTwo(static_cast<int>(baseSize_[j] * rs_));
    for (int j = 0; j <= bandCount_; ++j) scaledEdge_[j] = edge_[j] * rs_;
    N0_ = size_[0];
    nLast_ = size_[bandCount_ - 1];
    L_ = std::max(N0_, static_cast<int>(10.0 * N0_ + 0.5)) + 128;
    Q_ = static_cast<int>(std::floor(nLast_ / wf_ + 0.5));
    if (Q_ < 1) Q_ = 1;
    hopFrames_ = (N0_ / nLast_) * Q_;
    if (N0_ < 16) return kStretchErrorNoMemory;

    try {
        block_.assign(channels_, std::vector<float>(L_, 0.0f));
        fade_.assign(channels_, std::vector<float>(L_, 0.0f));
        hopOut_.assign(channels_, std::vector<float>(L_, 0.0f));
        blockPtr_.resize(channels_);
        fadePtr_.resize(channels_);
        hopOutPtr_.resize(channels_);
        for (int c = 0; c < channels_; ++c) {
            blockPtr_[c] = block_[c].data();
            fadePtr_[c] = fade_[c].data();
            hopOutPtr_[c] = hopOut_[c].data();
        }
        mix_.assign(L_, 0.0f);
        // Large enough for every decimated search (up to N0 samples) and for the
        // zero-padded autocorrelation input of pitch correction.
        decimation_.assign(std::max(static_cast<int>(2 * N0_ * rs_), N0_) + 16, 0.0f);
        correlation_.assign(N0_ / 8 + 16, 0.0f);
        searchPositions_.assign(N0_ + 16, 0);
        lagSums_.assign(N0_ + 16, 0.0f);
        spectrum_.assign(2 * static_cast<size_t>(N0_) + 2, 0.0f);
        formantScratch_.assign(2 * static_cast<size_t>(N0_), 0.0f);
        ratio_.assign(N0_ / 2, 1.0f);
        spectrumRe_.assign(N0_, 0.0f);
        spectrumIm_.assign(N0_, 0.0f);
        mask_.assign(bandCount_, std::vector<float>(N0_ / 2, 0.0f));
        permutedMask_.assign(bandCount_, std::vector<float>(N0_, 0.0f));
        maskLive_.assign(bandCount_, std::vector<int>(N0_ + 1, 0));
        maskLo_.assign(bandCount_, 0);
        bandWelch_.resize(bandCount_);
        const float* welch = StretchWelchTable();
        for (int j = 0; j < bandCount_; ++j) {
            bandWelch_[j].resize(size_[j]);
            for (int i = 0; i < size_[j]; ++i)
                bandWelch_[j][i] = welch[static_cast<int>(static_cast<int64_t>(i) * kStretchWelchSize / size_[j])];
        }
        maskHi_.assign(bandCount_, N0_ / 2);
        searchStep_.assign(bandCount_, 1);
        splitIm_.assign(N0_, 0.0f);
        if (!StretchFftResize(&splitTransform_, N0_)) return kStretchErrorNoMemory;
        shortTransform_.resize(bandCount_);
        shortResponse_.assign(bandCount_, {});
        shortNatural_.assign(bandCount_, {});
        weightRe_.assign(bandCount_, {});
        weightIm_.assign(bandCount_, {});
        lastBins_.assign(bandCount_, {});
        lastBlock_.assign(bandCount_, -1);
        weightsAdvance_.assign(bandCount_, -1.0);
        weightsHop_.assign(bandCount_, -1);
        partialHz_.assign(bandCount_, 0.0);
        partialPower_.assign(bandCount_, 0.0f);
        lag_.assign(bandCount_, 0.0);
        binLo_.assign(bandCount_, 0);
        binHi_.assign(bandCount_, 0);
        for (int j = 0; j < bandCount_; ++j) {
            int T = N0_;
            if (size_[j] <= N0_ / 4 && 2 * size_[j] >= 16) {
                T = 2 * size_[j];
                if (!StretchFftResize(&shortTransform_[j], T)) return kStretchErrorNoMemory;
                shortResponse_[j].assign(T, 0.0f);
                shortNatural_[j].assign(T, 0.0f);
            }
            weightRe_[j].assign(T, 0.0f);
            weightIm_[j].assign(T, 0.0f);
            lastBins_[j].assign(T, 0.0f);
        }
        responseScratch_.assign(3 * static_cast<size_t>(N0_), 0.0f);
        idleWindow_.assign(N0_, 0.0f);

        bands_.resize(channels_);
        for (int c = 0; c < channels_; ++c) {
            for (int j = 0; j < bandCount_; ++j) {
                bands_[c].push_back(std::make_unique<StretchBand>(rate_, size_[j]));
                StretchBand& b = *bands_[c].back();
                if (b.Init() != 0) return kStretchErrorNoMemory;
                b.SetTimeDomainMode(timeDomainMode_);
                b.SetLambda200Mode(lambda_ == kStretchLambdaP);
            }
        }
        period_.assign(bandCount_, -1.0f);
        lastPeriod_.assign(bandCount_, -1.0f);
        readPos_.assign(bandCount_, 0.0);
        idealPos_.assign(bandCount_, 0.0);
        intReadPos_.assign(bandCount_, 0);
        lastAnalysed_.assign(bandCount_, 0);
        offset_.assign(bandCount_, 0);
        lockedAttack_.assign(bandCount_, -1);
        alignShift_.assign(bandCount_, 0);
        splice_.assign(channels_, std::vector<float>(N0_, 0.0f));
        alignScratch_.assign(2 * static_cast<size_t>(N0_), 0.0f);
        splicePtr_.resize(channels_);
        for (int c = 0; c < channels_; ++c) splicePtr_[c] = splice_[c].data();
        attacks_.reserve(kAttackCapacity);
        scan_.assign(channels_, std::vector<float>(2 * kAttackBlock, 0.0f));
        scanPtr_.assign(channels_, nullptr);
        scanEnergy_.assign(kAttackHistory, 0.0f);

        if (cache_.Init(channels_, rate_) != 0) return kStretchErrorNoMemory;
        cache_.SetCallback(callback);

        const int resamplerQuality = quality_ == kStretchQualityPreview ? 300 : 303;
        pitchResampler_.assign(channels_, StretchResampler(resamplerQuality));
        cpuResampler_.assign(channels_, StretchResampler(300));
        for (auto& r : pitchResampler_) r.SetRatio(1.0, 1.0);
        for (auto& r : cpuResampler_) r.SetRatio(1.0, 1.0);
        cpuIn_.assign(channels_, std::vector<float>());
        cpuOut_.assign(channels_, std::vector<float>());
        cpuInPtr_.assign(channels_, nullptr);
        cpuOutPtr_.assign(channels_, nullptr);

        if (lambda_ == kStretchLambdaT) {
            transient_ = std::make_unique<StretchTransientProcessor>(rate_, channels_, transientOversampling_);
            if (transient_->Init() != 0) return kStretchErrorNoMemory;
        }
    } catch (const std::bad_alloc&) {
        return kStretchErrorNoMemory;
    }
    if (lambda_ == kStretchLambdaP) crossfadeCentre_ = CrossfadeCentre(N0_, Q_);
    StretchMakeNoiseTable(noise_);
    StretchMakeSemitoneTable(semitone_);
    initialised_ = true;
    UpdateMasks();
    return 0;
}

// ----------------------------------------------------------------------------
// Properties

int StretchCore::SetProperty(int id, double value)
{
    const bool multiBand = bandCount_ > 1;
    switch (id) {
    case kStretchPropertyPitchRatio:
    case kStretchPropertyTimeRatio: {
        double v = ClampRatio(value);
        double& target = id == kStretchPropertyPitchRatio ? pitch_ : time_;
        if (v != target && !idle_) changedWhileRunning_ = true;
        target = v;
        return 0;
    }
    case kStretchPropertyFormantRatio:
        formant_ = ClampRatio(value);
        return 0;
    case kStretchPropertyTimeDomainMode: {
        if (lambda_ == kStretchLambdaP) return 0;
        bool on = std::isfinite(value) && std::trunc(value) != 0.0;
        if (on != timeDomainMode_) bandGain_ *= on ? 0.5f : 2.0f;
        timeDomainMode_ = on;
        for (auto& ch : bands_)
            for (auto& b : ch) b->SetTimeDomainMode(on);
        return 0;
    }
    case kStretchPropertyCacheReadAhead: {
        double t = std::isfinite(value) ? std::trunc(value) : 0.0;
        int n = static_cast<int>(std::min(std::max(t, 0.0), 4096.0));
        cache_.SetReadAhead(static_cast<int>(n * cache_.Scale()));
        return 0;
    }
    case kStretchPropertyCacheSize:
    case kStretchPropertyCacheFramesAhead:
    case kStretchPropertyAppliedTimeRatio:
    case kStretchPropertyAppliedPitchRatio:
        return kStretchErrorNotApplicable;
    case kStretchPropertyUseConstantCpuPitchShift: {
        if (!idle_)
            std::printf("!!! STRETCH WARNING: Property kStretchPropertyUseConstantCpuPitchShift should only be set "
                        "before starting processing. Setting this during processing might cause drop-outs in the "
                        "audio stream.\n");
        constantCpu_ = std::isfinite(value) && std::trunc(value) != 0.0;
        if (transient_) transient_->SetConstantCpu(constantCpu_);
        return 0;
    }
    case kStretchPropertyPitchCorrection:
        pitchCorrection_ = std::isfinite(value) && std::trunc(value) != 0.0;
        return multiBand ? kStretchErrorNotApplicable : 0;
    case kStretchPropertyOutputGainDb: {
        double db = std::isnan(value) ? 0.0 : std::min(std::max(value, -90.0), 24.0);
        outputGain_ = static_cast<float>(std::pow(10.0, db * 0.05));
        return 0;
    }
    case kStretchPropertyPitchCorrectionTuning:
        tuning_ = std::isnan(value) ? 440.0 : std::min(std::max(value, 400.0), 500.0);
        return (pitchCorrection_ && !multiBand) ? 0 : kStretchErrorNotApplicable;
    case kStretchPropertyPitchCorrectionSmoothing: {
        double v = std::isnan(value) ? 0.0 : std::min(std::max(value, 0.0), 20.0);
        smoothing_ = static_cast<float>(v * rs_);
        return (pitchCorrection_ && !multiBand) ? 0 : kStretchErrorNotApplicable;
    }
    case kStretchPropertyPitchCorrectionFormants:
        correctionFormants_ = std::isfinite(value) && std::trunc(value) != 0.0;
        return multiBand ? kStretchErrorNotApplicable : 0;
    case kStretchPropertyPitchCorrectionFrequency:
        targetFrequency_ = static_cast<float>(value);
        return (pitchCorrection_ && !multiBand) ? 0 : kStretchErrorNotApplicable;
    default:
        return kStretchErrorInvalid;
    }
}

double StretchCore::GetProperty(int id) const
{
    switch (id) {
    case kStretchPropertyPitchRatio:
        return pitch_;
    case kStretchPropertyTimeRatio:
        return time_;
    case kStretchPropertyFormantRatio:
        return formant_;
    case kStretchPropertyTimeDomainMode:
        return timeDomainMode_ ? 1.0 : 0.0;
    case kStretchPropertyCacheReadAhead:
        return std::trunc(cache_.ReadAhead() / cache_.Scale());
    case kStretchPropertyCacheSize:
        return cache_.IsInitialised() ? cache_.Length() : 0;
    case kStretchPropertyCacheFramesAhead:
        return cache_.IsInitialised() ? cache_.FramesAhead() : 0;
    case kStretchPropertyUseConstantCpuPitchShift:
        return constantCpu_ ? 1.0 : 0.0;
    case kStretchPropertyPitchCorrection:
        return pitchCorrection_ ? 1.0 : 0.0;
    case kStretchPropertyOutputGainDb:
        return 20.0 * std::log10(static_cast<double>(outputGain_));
    case kStretchPropertyAppliedTimeRatio:
        return transient_ ? StretchTransientProcessor::ClampTime(time_) : time_;
    case kStretchPropertyAppliedPitchRatio: {
        if (transient_) return StretchTransientProcessor::ClampPitch(pitch_);
        return pitch_;
    }
    case kStretchPropertyPitchCorrectionTuning:
        return tuning_;
    case kStretchPropertyPitchCorrectionSmoothing:
        return smoothing_;
    case kStretchPropertyPitchCorrectionFormants:
        return correctionFormants_ ? 1.0 : 0.0;
    case kStretchPropertyPitchCorrectionFrequency:
        if (bandCount_ == 1 && lastPeriod_.size() == 1 && lastPeriod_[0] > 0.0f) return rate_ / lastPeriod_[0];
        return 0.0;
    default:
        return 0.0;
    }
}

void StretchCore::ComputeReadOffsets()
{
    if (offset_.size() != static_cast<size_t>(bandCount_)) return;
    // A block read at p is heard around p + centre at output position
    // (p + centre) x m (before the pitch resampling); the hop places it at p x m.
    // Reading centre x (1/m - 1) ahead of the ideal position puts every input
    // instant where the stretched time wants it, in every band alike.
    double m = pitch_ * time_;
    if (m < 0.03) m = 0.03;
    for (int i = 0; i < bandCount_; ++i)
        offset_[i] = static_cast<int>(std::lround(HeardCentre(i) * (1.0 / m - 1.0)));
}

// Where within a band's block its output is heard. The overlap-added blocks
// of the time-domain bands are centred in their window. The frames of layout
// P fade in over the older ones, so they are heard earlier, where the share
// each keeps of the output is centred; playing much slower, the phase
// locking spreads each frame's content out from its middle and it is heard
// about its middle again.
double StretchCore::HeardCentre(int band) const
{
    const double half = 0.5 * size_[band];
    if (lambda_ != kStretchLambdaP) return half;
    double m = pitch_ * time_;
    const double spread = std::min(std::max((m - 1.33) / (1.6 - 1.33), 0.0), 1.0);
    return half * (crossfadeCentre_ + (kSpreadCentre - crossfadeCentre_) * spread);
}

// The centre (as a share of half the frame) of what one cross-faded frame of
// size N keeps in the output when frames follow each other every `hop`
// samples: each newer frame fades in with the same window over the older ones.
double StretchCore::CrossfadeCentre(int N, int hop)
{
    auto hann = [N](int i) { return i < N ? 0.5 - 0.5 * std::cos(6.283185307179586 * i / N) : 0.0; };
    double sum = 0.0, moment = 0.0;
    for (int p = 0; p < N; ++p) {
        // Faded in at p, then faded out by every newer frame.
        double w = hann(p);
        for (int q = p - hop; q >= 0; q -= hop) w *= 1.0 - hann(q);
        w *= hann(p);  // the analysis window of the frame's content
        sum += w;
        moment += w * p;
    }
    return sum > 0.0 ? moment / sum / (0.5 * N) : 1.0;
}

// ----------------------------------------------------------------------------
// Reset

void StretchCore::Reset(bool full)
{
    if (!initialised_) return;
    std::fill(period_.begin(), period_.end(), -1.0f);
    hopCount_ = hopReadPos_ = 0;
    std::fill(readPos_.begin(), readPos_.end(), 0.0);
    std::fill(idealPos_.begin(), idealPos_.end(), 0.0);
    std::fill(intReadPos_.begin(), intReadPos_.end(), 0);
    std::fill(lastAnalysed_.begin(), lastAnalysed_.end(), 0);
    totalOutput_ = 0;
    inputClock_ = 0.0;
    attacks_.clear();
    scanPos_ = 0;
    scanEnded_ = false;
    std::fill(scanEnergy_.begin(), scanEnergy_.end(), 0.0f);
    for (auto& v : scan_) std::fill(v.begin(), v.end(), 0.0f);
    std::fill(lockedAttack_.begin(), lockedAttack_.end(), -1);
    std::fill(alignShift_.begin(), alignShift_.end(), 0);
    std::fill(lastBlock_.begin(), lastBlock_.end(), -1);
    std::fill(weightsAdvance_.begin(), weightsAdvance_.end(), -1.0);
    std::fill(partialHz_.begin(), partialHz_.end(), 0.0);
    std::fill(partialPower_.begin(), partialPower_.end(), 0.0f);
    std::fill(lag_.begin(), lag_.end(), 0.0);
    outputClock_ = 0.0;
    alignPending_ = true;
    finished_ = false;
    if (transient_) transient_->Reset(full);
    cache_.Rewind();
    if (full) {
        // Everything that shapes the output goes back to its state at creation,
        // so the output after a full reset equals that of a new instance.
        for (auto& ch : bands_)
            for (auto& b : ch) b->Reset(true, true);
        std::fill(lastPeriod_.begin(), lastPeriod_.end(), -1.0f);
        for (auto& r : pitchResampler_) r.Reset();
        for (auto& r : cpuResampler_) r.Reset();
        hopCounter_ = 0;
        idle_ = true;
        correctionRatio_ = 1.0f;
        for (auto& v : hopOut_) std::fill(v.begin(), v.end(), 0.0f);
    }
}

// ----------------------------------------------------------------------------
// Input

int StretchCore::ReadInputWindowed(float** dst, int frames, int64_t position, const float* window, int flat,
                                   void* userData)
{
    if (!constantCpu_) return cache_.ReadWindowed(dst, frames, position, window, flat, userData);
    const int r = ReadInput(dst, frames, position, userData);
    for (int c = 0; c < channels_; ++c)
        for (int i = flat; i < frames; ++i) dst[c][i] *= window[i];
    return r;
}

int StretchCore::ReadInput(float** dst, int frames, int64_t position, void* userData)
{
    if (!constantCpu_) return cache_.Read(dst, frames, position, userData);
    const double p = std::min(std::max(pitch_, 0.5), 2.0);
    const int n2 = std::max(1, static_cast<int>(frames * p));
    const int64_t from = static_cast<int64_t>(std::floor(position * p));
    for (int c = 0; c < channels_; ++c) {
        if (static_cast<int>(cpuIn_[c].size()) < n2 + 16) cpuIn_[c].resize(static_cast<size_t>(n2) + 16, 0.0f);
        cpuInPtr_[c] = cpuIn_[c].data();
    }
    int r = cache_.Read(cpuInPtr_.data(), n2, from, userData);
    const double step = static_cast<double>(n2) / frames;
    for (int c = 0; c < channels_; ++c) {
        const float* s = cpuInPtr_[c];
        float* d = dst[c];
        for (int j = 0; j < frames; ++j) {
            double x = j * step;
            int i = static_cast<int>(x);
            float f = static_cast<float>(x - i);
            d[j] = (1.0f - f) * s[std::min(i, n2 - 1)] + f * s[std::min(i + 1, n2 - 1)];
        }
    }
    return r;
}

// ----------------------------------------------------------------------------
// Band split: band-pass (and formant warp) in the frequency domain.

void StretchCore::UpdateMasks()
{
    const int half = N0_ / 2;
    const float b = rate_ / N0_;
    // Upward pitch shifts band-limit to what the pitch resampling keeps below
    // the output's Nyquist frequency.
    const double limitHz = pitch_ > 1.0 ? 0.5 * rate_ / pitch_ : 1e30;
    for (int j = 0; j < bandCount_; ++j) {
        float* m = mask_[j].data();
        std::fill(m, m + half, 1.0f);
        int hi = static_cast<int>(scaledEdge_[j + 1] / b);
        int lo = static_cast<int>(scaledEdge_[j] / b);
        int r = hi / 16;
        for (int p = 0; p < r; ++p) {
            int k = hi - r + p;
            if (k >= 0 && k < half) m[k] *= 1.0f - static_cast<float>(p) / r;
        }
        hi = std::min(hi, half);
        for (int k = std::max(hi, 0); k < half; ++k) m[k] = 0.0f;
        r = lo / 16;
        for (int p = 0; p < r; ++p) {
            int k = lo - r + p;
            if (k >= 0 && k < half) m[k] *= static_cast<float>(p) / r;
        }
        for (int k = 0; k < std::min(lo - r, half); ++k) m[k] = 0.0f;
        if (limitHz < 1e29) {
            int hl = static_cast<int>(limitHz / b);
            int rl = hl / 16;
            for (int p = 0; p < rl; ++p) {
                int k = hl - rl + p;
                if (k >= 0 && k < half) m[k] *= 1.0f - static_cast<float>(p) / rl;
            }
            for (int k = std::max(std::min(hl, half), 0); k < half; ++k) m[k] = 0.0f;
        }
        StretchFftPermuteMask(&splitTransform_, m, permutedMask_[j].data());
        {
            // The transforms also work out the bin on each side of the band, which
            // the look at the band's strongest partial reads (their weights are 0).
            float* wide = responseScratch_.data();
            float* permuted = wide + half;
            for (int k = 0; k < half; ++k)
                wide[k] = (m[k] != 0.0f || (k > 0 && m[k - 1] != 0.0f) || (k + 1 < half && m[k + 1] != 0.0f)) ? 1.0f : 0.0f;
            StretchFftPermuteMask(&splitTransform_, wide, permuted);
            StretchFftMaskLive(&splitTransform_, permuted, maskLive_[j].data());
        }
        if (shortTransform_[j].size > 0) ShortResponse(j);
        int lo0 = 0, hi0 = half;
        while (lo0 < half && m[lo0] == 0.0f) ++lo0;
        while (hi0 > lo0 && m[hi0 - 1] == 0.0f) --hi0;
        maskLo_[j] = lo0;
        maskHi_[j] = hi0;
        // The band's bins at its own transform's size.
        const int T = shortTransform_[j].size > 0 ? shortTransform_[j].size : N0_;
        binLo_[j] = static_cast<int>(static_cast<int64_t>(lo0) * T / N0_);
        binHi_[j] = std::min(static_cast<int>((static_cast<int64_t>(hi0) * T + N0_ - 1) / N0_) + 1, T / 2);
        if (shortTransform_[j].size > 0)
            std::copy(shortResponse_[j].begin(), shortResponse_[j].end(), weightRe_[j].begin());
        else
            std::fill(weightRe_[j].begin(), weightRe_[j].end(), 0.0f);
        std::fill(weightIm_[j].begin(), weightIm_[j].end(), 0.0f);
        weightsAdvance_[j] = -1.0;
        lastBlock_[j] = -1;
        // A band that passes nothing above a quarter of rate / o is searched on
        // every o-th sample of its mix (up to 4; the full mix then places the
        // period to a fraction of a sample), which the band's width leaves
        // free of aliases.
        const double top = std::max(hi0, 1) * static_cast<double>(b);
        searchStep_[j] = std::min(std::max(static_cast<int>(rate_ / (4.0 * top)), 1), kMaxSearchStep);
    }
    maskPitch_ = pitch_;
}

// The response of band j's filter for its short transform (size M = 2 Nj): the
// filter's impulse response at N0 (the inverse of its mask), cut to the lags
// within +-(Nj - 1), transformed at size M.
void StretchCore::ShortResponse(int j)
{
    const int N = N0_, half = N / 2, Nj = size_[j], M = 2 * Nj;
    const float* m = mask_[j].data();
    float* d = responseScratch_.data();
    for (int k = 0; k < N; ++k) {
        d[2 * k] = k < half ? m[k] : (k == half ? 0.0f : m[N - k]);
        d[2 * k + 1] = 0.0f;
    }
    StretchFftInverse(d, splitTransform_.log2Size, 1, splitTransform_.cosineTable);
    // d[2 n] = h[n]; fold the lags -(Nj - 1)..Nj - 1 into M points (M <= N / 2).
    float* t = d + 2 * static_cast<size_t>(N);
    std::fill(t, t + 2 * M, 0.0f);
    t[0] = d[0];
    for (int x = 1; x < Nj; ++x) {
        t[2 * x] = d[2 * x];
        t[2 * (M - x)] = d[2 * (N - x)];
    }
    StretchFftForward(t, shortTransform_[j].log2Size, 1, shortTransform_[j].cosineTable);
    for (int k = 0; k < M; ++k) d[k] = t[2 * k];  // real and even: the imaginary parts are rounding
    std::copy(d, d + M, shortNatural_[j].begin());
    StretchFftPermuteResponse(&shortTransform_[j], d, shortResponse_[j].data());
}

namespace {

// cos and sin of a small angle (|x| < 0.01) from their series, which gives the
// same bits everywhere (the library's sine and cosine need not).
void SmallAngle(double x, double* c, double* s)
{
    const double x2 = x * x;
    *c = 1.0 - x2 / 2.0 * (1.0 - x2 / 12.0 * (1.0 - x2 / 30.0));
    *s = x * (1.0 - x2 / 6.0 * (1.0 - x2 / 20.0 * (1.0 - x2 / 42.0)));
}

// atan2 from arithmetic alone (within 1e-15 rad), for the same bits everywhere.
double Angle(double y, double x)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0) return 0.0;
    const bool swap = ay > ax;
    double z = swap ? ax / ay : ay / ax;  // in [0, 1]
    // atan z = pi/6 + atan((z - 1/sqrt3) / (1 + z/sqrt3)) brings z below tan(pi/12).
    const double rt3 = 1.7320508075688772, pi = 3.141592653589793;
    double base = 0.0;
    if (z > 0.2679491924311228) {
        z = (z * rt3 - 1.0) / (z + rt3);
        base = pi / 6.0;
    }
    const double z2 = z * z;
    double sum = 0.0;
    for (int k = 23; k >= 1; k -= 2) sum = 1.0 / k - z2 * sum;
    double a = base + z * sum;
    if (swap) a = pi / 2.0 - a;
    if (x < 0.0) a = pi - a;
    return y < 0.0 ? -a : a;
}

}  // namespace

void StretchCore::BuildWeights(int band, bool formantActive, double advance)
{
    const bool shortSplit = shortTransform_[band].size > 0;
    const StretchFftContext* ctx = shortSplit ? &shortTransform_[band] : &splitTransform_;
    const int T = ctx->size, half = T / 2, step = N0_ / T;
    const int* rev = StretchFftReverse(ctx);
    float* wr = weightRe_[band].data();
    float* wi = weightIm_[band].data();
    // The band's own bins; around them the short filter's response keeps the
    // small values it has there (weightRe_ holds them, UpdateMasks).
    const int k0 = std::max(binLo_[band], 1), k1 = std::min(binHi_[band], half);
    const float* natural = shortSplit ? shortNatural_[band].data() : nullptr;
    const float* mask = mask_[band].data();
    // e^(i t k) from k0 on, t = 2 pi advance / T: the first by squaring, then
    // one step at a time (arithmetic alone, the same bits everywhere).
    double c1, s1;
    SmallAngle(6.283185307179586 * advance / T, &c1, &s1);
    double c = 1.0, sn = 0.0;
    double pc = c1, ps = s1;
    for (int e = k0; e > 0; e >>= 1) {
        if (e & 1) {
            const double cn = c * pc - sn * ps;
            sn = sn * pc + c * ps;
            c = cn;
        }
        const double pn = pc * pc - ps * ps;
        ps = 2.0 * pc * ps;
        pc = pn;
    }
    if (!shortSplit && binLo_[band] == 0) wr[rev[0]] = mask[0] * (formantActive ? ratio_[0] : 1.0f);  // turns not
    for (int k = k0; k < k1; ++k) {
        float g = shortSplit ? natural[k] : mask[k];
        float h = shortSplit ? natural[T - k] : g;
        if (formantActive) {
            const float r = ratio_[std::min(k * step, N0_ / 2 - 1)];
            g *= r;
            h *= r;
        }
        const int p = rev[k], q = rev[T - k];
        wr[p] = static_cast<float>(g * c);
        wi[p] = static_cast<float>(g * sn);
        wr[q] = static_cast<float>(h * c);
        wi[q] = static_cast<float>(-h * sn);
        const double cn = c * c1 - sn * s1;
        sn = sn * c1 + c * s1;
        c = cn;
    }
}

void StretchCore::FormantRatio(int channelsInBlock, bool windowed)
{
    const int N = N0_, half = N / 2;
    // Band 0's window, flat over the first half while fading in: the one its
    // split uses (a windowed block already holds it).
    const float* window = windowed ? nullptr : bandWelch_[0].data();
    if (idle_ && !windowed) {
        float* w = idleWindow_.data();
        std::fill(w, w + N / 2, 1.0f);
        std::copy(window + N / 2, window + N, w + N / 2);
        window = w;
    }
    float* re = spectrum_.data();
    float* im = re + N;
    StretchFftForwardPair(&splitTransform_, blockPtr_[0], channelsInBlock > 1 ? blockPtr_[1] : nullptr, window, N,
                          re, im);
    // The channels' joint envelope: |X|^2 + |Y|^2 = (|Z_k|^2 + |Z_(N-k)|^2) / 2.
    const int* rev = StretchFftReverse(&splitTransform_);
    float* magnitude = formantScratch_.data();
    for (int k = 0; k < half; ++k) {
        const int p = rev[k], q = rev[k == 0 ? 0 : N - k];
        const float e = re[p] * re[p] + im[p] * im[p] + re[q] * re[q] + im[q] * im[q];
        magnitude[k] = std::sqrt(0.5f * e);
    }
    StretchFormantRatio(magnitude, N, static_cast<float>(formant_), static_cast<float>(rs_),
                        formantScratch_.data() + half, ratio_.data());
    ratioReady_ = true;
}

void StretchCore::BandSplit(int band, int channelsInBlock, bool formantActive, double advance, bool windowed)
{
    const int Nj = size_[band];
    // Band 0 reads the largest block: the formant warp of the hop comes from it.
    if (formantActive && !ratioReady_) FormantRatio(channelsInBlock, windowed);
    // Both channels at once: channel 0 in the real part, channel 1 in the
    // imaginary part; a real filter treats each of them alike.
    const bool shortSplit = shortTransform_[band].size > 0;
    const StretchFftContext* ctx = shortSplit ? &shortTransform_[band] : &splitTransform_;
    // In place in the block buffers (room for T samples); the filter takes the
    // samples from Nj on as zeros.
    float* re = blockPtr_[0];
    float* im = channelsInBlock > 1 ? blockPtr_[1] : splitIm_.data();
    // The band's Welch window (sampled once at creation), flat (weight 1) over
    // the first half while fading in.
    const float* bandWindow = bandWelch_[band].data();
    const int flat = idle_ ? Nj / 2 : 0;
    if (!windowed) {
        for (int i = flat; i < Nj; ++i) re[i] *= bandWindow[i];
        if (channelsInBlock > 1)
            for (int i = flat; i < Nj; ++i) im[i] *= bandWindow[i];
    }
    if (channelsInBlock == 1) std::fill(im, im + Nj, 0.0f);
    const float* weights = shortSplit ? shortResponse_[band].data() : permutedMask_[band].data();
    StretchFilterExtras extras;
    if (formantActive || advance != 0.0) {
        // Between jumps a band reads whole hops on: the same fraction, the same
        // weights (the formant warp changes once per hop).
        const int64_t hop = formantActive ? hopCounter_ : -1;
        if (advance != weightsAdvance_[band] || hop != weightsHop_[band]) {
            BuildWeights(band, formantActive, advance);
            weightsAdvance_[band] = advance;
            weightsHop_[band] = hop;
        }
        weights = weightRe_[band].data();
        if (advance != 0.0) extras.weightsIm = weightIm_[band].data();
    }
    if (bandCount_ > 1) {
        extras.spectrumRe = spectrumRe_.data();
        extras.spectrumIm = spectrumIm_.data();
    }
    // The split skips the transform blocks that only meet masked-out bins. That
    // may turn an exact zero's sign, which only the spectral analysis (outside
    // the time-domain mode) could tell apart.
    const int* live = !shortSplit && timeDomainMode_ ? maskLive_[band].data() : nullptr;
    StretchFftFilterPair(ctx, weights, re, im, live, Nj, &extras);
}

float StretchCore::PartialPeriod(int band, float J, int64_t position)
{
    partialHz_[band] = 0.0;
    const bool shortSplit = shortTransform_[band].size > 0;
    const StretchFftContext* ctx = shortSplit ? &shortTransform_[band] : &splitTransform_;
    const int T = ctx->size, step = N0_ / T;
    const int* rev = StretchFftReverse(ctx);
    const int k0 = binLo_[band], k1 = binHi_[band];
    if (k1 - k0 < 3) return J;
    const float* zr = spectrumRe_.data();
    const float* zi = spectrumIm_.data();
    const float* mask = mask_[band].data();
    float* bins = lastBins_[band].data();  // the previous block's, replaced as they are read
    const bool known = lastBlock_[band] >= 0 && lastBlock_[band] != position;
    const double delta = static_cast<double>(position - lastBlock_[band]);
    lastBlock_[band] = position;
    // The mix of the channels, X + Y, from the joint spectrum Z = X + iY.
    float total = 0.0f, best = -1.0f;
    int peak = 0;
    float pr = 0.0f, pi = 0.0f, qr = 0.0f, qi = 0.0f;
    // The bins on each side of the band come along (unweighted) for the peak's shape.
    for (int k = std::max(k0 - 1, 0); k < std::min(k1 + 1, T / 2); ++k) {
        const int p = rev[k], q = rev[(T - k) & (T - 1)];
        const float a = zr[p], b = zi[p], c = zr[q], d = zi[q];
        const float mr = 0.5f * (a + c + b + d), mi = 0.5f * (b - d + c - a);
        const float g = mask[std::min(k * step, N0_ / 2 - 1)];
        const float e = g * g * (mr * mr + mi * mi);
        total += e;
        if (e > best) {
            best = e;
            peak = k;
            qr = bins[2 * k];
            qi = bins[2 * k + 1];
            pr = mr;
            pi = mi;
        }
        bins[2 * k] = mr;
        bins[2 * k + 1] = mi;
    }
    if (!(total > 0.0f) || peak == 0 || peak + 1 >= T / 2) return J;
    // The partial's main lobe (the Welch window's is 1.43 bins of the band's size).
    const int lobe = static_cast<int>(std::ceil(1.5 * T / size_[band]));
    float inLobe = 0.0f;
    for (int k = std::max(k0, peak - lobe); k < std::min(k1, peak + lobe + 1); ++k) {
        const float mr = bins[2 * k], mi = bins[2 * k + 1];
        const float g = mask[std::min(k * step, N0_ / 2 - 1)];
        inLobe += g * g * (mr * mr + mi * mi);
    }
    if (inLobe < 0.8f * total) return J;
    // Where the magnitudes put the peak.
    auto level = [&](int k) { return std::log(std::sqrt(bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1]) + 1e-20f); };
    const float l0 = level(peak - 1), l1 = level(peak), l2 = level(peak + 1);
    const float den = l0 - 2.0f * l1 + l2;
    const float shift = den < 0.0f ? std::min(std::max(0.5f * (l0 - l2) / den, -0.5f), 0.5f) : 0.0f;
    double f = rate_ * (peak + shift) / T;
    if (known) {
        // Its frequency from the phase it turned since the previous block,
        // which knows it modulo rate / delta: the alias nearest to the above.
        const double twoPi = 6.283185307179586;
        const double turned = Angle(pi * qr - pr * qi, pr * qr + pi * qi);
        double d = turned - twoPi * peak * delta / T;
        d -= twoPi * std::floor(d / twoPi + 0.5);
        const double coarse = f;
        f = rate_ * (static_cast<double>(peak) / T + d / (twoPi * delta));
        const double spacing = rate_ / std::fabs(delta);
        f += spacing * std::floor((coarse - f) / spacing + 0.5);
    }
    if (!(f > 0.0)) return J;
    partialHz_[band] = f;
    partialPower_[band] = inLobe;
    // The whole number of its periods nearest to the band's period.
    const double P = rate_ / f;
    const double n = std::max(1.0, std::floor(J / P + 0.5));
    return static_cast<float>(n * P);
}

// ----------------------------------------------------------------------------
// Period estimate of the band mix

// Sample positions of the difference function below `limit`: pseudo-random
// strides of 0..16 from the noise table, from the table's start each time.
// Every lag is measured at the same positions, which lets the sums of all lags
// run side by side. Returns their count.
int StretchCore::SearchPositions(int limit)
{
    int* positions = searchPositions_.data();
    const int capacity = static_cast<int>(searchPositions_.size());
    int count = 0;
    for (int x = 0, idx = 0; count < capacity; ++idx) {
        const int step = noise_[idx & (kStretchNoiseSize - 1)];
        if (x + step >= limit) break;
        positions[count++] = x;
        x += step;
    }
    return count;
}

namespace {

// Where between three lag sums around a minimum the true minimum lies (the
// vertex of a V through them), as an offset from the middle one in [-0.5, 0.5].
float VertexOffset(float sl, float sc, float sr)
{
    const float rise = std::max(sl, sr) - sc;
    return rise > 0.0f ? std::min(std::max((sl - sr) / (2.0f * rise), -0.5f), 0.5f) : 0.0f;
}

}  // namespace

float StretchCore::EstimatePeriod(int band)
{
    const int M = size_[band];
    const float* mix = mix_.data();
    float* q = decimation_.data();
    if (bandCount_ == 1 && pitchCorrection_) {
        std::copy(mix, mix + M, q);
        StretchLowpass(q, M, std::max(std::min(800.0f, rate_ / 2 - 10), 10.0f), 0.5f, rate_, 1);
        const int P = std::max(M / 4, 1);
        // Decimate in place is unsafe; go through the mix buffer's tail.
        float* tmp = mix_.data() + M;
        std::copy(q, q + M, tmp);
        StretchDecimate(tmp, q, M, P);
        std::fill(q + P, q + std::min<int>(decimation_.size(), 2 * P + 2), 0.0f);
        float J = StretchPitchEstimate(2 * P, q, correlation_.data()) * (static_cast<float>(M) / P);
        return J == 0.0f ? 1.0f : J;
    }
    // The tracked search already tries few lags; it keeps every sample.
    int o = trackedSearch_ ? 1 : searchStep_[band];
    if (decimatedSearch_) o = std::max(1, 2 * (M / nLast_ - 1) + 1);
    const int P = M / o;
    if (P == M) {
        q = mix_.data();  // searched as it is
    } else {
        StretchDecimate(mix, q, M, P);
    }
    const int lmin = P / 8, lmax = P / 2, span = lmax - lmin;
    int from = lmin, to = lmax;
    if (trackedSearch_ && period_[band] > 0.0f) {
        int centre = static_cast<int>(period_[band] / o);
        from = std::max(centre - P / 32, lmin);
        to = std::min(centre + P / 32, lmax);
    }
    const int* positions = searchPositions_.data();
    const int count = SearchPositions(span);
    const int lags = to - from;
    float* sums = lagSums_.data();
    std::fill(sums, sums + std::max(lags, 0), 0.0f);
    AccumulateDifferences(q + lmin, positions, count, from, lags, sums);
    float best = std::numeric_limits<float>::max();
    int bestLag = 0;
    for (int l = 0; l < lags; ++l) {
        if (sums[l] < best) {
            best = sums[l];
            bestLag = from + l;
        }
    }
    // Sub-sample position of the minimum (a V through the three sums around it),
    // so that jumps across many periods do not pile up the rounding of the lag.
    float frac = 0.0f;
    const int bi = bestLag - from;
    if (bi > 0 && bi + 1 < lags) frac = VertexOffset(sums[bi - 1], sums[bi], sums[bi + 1]);
    float J = (static_cast<float>(bestLag) + frac) * o;
    if (o > 1 && bestLag > 0 && !decimatedSearch_) {
        J = FinePeriod(band, bestLag * o, o);
    } else if (o > 1 && bestLag > 0) {
        J = RefinePeriod(band, bestLag * o, o);
    }
    return J < 1.0f ? 1.0f : J;
}

// The search of a narrow band on every o-th sample finds the lag to within o;
// the full search's own sums (the same positions, the same lags) around it then
// give the lag that the full search would give whenever its minimum lies there.
float StretchCore::FinePeriod(int band, int centre, int o)
{
    const int M = size_[band];
    // Only the untracked search skips samples: the whole lag range is open.
    const int lmin = M / 8, lmax = M / 2, span = lmax - lmin;
    const int from = lmin, to = lmax;
    const int reach = 2 * o;
    const int lo = std::max(from, centre - reach - 1), hi = std::min(to, centre + reach + 2);
    if (hi - lo < 1) return static_cast<float>(centre);
    const int* positions = searchPositions_.data();
    const int count = SearchPositions(span);
    float* sums = lagSums_.data();
    std::fill(sums, sums + (hi - lo), 0.0f);
    AccumulateDifferences(mix_.data() + lmin, positions, count, lo, hi - lo, sums);
    // The outer lags only serve as neighbours, unless they are the search's own ends.
    const int a = lo == from ? lo : lo + 1, b = hi == to ? hi : hi - 1;
    float best = std::numeric_limits<float>::max();
    int bestLag = a;
    for (int l = a; l < b; ++l) {
        if (sums[l - lo] < best) {
            best = sums[l - lo];
            bestLag = l;
        }
    }
    float frac = 0.0f;
    if (bestLag > from && bestLag + 1 < to)
        frac = VertexOffset(sums[bestLag - 1 - lo], sums[bestLag - lo], sums[bestLag + 1 - lo]);
    return static_cast<float>(bestLag) + frac;
}

// A decimated search finds the lag to within the decimation factor; the
// difference function of the full band mix around it places it to a fraction of
// a sample.
float StretchCore::RefinePeriod(int band, int lag, int o)
{
    const int M = size_[band];
    const float* mix = mix_.data();
    const int from = std::max(lag - o - 1, 1), to = lag + o + 2;  // lags [from, to)
    const int lags = to - from;
    const int limit = M - to;  // positions p with p + lag < M
    if (limit <= 0 || lags > static_cast<int>(lagSums_.size())) return static_cast<float>(lag);
    const int* positions = searchPositions_.data();
    const int count = SearchPositions(limit);
    float* sums = lagSums_.data();
    std::fill(sums, sums + lags, 0.0f);
    AccumulateDifferences(mix, positions, count, from, lags, sums);
    int bi = 0;
    for (int l = 1; l < lags; ++l)
        if (sums[l] < sums[bi]) bi = l;
    const float frac = (bi > 0 && bi + 1 < lags) ? VertexOffset(sums[bi - 1], sums[bi], sums[bi + 1]) : 0.0f;
    return static_cast<float>(from + bi) + frac;
}

// ----------------------------------------------------------------------------
// Pitch correction

void StretchCore::ApplyPitchCorrection()
{
    const double T0 = tuning_ * (1.0 / 440.0);
    const float P0 = lastPeriod_[0];
    const float f = P0 > 0.0f ? rate_ / P0 : 0.0f;
    float r = 1.0f;
    if (targetFrequency_ > 0.0f && targetFrequency_ <= rate_ / 2) {
        float num = static_cast<float>(targetFrequency_ * T0);
        r = (num > 0.0f && f > 0.0f) ? num / f : 1.0f;
    } else {
        float bestDist = 99999.0f;
        int best = 0;
        for (int i = 0; i < kStretchSemitoneCount; ++i) {
            float d = std::fabs(semitone_[i] - f);
            if (d < bestDist) {
                bestDist = d;
                best = i;
            } else {
                break;
            }
        }
        if (best > 0) {
            float num = static_cast<float>(semitone_[best] * T0);
            r = (num > 0.0f && f > 0.0f) ? num / f : 1.0f;
        }
    }
    if (P0 <= 1.0f) r = 1.0f;
    correctionRatio_ = (r + correctionRatio_ * smoothing_) / (smoothing_ + 1.0f);
    SetProperty(kStretchPropertyPitchRatio, correctionRatio_);
    if (correctionFormants_) SetProperty(kStretchPropertyFormantRatio, 1.0 / correctionRatio_);
    ComputeReadOffsets();
}

// ----------------------------------------------------------------------------
// Attacks

void StretchCore::ScanAttacks(int64_t upTo, void* userData)
{
    const int B = kAttackBlock;
    while (!scanEnded_ && scanPos_ + B <= upTo) {
        for (int c = 0; c < channels_; ++c) {
            std::copy(scan_[c].begin() + B, scan_[c].end(), scan_[c].begin());
            scanPtr_[c] = scan_[c].data() + B;
        }
        if (ReadInput(scanPtr_.data(), B, scanPos_, userData) <= 0) scanEnded_ = true;
        // First difference of the channel sum, over this block and the one before.
        auto diff = [&](int i) {  // i in [1, 2B)
            float a = 0.0f, b = 0.0f;
            for (int c = 0; c < channels_; ++c) {
                a += scan_[c][i];
                b += scan_[c][i - 1];
            }
            return a - b;
        };
        float e = 0.0f;
        for (int i = B; i < 2 * B; ++i) {
            const float v = diff(i);
            e += v * v;
        }
        e *= 1.0f / B;
        float before = 0.0f;
        for (float v : scanEnergy_) before = std::max(before, v);
        std::copy(scanEnergy_.begin() + 1, scanEnergy_.end(), scanEnergy_.begin());
        scanEnergy_.back() = e;
        if (e > kAttackFloor && e > kAttackRise * before) {
            // The attack starts at the first sample that reaches a third of the
            // block's peak difference.
            float peak = 0.0f;
            for (int i = B; i < 2 * B; ++i) peak = std::max(peak, std::fabs(diff(i)));
            int at = B;
            for (int i = 1; i < 2 * B; ++i)
                if (std::fabs(diff(i)) >= peak * (1.0f / 3.0f)) {
                    at = i;
                    break;
                }
            const int64_t pos = scanPos_ - B + at;
            // The phase vocoder's long frames take one attack at a time: the
            // starts of one sound closer than half a frame count once.
            const int64_t gap = lambda_ == kStretchLambdaP ? N0_ / 2 : B;
            if ((attacks_.empty() || pos > attacks_.back() + gap) && attacks_.size() < kAttackCapacity)
                attacks_.push_back(pos);
        }
        scanPos_ += B;
    }
    // Forget the attacks that every band has left behind.
    int64_t oldest = std::numeric_limits<int64_t>::max();
    for (int j = 0; j < bandCount_; ++j) oldest = std::min(oldest, lockedAttack_[j]);
    size_t drop = 0;
    while (drop + 1 < attacks_.size() && attacks_[drop] < oldest) ++drop;
    attacks_.erase(attacks_.begin(), attacks_.begin() + drop);
}

// The read position of band j for its next block. An attack on its way into the
// block is placed: the block is read so that the attack lands at input x m,
// and reading goes on without jumps until the attack has passed the block's
// start; no jump back crosses it afterwards. Elsewhere the position jumps by
// whole periods to stay centred on the ideal position.
void StretchCore::PlaceRead(int band, double m, double J, void* userData)
{
    double& A = readPos_[band];
    const double B = idealPos_[band];
    const double d = offset_[band], N = size_[band];
    int64_t& locked = lockedAttack_[band];
    for (int64_t t : attacks_) {
        if (t <= locked) continue;
        if (t >= A + d + N) break;  // not in the next block yet
        if (locked >= A + d) break;  // the attack placed last is still in the block
        // The phase vocoder keeps a block's samples in place: its attack is
        // placed once its stretched place lies within the block (until then
        // the blocks are cut before it).
        if (lambda_ == kStretchLambdaP && m * (t - B) >= N) break;
        // Read at a so that the block's sample t - a - d is heard at t x m:
        // a = t - d - m (t - B).
        const double a = t - d - m * (t - B);
        // Placing it now would read back across the last one (repeating it):
        // wait until its place no longer reaches back that far (layout P's
        // blocks are cut before it meanwhile).
        if (locked >= 0 && a + d <= locked && a + d <= t) break;
        if (a + d > t) {
            locked = t;  // too late to place it
            continue;
        }
        int shift = lambda_ == kStretchLambdaP ? 0 : AlignPlacement(band, A, a, t, J, userData);
        // A small shift moves the whole block, attack and all (it is heard
        // that much off its place); a larger one only the part before the attack.
        const bool low = bandCount_ > 1 && edge_[band + 1] <= kLowBandTop;
        if (std::abs(shift) <= (low ? kShiftWholeLow : kShiftWhole) * rs_) {
            A = a + shift;
            shift = 0;
        } else {
            A = a;
        }
        alignShift_[band] = shift;
        locked = t;
        return;
    }
    // No jump while the attack is still in the block (playing faster: in the
    // part of it that is heard, its first eighth fades in from nothing).
    if (locked >= 0 && locked >= A + d + (m < 1.0 ? N / 8 : 0.0)) return;
    double k = std::round((A - B) / J);
    if (k > 0.0 && locked >= 0) k = std::max(0.0, std::min(k, std::floor((A + d - locked) / J)));
    A -= J * k;
}

// Layout P playing slower: a block read before the next attack's place ends
// where that attack starts, so that its long frames do not smear the attack
// ahead of its time. The tone goes on through the cut part: it repeats the
// last stretch of a whole number of periods of the block's strongest partial
// (at least 1024 frames; between samples, so that the partial runs on in
// phase across each seam), or is silent where the block holds less than that
// before the attack.
void StretchCore::CutBeforeAttack(int band, int frames)
{
    const int64_t start = intReadPos_[band] + offset_[band];
    for (int64_t t : attacks_) {
        if (t <= lockedAttack_[band] || t < start) continue;
        if (t >= start + frames) return;
        const int cut = static_cast<int>(t - start);
        const float hz = bands_[0][band]->StrongestHz();
        const double period = hz > 0.0f ? rate_ / hz : 1.0;
        const double span = period * std::ceil(1024.0 / period);
        const int whole = static_cast<int>(span);
        const float f = static_cast<float>(span - whole);
        for (int c = 0; c < channels_; ++c) {
            float* b = blockPtr_[c];
            if (whole + 1 > cut) {
                std::fill(b + cut, b + frames, 0.0f);
                continue;
            }
            // b[i] = the block span frames earlier, between b[i - whole - 1] and b[i - whole].
            for (int i = cut; i < frames; ++i) b[i] = (1.0f - f) * b[i - whole] + f * b[i - whole - 1];
        }
        return;
    }
}

// Guard between the shifted part of a block and its attack, and the length of
// the cross-fade that joins them (frames at 44100 Hz).
constexpr int kSpliceGuard = 32;
constexpr int kSpliceFade = 64;

int StretchCore::AlignPlacement(int band, double natural, double placed, int64_t t, double J, void* userData)
{
    const int N = size_[band];
    const int64_t ns = static_cast<int64_t>(std::floor(natural)) + offset_[band];
    const int64_t ps = static_cast<int64_t>(std::floor(placed)) + offset_[band];
    const int reach = std::min(std::max(static_cast<int>(std::lround(0.5 * J)), 1), N / 4);
    const int guard = static_cast<int>(kSpliceGuard * rs_ + 0.5);
    // The stretch where the two blocks overlap the blocks before them, before
    // the attack in both.
    const int64_t before = std::min(t - ns, t - ps - reach) - guard;
    const int length = static_cast<int>(std::min<int64_t>(N / 2, before));
    if (length < std::max(64, reach)) return 0;
    // The channels' mix: what the band would have read next at [0, length),
    // the placed block's surroundings at [length, 2 length + 2 reach).
    const int span = length + 2 * reach;
    ReadInput(blockPtr_.data(), length, ns, userData);
    for (int c = 0; c < channels_; ++c) std::copy(blockPtr_[c], blockPtr_[c] + length, splicePtr_[c]);
    ReadInput(blockPtr_.data(), span, ps - reach, userData);
    float* u = mix_.data();
    float* v = u + length;
    for (int i = 0; i < length; ++i) {
        float x = 0.0f;
        for (int c = 0; c < channels_; ++c) x += splicePtr_[c][i];
        u[i] = x;
    }
    for (int i = 0; i < span; ++i) {
        float x = 0.0f;
        for (int c = 0; c < channels_; ++c) x += blockPtr_[c][i];
        v[i] = x;
    }
    // What the band holds of them (a tone in another band would set the
    // shift of one that does not hold it, and move its attacks for nothing).
    if (bandCount_ > 1) {
        BandLimit(band, u, length);
        BandLimit(band, v, span);
    }
    // The natural read tapered to nothing at its ends, which leaves out what
    // the filters make of the cut ends of both reads.
    const float* welch = StretchWelchTable();
    double energy = 0.0, weight = 0.0;
    for (int i = 0; i < length; ++i) {
        const float w = welch[static_cast<int64_t>(i) * kStretchWelchSize / length];
        u[i] *= w;
        energy += static_cast<double>(u[i]) * u[i];
        weight += static_cast<double>(w) * w;
    }
    if (energy < static_cast<double>(kAttackFloor) * weight) return 0;
    const int count = SearchPositions(length);
    float* sums = lagSums_.data();
    const int lags = 2 * reach + 1;
    std::fill(sums, sums + lags, 0.0f);
    AccumulateProducts(u, v, searchPositions_.data(), count, lags, sums);
    // The closest match; of the peaks that come near it (a tone's successive
    // periods), the one nearest to the attack's own place.
    float most = sums[0];
    for (int l = 1; l < lags; ++l) most = std::max(most, sums[l]);
    if (!(most > 0.0f)) return 0;
    const float near = most - 0.1f * (most - std::min(sums[reach], most));
    int best = reach;
    for (int k = 0; k <= reach; ++k) {
        if (sums[reach - k] >= near) {
            best = reach - k;
            break;
        }
        if (sums[reach + k] >= near) {
            best = reach + k;
            break;
        }
    }
    // Settle on the top of that peak.
    while (best > 0 && sums[best - 1] > sums[best]) --best;
    while (best + 1 < lags && sums[best + 1] > sums[best]) ++best;
    return best - reach;
}

void StretchCore::BandLimit(int band, float* x, int n)
{
    const float lo = static_cast<float>(scaledEdge_[band]), hi = static_cast<float>(scaledEdge_[band + 1]);
    if (hi < 0.5f * rate_ - 10.0f) StretchLowpass(x, n, hi, 0.70710678f, rate_, 1);
    if (lo > 0.0f) {
        float* low = alignScratch_.data();
        std::copy(x, x + n, low);
        StretchLowpass(low, n, lo, 0.70710678f, rate_, 1);
        for (int i = 0; i < n; ++i) x[i] -= low[i];
    }
}

void StretchCore::SpliceBeforeAttack(int band, int frames, void* userData)
{
    const int shift = alignShift_[band];
    const int64_t start = intReadPos_[band] + offset_[band];
    const int64_t at = lockedAttack_[band] - start;
    const int guard = static_cast<int>(kSpliceGuard * rs_ + 0.5);
    const int fade = std::max(1, static_cast<int>(kSpliceFade * rs_ + 0.5));
    const int end = static_cast<int>(std::min<int64_t>(frames, std::min(at, at - shift) - guard));
    if (shift == 0 || end <= 0) return;
    ReadInput(splicePtr_.data(), end, start + shift, userData);
    const int from = std::max(0, end - fade);
    for (int c = 0; c < channels_; ++c) {
        float* b = blockPtr_[c];
        const float* s = splicePtr_[c];
        for (int i = 0; i < from; ++i) b[i] = s[i];
        for (int i = from; i < end; ++i) {
            const float w = static_cast<float>(end - i) / static_cast<float>(end - from + 1);
            b[i] = w * s[i] + (1.0f - w) * b[i];
        }
    }
}

// ----------------------------------------------------------------------------
// Hop

// Ends the output where the input ends: the hop covers `inputSpan` input frames
// with `count` output frames; a hop that reaches past the input's end is cut.
int StretchCore::EndOfHop(int count, double inputSpan)
{
    const double before = inputClock_;
    inputClock_ += inputSpan;
    if (!cache_.Ended()) return count;
    double end = static_cast<double>(cache_.EndFrame());
    if (constantCpu_) end /= std::min(std::max(pitch_, 0.5), 2.0);
    if (before >= end) return 0;
    if (inputClock_ > end && inputSpan > 0.0) {
        int cut = static_cast<int>(std::ceil(count * (end - before) / inputSpan));
        return std::max(1, std::min(cut, count));
    }
    return count;
}

int StretchCore::ProcessHop(float** hopOut, void* userData)
{
    if (!initialised_) return 0;
    hopRunning_ = true;
    if (pitch_ != maskPitch_) UpdateMasks();
    const int H = hopFrames_;
    const double m = std::max(time_ * pitch_, 0.03);
    const bool formantActive = std::fabs(1.0f - static_cast<float>(formant_)) > 0.001f;
    const bool lambda200 = lambda_ == kStretchLambdaP;
    const bool split = bandCount_ > 1 || formantActive || (!lambda200 && pitch_ > 1.0);
    for (int c = 0; c < channels_; ++c) std::fill(hopOut[c], hopOut[c] + H, 0.0f);
    if (idle_) ReadInput(fadePtr_.data(), N0_, static_cast<int64_t>(hopCounter_ * N0_ / wf_), userData);
    // Playing slower, every jump back that crosses an attack would repeat it;
    // attacks are placed instead (also playing faster, where a jump ahead
    // would move them).
    const bool attackPlacing = m < 0.95 || m > 1.05;
    if (attackPlacing) {
        int64_t reach = 0;
        for (int j = 0; j < bandCount_; ++j)
            reach = std::max(reach, intReadPos_[j] + offset_[j] + 2 * static_cast<int64_t>(size_[j]) + H);
        ScanAttacks(reach, userData);
    }

    const bool multiBand = bandCount_ > 1;
    if (alignPending_ && multiBand) {
        // The bands start where band 0 reads, so that what two bands share
        // (a tone at their edge) comes out of both in phase; each then comes
        // to its own place by whole periods.
        for (int j = 1; j < bandCount_; ++j) {
            readPos_[j] = readPos_[0] + offset_[0] - offset_[j];
            intReadPos_[j] = lastAnalysed_[j] = static_cast<int64_t>(std::floor(readPos_[j]));
        }
    }
    alignPending_ = false;
    ratioReady_ = false;
    for (int j = 0; j < bandCount_; ++j) {
        const int Nj = size_[j];
        int count = N0_ / Nj;
        int hop = (Nj / nLast_) * Q_;
        float w = 1.0f / wf_;
        if (sharedHop_) {
            hop = Q_;
            count = H / Q_;
            // Nj / Q blocks overlap (not a whole number in general: rounded
            // down, the narrow bands would come out louder at some rates).
            w = static_cast<float>(Q_) / static_cast<float>(Nj);
        }
        if (lambda200) w = sharedHop_ ? static_cast<float>(Nj / Q_) * 0.25f : 1.5f;
        float J = 1.0f;
        period_[j] = -1.0f;
        int s = 0;
        for (int sub = 0; sub < count; ++sub) {
            // The split's window goes on as the block is read, unless layout P
            // first cuts an attack out of it.
            const bool cut = lambda200 && attackPlacing && m > 1.0;
            // An overlap-added band whose placed attack lies ahead in this block.
            const bool splice = !lambda200 && attackPlacing && alignShift_[j] != 0 &&
                                lockedAttack_[j] >= intReadPos_[j] + offset_[j];
            const bool windowed = split && !cut && !splice;
            if (windowed)
                ReadInputWindowed(blockPtr_.data(), Nj, intReadPos_[j] + offset_[j], bandWelch_[j].data(),
                                  idle_ ? Nj / 2 : 0, userData);
            else
                ReadInput(blockPtr_.data(), Nj, intReadPos_[j] + offset_[j], userData);
            if (cut) CutBeforeAttack(j, Nj);
            if (splice) SpliceBeforeAttack(j, Nj, userData);
            // Several bands read between samples: a tone two bands share then
            // stays in phase in both through their jumps.
            const double between = multiBand ? readPos_[j] - std::floor(readPos_[j]) : 0.0;
            if (split) BandSplit(j, channels_, formantActive, between, windowed);
            if (!lambda200) {
                // The channels' sum (the period search does not tell the sign of a zero).
                float* mix = mix_.data();
                if (channels_ == 1) {
                    std::copy(blockPtr_[0], blockPtr_[0] + Nj, mix);
                } else {
                    const float *b0 = blockPtr_[0], *b1 = blockPtr_[1];
                    for (int i = 0; i < Nj; ++i) mix[i] = b0[i] + b1[i];
                }
                for (int c = 2; c < channels_; ++c) {
                    const float* b = blockPtr_[c];
                    for (int i = 0; i < Nj; ++i) mix[i] += b[i];
                }
                J = EstimatePeriod(j);
                if (multiBand) J = PartialPeriod(j, J, intReadPos_[j] + offset_[j]);
            }
            if (J <= 0.0f) J = 1.0f;
            period_[j] = J;
            if (J > 0.0f) lastPeriod_[j] = J;
            const int advance = static_cast<int>(intReadPos_[j] - lastAnalysed_[j]);
            // Layout P keeps the shape of a placed attack while it passes through
            // its blocks (read at unit speed then).
            const bool keepShape = lambda200 && attackPlacing && lockedAttack_[j] >= intReadPos_[j] + offset_[j];
            for (int c = 0; c < channels_; ++c) {
                StretchBand& band = *bands_[c][j];
                band.SetKeepShape(keepShape);
                float res = band.Analyze(blockPtr_[c], advance);
                if (lambda200) {
                    J = std::fabs(res);
                    while (J > 300.0 * rs_) J *= 0.5f;
                    if (J < 1.0f) J = 1.0f;
                }
                band.Synthesize(time_, pitch_, blockPtr_[c], hop, bands_[0][j].get());
                AddScaled(blockPtr_[c], bandGain_ * w, hopOut[c] + s, std::min(hop, H - s));
            }
            lastAnalysed_[j] = intReadPos_[j];
            s += hop;
            double& A = readPos_[j];
            double& B = idealPos_[j];
            A += hop;
            B += hop / m;
            const double unjumped = A;
            const int64_t placed = lockedAttack_[j];
            if (attackPlacing) {
                PlaceRead(j, m, J, userData);
            } else {
                // Back or ahead by whole periods once it strays half a period, so
                // that it stays centred on the ideal position.
                A -= J * std::round((A - B) / J);
            }
            // Where this band reads against where its next block is heard.
            const double heard = outputClock_ + s;
            if (multiBand && A != unjumped && lockedAttack_[j] == placed) {
                // A jump of a band whose strongest partial is also the one of a
                // neighbour that holds more of it (a tone at their edge) lands
                // where that partial is in phase with the neighbour, so that the
                // two add up whole. The two bands see the partial over blocks of
                // different lengths: a gliding tone's estimates differ by a few
                // per cent there (notes a semitone apart differ by six).
                const double f = partialHz_[j];
                int lead = -1;
                for (int n : {j - 1, j + 1}) {
                    if (n < 0 || n >= bandCount_ || f <= 0.0 || partialHz_[n] <= 0.0) continue;
                    if (std::fabs(f - partialHz_[n]) >= 0.03 * f || partialPower_[n] <= partialPower_[j]) continue;
                    if (lead < 0 || partialPower_[n] > partialPower_[lead]) lead = n;
                }
                if (lead >= 0) {
                    const double P = rate_ / f;
                    double d = lag_[lead] - (A + offset_[j] - heard);
                    d -= P * std::floor(d / P + 0.5);
                    A += d;
                }
            }
            lag_[j] = A + offset_[j] - heard;
            intReadPos_[j] = static_cast<int64_t>(std::floor(A));
        }
    }

    outputClock_ += H;
    if (pitchCorrection_) ApplyPitchCorrection();
    if (!changedWhileRunning_) {
        totalOutput_ += H;
        for (int j = 0; j < bandCount_; ++j) idealPos_[j] = totalOutput_ / m;
    }
    if (idle_) {
        const float r = correctionRatio_;
        const float start = hopCounter_ * N0_ / wf_;
        for (int c = 0; c < channels_; ++c) {
            float* h = hopOut[c];
            const float* f = fadePtr_[c];
            for (int l = 0; l < H; ++l) {
                float K = (start + l) / (N0_ * r);
                h[l] = (1.0f - K) * f[l] + K * h[l];
            }
        }
    }

    // Pitch resampling (windowed-sinc: a linear interpolation, which layout P
    // once used, dulls the highs and mirrors them back down).
    int produced = H;
    for (int c = 0; c < channels_; ++c) {
        pitchResampler_[c].SetRatio(H, H / pitch_);
        int n = 0;
        pitchResampler_[c].Process(hopOut[c], blockPtr_[c], H, &n, 0);
        std::copy(blockPtr_[c], blockPtr_[c] + n, hopOut[c]);
        produced = n;
    }
    ++hopCounter_;
    idle_ = correctionRatio_ * wf_ > hopCounter_;
    hopRunning_ = false;
    return EndOfHop(produced, H / m);
}

// ----------------------------------------------------------------------------
// Process

int StretchCore::FillFrames(float** out, int n, int offset, void* userData)
{
    int i = 0;
    while (i < n) {
        if (hopReadPos_ >= hopCount_) {
            if (finished_) break;
            hopReadPos_ = 0;
            int count;
            if (transient_) {
                double p = constantCpu_ ? std::min(std::max(pitch_, 0.5), 2.0) : pitch_;
                count = transient_->Hop(hopOutPtr_.data(), userData, time_, p, this);
            } else {
                count = ProcessHop(hopOutPtr_.data(), userData);
            }
            if (count <= 0) {
                hopCount_ = 0;
                finished_ = true;
                break;
            }
            hopCount_ = count;
        }
        const int take = std::min(n - i, hopCount_ - hopReadPos_);
        for (int c = 0; c < channels_; ++c) {
            const float* h = hopOutPtr_[c] + hopReadPos_;
            float* o = out[c] + offset + i;
            for (int t = 0; t < take; ++t) o[t] = h[t] * outputGain_;
        }
        hopReadPos_ += take;
        i += take;
    }
    return i;
}

int StretchCore::Process(float** out, int n, void* userData)
{
    if (n < 1 || !out) return -1;
    for (int c = 0; c < channels_; ++c)
        if (!out[c]) return -1;
    for (int c = 0; c < channels_; ++c) std::fill(out[c], out[c] + n, 0.0f);
    if (!initialised_) return 0;
    if (!constantCpu_) return FillFrames(out, n, 0, userData);

    const double p = std::min(std::max(pitch_, 0.5), 2.0);
    const int u = std::max(1, static_cast<int>(n / p));
    for (int c = 0; c < channels_; ++c) {
        if (static_cast<int>(cpuOut_[c].size()) < u + 16) cpuOut_[c].resize(static_cast<size_t>(u) + 16, 0.0f);
        cpuOutPtr_[c] = cpuOut_[c].data();
        std::fill(cpuOutPtr_[c], cpuOutPtr_[c] + u, 0.0f);
        cpuResampler_[c].SetRatio(u, n);
    }
    const int got = FillFrames(cpuOutPtr_.data(), u, 0, userData);
    if (got == 0) return 0;
    int produced = 0;
    for (int c = 0; c < channels_; ++c) cpuResampler_[c].Process(cpuOutPtr_[c], out[c], got, &produced, n);
    return std::min(n, produced);
}
