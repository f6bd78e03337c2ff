// What a detection gives the song: a BPM, or none, and whether the user is
// asked to choose between two octaves of it. Plain C++.
#pragma once

#include "beatdetector.h"

struct BpmChoice {
    bool known = false;   // false: no estimate (failed, too short, no beat)
    int bpm = 0;          // the value to use; the question's default when it asks
    bool ask = false;     // the octave is truly in doubt: ask
    int alternative = 0;  // the other octave offered by the question
};

BpmChoice ChooseBpm(const BeatDetector::Result& result);
