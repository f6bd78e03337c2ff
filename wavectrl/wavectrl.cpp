// CWaveCtrl: construction, the redraw gate, axes and series, chords, master
// values and the forwarders to the loop and marker stores.
#include "wavectrl.h"

#include "logging.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

// Implements the chart widget apart from painting: a counter-based redraw gate, four axis slots
// with the series attached to them, the chord list, and the master pitch, tempo, vocal reduction
// and preset used outside loops. It also holds thin forwarders to the loop and marker stores.
// Almost every mutator ends in RefreshCtrl, which redraws only while the counter is positive and
// otherwise records a pending redraw for EnableRefresh(true) to flush. Edits that remove or
// renumber loops or markers call ForgetHoveredOverlay, because the hover item refers to them by
// index. The stores draw against axis slot 1, and CreateStandardAxis keeps them pointing at it.
const unsigned int SeriesColorTable[10] = {0xFF0000FF, 0xFF009600, 0xFFFF0000, 0xFF00FFFF, 0xFFFFFF00,
                                           0xFF0080FF, 0xFF800080, 0xFF008080, 0xFFFF00FF, 0xFF808040};

// The back buffer starts at the widget's current size and is rebuilt by resizeEvent; it stays
// transparent until the first Redraw paints it. Mouse tracking is switched on, so moves with no
// button pressed also reach mouseMoveEvent and are forwarded to the owner.
CWaveCtrl::CWaveCtrl(QWidget* parent) : QWidget(parent), m_owner(parent) {
    m_backBuffer = QPixmap(size());
    m_backBuffer.fill(Qt::transparent);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_AlwaysStackOnTop, true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_MouseTracking, true);
}

CWaveCtrl::~CWaveCtrl() {
    // Series first: they detach themselves from the axes.
    qDeleteAll(m_series);
    m_series.clear();
    // Each slot is nulled after its axis is deleted, so m_axes never holds a freed pointer once
    // this loop is done.
    for (CWaveAxis*& axis : m_axes) {
        delete axis;
        axis = nullptr;
    }
}

// Calls must come in balanced pairs. The counter starts at 1, so EnableRefresh(false) drops it to
// 0 and holds redraws. Nested brackets stack: false, false takes 1 to -1; the first true only
// brings it to 0 and draws nothing; the second reaches 1 and draws once, if any RefreshCtrl was
// held in between.
void CWaveCtrl::EnableRefresh(bool enable) {
    m_refreshCounter += enable ? 1 : -1;
    if (m_refreshCounter > 0 && m_refreshPending) {
        m_refreshPending = false;
        RefreshCtrl(false);
    }
}

// Every redraw passes through this gate. While the counter is 0 or below, the request is only
// remembered in m_refreshPending, so many changes inside an EnableRefresh bracket cost a single
// redraw when the bracket closes.
void CWaveCtrl::RefreshCtrl(bool axisFlag) {
    if (m_refreshCounter <= 0) {
        m_refreshPending = true;
        return;
    }
    Redraw(axisFlag);
}

void CWaveCtrl::RefreshAutoAxes() {
    for (CWaveAxis* axis : m_axes) {
        if (!axis) continue;
        axis->PlaceScrollBar();
        axis->RefreshAutoRange();
    }
}

CWaveStandardAxis* CWaveCtrl::CreateStandardAxis(int slot) {
    // Slots outside 0..3 return null. The flags follow the slot: 0 is vertical, 1 horizontal and
    // secondary, 2 vertical and secondary, 3 horizontal. Slot 1 is what TimeAxis returns and what
    // AttachSeries uses as the default horizontal axis.
    if (slot < 0 || slot > 3) return nullptr;
    auto* axis = new CWaveStandardAxis;
    axis->SetParent(this);
    axis->SetSecondary(slot == 1 || slot == 2);
    axis->SetHorizontal(slot == 1 || slot == 3);
    axis->CreateScrollBar();
    CWaveAxis* old = m_axes[slot];
    m_axes[slot] = axis;
    // The stores draw against the time axis, and must never keep pointing at
    // a replaced one.
    if (slot == 1) {
        m_loops.SetAxis(axis);
        m_markers.SetAxis(axis);
    }
    // The previous axis of the slot is deleted only after the slot, and for slot 1 the stores,
    // point at the new one. Deleting null when the slot was empty does nothing.
    delete old;
    return axis;
}

CWaveLineSeries* CWaveCtrl::CreateLineSeries(int seriesParameter, bool secondaryHorizontal, bool secondaryVertical) {
    auto* series = new CWaveLineSeries(this, seriesParameter);
    AttachSeries(series, secondaryHorizontal, secondaryVertical);
    return series;
}

void CWaveCtrl::AttachSeries(CWaveSeries* series, bool secondaryHorizontal, bool secondaryVertical) {
    if (!series) return;
    series->SetPlotRect(m_plotRect);
    // The colour is picked from the count before this series is added: the first series gets entry
    // 0, and with ten series already attached, 10 % 10 wraps back to entry 0.
    series->SetColor(SeriesColorTable[m_series.size() % 10]);
    // The secondary flags choose slots 3 and 2, otherwise 1 and 0. An empty slot gives a null
    // axis, which SetAxes receives as it is and the loop below skips.
    CWaveAxis* h = m_axes[secondaryHorizontal ? 3 : 1];
    CWaveAxis* v = m_axes[secondaryVertical ? 2 : 0];
    series->SetAxes(h, v);
    m_series.insert(series->GetId(), series);
    // The counter is lowered around the axis updates, so if they reach RefreshCtrl while it was at
    // 1, that request is held. After the counter is raised back, the single RefreshCtrl below
    // draws the result.
    --m_refreshCounter;
    for (CWaveAxis* axis : {h, v}) {
        if (!axis) continue;
        axis->RegisterSeries(series);
        axis->RefreshAutoRange();
    }
    ++m_refreshCounter;
    RefreshCtrl(false);
}

bool CWaveCtrl::RefreshIf(bool condition) {
    if (condition) RefreshCtrl(false);
    return condition;
}

void CWaveCtrl::RemoveAllSeries() {
    qDeleteAll(m_series);
    m_series.clear();
    RefreshCtrl(false);
}

void CWaveCtrl::ResetAxesRange() {
    // Slot 1, the time axis, is reset first, then 0, 3 and 2. Redraws are held around the resets,
    // and no RefreshCtrl follows, so drawing is left to the caller; resizeEvent redraws right
    // after calling this.
    --m_refreshCounter;
    for (int slot : {1, 0, 3, 2})
        if (m_axes[slot]) m_axes[slot]->ResetRange();
    ++m_refreshCounter;
}

void CWaveCtrl::SetChordList(QList<ChordEntry> chords, bool refresh) {
    m_chords = chords;
    // The hovered chord is an index into the old list, so it is cleared whenever the list is
    // replaced.
    m_hoveredChord = -1;
    if (refresh) RefreshCtrl(false);
}

void CWaveCtrl::ClearChords() {
    m_chords.clear();
    m_hoveredChord = -1;
    RefreshCtrl(false);
}

void CWaveCtrl::SetChordFontSize(int points, bool refresh) {
    m_chordFontSize = points;
    if (refresh) RefreshCtrl(false);
}

void CWaveCtrl::SetOverlayFontSize(int pixels, bool refresh) {
    // An unchanged size returns at once: there is no height rule and no redraw, even when refresh
    // is true.
    if (pixels == m_overlayFontSize) return;
    m_overlayFontSize = pixels;
    m_loops.SetFontPixelSize(pixels);
    m_markers.SetFontPixelSize(pixels);
    ApplyHeightRule();
    if (refresh) RefreshCtrl(false);
}

void CWaveCtrl::SetMasterPitch(int pitch) {
    // Values outside -2400..2400 are ignored and the old pitch is kept; SetMasterTempo below does
    // the same with the range 1000..40000.
    if (pitch >= -2400 && pitch <= 2400) m_masterPitch = pitch;
}

void CWaveCtrl::SetMasterTempo(int tempo) {
    if (tempo >= 1000 && tempo <= 40000) m_masterTempo = tempo;
}

void CWaveCtrl::SetMasterVR(int vr) {
    // The unsigned cast folds the 0..255 check into one compare: -1 becomes a huge unsigned value
    // and is rejected along with 256 and above.
    if (static_cast<unsigned int>(vr) <= 255) m_masterVR = vr;
}

void CWaveCtrl::SetMasterEq(const LV_PRESET_DATA& preset) {
    // The name and the values are copied member by member rather than by assigning the whole
    // preset.
    m_masterPreset.name = preset.name;
    m_masterPreset.values = preset.values;
}

void CWaveCtrl::ResetOverlays(bool refresh, bool clearSelection, bool resetMaster) {
    // The master values go back to the same 0, 10000, 0 and reset preset that the members start
    // with.
    if (resetMaster) {
        m_masterPitch = 0;
        m_masterTempo = 10000;
        m_masterVR = 0;
        m_masterPreset.reset();
    }
    m_markers.Clear();
    m_loops.Clear();
    // The stores have just been emptied, so a hovered loop or marker index would point at nothing.
    ForgetHoveredOverlay();
    if (clearSelection) m_selectionStart = m_selectionEnd = -1;
    if (refresh) RefreshCtrl(false);
}

void CWaveCtrl::UpdateLoopValuesAtPosition(double seconds, int* pitch, int* tempo, int* vr,
                                           LV_PRESET_DATA* preset) {
    // The lookup includes bypassed loops, so a position inside a bypassed loop updates that loop
    // rather than the master values.
    const int index = GetLoopIndexAt(seconds, true);
    LV_DEBUGV("nLoopNumberTmp", index);
    if (index >= 0) {
        m_loops.SetLoopValues(index, pitch, tempo, vr, preset);
        return;
    }
    // Outside every loop, each non-null pointer replaces the matching master value; a null pointer
    // leaves that value as it was.
    if (pitch) m_masterPitch = *pitch;
    if (tempo) m_masterTempo = *tempo;
    if (vr) m_masterVR = *vr;
    if (preset) m_masterPreset = *preset;
}

bool CWaveCtrl::GetLoopValuesAtPosition(double seconds, int* pitch, int* tempo, int* vr, LV_PRESET_DATA* preset,
                                        int* loopIndex, int* stStart, int* stEnd, int* stChange, bool* stBypass) {
    // Outside every loop the answer falls back to the master values, trainer start and end 100,
    // change 0, bypass true and loop index -1, and the result is false. Null pointers are skipped.
    if (m_loops.GetLoopValuesAt(seconds, pitch, tempo, vr, preset, loopIndex, stStart, stEnd, stChange, stBypass))
        return true;
    if (pitch) *pitch = m_masterPitch;
    if (tempo) *tempo = m_masterTempo;
    if (vr) *vr = m_masterVR;
    if (preset) *preset = m_masterPreset;
    if (stStart) *stStart = 100;
    if (stEnd) *stEnd = 100;
    if (stChange) *stChange = 0;
    if (stBypass) *stBypass = true;
    if (loopIndex) *loopIndex = -1;
    return false;
}

void CWaveCtrl::GetLoopValues(int index, double* start, double* end, int* pitch, int* tempo, int* vr,
                              LV_PRESET_DATA* preset, int* stStart, int* stEnd, int* stChange, bool* stBypass) {
    // Indexes of 999999 and above, or below -1, become -1 before the store is asked. When the
    // store returns a negative result, start and end read 0 and the rest take the master values
    // and trainer defaults, with bypass false here, unlike GetLoopValuesAtPosition.
    if (index >= 999999 || index < -1) index = -1;
    if (m_loops.GetLoopValues(index, start, end, pitch, tempo, vr, preset, stStart, stEnd, stChange, stBypass) >= 0)
        return;
    if (start) *start = 0;
    if (end) *end = 0;
    if (pitch) *pitch = m_masterPitch;
    if (tempo) *tempo = m_masterTempo;
    if (vr) *vr = m_masterVR;
    if (preset) *preset = m_masterPreset;
    if (stStart) *stStart = 100;
    if (stEnd) *stEnd = 100;
    if (stChange) *stChange = 0;
    if (stBypass) *stBypass = false;
}

bool CWaveCtrl::SetLoopStart(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                             const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                             int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass,
                             bool showDetails, bool refresh) {
    // The store returns the loop's index, or a negative value when it took nothing. True comes
    // back only when a loop was set and the store reports it complete.
    const int i = m_loops.SetLoopStart(label, seconds, pitch, tempo, vocalReduction, preset, count, delay, outIndex,
                                       bypass, trainerStart, trainerEnd, trainerChange, trainerBypass, showDetails);
    if (i >= 0 && refresh) RefreshCtrl(false);
    return i >= 0 && m_loops.IsLoopComplete(i);
}

bool CWaveCtrl::SetLoopEnd(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                           const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                           int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass, bool showDetails,
                           bool refresh) {
    const int i = m_loops.SetLoopEnd(label, seconds, pitch, tempo, vocalReduction, preset, count, delay, outIndex,
                                     bypass, trainerStart, trainerEnd, trainerChange, trainerBypass, showDetails);
    if (i >= 0 && refresh) RefreshCtrl(false);
    return i >= 0 && m_loops.IsLoopComplete(i);
}

int CWaveCtrl::AddLoopRecord(const LoopRecord& record, bool refresh) {
    const int i = m_loops.AddLoopRecord(record);
    // The chart redraws only when the record was accepted and a refresh was asked for; the index,
    // or the negative value, goes back to the caller either way.
    RefreshIf(i >= 0 && refresh);
    return i;
}

void CWaveCtrl::ClearLoops(bool refresh) {
    m_loops.Clear();
    ForgetHoveredOverlay();
    RefreshIf(refresh);
}

void CWaveCtrl::RemoveLoop(int index) {
    // When the store removes nothing, neither the hover item nor the picture is touched.
    if (!m_loops.RemoveLoop(index, true)) return;
    ForgetHoveredOverlay();
    RefreshCtrl(false);
}

bool CWaveCtrl::SetLoopEdge(int index, int edge, double seconds) {
    return RefreshIf(m_loops.SetLoopEdge(index, edge, seconds));
}

bool CWaveCtrl::SetLoopEdgeOfRecord(LoopRecord* record, int edge, double seconds) {
    return RefreshIf(m_loops.SetLoopEdgeOfRecord(record, edge, seconds));
}

void CWaveCtrl::SetLoopsEnabled(bool enabled, bool refresh) {
    m_loops.SetEnabled(enabled);
    RefreshIf(refresh);
}

int CWaveCtrl::GetLoopTrainerTempo(int index) const {
    // Both -1 and -999999 mean outside any loop and give the master tempo.
    if (index == -1 || index == -999999) return m_masterTempo;
    return m_loops.GetTrainerTempo(index);
}

void CWaveCtrl::SetLoopTrainerTempo(int index, int tempo) {
    // -1 is ignored, so the master tempo is never changed here; any other index, -999999 included,
    // is passed on to the store.
    if (index != -1) m_loops.SetTrainerTempo(index, tempo);
}

bool CWaveCtrl::AddMarker(const QString& label, double seconds, bool refresh) {
    const bool added = m_markers.AddMarker(label, seconds);
    RefreshIf(added && refresh);
    return added;
}

int CWaveCtrl::AddMarkers(const QList<MarkerRecord>& markers, bool refresh) {
    const int added = m_markers.AddMarkers(markers);
    RefreshIf(added > 0 && refresh);
    return added;
}

void CWaveCtrl::ClearMarkers(bool refresh) {
    m_markers.Clear();
    ForgetHoveredOverlay();
    RefreshIf(refresh);
}

void CWaveCtrl::RemoveMarker(int index) {
    // The hover item is dropped only when the count shows that a marker was really removed; no
    // redraw happens here.
    const int before = m_markers.Count();
    m_markers.RemoveMarker(index);
    if (m_markers.Count() != before) ForgetHoveredOverlay();
}

bool CWaveCtrl::SetMarkerPosition(int index, double seconds) {
    return RefreshIf(m_markers.SetMarkerPosition(index, seconds));
}

bool CWaveCtrl::CutRangeOverlays(double start, double end) {
    // Counts are taken before the cut because a removed marker or loop shifts the indexes a hover
    // item refers to. Each store's result is kept in its own variable so both stores are always
    // cut; joining the calls with || would skip the loops whenever the markers changed.
    const int markers = m_markers.Count(), loops = m_loops.Count();
    const bool markersChanged = m_markers.CutRange(start, end);
    const bool loopsChanged = m_loops.CutRange(start, end);
    if (m_markers.Count() != markers || m_loops.Count() != loops) ForgetHoveredOverlay();
    return markersChanged || loopsChanged;
}

bool CWaveCtrl::ShiftOverlaysAfter(double position, double length) {
    // Both stores are shifted before their results are combined, so neither call is skipped.
    const bool markersChanged = m_markers.ShiftAfter(position, length);
    const bool loopsChanged = m_loops.ShiftAfter(position, length);
    return markersChanged || loopsChanged;
}

void CWaveCtrl::ForgetHoveredOverlay() {
    // Only marker (type 0) and loop (type 1) hovers hold an index into a store. The item is reset
    // to its default through the pointer before the pointer is dropped, and hovers of other types
    // are kept.
    if (m_hoverItem && (m_hoverItem->type == 0 || m_hoverItem->type == 1)) {
        *m_hoverItem = ChartHoverItem();
        m_hoverItem = nullptr;
    }
}

void CWaveCtrl::ApplyHeightRule() {
    // A hidden chart is pinned to 102 pixels high; showing it again only sets the limits 0 and
    // 16000, leaving the height to the layout.
    if (m_hidden) {
        setFixedHeight(102);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(16000);
    }
}

void CWaveCtrl::SetChartHidden(bool hidden) {
    m_hidden = hidden;
    ApplyHeightRule();
    RefreshCtrl(false);
}
