// The log-frequency side of the chord recogniser: the 256 bin centres (three
// bins per semitone from MIDI 20), the kernel that maps an FFT magnitude
// spectrum onto them, the 84-note dictionary of harmonic profiles that the
// least-squares step fits to each frame, and the edge-holding smoothing used
// for spectral whitening. Plain functions, no state.
#pragma once

#include <vector>

namespace chordrec {

constexpr int kLogFreqBins = 256;
constexpr int kNoteCount = 84;  // MIDI 21 (A0) to 104 (G#7)

// Centre frequency in Hz of log-frequency bin b (0 to 255).
double LogFreqBinCentre(int bin);

// Fills matrix (256 rows of blockSize / 2 floats, row-major) with the kernel
// for an integer sample rate and an FFT of blockSize points.
void BuildLogFreqKernel(int sampleRate, int blockSize, std::vector<float>& matrix);

// Adds the harmonic profiles of the 84 notes (note-major, 256 values each) for
// spectral shape s into dictionary, which must hold 84 * 256 floats.
void BuildNoteDictionary(float* dictionary, float spectralShape);

// Smooths x (256 values) with the odd-length kernel h; the ends hold the
// nearest fully computed value. Always returns 256 values.
std::vector<float> ConvolveWithEdgeHold(std::vector<float> x, std::vector<float> h);

}  // namespace chordrec
