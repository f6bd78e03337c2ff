/*
 * Builds the chord and chord-and-marker CSV tables as text rows. Times become short decimal text,
 * and chord names and marker labels are guarded against spreadsheet formulas. Each marker near a
 * chord shares that chord's row.
 */
#include "chordmarkercsv.h"

#include "chordentry.h"
#include "markerrecord.h"

#include <algorithm>
#include <cmath>

namespace CsvIo {
namespace {

constexpr double kJoinDistance = 0.25;  // seconds

// A text cell that a spreadsheet would run as a formula ("=", "+", "-" or
// "@" first) gets an apostrophe in front, which spreadsheets show as text.
QString csvText(const QString& text)
{
    static const QString formulaStarts = QStringLiteral("=+-@");
    return !text.isEmpty() && formulaStarts.contains(text.front()) ? QLatin1Char('\'') + text : text;
}

QString csvChordName(const QString& name)
{
    // The slash is replaced before the formula check, so "/C" becomes "|C" and gets no apostrophe.
    return csvText(QString(name).replace('/', '|'));
}

}  // namespace

QString csvTime(double seconds)
{
    // Three fixed decimals, trailing zeros trimmed: 2.500 gives 2.5, and 10.000 goes through "10."
    // to 10.
    QString text = QString::number(seconds, 'f', 3);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    // A tiny negative time such as -0.0004 formats as "-0.000", is trimmed to "-0" and is written
    // as 0.
    if (text == "-0") text = "0";
    return text;
}

StringData chordTable(const QList<ChordEntry>& chords)
{
    StringData table;
    if (chords.isEmpty()) return table;
    table.addRow({"TimeStamp", "Chords"});
    for (const ChordEntry& chord : chords) table.addRow({csvTime(chord.time()), csvChordName(chord.name())});
    return table;
}

StringData chordAndMarkerTable(const QList<ChordEntry>& chords, const QList<MarkerRecord>& markers)
{
    StringData table;
    if (chords.isEmpty()) return table;

    QList<ChordMarkerCsvRow> pool;
    // A marker leaves this pool once it joins a chord, so no marker is used twice.
    for (const MarkerRecord& marker : markers) pool.append({marker.position, QString(), csvText(marker.label)});

    QList<ChordMarkerCsvRow> rows;
    for (const ChordEntry& chord : chords) {
        ChordMarkerCsvRow row{chord.time(), csvChordName(chord.name()), QString()};
        for (int i = 0; i < pool.size(); ++i) {
            // Strictly below 0.25 s: a marker at 10.25 s does not join a chord at 10.0 s.
            if (std::fabs(pool[i].time - chord.time()) < kJoinDistance) {
                row.marker = pool.takeAt(i).marker;
                break;
            }
        }
        rows.append(row);
    }
    // Unjoined markers come after the chord rows, so at an equal time the stable sort keeps a
    // chord row ahead of a marker row.
    rows.append(pool);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ChordMarkerCsvRow& a, const ChordMarkerCsvRow& b) { return a.time < b.time; });

    table.addRow({"TimeStamp", "Chords", "Marker"});
    for (const ChordMarkerCsvRow& row : rows) table.addRow({csvTime(row.time), row.chord, row.marker});
    return table;
}

}  // namespace CsvIo
