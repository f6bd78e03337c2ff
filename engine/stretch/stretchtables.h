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
    const float halfPi = 1.5707964f, pi = 3.1415927f;
    if (re == 0.0f) return im > 0.0f ? halfPi : (im == 0.0f ? 0.0f : -halfPi);
    const float z = im / re;
    if (std::fabs(z) < 1.0f) {
        float a = z / (1.0f + 0.28f * z * z);
        if (re < 0.0f) a += im >= 0.0f ? pi : -pi;
        return a;
    }
    float a = halfPi - z / (z * z + 0.28f);
    if (im < 0.0f) a -= pi;
    return a;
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
    const float pi = 3.1415927f, twoPi = 6.2831855f;
    if (y > pi) y -= twoPi;
    else if (y < -pi) y += twoPi;
    return y;
}
