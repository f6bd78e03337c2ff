// The song's pitch content frame by frame, as the key estimate needs it:
// short-time spectra (about 0.7 s frames, half overlapping), their peaks
// placed on the song's own tuning, and from them two pitch-class profiles
// per frame, one of the middle and upper range (the harmony and melody, C3
// to C7) and one of the bass (E1 to F#3), and the bass note. Peaks that are the third or fifth
// partial of a stronger lower peak count little, so a note's overtones do
// not pose as its fifth or third. Silent frames are left out.
#pragma once

#include <array>
#include <vector>

using Chroma = std::array<double, 12>;  // index 0 = C

struct ChromaFrame {
    Chroma treble{};  // largest value 1 (all 0 when the range is empty)
    Chroma bass{};    // likewise
    int bassNote = -1;  // pitch class of the lowest strong bass peak (-1: none)
};

struct Chromagram {
    std::vector<ChromaFrame> frames;
    double tuningCents = 0.0;  // the song's tuning against A = 440 Hz
    double frameSeconds = 0.0; // hop between frames
};

Chromagram SongChromagram(const std::vector<float>& samples, int rate);
