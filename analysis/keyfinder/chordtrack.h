// The song's harmony as a sequence of major and minor triads, one per
// chromagram frame: each frame's profiles matched against the 24 triads
// (the bass naming the root counts extra), smoothed so that a chord holds
// unless the music clearly moves on.
#pragma once

#include <vector>

#include "chromagram.h"

// Chord numbers: 0..11 the major triad on that root (0 = C), 12..23 minor.
constexpr int kChordCount = 24;
inline int TriadNumber(int root, bool minor) { return (((root % 12) + 12) % 12) + (minor ? 12 : 0); }

// One chord number per frame of the chromagram.
std::vector<int> FrameChords(const Chromagram& chromagram);
