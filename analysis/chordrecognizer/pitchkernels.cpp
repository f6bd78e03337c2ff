// Log-frequency kernel, note dictionary and edge-holding smoothing.
#include "pitchkernels.h"

#include <cmath>

namespace chordrec {

namespace {
// kPi is written out in full here rather than taken from a library constant.
constexpr double kPi = 3.14159265358979323846;
constexpr int kOversampling = 80;  // points per FFT bin when building the kernel
}  // namespace

// There are three bins per semitone, starting from MIDI 20. Bin 147 is midi 69, third 0, so 440
// Hz; bin 0 is 49 semitones lower, about 26 Hz. The last bin takes the fixed value instead of the
// formula.
double LogFreqBinCentre(int bin)
{
    if (bin >= kLogFreqBins - 1)
        return 440.0 * std::pow(2.0, 2.999988);
    const int midi = 20 + bin / 3;
    const int third = bin % 3;
    const float semitones = float(third) * 0.33333334f + float(midi) - 69.0f;
    return 440.0 * std::pow(2.0, double(semitones) * 0.083333333333);
}

void BuildLogFreqKernel(int sampleRate, int blockSize, std::vector<float>& matrix)
{
    const int half = blockSize / 2;
    const double spacing = double(sampleRate) / double(blockSize);
    const double fftWidth = double(sampleRate) * 2.0 / double(blockSize);

    std::vector<float> fftFreq(half);
    for (int k = 0; k < half; ++k)
        fftFreq[k] = float(k * spacing);
    const double fineSpacing = spacing / kOversampling;
    std::vector<float> fineFreq(size_t(kOversampling) * half);
    std::vector<float> fineLog2(fineFreq.size());
    for (size_t j = 0; j < fineFreq.size(); ++j) {
        fineFreq[j] = float(double(j) * fineSpacing);
        fineLog2[j] = std::log2(fineFreq[j]);
    }
    std::vector<float> centre(kLogFreqBins), centreLog2(kLogFreqBins);
    for (int b = 0; b < kLogFreqBins; ++b) {
        centre[b] = float(LogFreqBinCentre(b));
        centreLog2[b] = std::log2(centre[b]);
    }
    // Raised cosine one FFT bin wide on each side of bin 1.
    const int span = 2 * kOversampling;
    // Built once over fine points 0 to 159: it is 1 at FFT bin 1 and falls to 0 one bin spacing
    // away (fftWidth / 2). Each FFT bin k reuses it from fine point 80(k-1), so it stays centred
    // on fftFreq[k].
    std::vector<float> fftWindow(span, 0.0f);
    for (int m = 0; m < span; ++m) {
        const double d = double(fineFreq[m]) - double(fftFreq[1]);
        if (std::fabs(d) <= fftWidth / 2)
            fftWindow[m] = float(0.5 * std::cos(2 * kPi * d * (1 / fftWidth)) + 0.5);
    }

    matrix.assign(size_t(kLogFreqBins) * half, 0.0f);
    const double up = std::pow(2.0, 0.084), down = std::pow(2.0, -0.168);
    const float ln2Over36 = float(std::log(2.0) / 36);
    // k starts at 1, so column 0 stays zero. Rows are log bins and columns are FFT bins.
    for (int k = 1; k < half; ++k) {
        for (int b = 0; b < kLogFreqBins; ++b) {
            const double c = centre[b];
            if (!(c * up + fftWidth > fftFreq[k] && fftFreq[k] > c * down - fftWidth))
                continue;
            float sum = matrix[size_t(b) * half + k];
            const int first = kOversampling * (k - 1);
            for (int j = first; j < first + span; ++j) {
                // x is the distance from the log bin's centre, counted in log bins (36 per
                // octave), and the response is a raised cosine over |x| <= 1. The 0 Hz point,
                // whose log2 is minus infinity, is dropped.
                const float x = (centreLog2[b] - fineLog2[j]) * -36.0f;
                if (std::fabs(x) > 1.0f || fineFreq[j] <= 0)
                    continue;
                const float u = float(0.5 * std::cos(kPi * x) + 0.5);
                // Dividing by f ln2 / 36 multiplies by dx/df, which gives low frequencies more
                // weight per Hz.
                const float v = u / (ln2Over36 * fineFreq[j]);
                sum += v * fftWindow[j - first];
            }
            matrix[size_t(b) * half + k] = sum;
        }
    }
}

// Adds rather than assigns, so dictionary must start zeroed. Fundamentals sit at 4 + 3n in the
// 1-based units of d, which is index 3 + 3n: note 0 lands on bin 3, MIDI 21.
void BuildNoteDictionary(float* dictionary, float spectralShape)
{
    for (int n = 0; n < kNoteCount; ++n) {
        const float root = float(4 + 3 * n);
        float* profile = dictionary + size_t(n) * kLogFreqBins;
        for (int h = 1; h <= 20; ++h) {
            // Harmonic h lies 36·log2(h) bins higher, with amplitude s^(h-1); note 0's second
            // harmonic peaks at index 39. Positions past the last bin add nothing.
            const float position = float(std::log(double(h)) / std::log(2.0) * 36 + root);
            const float amplitude = std::pow(spectralShape, float(h - 1));
            for (int i = 0; i < kLogFreqBins; ++i) {
                const float d = float(i + 1) - position;
                if (std::fabs(d) <= 1.5f)
                    profile[i] += float(0.5 * std::cos(2 * kPi * d * 0.33333334f) + 0.5) * amplitude;
            }
        }
    }
}

std::vector<float> ConvolveWithEdgeHold(std::vector<float> x, std::vector<float> h)
{
    const int n = int(x.size());
    const int m = int(h.size());
    const int half = m / 2;
    std::vector<float> out(kLogFreqBins, 0.0f);
    // Returns all zeros for an empty h, an h not shorter than x, or an x over 256 values. A
    // shorter x leaves out[n..255] at zero.
    if (m == 0 || m >= n || n > kLogFreqBins)
        return out;
    // Only full overlaps are computed, with h applied reversed. With m = 5 (half 2) this fills
    // out[2..n-3]; the holds below then copy out[2] into out[0..1] and out[n-3] into
    // out[n-2..n-1].
    for (int i = m - 1; i < n; ++i) {
        float sum = 0;
        for (int f = 0; f < m; ++f)
            sum += h[f] * x[i - f];
        out[i - half] = sum;
    }
    for (int k = 0; k < half; ++k)
        out[k] = out[half];
    for (int k = n - half; k < n; ++k)
        out[k] = out[n - half - 1];
    return out;
}

}  // namespace chordrec
