// Fixed tables and fast approximations shared by the time-stretch library.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kStretchWelchSize = 4096;
constexpr int kStretchNoiseSize = 8192;
constexpr int kStretchSemitoneCount = 160;

// The shared 4096-entry Welch window, 1 - ((k - 2048) / 2048)^2, filled on first use.
const float* StretchWelchTable();

// 8192 sampling strides in 0..16 clustering around 8, from the library's own
// deterministic generator: every instance gets the same table.
void StretchMakeNoiseTable(int8_t* table);

// 160 semitones from 13.75 Hz upwards.
void StretchMakeSemitoneTable(float* table);

// Rational arctangent of im/re (quadrant-correct), single precision.
inline float StretchFastAtan2(float im, float re)
{
    // Written without branches (both halves are worked out and one is kept), so
    // that loops over many bins run vectorised.
    const float halfPi = 1.5707964f, pi = 3.1415927f;
    const float z = im / re;
    float near = z / (1.0f + 0.28f * z * z);
    near = re < 0.0f ? near + (im >= 0.0f ? pi : -pi) : near;
    float far = halfPi - z / (z * z + 0.28f);
    far = im < 0.0f ? far - pi : far;
    const float axis = im > 0.0f ? halfPi : (im == 0.0f ? 0.0f : -halfPi);
    return re == 0.0f ? axis : (std::fabs(z) < 1.0f ? near : far);
}

// Parabolic sine, valid on [-pi, pi].
inline float StretchParabolicSine(float x)
{
    return x * (1.2732395f - 0.40528473f * std::fabs(x));
}

// Wraps a phase into [-pi, pi) around zero.
inline float StretchWrapPhase(float y)
{
    return y - std::floor(y * 0.15915494f + 0.5f) * 6.2831855f;
}

// Brings a phase into [-pi, pi] by at most one step of 2 pi.
inline float StretchFoldPhase(float y)
{
    // Without branches, for vectorised loops (after the first step y is never
    // below -pi, so the second never undoes it).
    const float pi = 3.1415927f, twoPi = 6.2831855f;
    y = y > pi ? y - twoPi : y;
    return y < -pi ? y + twoPi : y;
}
