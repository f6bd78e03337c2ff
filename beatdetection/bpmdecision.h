// What a detection gives the song: a BPM, or none, and whether the user is
// asked to choose between two octaves of it. Plain C++.
#pragma once

#include "beatdetector.h"

// A value of kAskHalfFrom BPM or more always asks whether its half is meant
// (it may be a song counted in halves); where the octave is in doubt below
// that, the question offers the other octave.
constexpr int kAskHalfFrom = 150;

struct BpmChoice {
    bool known = false;   // false: no estimate (failed, too short, no beat)
    int bpm = 0;          // the value to use; the question's default when it asks
    bool ask = false;     // ask which of the two is meant
    int alternative = 0;  // the other octave offered by the question
};

BpmChoice ChooseBpm(const BeatDetector::Result& result);
