// The key finder's input: any sound file libsndfile reads, mixed to mono and
// brought to a rate between 11025 and 22049 Hz.
#pragma once

#include <string>
#include <vector>

struct KeyAudio {
    std::vector<float> samples;
    int rate = 0;
};

// False when the file cannot be read.
bool ReadKeyAudio(const std::string& path, KeyAudio& audio, std::string& error);
