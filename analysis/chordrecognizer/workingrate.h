// Brings a song to the recogniser's working rate. The log-frequency kernel,
// the block of 16384 samples and the step of 2048 are made for 44.1 kHz:
// at 8 kHz a block would span two seconds and blur every chord change, at
// 96 kHz the low notes would share FFT bins. So mono audio at any other rate
// is converted with libsamplerate before it reaches the recogniser; audio at
// 44.1 kHz passes untouched. The BPM copy takes its own working rate through
// the same converter. Plain C++, one stream per instance.
#pragma once

#include <string>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace chordrec {

constexpr int kChordWorkingRate = 44100;

class WorkingRateConverter {
public:
    // To outputRate (the recogniser's working rate unless given).
    explicit WorkingRateConverter(int inputRate, int outputRate = kChordWorkingRate);
    ~WorkingRateConverter();
    WorkingRateConverter(const WorkingRateConverter&) = delete;
    WorkingRateConverter& operator=(const WorkingRateConverter&) = delete;

    // Empty when the converter is usable, else why not.
    const std::string& error() const { return m_error; }
    bool converts() const { return m_state != nullptr; }

    // Appends the working-rate samples for count input samples to out; the
    // call with last set also flushes what the converter still holds.
    // Returns false (and sets error) when the conversion fails.
    bool convert(const float* input, long count, bool last, std::vector<float>& out);

private:
    double m_ratio = 1.0;
    SRC_STATE* m_state = nullptr;
    std::string m_error;
    std::vector<float> m_buffer;
};

}  // namespace chordrec
