// The key whose tonal profile best matches a song's pitch-class profile.
#pragma once

#include <string>

#include "chromagram.h"

struct KeyEstimate {
    bool found = false;  // false for a silent song
    int tonic = 0;       // 0 = C
    bool minor = false;
};

KeyEstimate EstimateKey(const Chroma& chroma);
// "Ab", "Abm": flats only, "m" for minor.
std::string KeyName(const KeyEstimate& key);
