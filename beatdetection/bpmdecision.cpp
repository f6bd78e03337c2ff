// Choosing the BPM from a detection.
#include "bpmdecision.h"

#include <cmath>

BpmChoice ChooseBpm(const BeatDetector::Result& result)
{
    BpmChoice choice;
    // Writing !(estimate > 0) also rejects NaN.
    if (result.error != BeatDetector::NoError || !result.finished || !(result.estimate > 0)) return choice;
    if (!result.level.beat) return choice;
    choice.known = true;
    // Rounded half up: 127.5 gives 128.
    choice.bpm = int(std::floor(result.level.bpm + 0.5));
    if (result.level.close) {
        choice.ask = true;
        choice.alternative = int(std::floor(result.level.alternative + 0.5));
    }
    if (!choice.ask && choice.bpm >= kAskHalfFrom) {
        choice.ask = true;
        // Integer half: 151 offers 75.
        choice.alternative = choice.bpm / 2;
    }
    if (!choice.ask && choice.bpm < kOfferDoubleFrom) {
        const double twice = 2.0 * result.level.bpm;
        // The rival replaces the double when within 4%: for 60.2 BPM twice is 120.4, so a rival of
        // 122 (off by 1.6, within 4.816) is offered, otherwise 120.
        const bool rivalIsDouble = std::fabs(result.level.alternative - twice) <= 0.04 * twice;
        choice.ask = true;
        choice.alternative = int(std::floor((rivalIsDouble ? result.level.alternative : twice) + 0.5));
    }
    return choice;
}
