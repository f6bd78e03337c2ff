// Runs the chord recogniser over a WAV file: reads it block by block with
// libsndfile, mixes it to mono, brings it to the working rate of 44.1 kHz
// (files at other rates are converted on the way), feeds the recogniser
// through the Vamp SDK's input-domain and buffering adapters and turns the
// "simplechord" output into a chord list. Checks an optional stop flag
// between blocks; the result is the same bit for bit on every run. Running
// out of memory fails the run instead of ending the program.
#pragma once

#include "chordentry.h"

#include <QList>
#include <QString>

#include <atomic>

namespace chordrec {

enum class ChordRunStatus { Completed, Stopped, Failed };

struct ChordRunResult {
    ChordRunStatus status = ChordRunStatus::Failed;
    QList<ChordEntry> chords;  // valid when Completed
    QString error;             // why it failed
};

// Host blocks handed to the recogniser chain (the recogniser's own block size).
constexpr int kChordFileBlockFrames = 16384;

ChordRunResult RecognizeChordsInFile(const QString& wavPath, const std::atomic<bool>* stop = nullptr);

// A sharp first root respelled as a flat (C# -> Db, F#m -> Gbm); other
// names, and a sharp bass note after another root, stay as they are.
QString RespellSharpRootAsFlat(const QString& name);

}  // namespace chordrec
