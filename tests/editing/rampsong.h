// The ramp song of the detail window's tests: 26000 frames at 22050 Hz whose
// samples count their frames (left +n, right -n, 16-bit), with the highlight
// every row uses and the expected results of removing or scaling it.
#pragma once

#include "songeditsupport.h"

namespace rampsong {

using namespace songedit;

constexpr int kRate = 22050;
constexpr int kFrames = 26000;  // every frame number fits a 16-bit sample

inline QString makeRamp(const QString& path, int channels)
{
    return songedit::makeRamp(path, channels, kRate, kFrames);
}

// Channel modes and the highlight every row uses: 0.2 s to 0.5 s.
constexpr double kStart = 0.2, kEnd = 0.5;
const int kFirst = int(kStart * kRate), kLast = int(kEnd * kRate);

inline std::vector<int> removed(const std::vector<int>& v, bool keepLength)
{
    std::vector<int> out(v.begin(), v.begin() + kFirst);
    out.insert(out.end(), v.begin() + kLast, v.end());
    if (keepLength) out.resize(v.size(), 0);
    return out;
}
inline void scaled(std::vector<int>& v, double gain, int from, int to)
{
    for (int i = from; i < to; ++i) v[size_t(i)] = int(qBound(-32768.0, std::round(v[size_t(i)] * gain), 32767.0));
}

}  // namespace rampsong
