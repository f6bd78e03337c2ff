// What a detection gives the song: a BPM, or none, and whether the user is
// asked to choose between two octaves of it. Plain C++.
#pragma once

#include "beatdetector.h"

// A value of kAskHalfFrom BPM or more always asks whether its half is meant
// (it may be a song counted in halves); where the octave is in doubt below
// that, the question offers the other octave.
constexpr int kAskHalfFrom = 150;
// A beat shown below kOfferDoubleFrom BPM always offers its double: a slow
// song's onsets fold alike at its beat and at twice it, and grooves counted
// at the double (swing, shuffles, drum songs at 100-130) look just the same
// at half their tempo, so nothing in the sound decides.
constexpr int kOfferDoubleFrom = 66;

struct BpmChoice {
    bool known = false;   // false: no estimate (failed, too short, no beat)
    int bpm = 0;          // the value to use; the question's default when it asks
    bool ask = false;     // ask which of the two is meant
    int alternative = 0;  // the other octave offered by the question
};

BpmChoice ChooseBpm(const BeatDetector::Result& result);
