// Polyphase windowed-sinc resampler with a settable ratio (one channel).
#pragma once

#include <vector>

class StretchResampler {
public:
    // qualityCode 300 (and the constant-CPU path): 100 phases x 4 taps; else 500 x 12.
    explicit StretchResampler(int qualityCode = 303) : quality_(qualityCode) {}

    // Input frames per output frame = inputFrames / outputFrames. Designs the
    // coefficient table on first use. Returns 0.
    int SetRatio(double inputFrames, double outputFrames);

    // Converts n input samples. `produced` receives the output count; with
    // cap >= 1 at most cap - 1 outputs are counted (later ones overwrite
    // out[cap - 1]). `out` must hold the outputs (about n / ratio + 2).
    void Process(const float* in, float* out, int n, int* produced, int cap);

    // Forgets the phase and the history.
    void Reset();

    int Phases() const { return phases_; }
    int Taps() const { return taps_; }
    int DesignLength() const { return designLength_; }

private:
    void Design(int length);

    int quality_;
    double ratio_ = 1.0;
    int phases_ = 0;
    int taps_ = 0;
    int designLength_ = -1;
    double phase_ = 0.0;
    int centre_ = 0;  // the tap that phase 0 passes whole
    double step_ = 0.0;
    std::vector<float> history_;
    std::vector<float> table_;  // phases_ rows of taps_ coefficients
};
