// Stateless numeric helpers of the time-stretch library.
#pragma once

// Period of x in samples by autocorrelation over a/8 lags (r holds a/8 + 1
// floats of scratch, x at least a - 1 samples). 0 when no period is found.
float StretchPitchEstimate(int a, const float* x, float* r);

// Resamples `count` samples of src to n samples of dst by linear interpolation.
void StretchDecimate(const float* src, float* dst, int count, int n);

// In-place biquad low-pass. passes 0: one forward pass; passes > 0: that many
// forward-and-backward pairs (zero phase).
void StretchLowpass(float* x, int count, float cutoff, float q, float rate, int passes);

// Scratch for StretchFormantShift: three arrays of at least N/2 floats each.
struct StretchFormantScratch {
    float* magnitude;
    float* envelope;
    float* ratio;
};

// The formant warp as a gain per bin: from the magnitudes of a half spectrum
// (bins 0..N/2-1), the factor that moves its spectral envelope by formantRatio
// (a bin's new magnitude is ratio x its magnitude, its phase kept). envelope
// is scratch of N/2 floats.
void StretchFormantRatio(const float* magnitude, int N, float formantRatio, float rs, float* envelope,
                         float* ratio);

// Warps the spectral envelope of the half spectrum (interleaved bins 0..N/2-1)
// by formantRatio while keeping each bin's phase.
void StretchFormantShift(float* spectrum, int N, float formantRatio, float rs,
                         const StretchFormantScratch& scratch);

// Spectral peaks of magnitudes[0..half]: entry 0 is bin 0, then every bin from
// 1 to `highest` that exceeds both neighbours by more than 0.001, then the sentinel
// `half` (peaks holds count + 1 entries). regions[e] is the first bin of peak
// e's region: the deepest bin between two peaks when it lies below both, else
// their midpoint; regions[count] = half. Returns count.
int StretchFindPeaks(const float* magnitude, int half, int* peaks, int* regions, int highest);
