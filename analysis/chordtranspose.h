// Chord names moved by semitones, always spelled with flats (the chord lane of
// a transposed song), and back again for a name typed while transposed.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "chordentry.h"

namespace chordlist {

// The root of one part of a name: its letter and a following "#" or "b".
QString GetChordRoot(const QString& part);
// The roots of every part of a name split at "/".
QStringList GetChordRoots(const QString& name);
// Semitones above C of a root spelling (C, C#, Db, Cb, E#, Fbb, B## ...);
// -1 for a root that is no note.
int RootSemitone(const QString& root);
// The name moved by semitones; "N", an empty name and unknown roots stay.
QString TransposeChordName(const QString& name, int semitones);
// The list moved by semitones modulo 12 (the sign kept); a multiple of 12
// returns the list itself.
QList<ChordEntry> TransposeChords(const QList<ChordEntry>& chords, int semitones);

}  // namespace chordlist
