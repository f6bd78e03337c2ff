// Streaming sample-rate conversion to the recogniser's working rate.
#include "workingrate.h"

#include <samplerate.h>

#include <algorithm>

namespace chordrec {

namespace {
// The recogniser reads nothing above 3.6 kHz; the fastest band-limited
// converter keeps that range clean at a fraction of the analysis's cost.
constexpr int kConverter = SRC_SINC_FASTEST;
}  // namespace

WorkingRateConverter::WorkingRateConverter(int inputRate, int outputRate)
{
    if (inputRate == outputRate)
        return;
    m_ratio = double(outputRate) / double(inputRate);
    if (inputRate <= 0 || outputRate <= 0 || !src_is_valid_ratio(m_ratio)) {
        m_error = "no conversion from " + std::to_string(inputRate) + " Hz to the working rate";
        return;
    }
    int error = 0;
    m_state = src_new(kConverter, 1, &error);
    if (!m_state)
        m_error = src_strerror(error);
}

WorkingRateConverter::~WorkingRateConverter()
{
    if (m_state)
        src_delete(m_state);
}

bool WorkingRateConverter::convert(const float* input, long count, bool last, std::vector<float>& out)
{
    if (!m_error.empty())
        return false;
    if (!m_state) {
        out.insert(out.end(), input, input + count);
        return true;
    }
    m_buffer.resize(size_t(std::max(4096.0, count * m_ratio + 64)));
    SRC_DATA data = {};
    data.src_ratio = m_ratio;
    data.end_of_input = last ? 1 : 0;
    data.data_in = input;
    data.input_frames = count;
    for (;;) {
        data.data_out = m_buffer.data();
        data.output_frames = long(m_buffer.size());
        const int error = src_process(m_state, &data);
        if (error) {
            m_error = src_strerror(error);
            return false;
        }
        out.insert(out.end(), m_buffer.begin(), m_buffer.begin() + data.output_frames_gen);
        if (data.input_frames_used == 0 && data.output_frames_gen == 0 && data.input_frames > 0) {
            m_error = "the sample-rate converter made no progress";
            return false;
        }
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        // Done once the input is used up and, at the end, nothing more comes out.
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0))
            return true;
    }
}

}  // namespace chordrec
