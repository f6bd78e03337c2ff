// Choosing the BPM from a detection.
#include "bpmdecision.h"

#include <cmath>

BpmChoice ChooseBpm(const BeatDetector::Result& result)
{
    BpmChoice choice;
    if (result.error != BeatDetector::NoError || !result.finished || !(result.estimate > 0)) return choice;
    choice.known = true;
    choice.bpm = int(std::floor(result.estimate + 0.5));
    if (choice.bpm >= 150) {
        choice.ask = true;
        choice.alternative = choice.bpm / 2;
    }
    return choice;
}
