// The lower layer of the chord recogniser, a Vamp plug-in class: it holds the
// parameters, turns every incoming spectrum block into a 256-bin
// log-frequency frame, gathers the phase statistics from which the tuning is
// estimated, keeps every frame for the whole-song analysis, and owns the note
// dictionary. The chord analysis itself is in ChordRecognizer.
// One instance serves one song on one thread.
#pragma once

#include <vamp-hostsdk/Plugin.h>

#include <vector>

namespace chordrec {

class NoteActivationBase : public Vamp::Plugin {
public:
    explicit NoteActivationBase(float inputSampleRate);

    std::string getMaker() const override;
    std::string getCopyright() const override;
    int getPluginVersion() const override { return 3; }
    ProgramList getPrograms() const override { return {}; }
    std::string getCurrentProgram() const override { return ""; }
    void selectProgram(std::string) override {}
    InputDomain getInputDomain() const override { return FrequencyDomain; }
    size_t getPreferredBlockSize() const override { return 16384; }
    size_t getPreferredStepSize() const override { return 2048; }
    size_t getMinChannelCount() const override { return 1; }
    size_t getMaxChannelCount() const override { return 1; }

    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;
    float getParameter(std::string identifier) const override;
    void setParameter(std::string identifier, float value) override;

    // Adds one log-frequency frame from the channel-0 spectrum of a block
    // (blockSize / 2 + 1 interleaved complex bins).
    void baseProcess(const float* spectrum, Vamp::RealTime timestamp);

    // Read access for the analysis and for tests.
    const FeatureList& logFreqFrames() const { return m_logFreqFrames; }
    const std::vector<float>& meanTuning() const { return m_meanTuning; }
    const std::vector<float>& localTuning() const { return m_localTuning; }
    const std::vector<float>& noteDictionary() const { return m_dict; }
    const std::vector<float>& whiteningWindow() const { return m_whiteningWindow; }
    size_t kernelEntryCount() const { return m_kernelValue.size(); }
    int frameCount() const { return m_frameCount; }

protected:
    int m_frameCount = 0;
    FeatureList m_logFreqFrames;
    size_t m_blockSize = 0;
    size_t m_stepSize = 0;
    std::vector<float> m_meanTuning;
    std::vector<float> m_localTuningAccumulator;
    float m_whitening = 1.0f;
    float m_preset = 0.0f;
    float m_useNNLS = 1.0f;
    std::vector<float> m_localTuning;
    std::vector<float> m_kernelValue;
    std::vector<int> m_kernelFftIndex;
    std::vector<int> m_kernelNoteIndex;
    std::vector<float> m_dict;
    bool m_tuneLocal = false;
    float m_chromaNormalize = 0.0f;
    float m_rollon = 0.0f;
    float m_boostN = 0.1f;
    float m_s = 0.7f;
    float m_harte = 0.0f;
    std::vector<float> m_whiteningWindow;
    std::vector<float> m_sinValue;
    std::vector<float> m_cosValue;
};

}  // namespace chordrec
