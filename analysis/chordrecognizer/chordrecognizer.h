// The chord recogniser, a Vamp plug-in class on top of NoteActivationBase.
// While blocks arrive it only stores log-frequency frames; the remaining
// features run the whole-song analysis: tuning, whitening, chroma, chord
// saliences and HMM decoding, giving timestamped chord labels on the output
// "simplechord" (plus chord notes, harmonic change and log-likelihood).
#pragma once

#include "chorddictionary.h"
#include "noteactivationbase.h"

#include <atomic>

namespace chordrec {

class ChordRecognizer : public NoteActivationBase {
public:
    explicit ChordRecognizer(float inputSampleRate);

    std::string getIdentifier() const override { return "chordrecognizer"; }
    std::string getName() const override { return "ChordRecognizer"; }
    std::string getDescription() const override;
    ParameterList getParameterDescriptors() const override;
    OutputList getOutputDescriptors() const override;

    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    FeatureSet process(const float* const* inputBuffers, Vamp::RealTime timestamp) override;
    // The whole-song analysis. It turns the stored frames into the tuned,
    // whitened spectrogram, so it runs once per instance.
    FeatureSet getRemainingFeatures() override;

    const ChordDictionary& dictionary() const { return m_dictionary; }
    // A flag the whole-song analysis polls frame by frame: once it is set the
    // analysis gives up and returns no features. May be null.
    void setStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

private:
    void tuneAndWhiten();
    bool stopped() const { return m_stop && m_stop->load(); }

    int m_outputChords = 0;
    int m_outputChordNotes = 1;
    int m_outputHarmonicChange = 2;
    int m_outputLogLikelihood = 3;
    ChordDictionary m_dictionary;
    const std::atomic<bool>* m_stop = nullptr;
};

}  // namespace chordrec
