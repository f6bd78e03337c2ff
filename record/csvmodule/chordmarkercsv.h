// The tables of the chord and the chord-and-marker CSV exports, built from a
// chord list and the song's markers (no window involved).
#pragma once

#include "csvdata.h"

#include <QList>
#include <QString>

class ChordEntry;
struct MarkerRecord;

namespace CsvIo {

// One row of the chords-and-markers table.
struct ChordMarkerCsvRow {
    double time = 0;   // seconds
    QString chord;     // "/" written as "|"; empty for a marker's own row
    QString marker;    // empty when no marker joined the row
};

// Seconds as CSV text: up to millisecond precision, no trailing zeros
// (2.5 -> "2.5", 1234.567 -> "1234.567", 10 -> "10").
QString csvTime(double seconds);

// "TimeStamp", "Chords", then one row per chord. Empty chord list: empty table.
StringData chordTable(const QList<ChordEntry>& chords);

// "TimeStamp", "Chords", "Marker", then the rows by ascending time (rows of
// equal time keep the order they were made in). A marker less than 0.25 s
// from a chord joins that chord's row (the first free marker in store order,
// at most one per chord); the others get rows of their own.
// Empty chord list: empty table, whatever the markers.
StringData chordAndMarkerTable(const QList<ChordEntry>& chords, const QList<MarkerRecord>& markers);

}  // namespace CsvIo
