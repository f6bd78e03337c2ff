// Checks shared by the loop and marker stores before they follow an edit of
// the audio: audio is only cut inside the song and only inserted with a
// length, so other ranges (before 0, empty, not a number) change nothing.
#pragma once

#include <cmath>

inline bool IsValidCutRange(double a, double b) {
    return a >= 0 && b > a && !std::isinf(b);
}

inline bool IsValidInsertion(double position, double length) {
    return length > 0 && !std::isinf(length) && !std::isnan(position);
}
