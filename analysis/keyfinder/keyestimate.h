// The song's key from what its pitch content and harmony show: how well the
// whole song's pitch classes fit each key's profile, and how strongly the
// key's tonic is confirmed: the tonic in the bass, the tonic chord's share
// of the song, the chords the song begins and ends on, and the arrivals on
// the tonic chord from its dominant. The last tell a minor key from its
// relative major, whose pitch classes are the same.
#pragma once

#include <array>
#include <string>

#include "chordtrack.h"
#include "chromagram.h"

struct KeyEvidence {
    Chroma treble{};                          // the whole song, frames summed
    Chroma bass{};
    std::array<double, kChordCount> chords{};    // share of the frames per triad
    std::array<double, kChordCount> cadences{};  // share of the chord changes that reach the triad from its dominant
    int firstChord = -1;                         // the first and last triads held a while (-1: none)
    int lastChord = -1;
    bool empty() const;
};

KeyEvidence GatherKeyEvidence(const Chromagram& chromagram);

struct KeyEstimate {
    bool found = false;  // false for a silent song
    int tonic = 0;       // 0 = C
    bool minor = false;
};

// The score of each key (index = TriadNumber(tonic, minor)).
std::array<double, kChordCount> KeyScores(const KeyEvidence& evidence);
KeyEstimate EstimateKey(const KeyEvidence& evidence);
// "Ab", "Abm": flats only, "m" for minor.
std::string KeyName(const KeyEstimate& key);
