// Complex transform pair on interleaved data (re, im per bin), sizes 2^4..2^20.
#pragma once

struct StretchFftContext {
    int log2Size = 0;
    int size = 0;
    float* cosineTable = nullptr;  // N/4 + 1 entries of cos(2 pi i / N)
};

// Sets ctx->log2Size from N; returns 1 (table untouched) when N is not a power of
// two in 2^4..2^20, else fills N/4 + 1 entries of `table` and returns 0.
int StretchMakeCosineTable(StretchFftContext* ctx, int N, float* table);

// Makes the context ready for size N (no work when it already is). Returns false
// when N is not a supported size or memory is short.
bool StretchFftResize(StretchFftContext* ctx, int N);
void StretchFftFree(StretchFftContext* ctx);

// `count` consecutive in-place transforms of size 2^log2Size, natural order in
// and out. Forward: X[k] = sum x[n] e^(-2 pi i kn/N), unscaled. Inverse: scaled
// by 1/N.
void StretchFftForward(float* data, int log2Size, int count, const float* cosineTable);
void StretchFftInverse(float* data, int log2Size, int count, const float* cosineTable);

// Filters two real signals at once with a real, even frequency response: re
// and im (N floats each, the context's size) hold the two signals and receive
// the results. The response comes as N/2 weights for bins 0..N/2-1 (mirrored to
// the negative frequencies; the Nyquist bin is dropped), prepared once by
// StretchFftPermuteMask into N floats.
void StretchFftPermuteMask(const StretchFftContext* ctx, const float* halfMask, float* permuted);
// The same for a full response of N real weights (bins 0..N-1, Nyquist included).
void StretchFftPermuteResponse(const StretchFftContext* ctx, const float* response, float* permuted);
//
// `live` (optional, from StretchFftMaskLive: N + 1 prefix counts of the nonzero
// permuted weights) lets the transforms skip the butterflies of blocks that only
// feed or only hold zero-weighted bins. The results are the same values; only
// the sign of an exact zero may differ, so leave it out where that matters.
void StretchFftMaskLive(const StretchFftContext* ctx, const float* permutedMask, int* live);
//
// `used` (optional): the signals are taken as zero from that sample on (whatever
// re and im hold there), and only the results before it are wanted; at most
// N/2 lets the transforms leave out the zeros and the results past N/2 (which
// are then left undefined).
//
// `extras` (optional): weightsIm makes the weights complex (permutedMask the
// real parts, weightsIm the imaginary parts, permuted alike; a real filter such
// as a fractional delay has conjugate weights at bins k and N - k, which keeps
// both signals real). spectrumRe and spectrumIm receive the joint spectrum
// before the weights, permuted like them (bin k at StretchFftReverse()[k]),
// wherever `live` marks bins.
struct StretchFilterExtras {
    const float* weightsIm = nullptr;
    float* spectrumRe = nullptr;
    float* spectrumIm = nullptr;
};
void StretchFftFilterPair(const StretchFftContext* ctx, const float* permutedMask, float* re, float* im,
                          const int* live = nullptr, int used = 0, const StretchFilterExtras* extras = nullptr);

// Transforms in split form for callers that work on the bins in between (the
// formant warp). StretchFftForwardPair: the joint spectrum Z = FFT(x0 + i x1) of
// two real signals of `used` samples, each times `window` (zeros after them; x1
// may be null for a zero signal), into re and im (N floats each, the context's
// size), bin k at reverse[k] (StretchFftReverse).
void StretchFftForwardPair(const StretchFftContext* ctx, const float* x0, const float* x1, const float* window,
                           int used, float* re, float* im);
// The permutation of the bins in split form: bin k is at reverse[k].
const int* StretchFftReverse(const StretchFftContext* ctx);
// StretchFftInversePair: from a spectrum in re and im (bins placed by
// StretchFftReverse, consumed), the first `used` samples of the real part into
// y0 and of the imaginary part into y1 (may be null), scaled by 1/N. `live`
// (optional, StretchFftMaskLive) marks where bins may be nonzero: the others
// must be zero. The same values as StretchFftInverse but for the sign of a zero.
void StretchFftInversePair(const StretchFftContext* ctx, float* re, float* im, const int* live, int used, float* y0,
                           float* y1);
