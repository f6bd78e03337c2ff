// Single-band phase vocoder over all channels together that keeps attacks
// sharp: it detects onsets from the spectral entropy of a frame read ahead,
// reads the input at unit speed across an onset and resets the phases there.
#pragma once

#include <cstdint>
#include <vector>

#include "stretchfft.h"

class StretchCore;

class StretchTransientProcessor {
public:
    StretchTransientProcessor(float rate, int channels, int oversampling);
    ~StretchTransientProcessor();
    StretchTransientProcessor(const StretchTransientProcessor&) = delete;
    StretchTransientProcessor& operator=(const StretchTransientProcessor&) = delete;

    // The ratios this processor works with.
    static double ClampTime(double t) { return t < 0.5 ? 0.5 : (t > 4.0 ? 4.0 : t); }
    static double ClampPitch(double p) { return p < 0.5 ? 0.5 : (p > 2.0 ? 2.0 : p); }

    // Allocates everything: 0, or -108 when memory is short.
    int Init();
    void Reset(bool full);
    void SetConstantCpu(bool on) { constantCpu_ = on; }

    // Produces one hop into hopOut (per channel) and returns its frame count; 0
    // when the input has ended, -1 when not initialised. Input is read through
    // the core (its cache and constant-CPU pre-resampling).
    int Hop(float** hopOut, void* userData, double time, double pitch, StretchCore* core);

    // Inspection (tests).
    int TransformSize() const { return N_; }
    int64_t ReadPosition() const { return readPos_; }
    double IdealPosition() const { return idealPos_; }
    int OnsetCount() const { return onsets_; }

private:
    // jumped: the frame was not read one hop after the one before (an attack
    // placed); the frequencies then keep to what the bins held.
    void Analyse(const float* spectrum, float* magnitude, float* prevPhase, float* phase, float* frequency, int d,
                 bool jumped);
    void ArrangeZeroPhase(const float* in, float* out) const;
    // Offset of the strongest energy rise in the first `frames` searched frames.
    int LocateAttack(int frames) const;

    float rate_;
    int channels_;
    int N_ = 0, m_ = 1, F_ = 0;
    float w_ = 1.0f, h_ = 1.0f;
    int64_t readPos_ = 1, prevReadPos_ = 0;
    double idealPos_ = 1.0;
    float smoothed_ = 0.0f, prevSmoothed_ = 0.0f, prevSign_ = 1.0f;
    bool initialised_ = false, processed_ = false, firstHop_ = true, constantCpu_ = false;
    int onsets_ = 0;
    double outClock_ = 0.0;       // output (before pitch resampling) at the accumulator's start
    double outFraction_ = 0.0;    // output frames owed by the rounding of earlier hops
    bool attackPending_ = false;  // an attack was detected and waits for its frame
    int64_t pendingAttack_ = 0;   // its input position
    int holdHops_ = 0;            // hops still read at unit speed across a placed attack
    bool placedAny_ = false;
    int64_t lastPlaced_ = 0;      // the attack placed last

    std::vector<float> bh_, hann_;
    float meanBH_ = 0.0f, meanHann_ = 0.0f;
    // Per channel.
    std::vector<std::vector<float>> cur_, look_, spec_, prevPhase_, synPhase_, freq_, mag_, phase_, acc_;
    std::vector<std::vector<float>> search_;  // one hop before the look-ahead frame, then the frame
    std::vector<float*> curPtr_, lookPtr_, searchPtr_;
    // Mono.
    std::vector<float> monoFrame_, monoSpec_, monoPrevPhase_, monoSynPhase_, monoFreq_, monoMag_, monoPhase_;
    std::vector<int> peaks_, regions_;
    StretchFftContext lookTransform_, transform_;
};
