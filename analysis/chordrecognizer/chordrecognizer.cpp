// Metadata, outputs and the whole-song analysis of the chord recogniser.
#include "chordrecognizer.h"

#include "chordestimation.h"
#include "chordviterbi.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace chordrec {

namespace {

Vamp::PluginBase::ParameterDescriptor Parameter(const char* identifier, const char* name, const char* description,
                                                float minValue, float maxValue, float defaultValue,
                                                float quantizeStep)
{
    Vamp::PluginBase::ParameterDescriptor d;
    d.identifier = identifier;
    d.name = name;
    d.description = description;
    d.minValue = minValue;
    d.maxValue = maxValue;
    d.defaultValue = defaultValue;
    // A parameter is quantised exactly when a positive step is given.
    d.isQuantized = quantizeStep > 0;
    d.quantizeStep = quantizeStep;
    return d;
}

Vamp::Plugin::Feature ValueFeature(Vamp::RealTime timestamp, float value)
{
    Vamp::Plugin::Feature f;
    f.hasTimestamp = true;
    f.timestamp = timestamp;
    f.values.push_back(value);
    return f;
}

// An output of one value per frame.
Vamp::Plugin::OutputDescriptor ValueOutput(const char* identifier, const char* name, const char* description)
{
    Vamp::Plugin::OutputDescriptor d;
    d.identifier = identifier;
    d.name = name;
    d.description = description;
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.sampleType = Vamp::Plugin::OutputDescriptor::FixedSampleRate;
    return d;
}

}  // namespace

ChordRecognizer::ChordRecognizer(float inputSampleRate) : NoteActivationBase(inputSampleRate) {}

std::string ChordRecognizer::getDescription() const
{
    return "Estimates the chords of a song: the log-frequency spectrum of every frame is explained as a "
           "mixture of note profiles, folded into bass and treble chroma, scored against a chord "
           "dictionary and decoded into a chord sequence with a hidden Markov model.";
}

Vamp::PluginBase::ParameterList ChordRecognizer::getParameterDescriptors() const
{
    ParameterList list;
    // Range 0 to 1 in steps of 1, default 1; passed to FrameChroma as useNnls.
    list.push_back(Parameter("useNNLS", "use approximate transcription (NNLS)",
                             "Toggles approximate transcription (NNLS).", 0, 1.0f, 1.0f, 1.0f));
    ParameterDescriptor rollon = Parameter(
        "rollon", "bass noise threshold",
        "Consider the cumulative energy spectrum (from low to high frequencies). All bins below the first bin "
        "whose cumulative energy exceeds the quantile [bass noise threshold] x [total energy] will be set to 0. "
        "A threshold value of 0 means that no bins will be changed.",
        0, 5.0f, 0, 0.5f);
    rollon.unit = "%";
    list.push_back(rollon);
    ParameterDescriptor tuning = Parameter(
        "tuningmode", "tuning mode",
        "Tuning can be performed locally or on the whole extraction segment. Local tuning is only advisable when "
        "the tuning is likely to change over the audio, for example in podcasts, or in a cappella singing.",
        0, 1.0f, 0, 1.0f);
    tuning.valueNames = {"global tuning", "local tuning"};
    list.push_back(tuning);
    // Continuous 0 to 1, default 1; used as the exponent of the deviation in WhitenFrame.
    list.push_back(Parameter("whitening", "spectral whitening",
                             "Spectral whitening: no whitening - 0; whitening - 1.", 0, 1.0f, 1.0f, 0));
    list.push_back(Parameter("spectralshape", "spectral shape",
                             "Determines how individual notes in the note dictionary look: higher values mean "
                             "more dominant higher harmonics.",
                             0.5f, 0.9f, 0.7f, 0));
    // Default 0.1; handed to LoadChordDictionary when the recogniser initialises.
    list.push_back(Parameter("boostn", "boost N", "Boost likelihood of the N (no chord) label.", 0, 1.0f, 0.1f, 0));
    ParameterDescriptor harte = Parameter("usehartesyntax", "use Harte syntax",
                                          "Use the Harte chord syntax (for example C:min7 and C/3) for the labels.",
                                          0, 1.0f, 0, 1.0f);
    harte.valueNames = {"no", "yes"};
    list.push_back(harte);
    return list;
}

Vamp::Plugin::OutputList ChordRecognizer::getOutputDescriptors() const
{
    // Frames per second. While m_stepSize is not positive, it falls back to the input rate times
    // 1/2048; for example, 44100 Hz gives about 21.5.
    const float stepRate = m_stepSize > 0 ? m_inputSampleRate / float(m_stepSize) : m_inputSampleRate * 0.00048828125f;
    OutputList list;
    OutputDescriptor d;
    d.identifier = "simplechord";
    d.name = "Chord_ Estimate";
    d.description = "Estimated chord times and labels.";
    d.hasFixedBinCount = true;
    // No values, only timestamped labels.
    d.binCount = 0;
    d.sampleType = OutputDescriptor::VariableSampleRate;
    d.sampleRate = stepRate;
    list.push_back(d);

    OutputDescriptor notes;
    notes.identifier = "chordnotes";
    notes.name = "Note Representation of Chord_ Estimate";
    notes.description = "A simple representation of the estimated chord with bass note (if applicable) and chord notes.";
    notes.unit = "MIDI units";
    notes.hasFixedBinCount = true;
    notes.binCount = 1;
    notes.hasKnownExtents = true;
    notes.minValue = 0;
    notes.maxValue = 127;
    notes.isQuantized = true;
    notes.quantizeStep = 1.0f;
    notes.sampleType = OutputDescriptor::VariableSampleRate;
    notes.sampleRate = stepRate;
    notes.hasDuration = true;
    list.push_back(notes);

    list.push_back(ValueOutput("harmonicchange", "Harmonic Change Value",
                               "An indication of the likelihood of harmonic change. Depends on the chord "
                               "dictionary. Calculation is different depending on whether the Viterbi algorithm "
                               "is used for chord estimation, or the simple chord estimate."));
    list.push_back(ValueOutput("loglikelihood", "Log-Likelihood of Chord_ Estimate",
                               "Logarithm of the likelihood value of the simple chord estimate."));
    return list;
}

bool ChordRecognizer::initialise(size_t channels, size_t stepSize, size_t blockSize)
{
    if (!NoteActivationBase::initialise(channels, stepSize, blockSize))
        return false;
    // The dictionary is built from m_boostN and m_harte as they stand at this call.
    m_dictionary = LoadChordDictionary(m_boostN, m_harte);
    return true;
}

Vamp::Plugin::FeatureSet ChordRecognizer::process(const float* const* inputBuffers, Vamp::RealTime timestamp)
{
    // Only channel 0 is accumulated; every feature comes out of getRemainingFeatures.
    baseProcess(inputBuffers[0], timestamp);
    return FeatureSet();
}

void ChordRecognizer::tuneAndWhiten()
{
    const TuningShift global = ShiftFromPhase(TuningPhase(m_meanTuning, m_sinValue, m_cosValue));
    std::cerr << "[Chord Recognizer] Tuning Log-Frequency Spectrogram ... ";
    for (size_t t = 0; t < m_logFreqFrames.size(); ++t) {
        std::vector<float>& frame = m_logFreqFrames[t].values;
        // Each frame is tuned before it is whitened, by the global shift or by its own local
        // phase.
        TuneFrame(frame, m_tuneLocal ? ShiftFromPhase(m_localTuning[t]) : global);
        WhitenFrame(frame, m_whiteningWindow, m_whitening);
    }
    std::cerr << "done." << std::endl;
}

Vamp::Plugin::FeatureSet ChordRecognizer::getRemainingFeatures()
{
    FeatureSet fs;
    const int frames = int(m_logFreqFrames.size());
    // With no frames or an empty dictionary the result is empty.
    if (frames == 0 || m_dictionary.size() == 0)
        return fs;

    tuneAndWhiten();
    std::cerr << (m_useNNLS != 0 ? "[Chord Recognizer] Performing NNLS and mapping to chroma ... "
                                 : "[Chord Recognizer] Mapping to semitone spectrum and chroma ... ");
    // The whole chromagram is built before decoding; one NnlsWork is reused across all frames.
    std::vector<Chroma> chromagram(frames);
    NnlsWork work;
    for (int t = 0; t < frames; ++t) {
        // A stop mid-way returns an empty set rather than partial output.
        if (stopped())
            return FeatureSet();
        chromagram[t] = FrameChroma(m_logFreqFrames[t].values, m_useNNLS != 0, m_dict, work, kChordLeakage);
    }
    std::cerr << "done." << std::endl;
    if (stopped())
        return FeatureSet();

    // Saliences are made frame by frame as the decoder asks for them.
    std::cerr << "[Chord Recognizer] HMM Chord_ Estimation ... ";
    const int n = m_dictionary.size();
    std::vector<double> start(n, 0.0);
    // All start probability sits on the last entry, the no-chord entry.
    start[n - 1] = 1.0;
    StickyTransitions trans;
    trans.stay = 0.998;
    // The 0.002 that does not stay is split evenly over the other entries. With 18 types over 12
    // roots plus N (217 entries), each gets about 9.3e-6; the guard avoids dividing by zero for a
    // one-entry dictionary.
    trans.move = (1 - trans.stay) / (n - 1 > 0 ? n - 1 : 1);
    // Once stopped, the remaining rows are flat so the decoder ends quickly.
    const ViterbiResult decoded = ViterbiDecodeSticky(start, trans, frames, [&](int t, std::vector<double>& row) {
        if (stopped())
            std::fill(row.begin(), row.end(), 1.0);
        else
            ChordSaliences(chromagram[t], m_dictionary, row);
    });
    if (decoded.path.empty() || stopped())
        return fs;

    auto stamp = [&](int t) { return m_logFreqFrames[t].timestamp; };
    for (int t = 0; t < frames; ++t)
        fs[m_outputLogLikelihood].push_back(ValueFeature(stamp(t), float(-std::log(decoded.scale[t]))));

    // Chord changes, with the notes of each chord lasting until the next change.
    FeatureList pendingNotes;
    // Gives every pending note a duration up to end and moves it to the chord-notes output.
    auto closeNotes = [&](Vamp::RealTime end) {
        for (Feature& note : pendingNotes) {
            note.hasDuration = true;
            note.duration = end - note.timestamp;
            fs[m_outputChordNotes].push_back(note);
        }
        pendingNotes.clear();
    };
    // Emits the chord label at frame t and queues one note feature for each MIDI note of the
    // chord.
    auto openChord = [&](int t, int chord) {
        Feature label;
        label.hasTimestamp = true;
        label.timestamp = stamp(t);
        label.label = m_dictionary.names[chord];
        fs[m_outputChords].push_back(label);
        for (int note : m_dictionary.notes[chord])
            pendingNotes.push_back(ValueFeature(stamp(t), float(note)));
    };
    openChord(0, decoded.path[0]);
    int previous = n - 1;
    for (int t = 1; t < frames; ++t) {
        // A label is emitted only where the decoded chord differs from the last one opened.
        if (decoded.path[t] != previous) {
            closeNotes(stamp(t));
            openChord(t, decoded.path[t]);
            previous = decoded.path[t];
        }
    }
    // The notes of the final chord end at the last frame's timestamp, where a closing "N" label is
    // also placed.
    closeNotes(stamp(frames - 1));
    Feature closing;
    closing.hasTimestamp = true;
    closing.timestamp = stamp(frames - 1);
    closing.label = "N";
    fs[m_outputChords].push_back(closing);
    std::cerr << "done." << std::endl;

    // One harmonic-change value per frame, taken from the decoder.
    for (int t = 0; t < frames; ++t)
        fs[m_outputHarmonicChange].push_back(ValueFeature(stamp(t), decoded.harmonicChange[t]));
    return fs;
}

}  // namespace chordrec
