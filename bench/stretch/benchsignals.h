// Deterministic test signals for the benchmark and the quality harness.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace benchsignals {

using Planar = std::vector<std::vector<float>>;

// Linear congruential step that updates the caller's state in place, so one seed always gives the
// same sequence of values.
inline float NextNoise(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    // The top 24 bits (0 to 2^24 - 1), divided by 2^23 and less 1, fall in [-1, 1); for example,
    // state 0x80000000 gives 2^23 / 2^23 - 1 = 0.
    return static_cast<float>((state >> 8) / 8388608.0 - 1.0);
}

// Music-like stereo: a chord progression of harmonic tones with vibrato, a bass
// line, noise-burst drums on the beat and a little stereo spread.
inline Planar MusicLike(double seconds, double rate)
{
    const size_t n = static_cast<size_t>(seconds * rate);
    Planar out(2, std::vector<float>(n, 0.0f));
    const double chords[4][3] = {{261.63, 329.63, 392.0}, {220.0, 261.63, 329.63},
                                 {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}};
    const double beat = 0.5;  // 120 BPM
    uint32_t state = 12345;
    double phase[3][6] = {}, bassPhase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        // Each chord lasts 2 s (four beats of 0.5 s), and the four chords repeat; at t = 5 s this
        // gives bar 2.
        const int bar = static_cast<int>(t / 2.0) % 4;
        const double vib = 1.0 + 0.003 * std::sin(2 * M_PI * 5.5 * t);
        double l = 0, r = 0;
        for (int v = 0; v < 3; ++v) {
            for (int h = 0; h < 6; ++h) {
                // Phases are summed sample by sample instead of taken from t, so neither chord
                // changes nor vibrato make the waveform jump.
                phase[v][h] += 2 * M_PI * chords[bar][v] * (h + 1) * vib / rate;
                const double s = std::sin(phase[v][h]) * 0.08 / (h + 1);
                l += s * (1.0 - 0.3 * v);
                r += s * (0.4 + 0.3 * v);
            }
        }
        bassPhase += 2 * M_PI * chords[bar][0] / 4 / rate;
        const double bass = 0.2 * std::sin(bassPhase);
        const double sinceBeat = std::fmod(t, beat);
        // The noise is drawn on every sample, so the sequence stays tied to the sample index; its
        // envelope decays to e^-4 (about 2 %) 0.1 s after each beat.
        const double drum = NextNoise(state) * 0.35 * std::exp(-sinceBeat * 40.0);
        out[0][i] = static_cast<float>(l + bass + drum);
        out[1][i] = static_cast<float>(r + bass + drum * 0.8);
    }
    return out;
}

inline std::vector<float> Sine(double hz, double seconds, double rate, double amp = 0.5)
{
    std::vector<float> v(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(amp * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

}  // namespace benchsignals
