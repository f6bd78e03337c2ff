/*
 * Keeps the loops of the open song under one mutex and answers the edit, playback and navigation
 * questions about them. SetLoopStart and SetLoopEnd pack their arguments into EdgeValues and hand
 * them to MakeEdge under the lock, so a loop is built one edge at a time and the last record stays
 * half-made until its other edge arrives. MakeEdge clamps to the song length, refuses positions
 * inside a complete loop or within 0.02 s of another loop's edges, and hands out automatic labels.
 * AddLoopRecord drives the same path for both edges and rolls back when either is refused. Cuts
 * and insertions move or drop records; the queries scan records in order, and methods marked "no
 * lock" expect the caller to hold m_lock.
 */
#include "wavelooplist.h"

#include <QMutexLocker>
#include <cmath>

#include "logging.h"
#include "overlayedits.h"

// Only the preset is held by pointer; MakeEdge copies it into the record, so it need only live for
// the call.
struct CWaveLoopList::EdgeValues {
    QString label;
    double seconds;
    int pitch, tempo, vocalReduction;
    const LV_PRESET_DATA* preset;
    int count, delay;
    bool bypass;
    int trainerStart, trainerEnd, trainerChange;
    bool trainerBypass, showDetails;
};

// Edge pens and brushes share slot numbers, so slot i gives a matching outline and fill.
CWaveLoopList::CWaveLoopList() {
    const QRgb colours[3] = {0xFF006200, 0xFFFF0000, 0xFFEFDB1B};
    for (int i = 0; i < 3; ++i) {
        m_edgePens[i] = QPen(QColor::fromRgba(colours[i]), 1, Qt::SolidLine);
        m_edgeBrushes[i] = QBrush(QColor::fromRgba(colours[i]), Qt::SolidPattern);
    }
    m_labelFont.setFamily(QStringLiteral("Courier"));
    m_areaPen = QPen(QColor::fromRgba(0xFFDCDCDC), 1);
    m_areaBrush = QBrush(QColor::fromRgba(0xFFDCDCDC), Qt::SolidPattern);
    m_greyedAreaBrush = QBrush(QColor::fromRgba(0xFFFAFAFA), Qt::SolidPattern);
}

// Zero or negative sizes are ignored and the font keeps its previous size.
void CWaveLoopList::SetFontPixelSize(int pixels) {
    if (pixels > 0) m_labelFont.setPixelSize(pixels);
}

int CWaveLoopList::SetLoopStart(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                                const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                                int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass,
                                bool showDetails) {
    // Edge 0 is the start; SetLoopEnd passes 1 for the end.
    return SetEdgeLocked(0, EdgeValues{label, seconds, pitch, tempo, vocalReduction, &preset, count, delay, bypass,
                                       trainerStart, trainerEnd, trainerChange, trainerBypass, showDetails},
                         outIndex);
}

int CWaveLoopList::SetLoopEnd(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                              const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                              int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass,
                              bool showDetails) {
    return SetEdgeLocked(1, EdgeValues{label, seconds, pitch, tempo, vocalReduction, &preset, count, delay, bypass,
                                       trainerStart, trainerEnd, trainerChange, trainerBypass, showDetails},
                         outIndex);
}

// outIndex is cleared first, so a refused edge or a still half-made loop reports -1 there while
// the return value can still name the half-made record.
int CWaveLoopList::SetEdgeLocked(int edge, const EdgeValues& v, int* outIndex) {
    QMutexLocker locker(&m_lock);
    if (outIndex) *outIndex = -1;
    const int i = MakeEdge(edge, v);
    if (i >= 0 && outIndex && m_records[i].IsComplete()) *outIndex = i;
    return i;
}

int CWaveLoopList::MakeEdge(int edge, const EdgeValues& v) {
    // A position that is no number, a loop without a tempo, or a loop in a
    // song too short to hold one (no song: length 0) is never stored.
    if (!std::isfinite(v.seconds) || v.tempo <= 0 || !(m_songLength > 0.02)) return -1;
    // The last record can always be completed; a new one only while there is
    // room for it.
    const bool needsNewRecord = m_records.isEmpty() || m_records.last().IsComplete();
    if (needsNewRecord && m_records.size() >= MaxLoopCount) return -1;

    double seconds = v.seconds;
    // Clamping with a 100 s song: start 120 becomes 99.98 and start -3 becomes 0; end 0.01 becomes
    // 0.02 and end 150 becomes 100.
    if (edge == 0) {
        if (seconds < 0) seconds = 0;
        if (seconds > m_songLength) seconds = m_songLength - 0.02;
    } else {
        if (seconds < 0.02) seconds = 0.02;
        if (seconds > m_songLength) seconds = m_songLength;
    }
    // Refused before any record is appended, so a refusal here never leaves an empty record
    // behind.
    if (IsInsideAnyLoop(seconds)) return -1;
    if (needsNewRecord) {
        LoopRecord fresh;
        fresh.Reset();
        m_records.append(fresh);
    }
    const int i = m_records.size() - 1;
    LoopRecord& r = m_records[i];
    // The code treats a negative edge as unset; when the other edge exists the new one must lie on
    // its proper side and the whole span must stay clear of other loops, e.g. end 10 and new start
    // 12 is refused.
    if (edge == 0 && r.end >= 0) {
        if (seconds >= r.end || OverlapsOtherLoop(i, seconds, r.end)) return -1;
    } else if (edge == 1 && r.start >= 0) {
        if (r.start >= seconds || OverlapsOtherLoop(i, r.start, seconds)) return -1;
    }
    if (edge == 0)
        r.start = seconds;
    else
        r.end = seconds;
    // Every accepted edge overwrites all settings, so the values passed with the second edge win.
    r.pitch = v.pitch;
    r.tempo = v.tempo;
    r.vocalReduction = v.vocalReduction;
    r.preset = *v.preset;
    r.count = v.count;
    r.delay = v.delay;
    r.passes = 0;
    r.bypass = v.bypass;
    r.trainerStart = v.trainerStart;
    r.trainerEnd = v.trainerEnd;
    r.trainerChange = v.trainerChange;
    r.trainerBypass = v.trainerBypass;
    r.showDetails = v.showDetails;
    // A given label always wins; an automatic one is made only when the record has none, so the
    // end edge keeps the label chosen with the start.
    if (!v.label.isEmpty())
        r.label = v.label;
    else if (r.label.isEmpty())
        m_records[i].label = NextAutoLabel();
    // The counter moves once per loop completed by an unlabelled edge: counter 1, unlabelled start
    // gets "L1", unlabelled end completes it and the counter becomes 2.
    if (m_records[i].IsComplete() && v.label.isEmpty()) ++m_labelCounter;
    return i;
}

int CWaveLoopList::AddLoopRecord(const LoopRecord& rec) {
    // Checked before locking, so bad input never touches the store.
    if (!std::isfinite(rec.start) || !std::isfinite(rec.end) || rec.start < 0 || rec.end <= rec.start ||
        rec.tempo <= 0)
        return -1;
    QMutexLocker locker(&m_lock);
    // Both edges or nothing: a refused end leaves no half-made loop behind.
    const QVector<LoopRecord> savedRecords = m_records;
    const int savedCounter = m_labelCounter;
    EdgeValues v{rec.label,        rec.start,     rec.pitch,        rec.tempo,         rec.vocalReduction,
                 &rec.preset,      rec.count,     rec.delay,        rec.bypass,        rec.trainerStart,
                 rec.trainerEnd,   rec.trainerChange, rec.trainerBypass, rec.showDetails};
    // If the last record was missing its start, the start fills that record and the end opens a
    // new, incomplete one; the completeness check below then rolls both back.
    int i = MakeEdge(0, v);
    if (i >= 0) {
        v.seconds = rec.end;
        i = MakeEdge(1, v);
    }
    if (i < 0 || !m_records[i].IsComplete()) {
        m_records = savedRecords;
        m_labelCounter = savedCounter;
        return -1;
    }
    return i;
}

QString CWaveLoopList::NextAutoLabel() {
    // The first free "L<n>" from the counter on; the counter skips taken ones.
    for (;;) {
        const QString text = QStringLiteral("L%1").arg(m_labelCounter);
        bool taken = false;
        for (const LoopRecord& r : qAsConst(m_records)) {
            if (r.label == text) {
                taken = true;
                break;
            }
        }
        // With the counter at 1 and "L1", "L2" in use, this returns "L3" and leaves the counter at
        // 3; MakeEdge advances it further only when the loop completes.
        if (!taken) return text;
        ++m_labelCounter;
    }
}

bool CWaveLoopList::SetLoopEdge(int index, int edge, double seconds) {
    // Takes no lock; SetLoopEdgeOfRecord calls it while holding m_lock. The edges must stay more
    // than 0.02 s apart: with end 5.0 a start of 4.99 is refused and 4.97 accepted.
    if (!ValidIndex(index) || (edge != 0 && edge != 1)) return false;
    LoopRecord& r = m_records[index];
    if (edge == 0) {
        if (OverlapsOtherLoop(index, seconds, r.end) || seconds < 0) return false;
        if (!(r.end - 0.02 > seconds)) return false;
        r.start = seconds;
    } else {
        if (OverlapsOtherLoop(index, r.start, seconds) || seconds < 0) return false;
        if (!(seconds > r.start + 0.02)) return false;
        r.end = seconds;
    }
    return true;
}

bool CWaveLoopList::SetLoopEdgeOfRecord(LoopRecord* record, int edge, double seconds) {
    QMutexLocker locker(&m_lock);
    // The record is found by address, so a pointer to a record no longer in the list gives false.
    for (int i = 0; i < m_records.size(); ++i) {
        if (&m_records[i] == record) return SetLoopEdge(i, edge, seconds);
    }
    return false;
}

void CWaveLoopList::SetLoopValues(int index, int* pitch, int* tempo, int* vocalReduction, LV_PRESET_DATA* preset) {
    QMutexLocker locker(&m_lock);
    if (!ValidIndex(index)) return;
    LoopRecord& r = m_records[index];
    if (pitch) r.pitch = *pitch;
    // The tempo is taken only while trainerBypass is set; the other values whenever their pointer
    // is given.
    if (tempo && r.trainerBypass) r.tempo = *tempo;
    if (vocalReduction) r.vocalReduction = *vocalReduction;
    if (preset) r.preset = *preset;
}

// QMutex is not recursive by default, so a caller already holding m_lock passes false.
bool CWaveLoopList::RemoveLoop(int index, bool lock) {
    if (lock) m_lock.lock();
    const bool ok = ValidIndex(index);
    if (ok) m_records.remove(index);
    if (lock) m_lock.unlock();
    return ok;
}

void CWaveLoopList::Clear() {
    QMutexLocker locker(&m_lock);
    m_records.clear();
    // The next automatic label starts again from "L1".
    m_labelCounter = 1;
}

bool CWaveLoopList::CutRange(double a, double b) {
    if (!IsValidCutRange(a, b)) return false;
    QMutexLocker locker(&m_lock);
    const double d = b - a;
    bool changed = false;
    // Walks backwards so removing a record does not shift the ones still to visit. Cutting 10–15
    // (d 5): loop 20–30 becomes 15–25, loop 5–40 becomes 5–35, loop 12–30 is removed and loop 2–8
    // stays.
    for (int i = m_records.size() - 1; i >= 0; --i) {
        LoopRecord& r = m_records[i];
        const bool startIn = a <= r.start && r.start <= b;
        if (!r.IsComplete()) {
            if (startIn) {
                m_records.remove(i);
                changed = true;
            }
            continue;
        }
        if (startIn || (a <= r.end && r.end <= b)) {
            m_records.remove(i);
            changed = true;
        } else if (r.start < a && r.end > b) {
            r.end -= d;
            changed = true;
        } else if (r.start > b && r.end > b) {
            r.start -= d;
            r.end -= d;
            changed = true;
        }
    }
    return changed;
}

bool CWaveLoopList::ShiftAfter(double position, double length) {
    if (!IsValidInsertion(position, length)) return false;
    QMutexLocker locker(&m_lock);
    bool changed = false;
    for (LoopRecord& r : m_records) {
        // Only edges strictly after the position move and unset (negative) edges stay put:
        // inserting 5 s at 10 turns loop 8–12 into 8–17.
        if (r.start >= 0 && r.start > position) {
            r.start += length;
            changed = true;
        }
        if (r.end >= 0 && r.end > position) {
            r.end += length;
            changed = true;
        }
    }
    return changed;
}

int CWaveLoopList::Count() {
    QMutexLocker locker(&m_lock);
    return m_records.size();
}

LoopRecord* CWaveLoopList::GetLoop(int index) {
    QMutexLocker locker(&m_lock);
    return ValidIndex(index) ? &m_records[index] : nullptr;
}

QString CWaveLoopList::GetLoopName(int index) {
    QMutexLocker locker(&m_lock);
    return ValidIndex(index) ? m_records[index].label : QString();
}

// Reads without the lock.
double CWaveLoopList::GetLoopStart(int index) const {
    return ValidIndex(index) ? m_records[index].start : -1;
}

double CWaveLoopList::GetLoopEnd(int index) {
    QMutexLocker locker(&m_lock);
    return ValidIndex(index) ? m_records[index].end : -1;
}

int CWaveLoopList::GetLoopValues(int index, double* start, double* end, int* pitch, int* tempo,
                                 int* vocalReduction, LV_PRESET_DATA* preset, int* trainerStart, int* trainerEnd,
                                 int* trainerChange, bool* trainerBypass) {
    QMutexLocker locker(&m_lock);
    if (!ValidIndex(index)) return -1;
    const LoopRecord& r = m_records[index];
    if (start) *start = r.start;
    if (end) *end = r.end;
    if (pitch) *pitch = r.pitch;
    if (tempo) *tempo = r.tempo;
    if (vocalReduction) *vocalReduction = r.vocalReduction;
    if (preset) *preset = r.preset;
    if (trainerStart) *trainerStart = r.trainerStart;
    if (trainerEnd) *trainerEnd = r.trainerEnd;
    if (trainerChange) *trainerChange = r.trainerChange;
    if (trainerBypass) *trainerBypass = r.trainerBypass;
    return index;
}

// Only complete loops hold a position: a half-made loop (one edge set) holds none.
bool CWaveLoopList::GetLoopValuesAt(double seconds, int* pitch, int* tempo, int* vocalReduction,
                                    LV_PRESET_DATA* preset, int* index, int* trainerStart, int* trainerEnd,
                                    int* trainerChange, bool* trainerBypass) {
    QMutexLocker locker(&m_lock);
    // The first complete loop holding the position decides; a bypassed one ends the search with
    // nothing reported. Outputs other than index stay untouched when nothing is found.
    if (!m_loopsDisabled) {
        for (int i = 0; i < m_records.size(); ++i) {
            const LoopRecord& r = m_records[i];
            if (!r.IsComplete() || !(r.start <= seconds && seconds <= r.end)) continue;
            if (r.bypass) break;
            if (pitch) *pitch = r.pitch;
            if (tempo) *tempo = r.tempo;
            if (vocalReduction) *vocalReduction = r.vocalReduction;
            if (preset) *preset = r.preset;
            if (index) *index = i;
            if (trainerStart) *trainerStart = r.trainerStart;
            if (trainerEnd) *trainerEnd = r.trainerEnd;
            if (trainerChange) *trainerChange = r.trainerChange;
            if (trainerBypass) *trainerBypass = r.trainerBypass;
            return true;
        }
    }
    if (index) *index = -1;
    return false;
}

int CWaveLoopList::IndexAt(double seconds, bool includeBypassed) {
    QMutexLocker locker(&m_lock);
    if (m_loopsDisabled) return -1;
    for (int i = 0; i < m_records.size(); ++i) {
        const LoopRecord& r = m_records[i];
        // Edges get 1 ms of slack, so with loop 10–20 a position of 20.0009 still counts; a
        // bypassed match gives -1 unless includeBypassed.
        if (r.IsComplete() && r.start <= seconds + 0.001 && r.end >= seconds - 0.001)
            return (r.bypass && !includeBypassed) ? -1 : i;
    }
    return -1;
}

// Both edges count as inside; half-made records are ignored.
bool CWaveLoopList::IsInsideAnyLoop(double seconds) const {
    for (const LoopRecord& r : m_records) {
        if (r.IsComplete() && r.start <= seconds && seconds <= r.end) return true;
    }
    return false;
}

bool CWaveLoopList::OverlapsOtherLoop(int exceptIndex, double a, double b) const {
    // Each side is widened by 0.02 s, so another record's edge within 20 ms of the span counts as
    // overlap; only the edges of the other records are compared.
    const double lo = a - 0.02, hi = b + 0.02;
    for (int i = 0; i < m_records.size(); ++i) {
        if (i == exceptIndex) continue;
        const LoopRecord& r = m_records[i];
        if ((lo <= r.start && r.start <= hi) || (lo <= r.end && r.end <= hi)) return true;
    }
    return false;
}

bool CWaveLoopList::IsLoopComplete(int index) const {
    return ValidIndex(index) && m_records[index].IsComplete();
}

bool CWaveLoopList::IsLastLoopComplete() const {
    return !m_records.isEmpty() && m_records.last().IsComplete();
}

double CWaveLoopList::GetCurrentLoopEnd(double seconds) {
    QMutexLocker locker(&m_lock);
    // Looks 1 ms ahead and answers 2 ms before the end: position 15 in loop 10–20 gives 19.998.
    // Bypass and the disabled flag are not consulted here.
    const double p = seconds + 0.001;
    if (p < 0 || p > m_songLength) return -1;
    for (const LoopRecord& r : qAsConst(m_records)) {
        if (r.IsComplete() && r.start <= p && p <= r.end) return r.end - 0.002;
    }
    return -1;
}

double CWaveLoopList::GetFirstLoopEndAfter(double seconds) {
    QMutexLocker locker(&m_lock);
    double best = -1;
    if (m_loopsDisabled) return best;
    for (const LoopRecord& r : qAsConst(m_records)) {
        // Ends within 0.5 ms after the position are skipped, so playback sitting on an end finds
        // the next one.
        if (r.IsComplete() && !r.bypass && r.end > seconds + 0.0005 && (best < 0 || r.end < best)) best = r.end;
    }
    return best;
}

double CWaveLoopList::GetNextLoopStart(double seconds) {
    QMutexLocker locker(&m_lock);
    // Looks 70 ms ahead so a position on a start moves on to the following start; the comparison
    // below picks the smallest start at or after p, and since p >= 0 unset starts never match.
    const double p = seconds + 0.07;
    if (p < 0 || p > m_songLength) return -1;
    double best = -1;
    for (const LoopRecord& r : qAsConst(m_records)) {
        if (r.start >= p && (best < 0 || r.start - p < best - p)) best = r.start;
    }
    return best;
}

double CWaveLoopList::GetPrevLoopPositionStart(double seconds) {
    LV_DEBUG(QString::asprintf("GetPrevLoopPositionStart curpos = %f. looppos=%f", seconds, m_songLength));
    QMutexLocker locker(&m_lock);
    // Steps 1 ms back from the clamped position and takes the nearest start strictly before it,
    // half-made records included: starts 5 and 12 with position 12.0005 give 5.
    const double p = qMin(seconds, m_songLength) - 0.001;
    if (p < 0 || p > m_songLength) return -1;
    double best = -1;
    bool found = false;
    for (int i = m_records.size() - 1; i >= 0; --i) {
        const double s = m_records[i].start;
        if (s >= 0 && s < p && (!found || p - s < p - best)) {
            best = s;
            found = true;
        }
    }
    return best;
}

void CWaveLoopList::IncrementPasses(int index) {
    QMutexLocker locker(&m_lock);
    // A count of -1 means passes are not counted.
    if (ValidIndex(index) && m_records[index].count != -1) ++m_records[index].passes;
}

bool CWaveLoopList::IsCountReached(int index) {
    QMutexLocker locker(&m_lock);
    // True once passes exceed the count: count 2 is reached on the third increment.
    return ValidIndex(index) && m_records[index].count != -1 && m_records[index].passes > m_records[index].count;
}

void CWaveLoopList::ResetPasses(int index) {
    QMutexLocker locker(&m_lock);
    if (ValidIndex(index)) m_records[index].passes = 0;
}

void CWaveLoopList::ResetAllPasses() {
    QMutexLocker locker(&m_lock);
    for (LoopRecord& r : m_records) r.passes = 0;
}

int CWaveLoopList::GetTrainerTempo(int index) const {
    // An unknown index gives 10000.
    if (!ValidIndex(index)) return 10000;
    const LoopRecord& r = m_records[index];
    // A negative trainerTempo falls back to trainerStart times 100, e.g. trainerStart 80 gives
    // 8000.
    return r.trainerTempo < 0 ? r.trainerStart * 100 : r.trainerTempo;
}

void CWaveLoopList::SetTrainerTempo(int index, int tempo) {
    if (ValidIndex(index)) m_records[index].trainerTempo = tempo;
}

int CWaveLoopList::GetLoopDelay(int index) {
    QMutexLocker locker(&m_lock);
    // An unknown index gives no delay.
    return ValidIndex(index) ? m_records[index].delay : 0;
}
