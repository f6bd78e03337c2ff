// The chord list's edits.
#include "chordlistedits.h"

namespace chordlist {

namespace {

const QString kNoChord = QStringLiteral("N");

// The entry whose span (up to the next entry) holds t, among the entries that
// have a following one; -1 before the first chord; -2 after the last
// chord's start or for an empty list (nothing to adjust).
int AnchorFor(const Chords& chords, double t)
{
    if (chords.size() < 2 && (chords.isEmpty() || t >= chords[0].time())) return -2;
    if (t < chords[0].time()) return -1;
    for (int i = 0; i + 1 < chords.size(); ++i)
        if (chords[i].time() <= t && t <= chords[i + 1].time()) return i;
    return -2;
}

void Shift(Chords& chords, int from, double by)
{
    for (int k = from; k < chords.size(); ++k) chords[k].setTime(chords[k].time() + by);
}

// Removes the entries after i that start before end; the name of the last
// one removed, or empty when none was.
QString RemoveStartingBefore(Chords& chords, int i, double end)
{
    QString last;
    while (i + 1 < chords.size() && chords[i + 1].time() < end) last = chords.takeAt(i + 1).name();
    return last;
}

}  // namespace

int ChordAt(const Chords& chords, double t, double songLength)
{
    for (int i = 0; i < chords.size(); ++i) {
        const double end = i + 1 < chords.size() ? chords[i + 1].time() : songLength;
        if (chords[i].time() <= t && t <= end) return i;
    }
    return -1;
}

Chords RemoveChord(const Chords& chords, int i, RemoveKind kind)
{
    Chords out = chords;
    if (i < 0 || i >= out.size()) return out;
    switch (kind) {
    case RemoveKind::Right:
        if (i + 1 >= out.size()) return out;
        out[i + 1].setTime(out[i].time());
        out.removeAt(i);
        break;
    case RemoveKind::Left:
        if (i == 0) return out;
        out.removeAt(i);
        break;
    case RemoveKind::Blank: out[i].setName(kNoChord); break;
    }
    return out;
}

EmptyArea EmptyAreaAround(const Chords& chords, int i, double songLength)
{
    EmptyArea area;
    if (i < 0 || i >= chords.size()) return area;
    area.first = i;
    while (area.first > 0 && chords[area.first - 1].name() == kNoChord) --area.first;
    area.last = i;
    while (area.last + 1 < chords.size() && chords[area.last + 1].name() == kNoChord) ++area.last;
    area.start = chords[area.first].time();
    area.end = area.last + 1 < chords.size() ? chords[area.last + 1].time() : songLength;
    return area;
}

Chords CreateChord(const Chords& chords, const EmptyArea& area, const QString& name, int position, double chosenStart,
                   double chosenEnd)
{
    Chords out = chords;
    if (area.first < 0 || area.last >= out.size() || area.first > area.last) return out;
    for (int k = area.last; k >= area.first; --k) out.removeAt(k);
    Chords inserted;
    switch (position) {
    case 0: inserted << ChordEntry(area.start, name); break;
    case 1: inserted << ChordEntry(area.start, name) << ChordEntry(chosenEnd, kNoChord); break;
    case 2: inserted << ChordEntry(area.start, kNoChord) << ChordEntry(chosenStart, name); break;
    default:
        inserted << ChordEntry(area.start, kNoChord) << ChordEntry(chosenStart, name)
                 << ChordEntry(chosenEnd, kNoChord);
        break;
    }
    for (int k = 0; k < inserted.size(); ++k) out.insert(area.first + k, inserted[k]);
    return out;
}

Chords CutRange(const Chords& chords, double start, double end)
{
    Chords out = chords;
    const int i = AnchorFor(out, start);
    if (i == -2 || end < start) return out;
    const QString removed = RemoveStartingBefore(out, i, end);
    // The chord that sounded at the end of the range now starts at its start.
    const QString sounding = removed.isEmpty() && i >= 0 ? out[i].name() : removed;
    if (!sounding.isEmpty() && (i < 0 || sounding != out[i].name())) out.insert(i + 1, ChordEntry(end, sounding));
    Shift(out, i + 1, -(end - start));
    return out;
}

Chords SilenceRange(const Chords& chords, double start, double end)
{
    Chords out = chords;
    const int i = AnchorFor(out, start);
    if (i == -2 || end < start) return out;
    const QString removed = RemoveStartingBefore(out, i, end);
    const QString sounding = removed.isEmpty() && i >= 0 ? out[i].name() : removed;
    if (sounding.isEmpty()) return out;  // before the first chord and ending before it
    out.insert(i + 1, ChordEntry(start, kNoChord));
    out.insert(i + 2, ChordEntry(end, sounding));
    return out;
}

Chords InsertAt(const Chords& chords, double position, double length)
{
    Chords out = chords;
    const int j = AnchorFor(out, position);
    if (j == -2) return out;
    if (j == -1) {
        Shift(out, 0, length);
        return out;
    }
    if (position == out[j].time() && j == 0) {
        Shift(out, 0, length);
        out.insert(0, ChordEntry(position, kNoChord));
        return out;
    }
    const bool onBoundary = position == out[j + 1].time();
    Shift(out, j + 1, length);
    out.insert(j + 1, ChordEntry(position, kNoChord));
    // The interrupted chord resumes after the insertion.
    if (!onBoundary) out.insert(j + 2, ChordEntry(position + length, out[j].name()));
    return out;
}

}  // namespace chordlist
