// One channel of one band of the time-stretch library: turns one input block per
// sub-hop into one hop of output, by windowed overlap-add of grains (time-domain
// mode) or by phase-vocoder resynthesis with phases locked to spectral peaks.
#pragma once

#include <vector>

#include "stretchfft.h"

class StretchBand {
public:
    StretchBand(float rate, int size) : rate_(rate), size_(size) {}
    ~StretchBand();
    StretchBand(const StretchBand&) = delete;
    StretchBand& operator=(const StretchBand&) = delete;

    // Builds the windows and arrays: 0, -1 when already initialised, -108 on
    // allocation failure (then Analyze returns 0 and Synthesize does nothing).
    int Init();

    // full: clears the overlap-add accumulator and marks the first frame; with
    // clearAnalysis also the analysis and synthesis phases and magnitudes, so the
    // processor behaves as a new one.
    void Reset(bool full, bool clearAnalysis = false);

    // Analyses `size` samples of block; advance = input frames since the previous
    // block (0 counts as 1). Returns a period in samples (rate / strongest peak).
    float Analyze(const float* block, int advance);

    // Writes `hop` output samples to out. `reference` is channel 0's processor of
    // the same band (itself for channel 0).
    void Synthesize(double time, double pitch, float* out, int hop, const StretchBand* reference);

    void SetTimeDomainMode(bool on) { timeDomainMode_ = on; }
    void SetLambda200Mode(bool on) { lambda200Mode_ = on; }
    // Phase-vocoder mode: while set, Synthesize takes the block's own phases, so
    // that the output keeps the block's shape (an attack passing through).
    void SetKeepShape(bool on) { keepShape_ = on; }
    bool IsInitialised() const { return initialised_; }
    int Size() const { return size_; }
    // Phase-vocoder mode: the frequency of the last frame's strongest peak in
    // Hz (0: none).
    float StrongestHz() const { return strongestHz_; }

    // Inspection (tests).
    int PeakCount() const { return peakCount_; }
    const int* Peaks() const { return peaks_.data(); }
    const int* RegionStarts() const { return regionStart_.data(); }
    const float* Frequencies() const { return frequency_.data(); }

private:
    float rate_;
    int size_;
    StretchFftContext transform_;
    std::vector<float> analysisWindow_, synthesisWindow_, crossfadeWindow_;
    std::vector<float> accumulator_;
    std::vector<float> magnitude_, smoothedMagnitude_, frequency_, frame_;
    std::vector<float> previousPhase_, phase_, synthesisPhase_;
    float meanMagnitude_ = 0.0f;
    float smoothedMean_ = 0.0f;
    float strongestHz_ = 0.0f;
    bool frameRising_ = false;
    std::vector<int> regionStart_, peaks_;
    int peakCount_ = 0;
    bool initialised_ = false;
    bool firstFrame_ = true;
    bool timeDomainMode_ = false;
    bool lambda200Mode_ = false;
    bool keepShape_ = false;
    bool shapeKept_ = false;  // keepShape_ as the last synthesis had it
    // Each bin's level before the attack that the frames now keep in shape.
    std::vector<float> heldMagnitude_;
    float heldMax_ = 0.0f;  // the strongest of them
    // A peak this much louder than its bin was before the attack came with it;
    // one weaker than this share of the strongest held level goes with it too
    // (the attack's shape in the weak bins keeps the round trips clean).
    static constexpr float kHeldGrowth = 1.5f;
    static constexpr float kHeldShare = 0.5f;
};
