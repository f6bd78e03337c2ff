// The waveform chart: the song's peaks as two line series over a time axis,
// with the marker band, the loop band, the time ruler, the chord row, the
// selection and the play cursor. Owns the loop and marker stores, the
// selection, the chord list as displayed and the master values (pitch, tempo,
// vocal reduction and equaliser preset outside all loops).
//
// Every change redraws a widget-sized back buffer through one gate
// (RefreshCtrl, held while EnableRefresh(false) brackets are open); painting
// only copies that buffer. Mouse input is not acted on here: presses,
// releases and moves go to the owner window as chart events 3000..3006.
#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QWidget>

#include "chartevents.h"
#include "chartoverlaylayout.h"
#include "chordentry.h"
#include "wavechartowner.h"
#include "wavelooplist.h"
#include "wavemarkerlist.h"

class CWaveAxis;
class CWaveStandardAxis;
class CWaveSeries;
class CWaveLineSeries;

// Colours of the first ten series attached to a chart, repeated after that.
extern const unsigned int SeriesColorTable[10];

class CWaveCtrl : public QWidget, public CWaveChartOwner {
    Q_OBJECT
public:
    explicit CWaveCtrl(QWidget* parent);
    ~CWaveCtrl() override;

    void SetOwner(QObject* owner) { m_owner = owner; }
    QObject* GetOwner() const { return m_owner; }
    void SetBackgroundColor(unsigned int rgb) { m_backgroundColor = rgb; }

    // Redraw gate.
    void EnableRefresh(bool enable);
    void RefreshCtrl(bool axisFlag) override;
    void RefreshAutoAxes() override;
    QRect GetPlotRect() const override { return m_plotRect; }
    // The plot rectangle of a chart of the given size: below the marker and
    // loop bands and the time ruler, above the chord row.
    static QRect PlotRectFor(const QSize& size);
    QWidget* GetChartWidget() override { return this; }
    const QPixmap& GetBackBuffer() const { return m_backBuffer; }
    int GetRedrawCount() const { return m_redrawCount; }
    // Play-cursor moves drawn without a full redraw (nothing else had changed).
    int GetCursorOnlyCount() const { return m_cursorOnlyCount; }

    // Axes and series.
    CWaveStandardAxis* CreateStandardAxis(int slot);
    CWaveAxis* GetAxis(int slot) const { return (slot >= 0 && slot < 4) ? m_axes[slot] : nullptr; }
    CWaveLineSeries* CreateLineSeries(int seriesParameter, bool secondaryHorizontal, bool secondaryVertical);
    void AttachSeries(CWaveSeries* series, bool secondaryHorizontal, bool secondaryVertical);
    void RemoveAllSeries();
    QList<CWaveSeries*> GetSeries() const { return m_series.values(); }
    void ResetAxesRange();
    void SetLoopListAxis(CWaveAxis* axis) { m_loops.SetAxis(axis); }
    void SetMarkerListAxis(CWaveAxis* axis) { m_markers.SetAxis(axis); }

    // Chord row.
    void SetChordList(QList<ChordEntry> chords, bool refresh);
    QList<ChordEntry>* GetChordList() { return &m_chords; }
    void ClearChords();
    void SetHoveredChord(int index) { m_hoveredChord = index; }
    int GetHoveredChord() const { return m_hoveredChord; }
    void SetChordFontSize(int points, bool refresh);
    int GetChordFontSize() const { return m_chordFontSize; }
    void SetOverlayFontSize(int pixels, bool refresh);

    // Master values (outside all loops).
    void SetMasterPitch(int pitch);
    void SetMasterTempo(int tempo);
    void SetMasterVR(int vr);
    int GetMasterPitch() const { return m_masterPitch; }
    int GetMasterTempo() const { return m_masterTempo; }
    int GetMasterVR() const { return m_masterVR; }
    LV_PRESET_DATA* GetMasterEqName() { return &m_masterPreset; }
    void SetMasterEq(const LV_PRESET_DATA& preset);
    void ResetOverlays(bool refresh, bool clearSelection, bool resetMaster);
    void UpdateLoopValuesAtPosition(double seconds, int* pitch, int* tempo, int* vr, LV_PRESET_DATA* preset);
    bool GetLoopValuesAtPosition(double seconds, int* pitch, int* tempo, int* vr, LV_PRESET_DATA* preset,
                                 int* loopIndex, int* stStart, int* stEnd, int* stChange, bool* stBypass);
    void GetLoopValues(int index, double* start, double* end, int* pitch, int* tempo, int* vr,
                       LV_PRESET_DATA* preset, int* stStart, int* stEnd, int* stChange, bool* stBypass);

    // Loops.
    bool SetLoopStart(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                      const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                      int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass, bool showDetails,
                      bool refresh);
    bool SetLoopEnd(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                    const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                    int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass, bool showDetails,
                    bool refresh);
    // A complete loop read from a project, validated by the store; its index or -1.
    int AddLoopRecord(const LoopRecord& record, bool refresh);
    void ClearLoops(bool refresh);
    void RemoveLoop(int index);
    bool SetLoopEdge(int index, int edge, double seconds);
    bool SetLoopEdgeOfRecord(LoopRecord* record, int edge, double seconds);
    void SetLoopsEnabled(bool enabled, bool refresh);
    int GetLoopCount() { return m_loops.Count(); }
    LoopRecord* GetLoop(int index) { return m_loops.GetLoop(index); }
    QString GetLoopName(int index) { return m_loops.GetLoopName(index); }
    double GetLoopStart(int index) const { return m_loops.GetLoopStart(index); }
    int GetLoopIndexAt(double seconds, bool includeBypassed) { return m_loops.IndexAt(seconds, includeBypassed); }
    int GetLoopDelay(int index) { return m_loops.GetLoopDelay(index); }
    int GetLoopTrainerTempo(int index) const;
    void SetLoopTrainerTempo(int index, int tempo);
    void IncrementLoopPasses(int index) { m_loops.IncrementPasses(index); }
    bool IsLoopCountReached(int index) { return m_loops.IsCountReached(index); }
    void ResetLoopPasses(int index) { m_loops.ResetPasses(index); }
    void ResetAllLoopPasses() { m_loops.ResetAllPasses(); }
    bool IsLastLoopComplete() const { return m_loops.IsLastLoopComplete(); }
    // What the last redraw laid out (flags, labels, boxes), for reading back.
    const ChartOverlayLayout& GetOverlayLayout() const { return m_layout; }
    double GetCurrentLoopEnd(double seconds) { return m_loops.GetCurrentLoopEnd(seconds); }
    double GetNextLoopStart(double seconds) { return m_loops.GetNextLoopStart(seconds); }
    double GetPrevLoopPositionStart(double seconds) { return m_loops.GetPrevLoopPositionStart(seconds); }
    CWaveLoopList* GetLoopList() { return &m_loops; }

    // Markers.
    bool AddMarker(const QString& label, double seconds, bool refresh);
    int AddMarkers(const QList<MarkerRecord>& markers, bool refresh);  // a project's markers
    void ClearMarkers(bool refresh);
    void RemoveMarker(int index);
    bool SetMarkerPosition(int index, double seconds);
    int GetMarkerCount() { return m_markers.Count(); }
    MarkerRecord* GetMarker(int index) { return m_markers.GetMarker(index); }
    MarkerRecord* GetMarkerName(int index) { return m_markers.GetMarker(index); }
    double GetMarkerPosition(int index) const { return m_markers.GetMarkerPosition(index); }
    double GetNextMarkerPosition(double seconds) { return m_markers.GetNextMarkerPosition(seconds); }
    double GetPrevMarkerPosition(double seconds) { return m_markers.GetPrevMarkerPosition(seconds); }
    CWaveMarkerList* GetMarkerList() { return &m_markers; }

    // Edits of the audio.
    bool CutRangeOverlays(double start, double end);
    bool ShiftOverlaysAfter(double position, double length);

    // View.
    // A new song: its length, and a first view of all of it.
    void SetSongLength(double seconds, bool refresh);
    // The open song got longer or shorter (an edit, its undo or redo): a view
    // of the whole song shows the whole new song, a zoomed view keeps its
    // place, moved back inside the song where it reaches past the new end.
    void ChangeSongLength(double seconds);
    double GetSongLength() const { return m_songLength; }
    // Shows `seconds` of the song (-1 all of it) around `centre` (peak points)
    // or the play position, and draws the new view once, refresh or not.
    void SetZoom(double seconds, bool centerOverride, double centre, bool refresh);
    double GetZoomSeconds() const { return m_zoomSpan; }
    void SetWaveDisplayMode(int mode);
    int GetWaveDisplayMode() const { return m_waveDisplayMode; }
    void CenterOnPlayPosition(int unused, bool refresh);
    void ScrollViewLeft(double percent);
    void ScrollViewRight(double percent);
    void ScrollViewBy(double units);
    double GetPlayPositionUnits() const { return m_playPosition; }
    bool IsChartHidden() const { return m_hidden; }

    // Selection.
    void SetSelection(double a, double b);
    void SetSelectionWithChannel(double a, double b, int channel);
    void SetSelectionChannel(int channel) { m_selectionChannel = channel; }
    bool GetSelection(double* start, double* end, int* channel) const;
    int MoveSelectionEdge(int unused, int edge, double seconds, int unused2);
    bool GetSelectionPixels(int* startX, int* endX) const;
    bool IsCursorOnSelection() const;

    // Positions on screen.
    ChartHitInfo* HitTest(int x, int y);
    ChartHoverItem* GetItemUnderCursor();
    ChartHoverItem* GetHoverItem() const { return m_hoverItem; }
    bool GetLoopPixels(int index, int* startX, int* endX);
    bool GetMarkerPixel(int index, int* x) const;
    QPoint MapFromGlobal(const QPoint& global) const { return mapFromGlobal(global); }
    // Pixel of a time in seconds on the time axis (loops, markers, selection).
    int TimeToPixel(double seconds) const;

public slots:
    void SetChartHidden(bool hidden);
    void SetPlayPosition(double seconds, int unused);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CWaveAxis* TimeAxis() const { return m_axes[1]; }
    void Redraw(bool axisFlag);
    // Moves the play cursor in the back buffer when nothing else that is
    // drawn has changed since the last redraw; false when a redraw is needed.
    bool MoveCursorOnly();
    void SaveUnderCursor();
    quint64 DrawnStateSignature();
    // Redraws when the condition holds; returns it.
    bool RefreshIf(bool condition);
    void MoveView(double min, double max);
    // The bound of the view, the loops and the markers.
    void StoreSongLength(double seconds);
    bool IsOwnerCapturing() const;
    void SendChartEvent(int type, QMouseEvent* source);
    void ApplyHeightRule();
    // Forgets a hovered loop or marker: its index is no longer valid.
    void ForgetHoveredOverlay();
    double PixelToSeconds(int x) const;
    QString SelectionLabel() const;

    // Layout and painting.
    void RecalcLayout(bool axisFlag);
    void LayoutPlotArea(bool axisFlag);
    void LayoutSeries();
    void LayoutChordBoxes();
    void LayoutSelection();
    void LayoutLoopDetailsAndTails();
    void LayoutHoveredChordBox();
    void LayoutPlayCursor();
    void DrawBackground(QPainter* painter);
    void DrawOverlays(QPainter* painter);
    void DrawAxes(QPainter* painter);
    void DrawSeries(QPainter* painter);
    void DrawChordRow(QPainter* painter);
    void DrawSelection(QPainter* painter);
    void DrawTextBoxes(QPainter* painter);
    void DrawPlayCursor(QPainter* painter);

    QObject* m_owner;
    ChartOverlayLayout m_layout;
    bool m_layoutValid = false;
    int m_hoveredChord = -1;
    int m_refreshCounter = 1;
    bool m_refreshPending = false;
    QPixmap m_backBuffer;
    bool m_firstPaintDone = false;
    bool m_staleWhileHidden = false;
    unsigned int m_backgroundColor = 0xFFFFFFFF;
    QRect m_plotRect{0, 0, 0, 0};
    QMap<unsigned int, CWaveSeries*> m_series;
    CWaveAxis* m_axes[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_waveDisplayMode = 1;
    double m_songLength = 0;
    double m_playPosition = 0;
    double m_zoomSpan = -1;
    ChartHoverItem* m_hoverItem = nullptr;
    ChartHitInfo m_hitInfo;
    CWaveMarkerList m_markers;
    CWaveLoopList m_loops;
    int m_masterPitch = 0;
    int m_masterTempo = 10000;
    int m_masterVR = 0;
    int m_selectionChannel = 3;
    LV_PRESET_DATA m_masterPreset;
    double m_selectionStart = -1;
    double m_selectionEnd = -1;
    QList<ChordEntry> m_chords;
    int m_overlayFontSize = 0;
    int m_chordFontSize = 0;
    bool m_hidden = false;
    bool m_playPositionGuard = false;
    int m_redrawCount = 0;
    int m_cursorOnlyCount = 0;
    // What the last redraw drew, for cursor-only updates.
    bool m_cursorOnlyReady = false;
    quint64 m_drawnSignature = 0;
    QPixmap m_underCursor;
    QRect m_underCursorRect;
};
