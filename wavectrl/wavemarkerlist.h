// The markers of the open song: automatic names "M0", "M1", ..., navigation
// to the next and previous marker, following cuts and insertions of audio,
// the show-tails switch and the marker band's drawing.
#pragma once

#include <QBrush>
#include <QFont>
#include <QList>
#include <QMutex>
#include <QPen>
#include <QVector>

#include "markerrecord.h"

class CWaveAxis;
class QPainter;
struct ChartOverlayLayout;

class CWaveMarkerList {
public:
    CWaveMarkerList();

    bool AddMarker(const QString& label, double seconds);
    // AddMarker for each marker in turn (a project's markers); returns how
    // many were added. Its cost grows with the count, not with its square.
    int AddMarkers(const QList<MarkerRecord>& markers);
    void RemoveMarker(int index);
    void Clear();
    bool SetMarkerPosition(int index, double seconds);
    int Count();
    MarkerRecord* GetMarker(int index);
    double GetMarkerPosition(int index) const;  // no lock
    double GetNextMarkerPosition(double seconds);
    double GetPrevMarkerPosition(double seconds);
    bool CutRange(double a, double b);
    bool ShiftAfter(double position, double length);  // no lock
    void SetSongLength(double seconds) { m_songLength = seconds; }
    double GetSongLength() const { return m_songLength; }

    // Drawing (the marker band and the tails).
    void SetAxis(CWaveAxis* axis) { m_axis = axis; }
    void SetFontPixelSize(int pixels);
    QFont GetLabelFont() const { return m_labelFont; }
    void Layout(const QRect& r, ChartOverlayLayout* layout, bool* layoutValid);
    void LayoutTails(const QRect& p, int markerIndex, ChartOverlayLayout* layout);
    void Draw(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout, bool layoutValid) const;
    void DrawTails(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout, bool layoutValid) const;

    // Draw the tails of all markers, not only of the one under the mouse.
    bool m_showTails = false;

private:
    bool ValidIndex(int index) const { return index >= 0 && index < m_records.size(); }
    // The position a new marker takes (within the song); false when none can be added.
    bool PlaceFor(double seconds, double* position) const;
    void Append(const QString& label, double position);
    int TimeToPixel(double seconds) const;

    CWaveAxis* m_axis = nullptr;
    QPen m_flagPen;
    QBrush m_flagBrush;
    QFont m_labelFont;
    mutable QMutex m_lock;
    QVector<MarkerRecord> m_records;
    int m_nameCounter = 0;
    double m_songLength = 0;
};
