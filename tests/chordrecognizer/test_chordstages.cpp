// The recogniser's stages on their own: log-frequency bins and kernel,
// parameters, per-block frames and tuning, whitening, saliences and decoding.
#include <gtest/gtest.h>

#include "chordestimation.h"
#include "chordfile.h"
#include "chordrecognizer.h"
#include "chordviterbi.h"
#include "pitchkernels.h"

#include <cmath>
#include <random>

using namespace chordrec;

// The rows fit three bins per semitone with bin 147 at 440 Hz: bin 3 lies 144 bins (four octaves)
// below, giving 27.5 Hz, and bin 255 lies 108 bins (three octaves) above, near 3520 Hz.
TEST(LogFreqSpectrum, BinCentresRunInThirdsOfASemitoneFromMidi20)
{
    struct Row { int bin; double hz; };
    const Row rows[] = {
        {0, 440.0 * std::pow(2.0, -49 * 0.083333333333)},  // MIDI 20, about 25.96 Hz
        {3, 27.5},                                         // MIDI 21 (A0)
        {3 * 48 + 3, 440.0},                               // note 48 = A4 (MIDI 69)
        {255, 3520.0 * std::pow(2.0, -0.000012)},
    };
    // The tolerance is relative: one part in a million of each expected frequency.
    for (const Row& r : rows)
        EXPECT_NEAR(LogFreqBinCentre(r.bin), r.hz, r.hz * 1e-6) << "bin " << r.bin;
    EXPECT_NEAR(LogFreqBinCentre(0), 25.96, 0.01);
    // Adjacent centres differ by a factor of 2^(1/36), a third of a semitone.
    EXPECT_NEAR(LogFreqBinCentre(1) / LogFreqBinCentre(0), std::pow(2.0, 1.0 / 36), 1e-6);
}

TEST(LogFreqSpectrum, KernelLeavesFftBinZeroOutAndCoversEveryBin)
{
    std::vector<float> kernel;
    // Builds the kernel for 44100 Hz and a 16384-point FFT: 256 rows, one per log bin, each
    // spanning 8192 FFT bins from index 0 upward.
    BuildLogFreqKernel(44100, 16384, kernel);
    const int half = 8192;
    ASSERT_EQ(kernel.size(), size_t(256) * half);
    for (int b = 0; b < 256; ++b) {
        // Column 0 of every row, the DC bin, carries no weight.
        EXPECT_EQ(kernel[size_t(b) * half], 0.0f) << "bin " << b;
        float row = 0;
        for (int k = 0; k < half; ++k)
            row += kernel[size_t(b) * half + k];
        // Every log bin gathers some weight, so no bin stays empty.
        EXPECT_GT(row, 0.0f) << "bin " << b;
    }
    // A log bin gathers only FFT bins near its centre (5.383 Hz per FFT bin).
    const int a4 = 3 * 48 + 3;
    // k · 44100 / 16384 is the frequency of FFT bin k; every bin with weight in the A4 row must
    // lie within 20 Hz of 440.
    for (int k = 1; k < half; ++k) {
        if (kernel[size_t(a4) * half + k] > 0) {
            EXPECT_NEAR(k * 44100.0 / 16384, 440.0, 20.0) << "FFT bin " << k;
        }
    }
}

TEST(LogFreqSpectrum, EdgeHoldingSmoothingKeepsAConstant)
{
    ChordRecognizer plugin(44100);
    ASSERT_TRUE(plugin.initialise(1, 2048, 16384));
    const std::vector<float>& window = plugin.whiteningWindow();
    // The window has 19 taps, so it reaches 9 bins on each side of its centre.
    ASSERT_EQ(window.size(), 19u);
    EXPECT_FLOAT_EQ(window.front(), window.back());
    EXPECT_NEAR(window[0], 0.08f / 9.8f, 1e-6);
    const std::vector<float> out = ConvolveWithEdgeHold(std::vector<float>(256, 3.0f), window);
    ASSERT_EQ(out.size(), 256u);
    // A constant input of 3 stays 3 everywhere, edges included, so the taps sum to one within the
    // tolerance.
    for (float v : out)
        EXPECT_NEAR(v, 3.0f, 1e-5);
    // A ramp: the ends hold the nearest computed value.
    std::vector<float> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = float(i);
    const std::vector<float> smooth = ConvolveWithEdgeHold(ramp, window);
    // Index 9 is the first index whose full window fits inside 0..255, and on a ramp a symmetric
    // window returns the centre value.
    EXPECT_NEAR(smooth[9], 9.0f, 1e-3);
    // Indices 0 to 8 copy the value at index 9.
    EXPECT_EQ(smooth[0], smooth[9]);
    // Indices 247 to 255 copy the value at 246, the last index with a full window (255 − 9).
    EXPECT_EQ(smooth[255], smooth[246]);
}

TEST(NoteActivation, ParametersAreStoredByTheirOwnIdentifiers)
{
    ChordRecognizer plugin(44100);
    struct Row { const char* id; float set; const char* readId; float expected; };
    // The rows run in order on one plugin, so each read also sees every earlier set.
    const Row rows[] = {
        {"spectralshape", 0.9f, "s", 0.7f},  // the published name does not reach the shape
        {"s", 0.9f, "s", 0.9f},
        {"useNNLS", 0.7f, "useNNLS", 0.0f},  // truncated
        {"tuningmode", 0.5f, "tuningmode", 1.0f},
        {"rollon", 2.5f, "rollon", 2.5f},
        {"boostn", 0.3f, "boostn", 0.3f},
        {"chromanormalize", 2.0f, "chromanormalize", 2.0f},
        {"usehartesyntax", 1.0f, "usehartesyntax", 1.0f},
        {"nonsense", 1.0f, "nonsense", 0.0f},
    };
    // Setting "spectralshape" leaves "s" at 0.7; useNNLS set to 0.7 reads back 0; tuningmode set
    // to 0.5 reads back 1; an unknown identifier reads 0.
    for (const Row& r : rows) {
        plugin.setParameter(r.id, r.set);
        EXPECT_FLOAT_EQ(plugin.getParameter(r.readId), r.expected) << r.id;
    }
    // Seven parameter descriptors, and the first output is named "simplechord".
    EXPECT_EQ(plugin.getParameterDescriptors().size(), 7u);
    EXPECT_EQ(plugin.getOutputDescriptors()[0].identifier, "simplechord");
}

TEST(NoteActivation, SpectralShapeChangesTheNoteDictionary)
{
    ChordRecognizer plain(44100), bright(44100);
    // The shape is set before initialise, which builds the note dictionary from it.
    bright.setParameter("s", 0.9f);
    ASSERT_TRUE(plain.initialise(1, 2048, 16384));
    ASSERT_TRUE(bright.initialise(1, 2048, 16384));
    // Note 0's fundamental sits on bin 3 with weight 1; its second harmonic
    // (an octave up, bin 39) has weight s.
    EXPECT_FLOAT_EQ(plain.noteDictionary()[3], 1.0f);
    // Index 39 is 36 bins (one octave) above index 3, so it holds the second harmonic at weight s:
    // 0.7 by default, 0.9 once set.
    EXPECT_NEAR(plain.noteDictionary()[39], 0.7f, 1e-5);
    EXPECT_NEAR(bright.noteDictionary()[39], 0.9f, 1e-5);
}

TEST(NoteActivation, OnlyOneChannelIsAccepted)
{
    ChordRecognizer plugin(44100);
    // Initialise with two channels fails and builds no chord dictionary.
    EXPECT_FALSE(plugin.initialise(2, 2048, 16384));
    EXPECT_EQ(plugin.dictionary().size(), 0);
    ChordRecognizer mono(44100);
    EXPECT_TRUE(mono.initialise(1, 2048, 16384));
    // A mono plugin loads 217 chord types.
    EXPECT_EQ(mono.dictionary().size(), 217);
    EXPECT_GT(mono.kernelEntryCount(), 0u);
}

TEST(NoteActivation, QuietBlockGivesAZeroFrameAndDecaysTheTuning)
{
    ChordRecognizer plugin(44100);
    ASSERT_TRUE(plugin.initialise(1, 2048, 16384));
    // 2 · 8193 floats hold the real and imaginary parts of the 8193 bins of a 16384-point FFT,
    // interleaved, so index 2·82 is the real part of bin 82.
    std::vector<float> spectrum(2 * 8193, 0.0f);
    // A loud bin near 440 Hz, then a block whose largest magnitude is 1.9.
    spectrum[2 * 82] = 5000.0f;
    plugin.baseProcess(spectrum.data(), Vamp::RealTime::zeroTime);
    const std::vector<float> first = plugin.meanTuning();
    std::vector<float> quiet(2 * 8193, 0.0f);
    quiet[2 * 82] = 1.9f;
    plugin.baseProcess(quiet.data(), Vamp::RealTime(0, 46439909));
    // Each baseProcess call adds one frame, one log-frequency frame and one local tuning value.
    ASSERT_EQ(plugin.frameCount(), 2);
    ASSERT_EQ(plugin.logFreqFrames().size(), 2u);
    // A block whose largest magnitude is 1.9 gives an all-zero log-frequency frame.
    for (float v : plugin.logFreqFrames()[1].values)
        EXPECT_EQ(v, 0.0f);
    float loud = 0;
    for (float v : plugin.logFreqFrames()[0].values)
        loud += v;
    EXPECT_GT(loud, 0.0f);
    // The quiet block halves each of the three mean-tuning values that the loud block left.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(plugin.meanTuning()[k], first[k] * 0.5f);
    EXPECT_EQ(plugin.localTuning().size(), 2u);
    // reset clears both the frame count and the stored frames.
    plugin.reset();
    EXPECT_EQ(plugin.frameCount(), 0);
    EXPECT_TRUE(plugin.logFreqFrames().empty());
}

TEST(ChordEstimation, TuningShiftSplitsIntoWholeAndFraction)
{
    struct Row { float phase; int whole; float fraction; };
    // The rows fit three times the phase split into a floor and a remainder: −0.2 gives −0.6, so
    // whole −1 and fraction 0.4; −0.5 gives −1.5, so −2 and 0.5.
    const Row rows[] = {{0.3f, 0, 0.9f}, {0.0f, 0, 0.0f}, {-0.2f, -1, 0.4f}, {0.5f, 1, 0.5f}, {-0.5f, -2, 0.5f}};
    for (const Row& r : rows) {
        const TuningShift s = ShiftFromPhase(r.phase);
        EXPECT_EQ(s.whole, r.whole) << r.phase;
        EXPECT_NEAR(s.fraction, r.fraction, 1e-6) << r.phase;
    }
    // A shifted frame interpolates between neighbours; the edges are cleared.
    std::vector<float> frame(256);
    for (int i = 0; i < 256; ++i)
        frame[i] = float(i);
    TuneFrame(frame, ShiftFromPhase(0.3f));
    // With whole 0 and fraction 0.9, the shift clears the lowest two bins and bin 253.
    EXPECT_EQ(frame[0], 0.0f);
    EXPECT_EQ(frame[1], 0.0f);
    // Index 10 takes the value 0.9 of the way from index 10 toward index 11, which on the ramp is
    // 10.9.
    EXPECT_NEAR(frame[10], 10.9f, 1e-4);
    EXPECT_EQ(frame[253], 0.0f);
}

TEST(ChordEstimation, WhiteningRemovesTheRunningMeanEvenWithoutDivision)
{
    ChordRecognizer plugin(44100);
    ASSERT_TRUE(plugin.initialise(1, 2048, 16384));
    std::vector<float> frame(256, 1.0f);
    frame[100] = 11.0f;
    std::vector<float> whitened = frame;
    // The last argument 0 is the case without division, so whitening only subtracts the running
    // mean and clamps at zero.
    WhitenFrame(whitened, plugin.whiteningWindow(), 0.0f);
    // The expected mean at index 100 is the edge-held smoothing of the frame before whitening.
    const float mean = ConvolveWithEdgeHold(frame, plugin.whiteningWindow())[100];
    EXPECT_NEAR(whitened[100], 11.0f - mean, 1e-4);
    // The window at index 90 spans 81 to 99 and misses the spike at 100, so its mean is 1, and 1 −
    // 1 gives 0.
    EXPECT_EQ(whitened[90], 0.0f);  // below its running mean
    // Values below their running mean become zero, never negative.
    for (float v : whitened)
        EXPECT_GE(v, 0.0f);
}

TEST(ChordEstimation, SaliencesStayFiniteOnLoudDenseChroma)
{
    const ChordDictionary dict = LoadChordDictionary(0.1f, 0.0f);
    struct Row { float level; };
    // Chroma levels run from zero to 1e30, each with index 15 doubled; at every level the row must
    // stay finite and sum to one within 1e-9, and at level 0 the doubled value stays zero.
    for (const Row r : {Row{0.0f}, Row{1.0f}, Row{1e4f}, Row{1e30f}}) {
        Chroma chroma;
        chroma.fill(r.level);
        chroma[12 + 3] *= 2;  // C
        std::vector<double> row(dict.size());
        ChordSaliences(chroma, dict, row);
        double sum = 0;
        for (double v : row) {
            EXPECT_TRUE(std::isfinite(v)) << r.level;
            sum += v;
        }
        EXPECT_NEAR(sum, 1.0, 1e-9) << r.level;
    }
    // A silent frame gives a uniform row.
    std::vector<double> row(dict.size());
    ChordSaliences(Chroma{}, dict, row);
    // All-zero chroma gives equal values at both ends of the row.
    EXPECT_DOUBLE_EQ(row.front(), row.back());
}

TEST(ChordEstimation, ViterbiFollowsTheObservationsAndChangeValuesStayFinite)
{
    // Three states; state 2 is the start. Observations favour 0, then a zero
    // probability for state 1 throughout.
    const std::vector<double> start = {0, 0, 1};
    const std::vector<std::vector<double>> trans = {{0.9, 0.05, 0.05}, {0.05, 0.9, 0.05}, {0.05, 0.05, 0.9}};
    const std::vector<std::vector<double>> obs = {{0.1, 0, 0.9}, {0.8, 0, 0.2}, {0.9, 0, 0.1}, {0.9, 0, 0.1}};
    // At t = 0 only state 2 has start weight and the observations favour it; from t = 1 the
    // observations favour state 0, and state 1 always has probability zero.
    const ViterbiResult r = ViterbiDecode(start, trans, 4, [&](int t, std::vector<double>& row) { row = obs[t]; });
    EXPECT_EQ(r.path, (std::vector<int>{2, 0, 0, 0}));
    ASSERT_EQ(r.harmonicChange.size(), 4u);
    for (float v : r.harmonicChange)
        EXPECT_TRUE(std::isfinite(v));
    // The last frame's harmonic change is 0.
    EXPECT_EQ(r.harmonicChange[3], 0.0f);
    // scale[0] is the reciprocal of the first step's total, which is start weight 1 times
    // observation 0.9 for state 2, so 1/0.9.
    EXPECT_NEAR(r.scale[0], 1.0 / 0.9, 1e-12);
    // Sizes that do not agree give no path instead of reading past the end.
    EXPECT_TRUE(ViterbiDecode(start, {{1.0}}, 4, [&](int t, std::vector<double>& row) { row = obs[t]; }).path.empty());
}

TEST(ChordEstimation, StickyDecoderGivesWhatTheFullMatrixGives)
{
    // Random observation rows drawn from a few values, so rows hold ties and
    // zeros; silent frames (all zero) among them. The chord model's own
    // probabilities and a model where moving is likelier than staying.
    struct Row { int states; double stay; };
    const Row rows[] = {{1, 0.998}, {2, 0.998}, {3, 0.9}, {7, 0.998}, {50, 0.998}, {5, 0.1}, {217, 0.998}};
    // The seed is fixed, so the random rows are the same on every run.
    std::mt19937 random(45);
    for (const Row& r : rows) {
        const int n = r.states, frames = 60;
        // move spreads the probability left over after staying across the other states; 7 states
        // at 0.998 give 0.002 / 6 ≈ 0.000333, {5, 0.1} gives 0.225 (likelier than staying), and a
        // single state divides by 1 instead of 0.
        const double move = (1 - r.stay) / (n - 1 > 0 ? n - 1 : 1);
        std::vector<double> start(n, 0.0);
        start[n - 1] = 1.0;
        std::vector<std::vector<double>> trans(n, std::vector<double>(n, move));
        for (int i = 0; i < n; ++i)
            trans[i][i] = r.stay;
        std::vector<std::vector<double>> obs(frames, std::vector<double>(n));
        // Every 17th frame from t = 5 (5, 22, 39, 56) is all zero; the others draw from 0, 0.25,
        // 0.5 and 0.75, so ties are common.
        for (int t = 0; t < frames; ++t)
            for (double& v : obs[t])
                v = t % 17 == 5 ? 0.0 : double(random() % 4) * 0.25;
        const ObservationRow row = [&](int t, std::vector<double>& out) { out = obs[t]; };
        const ViterbiResult full = ViterbiDecode(start, trans, frames, row);
        StickyTransitions sticky;
        sticky.stay = r.stay;
        sticky.move = move;
        const ViterbiResult fast = ViterbiDecodeSticky(start, sticky, frames, row);
        // Equality is exact, so the sticky decoder must reproduce the path, the scale and the
        // harmonic change to the last bit.
        EXPECT_EQ(fast.path, full.path) << n << " states";
        EXPECT_EQ(fast.scale, full.scale) << n << " states";
        EXPECT_EQ(fast.harmonicChange, full.harmonicChange) << n << " states";
    }
    // An empty start vector gives an empty path.
    const ViterbiResult none = ViterbiDecodeSticky({}, StickyTransitions(), 4, [](int, std::vector<double>&) {});
    EXPECT_TRUE(none.path.empty());
}

TEST(ChordNames, SharpRootsAreRespelledAsFlats)
{
    struct Row { const char* in; const char* out; };
    const Row rows[] = {{"F#m", "Gbm"}, {"C#/G#", "Db/G#"}, {"F#m/C#", "Gbm/C#"}, {"A#7", "Bb7"},
                        {"D#", "Eb"}, {"G#m7b5/F#", "Abm7b5/F#"}, {"E#", "E#"}, {"B#", "B#"},
                        {"C", "C"}, {"N", "N"}, {"", ""}, {"Bb", "Bb"}};
    // Only the root's sharp changes: the bass after the slash keeps its sharp (C#/G# → Db/G#), E#
    // and B# stay as they are, and N and the empty name pass through unchanged.
    for (const Row& r : rows)
        EXPECT_EQ(RespellSharpRootAsFlat(r.in), QString(r.out)) << r.in;
}
