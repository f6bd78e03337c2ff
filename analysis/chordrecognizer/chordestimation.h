// The per-frame stages of the whole-song chord analysis: tuning shift,
// whitening, the 24-value bass-and-treble chroma (through non-negative least
// squares or a plain note mapping) and the chord saliences of a frame.
#pragma once

#include "chorddictionary.h"

#include <array>
#include <vector>

namespace chordrec {

// A shift in log-frequency bins: the whole part and the fraction (0 to 1).
struct TuningShift {
    int whole = 0;
    float fraction = 0;
};

// The shift for a tuning phase given as a fraction of a full turn (-0.5 to
// 0.5): three bins per turn.
TuningShift ShiftFromPhase(float turnFraction);

// The phase (fraction of a turn) of three phase sums against the sines and
// cosines of 0, 2pi/3 and 4pi/3.
float TuningPhase(const std::vector<float>& sums, const std::vector<float>& sines,
                  const std::vector<float>& cosines);

// The frame (256 values) moved by the shift with linear interpolation; the
// two lowest and three highest bins become 0.
void TuneFrame(std::vector<float>& frame, TuningShift shift);

// Removes the running mean (window: the 19-tap smoothing window) and divides
// by the running deviation raised to the power whitening; below-mean bins
// become 0. Reports a negative result on stderr.
void WhitenFrame(std::vector<float>& frame, const std::vector<float>& window, float whitening);

// Weights of the 84 notes in the treble and bass chroma.
float TrebleWeight(int note);
float BassWeight(int note);

using Chroma = std::array<float, 24>;  // 12 bass, then 12 treble, from A

// Work space of the least-squares fit, reused from frame to frame.
struct NnlsWork {
    std::vector<float> matrix, target, solution, dual, zz;
    std::vector<int> index, candidates;
};

// The shares of a note's energy that the least-squares fit of whitened
// spectra leaves on the note's third harmonic (a twelfth above, 19
// semitones) and fifth harmonic (two octaves and a major third above, 28
// semitones). In a triad the third's third harmonic lands on the seventh and
// the root's fifth harmonic on the major third: left in, they make triads
// look like seventh chords, hide real sevenths and turn Dm7 into D7.
struct HarmonicLeakage {
    float twelfth = 0;
    float seventeenth = 0;
};
// What the chord analysis takes out.
constexpr HarmonicLeakage kChordLeakage{0.4f, 0.1f};

// The chroma of one tuned, whitened frame. noteDictionary: 84 x 256 note-major.
// leakage: the shares taken from each note for the notes below it, before
// the notes are folded into pitch classes (none by default).
Chroma FrameChroma(const std::vector<float>& frame, bool useNnls, const std::vector<float>& noteDictionary,
                   NnlsWork& work, HarmonicLeakage leakage = HarmonicLeakage());

// The normalised chord saliences of a chroma (row sized to the dictionary).
// Computed in the log domain, so loud dense music cannot overflow.
void ChordSaliences(const Chroma& chroma, const ChordDictionary& dictionary, std::vector<double>& row);

}  // namespace chordrec
