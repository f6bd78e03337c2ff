/*
 * Keeps the song's markers in one list guarded by m_lock. It adds markers at unique positions
 * clamped to the song, names unnamed ones from a counter, removes and moves them, and finds the
 * nearest marker after or before a time. It follows edits of the audio: a cut removes the markers
 * inside the cut range and moves later ones back, and an insertion moves later ones forward. The
 * song length must be set before adding, because PlaceFor refuses every marker while the length is
 * 0.
 */
#include "wavemarkerlist.h"

#include <QMutexLocker>
#include <cmath>
#include <unordered_set>

#include "overlayedits.h"

// Clear empties the list and resets the name counter, so the first unnamed marker is called "M0".
CWaveMarkerList::CWaveMarkerList()
    : m_flagPen(QColor::fromRgba(0xFF0000FF), 1, Qt::SolidLine),
      m_flagBrush(QColor::fromRgba(0xFF0000FF), Qt::SolidPattern) {
    m_labelFont.setPixelSize(9);
    Clear();
}

// Sizes of 0 or less are ignored and the current font size stays.
void CWaveMarkerList::SetFontPixelSize(int pixels) {
    if (pixels > 0) m_labelFont.setPixelSize(pixels);
}

// Clamps into [0, song length]: for a 180 s song, 200 becomes 180 and -3 becomes 0.
bool CWaveMarkerList::PlaceFor(double seconds, double* position) const {
    // A position that is no number is refused like a missing song.
    if (m_songLength == 0 || std::isnan(seconds)) return false;
    // Within the song; + 0.0 makes -0 the 0 it equals (one key in a hash).
    *position = qBound(0.0, seconds, m_songLength) + 0.0;
    return true;
}

void CWaveMarkerList::Append(const QString& label, double position) {
    // The counter advances for every appended marker, named or not, so after "Intro" and one
    // unnamed marker the next unnamed one is "M2".
    const QString name = label.isEmpty() ? QStringLiteral("M%1").arg(m_nameCounter) : label;
    m_records.append(MarkerRecord{name, position});
    ++m_nameCounter;
}

bool CWaveMarkerList::AddMarker(const QString& label, double seconds) {
    double position = 0;
    if (!PlaceFor(seconds, &position)) return false;
    QMutexLocker locker(&m_lock);
    // Duplicates are found by exact equality of the clamped position, and the call then returns
    // false without adding.
    for (const MarkerRecord& m : qAsConst(m_records)) {
        if (m.position == position) return false;
    }
    Append(label, position);
    return true;
}

int CWaveMarkerList::AddMarkers(const QList<MarkerRecord>& markers) {
    QMutexLocker locker(&m_lock);
    // The positions taken, so that each new one is checked in constant time.
    std::unordered_set<double> taken;
    taken.reserve(std::size_t(m_records.size() + markers.size()));
    for (const MarkerRecord& m : qAsConst(m_records)) taken.insert(m.position + 0.0);
    m_records.reserve(m_records.size() + markers.size());
    int added = 0;
    for (const MarkerRecord& m : markers) {
        double position = 0;
        // insert().second is false for a position already taken, either by an existing marker or
        // by an earlier entry of this list, so only the first marker at each position is kept, in
        // input order.
        if (!PlaceFor(m.position, &position) || !taken.insert(position).second) continue;
        Append(m.label, position);
        ++added;
    }
    return added;
}

void CWaveMarkerList::RemoveMarker(int index) {
    QMutexLocker locker(&m_lock);
    // An index out of range is ignored.
    if (ValidIndex(index)) m_records.remove(index);
}

void CWaveMarkerList::Clear() {
    QMutexLocker locker(&m_lock);
    m_records.clear();
    m_nameCounter = 0;
}

bool CWaveMarkerList::SetMarkerPosition(int index, double seconds) {
    QMutexLocker locker(&m_lock);
    // !(seconds >= 0) also rejects NaN. Unlike AddMarker, this neither clamps to the song length
    // nor checks for duplicates.
    if (!ValidIndex(index) || !(seconds >= 0) || std::isinf(seconds)) return false;
    m_records[index].position = seconds;
    return true;
}

int CWaveMarkerList::Count() {
    QMutexLocker locker(&m_lock);
    return m_records.size();
}

MarkerRecord* CWaveMarkerList::GetMarker(int index) {
    QMutexLocker locker(&m_lock);
    return ValidIndex(index) ? &m_records[index] : nullptr;
}

double CWaveMarkerList::GetMarkerPosition(int index) const {
    return ValidIndex(index) ? m_records[index].position : -1;
}

double CWaveMarkerList::GetNextMarkerPosition(double seconds) {
    QMutexLocker locker(&m_lock);
    // The search starts 0.07 s ahead so that a marker at or just after the current time is
    // skipped. With seconds 10.00 and markers at 10.03 and 12, p is 10.07 and 12 is returned. The
    // result is -1 when p lies outside the song or no marker follows.
    const double p = seconds + 0.07;
    if (p < 0 || p > m_songLength) return -1;
    double best = -1;
    bool found = false;
    for (const MarkerRecord& m : qAsConst(m_records)) {
        // best - p stays non-negative here, so this keeps the smallest position that is at least
        // p.
        if (m.position >= p && (!found || m.position - p < best - p)) {
            best = m.position;
            found = true;
        }
    }
    return best;
}

double CWaveMarkerList::GetPrevMarkerPosition(double seconds) {
    QMutexLocker locker(&m_lock);
    // The time is first clamped to the song end, then moved 1 ms back, and only positions strictly
    // below p count. A marker at 12.0 is therefore not returned for seconds 12.0, because p is
    // 11.999.
    const double p = qMin(seconds, m_songLength) - 0.001;
    if (p < 0 || p > m_songLength) return -1;
    double best = -1;
    bool found = false;
    for (int i = m_records.size() - 1; i >= 0; --i) {
        const double pos = m_records[i].position;
        if (pos < p && (!found || p - pos < p - best)) {
            best = pos;
            found = true;
        }
    }
    return best;
}

// Markers in the inclusive range [a, b] are removed and later ones move back by b - a. With a=10
// and b=15, a marker at 12 goes and one at 20 moves to 15. i advances only when nothing was
// removed.
bool CWaveMarkerList::CutRange(double a, double b) {
    if (!IsValidCutRange(a, b)) return false;
    const double d = b - a;
    bool changed = false;
    for (int i = 0; i < m_records.size();) {
        const double pos = m_records[i].position;
        if (a <= pos && pos <= b) {
            QMutexLocker locker(&m_lock);
            m_records.remove(i);
            changed = true;
            continue;
        }
        if (pos > b) {
            m_records[i].position = pos - d;
            changed = true;
        }
        ++i;
    }
    return changed;
}

// Only markers strictly after position move; a marker exactly at the insertion point stays.
bool CWaveMarkerList::ShiftAfter(double position, double length) {
    if (!IsValidInsertion(position, length)) return false;
    bool changed = false;
    for (MarkerRecord& m : m_records) {
        if (m.position > position) {
            m.position += length;
            changed = true;
        }
    }
    return changed;
}
