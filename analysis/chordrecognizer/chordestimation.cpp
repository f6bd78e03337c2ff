// Tuning, whitening, chroma and saliences of single frames.
#include "chordestimation.h"

#include "pitchkernels.h"
#include "nnls.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace chordrec {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Both weight tables hold their values rounded to six decimals.
std::array<float, kNoteCount> MakeWeights(bool bass)
{
    // Zero-initialised, so any bass note from 37 up keeps weight 0.
    std::array<float, kNoteCount> weights{};
    for (int j = 0; j < kNoteCount; ++j) {
        double w = 0;
        // Treble is a raised cosine over all kNoteCount notes: 0.5 - 0.5cos(2pi(j+0.5)/N) is near
        // 0 at both ends and 1 at the middle.
        if (!bass)
            w = 0.5 - 0.5 * std::cos(2 * kPi * (j + 0.5) / kNoteCount);
        else if (j < 37)
            w = 0.5 - 0.5 * std::cos(2 * kPi * (j + 0.5) * 3 / 112);
        // Rounds to six decimals: w*1e6 is rounded to an integer, then divided back.
        weights[j] = float(std::round(w * 1e6) / 1e6);
    }
    return weights;
}

const std::array<float, kNoteCount>& TrebleWeights()
{
    // Function-local static, built once on the first call; C++11 makes this first initialisation
    // thread-safe.
    static const std::array<float, kNoteCount> weights = MakeWeights(false);
    return weights;
}

const std::array<float, kNoteCount>& BassWeights()
{
    static const std::array<float, kNoteCount> weights = MakeWeights(true);
    return weights;
}

// Note energies of a frame through the least-squares fit of the candidate
// notes' dictionary columns.
void NnlsNoteEnergies(const std::vector<float>& frame, const std::vector<float>& noteDictionary, NnlsWork& work,
                      std::array<float, kNoteCount>& energy)
{
    // Only notes with positive energy in their three central bins (3j+2 to 3j+4 of the 256) enter
    // the fit; the others keep whatever the caller put in energy.
    work.candidates.clear();
    for (int j = 0; j < kNoteCount; ++j)
        if (frame[3 * j + 2] + frame[3 * j + 3] + frame[3 * j + 4] > 0)
            work.candidates.push_back(j);
    const int count = int(work.candidates.size());
    // With no candidates the solver is not run and energy is left unchanged.
    if (count == 0)
        return;
    // The matrix holds one contiguous column of kLogFreqBins values per candidate, copied out of
    // the note-major dictionary in candidate order.
    work.matrix.resize(size_t(kLogFreqBins) * count);
    for (int c = 0; c < count; ++c) {
        const float* column = noteDictionary.data() + size_t(work.candidates[c]) * kLogFreqBins;
        std::copy(column, column + kLogFreqBins, work.matrix.begin() + size_t(c) * kLogFreqBins);
    }
    // The solver works on its own copy of the frame, so the const frame is not touched.
    work.target.assign(frame.begin(), frame.end());
    work.solution.assign(count, 0.0f);
    work.dual.assign(count, 0.0f);
    work.zz.assign(kLogFreqBins, 0.0f);
    work.index.assign(count, 0);
    float rnorm = 0;
    int mode = 0;
    SolveNnls(work.matrix.data(), kLogFreqBins, kLogFreqBins, count, work.target.data(), work.solution.data(), &rnorm,
              work.dual.data(), work.zz.data(), work.index.data(), &mode);
    // Solution c belongs to note candidates[c]; notes that were not candidates are not written.
    for (int c = 0; c < count; ++c)
        energy[work.candidates[c]] = work.solution[c];
}

}  // namespace

TuningShift ShiftFromPhase(float turnFraction)
{
    // Three bins per turn. For example, a turnFraction of -0.2 gives sigma -0.6, whole -1 and
    // fraction 0.4.
    const float sigma = turnFraction * 3.0f;
    TuningShift shift;
    const float whole = std::floor(sigma);
    shift.whole = int(whole);
    shift.fraction = sigma - whole;
    return shift;
}

float TuningPhase(const std::vector<float>& sums, const std::vector<float>& sines, const std::vector<float>& cosines)
{
    // Projects the three sums onto the plane; atan2 yields (-pi, pi], so the result lies in (-0.5,
    // 0.5].
    float x = 0, y = 0;
    for (int k = 0; k < 3; ++k) {
        x += sums[k] * cosines[k];
        y += sums[k] * sines[k];
    }
    const float angle = std::atan2(y, x);
    return float(angle / (2 * kPi));
}

void TuneFrame(std::vector<float>& frame, TuningShift shift)
{
    std::vector<float> tuned(kLogFreqBins, 0.0f);
    const int i = shift.whole;
    const float f = shift.fraction;
    // A phase in -0.5 to 0.5 gives whole from -2 to 1. Reads then stay between bin 0 (k = 2, i =
    // -2) and bin kLogFreqBins-2 (k = kLogFreqBins-4, i = 1, plus 1).
    for (int k = 2; k < kLogFreqBins - 3; ++k)
        tuned[k] = (1 - f) * frame[k + i] + f * frame[k + i + 1];
    // The swap replaces the frame, so bins outside the loop come out as 0.
    frame.swap(tuned);
}

void WhitenFrame(std::vector<float>& frame, const std::vector<float>& window, float whitening)
{
    // mean is the windowed local mean; deviation is the windowed mean of squared differences,
    // square-rooted below.
    const std::vector<float> mean = ConvolveWithEdgeHold(frame, window);
    std::vector<float> square(kLogFreqBins);
    for (int j = 0; j < kLogFreqBins; ++j)
        square[j] = (frame[j] - mean[j]) * (frame[j] - mean[j]);
    std::vector<float> deviation = ConvolveWithEdgeHold(square, window);
    bool negative = false;
    for (int j = 0; j < kLogFreqBins; ++j) {
        deviation[j] = std::sqrt(deviation[j]);
        // Where the local deviation is 0, the bin is left with its raw value, not mean-removed.
        if (deviation[j] > 0) {
            const float above = frame[j] - mean[j];
            // whitening 0 leaves plain mean removal with clipping at 0; whitening 1 also divides
            // by the local deviation.
            frame[j] = above > 0 ? above / std::pow(deviation[j], whitening) : 0.0f;
        }
        negative = negative || frame[j] < 0;
    }
    if (negative)
        std::cerr << "ERROR: negative value in logfreq spectrum" << std::endl;
}

float TrebleWeight(int note) { return TrebleWeights()[note]; }

float BassWeight(int note) { return BassWeights()[note]; }

Chroma FrameChroma(const std::vector<float>& frame, bool useNnls, const std::vector<float>& noteDictionary,
                   NnlsWork& work, HarmonicLeakage leakage)
{
    Chroma chroma{};
    // A frame with no positive bin yields the zero chroma without any note analysis.
    if (std::none_of(frame.begin(), frame.end(), [](float v) { return v > 0; }))
        return chroma;
    std::array<float, kNoteCount> energy{};
    if (useNnls) {
        NnlsNoteEnergies(frame, noteDictionary, work, energy);
    } else {
        for (int j = 0; j < kNoteCount; ++j) {
            // Weights 0.5, 1, 0.5 on the note's three central bins; each partial sum is rounded to
            // float in turn.
            double e = 0.5 * frame[3 * j + 2];
            e = float(e + 1.0 * frame[3 * j + 3]);
            e = float(e + 0.5 * frame[3 * j + 4]);
            energy[j] = float(e);
        }
    }
    if (leakage.twelfth > 0 || leakage.seventeenth > 0) {
        // From the top down, so every note loses shares of its lower notes' own energies.
        constexpr int kTwelfth = 19, kSeventeenth = 28;  // semitones
        // Descending j means energy[j-19] and energy[j-28] are still unmodified when read. For
        // example, note 40 loses 0.4*energy[21] + 0.1*energy[12], clamped at 0.
        for (int j = kNoteCount - 1; j >= kTwelfth; --j) {
            float leaked = leakage.twelfth * energy[j - kTwelfth];
            if (j >= kSeventeenth)
                leaked += leakage.seventeenth * energy[j - kSeventeenth];
            energy[j] = std::max(0.0f, energy[j] - leaked);
        }
    }
    const auto& treble = TrebleWeights();
    const auto& bass = BassWeights();
    // Notes fold to pitch class j % 12; each note's energy is added with its treble weight to
    // chroma 12-23 and with its bass weight to chroma 0-11.
    for (int j = 0; j < kNoteCount; ++j) {
        chroma[12 + j % 12] += treble[j] * energy[j];
        chroma[j % 12] += bass[j] * energy[j];
    }
    return chroma;
}

void ChordSaliences(const Chroma& chroma, const ChordDictionary& dictionary, std::vector<double>& row)
{
    const int count = dictionary.size();
    // Multiplying by log(1.18) and exponentiating gives 1.18^score, so the row becomes a softmax
    // with base 1.18; subtracting the largest keeps exp at or below 1.
    static const double kLogBase = std::log(1.18);
    double largest = -HUGE_VAL;
    for (int c = 0; c < count; ++c) {
        const float* profile = dictionary.profiles.data() + size_t(c) * 24;
        double score = 0;
        for (int k = 0; k < 24; ++k)
            score += double(profile[k] * chroma[k]);
        // The last entry is the no-chord entry, whose score is damped to 70%.
        if (c == count - 1)
            score *= 0.7;
        // Negative and NaN scores (NaN fails > 0) count as 0.
        if (!(score > 0))
            score = 0;
        row[c] = score * kLogBase;
        largest = std::max(largest, row[c]);
    }
    double sum = 0;
    for (int c = 0; c < count; ++c) {
        row[c] = std::exp(row[c] - largest);
        sum += row[c];
    }
    // If the sum is zero or not finite, all weight goes to the no-chord entry.
    if (sum > 0 && std::isfinite(sum)) {
        for (int c = 0; c < count; ++c)
            row[c] /= sum;
    } else {
        std::fill(row.begin(), row.end(), 0.0);
        row[count - 1] = 1.0;
    }
}

}  // namespace chordrec
