// One practice loop: a stretch of the song with its own practice values.
#pragma once

#include <QString>

#include "eqpresetdata.h"

// The loop store holds at most this many loops.
extern const int MaxLoopCount;

struct LoopRecord {
    double start = -1;        // seconds; -1 not set yet
    double end = -1;          // seconds; -1 not set yet
    int pitch = 0;            // semitones x 100
    int tempo = 0;            // percent x 100
    int count = -1;           // repeats; -1 infinite
    int passes = 0;           // passes counted so far
    int delay = 0;            // seconds of pause before each repeat
    int vocalReduction = 0;   // 0..255
    int trainerTempo = -1;    // percent x 100; -1 not started
    bool showDetails = false;
    LV_PRESET_DATA preset;
    QString label;
    bool bypass = false;
    bool trainerBypass = true;
    int trainerStart = 100;   // percent
    int trainerEnd = 100;     // percent
    int trainerChange = 0;    // percent per pass

    // Every field as for a new record, except count.
    void Reset();
    bool IsComplete() const { return start >= 0 && end >= 0; }
};
