// Parameters, initialisation and the per-block log-frequency frames.
#include "noteactivationbase.h"

#include "pitchkernels.h"

#include <cmath>

namespace chordrec {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kWhiteningTaps = 19;
constexpr int kTuningGroups = 54;  // bins 0 to 161 feed the tuning estimate
}  // namespace

// The note dictionary has kNoteCount rows of kLogFreqBins values, zeroed here and filled in
// initialise.
NoteActivationBase::NoteActivationBase(float inputSampleRate)
    : Vamp::Plugin(inputSampleRate), m_dict(size_t(kNoteCount) * kLogFreqBins, 0.0f)
{
}

std::string NoteActivationBase::getMaker() const { return "Lorvane 5"; }

std::string NoteActivationBase::getCopyright() const { return "Lorvane 5 developers"; }

bool NoteActivationBase::initialise(size_t channels, size_t stepSize, size_t blockSize)
{
    // Built from the current m_s, so the parameter "s" takes effect only when it is set before
    // initialise.
    BuildNoteDictionary(m_dict.data(), m_s);
    for (int k = 0; k < 3; ++k) {
        // Phases 0, 1/3 and 2/3 of a cycle, one for each bin position within a group of three.
        m_sinValue.push_back(float(std::sin(k / 3.0 * 2 * kPi)));
        m_cosValue.push_back(float(std::cos(k / 3.0 * 2 * kPi)));
    }
    std::vector<float> window(kWhiteningTaps);
    float sum = 0;
    for (int i = 0; i < kWhiteningTaps; ++i) {
        // A Hamming window, divided below by its sum so the taps add up to 1.
        window[i] = float(0.54 - 0.46 * std::cos(2 * kPi * i / (kWhiteningTaps - 1)));
        sum += window[i];
    }
    for (float w : window)
        m_whiteningWindow.push_back(w / sum);
    m_meanTuning.insert(m_meanTuning.end(), 3, 0.0f);
    m_localTuningAccumulator.insert(m_localTuningAccumulator.end(), 3, 0.0f);

    // The channel count is checked only after the tables above are built; anything but one channel
    // fails.
    if (channels < getMinChannelCount() || channels > getMaxChannelCount())
        return false;
    m_stepSize = stepSize;
    m_blockSize = blockSize;
    m_frameCount = 0;

    std::vector<float> kernel;
    BuildLogFreqKernel(int(m_inputSampleRate), int(blockSize), kernel);
    const int half = int(blockSize / 2);
    m_kernelValue.clear();
    m_kernelFftIndex.clear();
    m_kernelNoteIndex.clear();
    // The kernel is a dense table of kLogFreqBins rows by blockSize / 2 FFT bins. Only its
    // positive entries are kept, as (value, FFT bin, log bin) triples.
    for (int b = 0; b < kLogFreqBins; ++b) {
        for (int k = 0; k < half; ++k) {
            const float v = kernel[size_t(b) * half + k];
            if (v > 0) {
                m_kernelValue.push_back(v);
                m_kernelFftIndex.push_back(k);
                m_kernelNoteIndex.push_back(b);
            }
        }
    }
    return true;
}

void NoteActivationBase::reset()
{
    m_frameCount = 0;
    m_logFreqFrames.clear();
    for (float& v : m_meanTuning)
        v = 0;
    for (float& v : m_localTuningAccumulator)
        v = 0;
    m_localTuning.clear();
}

void NoteActivationBase::setParameter(std::string identifier, float value)
{
    if (identifier == "useNNLS")
        m_useNNLS = float(int(value));
    else if (identifier == "whitening")
        m_whitening = value;
    else if (identifier == "s")
        m_s = value;
    else if (identifier == "boostn")
        m_boostN = value;
    else if (identifier == "tuningmode")
        m_tuneLocal = value != 0;
    else if (identifier == "chromanormalize")
        m_chromaNormalize = value;
    else if (identifier == "rollon")
        m_rollon = value;
    else if (identifier == "usehartesyntax")
        m_harte = value;
}

float NoteActivationBase::getParameter(std::string identifier) const
{
    if (identifier == "useNNLS")
        return m_useNNLS;
    if (identifier == "whitening")
        return m_whitening;
    if (identifier == "s")
        return m_s;
    if (identifier == "rollon")
        return m_rollon;
    if (identifier == "boostn")
        return m_boostN;
    if (identifier == "tuningmode")
        return m_tuneLocal ? 1.0f : 0.0f;
    if (identifier == "preset")
        return m_preset;
    if (identifier == "chromanormalize")
        return m_chromaNormalize;
    if (identifier == "usehartesyntax")
        return m_harte;
    // Unknown identifiers read as 0, and setting them does nothing.
    return 0;
}

void NoteActivationBase::baseProcess(const float* spectrum, Vamp::RealTime timestamp)
{
    ++m_frameCount;
    const int half = int(m_blockSize / 2);
    // Magnitudes are clipped at blockSize.
    const float ceiling = float(m_blockSize);
    std::vector<float> magnitude(half);
    float largest = -10000;
    for (int k = 0; k < half; ++k) {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        float mag = std::sqrt(re * re + im * im);
        if (mag > ceiling)
            mag = ceiling;
        magnitude[k] = mag;
        if (mag > largest)
            largest = mag;
    }

    // The lowest bins are zeroed until the energy summed from bin 2 upwards reaches m_rollon
    // percent of the total. The zeroing trails the sum by two bins. Example m_rollon 1 and total
    // 1000: bin k - 2 is zeroed for every k at which the running sum is still below 10.
    if (m_rollon > 0) {
        float total = 0;
        for (int k = 0; k < half; ++k)
            total += magnitude[k] * magnitude[k];
        float running = 0;
        for (int k = 2; k < half; ++k) {
            running += magnitude[k] * magnitude[k];
            if (m_rollon * total / 100 > running)
                magnitude[k - 2] = 0;
            else
                break;
        }
    }
    // A block whose largest magnitude is below 2 gives an all-zero frame, which is still counted
    // and stored.
    if (largest < 2.0f)
        magnitude.assign(half, 0.0f);

    std::vector<float> frame(kLogFreqBins, 0.0f);
    const size_t entries = m_kernelValue.size();
    for (size_t e = 0; e < entries; ++e)
        frame[m_kernelNoteIndex[e]] += m_kernelValue[e] * magnitude[m_kernelFftIndex[e]];

    // Running mean over frames: mean_n = mean_{n-1} (n - 1) / n + new / n. At frame 4, the old
    // mean is scaled by 0.75 and a quarter of the new sum is added.
    const float q = float(1.0 / double(m_frameCount));
    for (float& mean : m_meanTuning)
        mean *= float(m_frameCount - 1) * q;
    // Bin 3g + k feeds phase k, so the 54 groups cover bins 0 to 161.
    for (int g = 0; g < kTuningGroups; ++g) {
        for (int k = 0; k < 3; ++k) {
            m_meanTuning[k] += frame[3 * g + k] * q;
            // The leaky accumulator is updated once per group, so in each frame the old value is
            // multiplied by 0.997 fifty-four times.
            m_localTuningAccumulator[k] = m_localTuningAccumulator[k] * 0.997f + frame[3 * g + k] * 0.003000021f;
        }
    }
    float y = 0, x = 0;
    for (int k = 0; k < 3; ++k) {
        y += m_localTuningAccumulator[k] * m_sinValue[k];
        x += m_localTuningAccumulator[k] * m_cosValue[k];
    }
    // One value per frame: the angle of the phase-weighted sum as a fraction of a cycle, between
    // -0.5 and 0.5.
    m_localTuning.push_back(float(std::atan2(y, x) / (2 * kPi)));

    Feature feature;
    feature.hasTimestamp = true;
    feature.timestamp = timestamp;
    feature.values = std::move(frame);
    m_logFreqFrames.push_back(std::move(feature));
}

}  // namespace chordrec
