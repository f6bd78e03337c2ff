// The state and processing behind one time-stretch instance.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stretch.h"
#include "stretchband.h"
#include "stretchfft.h"
#include "stretchinputcache.h"
#include "stretchresampler.h"
#include "stretchtables.h"

class StretchTransientProcessor;

class StretchCore {
public:
    // Where the frames of layout P are heard when playing much slower, as a
    // share of half their size.
    static constexpr double kSpreadCentre = 0.92;
    static double CrossfadeCentre(int N, int hop);

    StretchCore(int channels, float rate, int quality);
    ~StretchCore();
    StretchCore(const StretchCore&) = delete;
    StretchCore& operator=(const StretchCore&) = delete;

    // Fills the band table and the quality flags.
    void Configure(int lambda, int quality);
    // Sizes and allocates everything; 0, -6 when already initialised, -108 when
    // memory is short, -3 without a read callback.
    int Init(StretchInputCallback callback);
    bool IsInitialised() const { return initialised_; }

    int Process(float** out, int n, void* userData);
    int ProcessHop(float** hopOut, void* userData);
    // Copies `frames` frames from absolute input frame `position` (frames before
    // the start are zeros). Positive while input lasts, 0 past its end.
    int ReadInput(float** dst, int frames, int64_t position, void* userData);
    // The same, each frame from `flat` on multiplied by window[i].
    int ReadInputWindowed(float** dst, int frames, int64_t position, const float* window, int flat, void* userData);

    int SetProperty(int id, double value);
    double GetProperty(int id) const;
    void ComputeReadOffsets();
    void Reset(bool full);
    // Ends the output where the input ends: a hop of `count` output frames that
    // stands for `inputSpan` input frames is cut where it passes the input's end;
    // 0 once the output has reached it.
    int EndOfHop(int count, double inputSpan);

    // Inspection (tests and the transient processor).
    int BandCount() const { return bandCount_; }
    int BandSize(int j) const { return size_[j]; }
    int BandOffset(int j) const { return offset_[j]; }
    int HopFrames() const { return hopFrames_; }
    float BandGain() const { return bandGain_; }
    int Channels() const { return channels_; }
    float Rate() const { return rate_; }
    double PitchRatio() const { return pitch_; }
    double TimeRatio() const { return time_; }
    bool ConstantCpu() const { return constantCpu_; }
    StretchInputCache& Cache() { return cache_; }

private:
    int FillFrames(float** out, int n, int offset, void* userData);
    // Band split of band j's block: its filter (times the formant warp), read
    // `advance` samples (less than one) later than the block starts; `windowed`:
    // the block already holds the band's window (as the read put it there).
    void BandSplit(int band, int channelsInBlock, bool formantActive, double advance, bool windowed);
    void BuildWeights(int band, bool formantActive, double advance);
    // The formant warp of this hop, from band 0's block (all bands use it).
    void FormantRatio(int channelsInBlock, bool windowed);
    // Band j's period made a whole number of periods of its strongest partial,
    // when that partial holds most of the band and the period is near one.
    float PartialPeriod(int band, float J, int64_t position);
    void UpdateMasks();
    void ShortResponse(int band);
    double HeardCentre(int band) const;
    // Attacks: ScanAttacks finds them in the input up to `upTo`; PlaceRead
    // moves band j's read position for its next block so that an attack is
    // heard once, where the time ratio wants it; CutBeforeAttack keeps an
    // attack out of layout P's blocks read before its place.
    void ScanAttacks(int64_t upTo, void* userData);
    void PlaceRead(int band, double m, double period, void* userData);
    void CutBeforeAttack(int band, int frames);
    // The overlap-added layouts: where band j's block read at `placed` (to
    // place attack t) matches, before the attack, what the band would have read
    // next (`natural`), within half its period: the shift (frames) that keeps a
    // held tone in phase across the placement.
    int AlignPlacement(int band, double natural, double placed, int64_t t, double period, void* userData);
    // The part of band j's block before its placed attack read `alignShift_`
    // frames later, joined to the attack by a short cross-fade.
    void SpliceBeforeAttack(int band, int frames, void* userData);
    // Band j's share of n samples (zero phase, in place; its edges as
    // second-order filters).
    void BandLimit(int band, float* x, int n);
    int SearchPositions(int limit);
    float EstimatePeriod(int band);
    float RefinePeriod(int band, int lag, int o);
    // The lag (with its fraction) and, in bestSum, its sum.
    float FinePeriod(int band, int centre, int o);
    void ApplyPitchCorrection();

    // Format and codes.
    int channels_;
    float rate_;
    double rs_;
    int lambda_ = 0;
    int quality_;
    double pitch_ = 1.0, time_ = 1.0, formant_ = 1.0;

    // Band table.
    int bandCount_ = 0;
    std::vector<int> baseSize_;
    std::vector<double> edge_;  // bandCount_ + 1 edges at 44100 Hz
    std::vector<int> size_;
    std::vector<double> scaledEdge_;
    float bandGain_ = 1.0f;
    double crossfadeCentre_ = 1.0;  // layout P: where a frame is heard, share of half its size
    float wf_ = 6.0f;
    bool sharedHop_ = false, trackedSearch_ = false, decimatedSearch_ = true;
    int transientOversampling_ = 4;
    std::vector<int> offset_;

    // Properties.
    bool timeDomainMode_ = true;
    bool constantCpu_ = false;
    bool pitchCorrection_ = false;
    float outputGain_ = 1.0f;
    double tuning_ = 440.0;
    float smoothing_ = 0.0f;
    bool correctionFormants_ = false;
    float targetFrequency_ = -1.0f;

    // Lifecycle.
    bool initialised_ = false;
    bool idle_ = true;
    bool changedWhileRunning_ = false;
    bool hopRunning_ = false;

    // Work buffers.
    int N0_ = 0, L_ = 0, Q_ = 0, hopFrames_ = 0, nLast_ = 0;
    std::vector<std::vector<float>> block_, fade_, hopOut_;
    std::vector<float*> blockPtr_, fadePtr_, hopOutPtr_;
    std::vector<float> mix_, decimation_, spectrum_, correlation_, lagSums_;
    std::vector<int> searchPositions_;
    std::vector<float> formantScratch_, ratio_;
    bool ratioReady_ = false;  // ratio_ holds this hop's formant warp
    StretchFftContext splitTransform_;
    std::vector<std::vector<float>> mask_;  // per band, N0/2 weights
    std::vector<std::vector<float>> permutedMask_;
    std::vector<std::vector<int>> maskLive_;  // prefix counts of the bins each split works out (its band and one bin on each side)
    std::vector<int> maskLo_, maskHi_;  // the bins each band's mask passes
    std::vector<int> searchStep_;
    // Bands of at most N0/4 frames split with a transform of twice their size:
    // their output only meets the band filter's impulse response within
    // +-(size - 1) frames, which the shorter transform holds whole.
    std::vector<StretchFftContext> shortTransform_;  // per band; size 0 where unused
    std::vector<std::vector<float>> shortResponse_;  // per band: permuted weights at that size
    std::vector<std::vector<float>> shortNatural_;   // the same in natural order
    // Per band: the weights of its block at its transform's size (permuted;
    // real and imaginary parts) when they differ from its filter alone.
    std::vector<std::vector<float>> weightRe_, weightIm_;
    std::vector<double> weightsAdvance_;  // per band: the fraction they read at (-1: none yet)
    std::vector<int64_t> weightsHop_;     // and the hop of the formant warp they hold (-1: none)
    // The joint spectrum of the last band split before its weights (permuted).
    std::vector<float> spectrumRe_, spectrumIm_;
    // Per band: the channel mix's spectrum over its bins at the previous block
    // (re, im) and where that block was read (-1: none).
    std::vector<std::vector<float>> lastBins_;
    std::vector<int64_t> lastBlock_;
    std::vector<int> binLo_, binHi_;  // per band: its bins at its transform's size
    std::vector<double> partialHz_;  // per band: its strongest partial when it holds the band (0: none)
    std::vector<float> partialPower_;  // and how much of it the band holds
    std::vector<double> lag_;  // per band: where it reads less where that is heard
    double outputClock_ = 0.0;  // output frames of the hops so far (before the pitch resampling)
    bool alignPending_ = true;  // the bands' first blocks start together
    std::vector<float> responseScratch_;  // per band: the period search looks at every n-th sample
    std::vector<std::vector<float>> bandWelch_;  // the Welch window sampled for each band's size
    std::vector<float> idleWindow_;  // band 0's window flat in its first half (fading in), for the formant warp
    std::vector<float> splitIm_;  // the zero second signal of a one-channel band split
    double maskPitch_ = -1.0;

    std::vector<std::vector<std::unique_ptr<StretchBand>>> bands_;  // [channel][band]
    std::vector<float> period_, lastPeriod_;
    std::vector<double> readPos_, idealPos_;
    std::vector<int64_t> intReadPos_, lastAnalysed_;
    int hopCounter_ = 0;
    int64_t totalOutput_ = 0;
    int hopCount_ = 0, hopReadPos_ = 0;
    double inputClock_ = 0.0;  // input frames represented by the output so far
    std::vector<int64_t> attacks_;       // input frames where attacks start, ascending
    int64_t scanPos_ = 0;                // the attack scan has looked at the input before this frame
    std::vector<float> scanEnergy_;      // energies of the last blocks scanned
    std::vector<std::vector<float>> scan_;  // per channel: the previous and the current block
    std::vector<float*> scanPtr_;
    bool scanEnded_ = false;
    std::vector<int64_t> lockedAttack_;  // per band: the last attack placed (-1: none)
    std::vector<int> alignShift_;        // per band: its placed attack's shift before the attack
    std::vector<std::vector<float>> splice_;  // per channel: the shifted read (N0 frames)
    std::vector<float*> splicePtr_;
    std::vector<float> alignScratch_;  // BandLimit's low-pass (2 N0 frames)
    bool finished_ = false;

    // Pitch correction.
    float correctionRatio_ = 1.0f;
    float semitone_[kStretchSemitoneCount];
    int8_t noise_[kStretchNoiseSize];

    // Resamplers and constant-CPU scratch.
    std::vector<StretchResampler> pitchResampler_, cpuResampler_;
    std::vector<std::vector<float>> cpuIn_, cpuOut_;
    std::vector<float*> cpuInPtr_, cpuOutPtr_;

    StretchInputCache cache_;
    std::unique_ptr<StretchTransientProcessor> transient_;
};
