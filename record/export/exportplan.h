// What an export writes, as a list of pieces of the song: each a range of
// source frames with the tempo, pitch, vocal reduction and equaliser preset
// it is rendered with. Built from the loops and the song's own (master)
// values, without touching any audio.
#pragma once

#include "eqpresetdata.h"

#include <QVector>
#include <cstdint>

// One loop's values for an export, or the master values (index -1).
struct ExportSection {
    double start = 0;        // seconds
    double end = 0;          // seconds
    int pitch = 0;           // semitones x 100
    int tempo = 10000;       // percent x 100 (10000: the song's own tempo)
    int vocalReduction = 0;  // 0..255; 0 or less: off
    LV_PRESET_DATA eqPreset;
    bool complete = false;   // both edges set
};

// A piece to render: source frames [fromFrame, toFrame) with these values.
struct ExportPiece {
    std::int64_t fromFrame = 0;
    std::int64_t toFrame = 0;
    ExportSection values;
    int sectionNumber = -1;  // 1-based loop number, -1 for the master values (for the log)

    bool plain() const { return values.pitch == 0 && values.tempo == 10000; }
    // Output frames of this piece: the input length scaled by the tempo.
    std::int64_t outputFrames() const;
};

// Whole song: everything, loops at their own values and the rest at the master values.
constexpr int kExportEntireSong = -1;
// All complete loops back to back, nothing between them.
constexpr int kExportAllLoops = -2;

// Seconds to a frame index: floor(rate x t + 0.5), within [0, lengthFrames].
std::int64_t ExportFrameOf(double seconds, int rate, std::int64_t lengthFrames);

// The pieces of one pass for a selector (kExportEntireSong, kExportAllLoops or
// a loop index). Loops are taken in order of start time; incomplete loops are
// left out; pieces of the whole song join without gap or overlap (a loop that
// starts inside the previous one starts where that one ended).
QVector<ExportPiece> BuildExportPlan(int selector, const QVector<ExportSection>& loops,
                                     const ExportSection& master, std::int64_t lengthFrames, int rate);

// Output frames of a plan (one pass).
std::int64_t ExportPlanOutputFrames(const QVector<ExportPiece>& plan);
