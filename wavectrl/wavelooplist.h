// The loops of the open song: making a loop in two steps, refusing positions
// inside or too close to another loop, moving edges, position queries,
// navigation between loop starts, following cuts and insertions of audio,
// automatic labels "L1", "L2", ... and the loop band's drawing.
#pragma once

#include <QBrush>
#include <QFont>
#include <QMutex>
#include <QPen>
#include <QVector>

#include "looprecord.h"

class CWaveAxis;
class QPainter;
struct ChartOverlayLayout;

class CWaveLoopList {
public:
    CWaveLoopList();

    // Making and changing loops. The set operations return the index of the
    // record they changed, -1 when refused; *outIndex is the index when the
    // loop is complete afterwards, else -1.
    int SetLoopStart(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                     const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                     int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass, bool showDetails);
    int SetLoopEnd(const QString& label, double seconds, int pitch, int tempo, int vocalReduction,
                   const LV_PRESET_DATA& preset, int count, int delay, int* outIndex, bool bypass,
                   int trainerStart, int trainerEnd, int trainerChange, bool trainerBypass, bool showDetails);
    // A complete loop read from outside (a project): refused (-1, store
    // unchanged) unless both edges are finite, start >= 0, end > start and the
    // tempo is positive, and unless the store takes both edges; else its index.
    int AddLoopRecord(const LoopRecord& record);
    bool SetLoopEdge(int index, int edge, double seconds);  // no lock
    bool SetLoopEdgeOfRecord(LoopRecord* record, int edge, double seconds);
    void SetLoopValues(int index, int* pitch, int* tempo, int* vocalReduction, LV_PRESET_DATA* preset);
    bool RemoveLoop(int index, bool lock);
    void Clear();
    bool CutRange(double a, double b);
    bool ShiftAfter(double position, double length);
    void SetSongLength(double seconds) { m_songLength = seconds; }
    double GetSongLength() const { return m_songLength; }
    void SetEnabled(bool enabled) { m_loopsDisabled = !enabled; }
    bool IsEnabled() const { return !m_loopsDisabled; }

    // Queries.
    int Count();
    LoopRecord* GetLoop(int index);
    QString GetLoopName(int index);
    double GetLoopStart(int index) const;  // no lock
    double GetLoopEnd(int index);
    int GetLoopValues(int index, double* start, double* end, int* pitch, int* tempo, int* vocalReduction,
                      LV_PRESET_DATA* preset, int* trainerStart, int* trainerEnd, int* trainerChange,
                      bool* trainerBypass);
    bool GetLoopValuesAt(double seconds, int* pitch, int* tempo, int* vocalReduction, LV_PRESET_DATA* preset,
                         int* index, int* trainerStart, int* trainerEnd, int* trainerChange, bool* trainerBypass);
    int IndexAt(double seconds, bool includeBypassed);
    bool IsInsideAnyLoop(double seconds) const;                         // no lock
    bool OverlapsOtherLoop(int exceptIndex, double a, double b) const;  // no lock
    bool IsLoopComplete(int index) const;                               // no lock
    bool IsLastLoopComplete() const;                                    // no lock
    double GetCurrentLoopEnd(double seconds);
    double GetNextLoopStart(double seconds);
    // The first end of an enabled loop after `seconds` (where playback decides
    // to repeat or run on); -1 when none follows or loops are off.
    double GetFirstLoopEndAfter(double seconds);
    double GetPrevLoopPositionStart(double seconds);

    // Practice state.
    void IncrementPasses(int index);
    bool IsCountReached(int index);
    void ResetPasses(int index);
    void ResetAllPasses();
    int GetTrainerTempo(int index) const;       // no lock
    void SetTrainerTempo(int index, int tempo);  // no lock
    int GetLoopDelay(int index);

    // Drawing (the loop band over the chart).
    void SetAxis(CWaveAxis* axis) { m_axis = axis; }
    void SetFontPixelSize(int pixels);
    QFont GetLabelFont() const { return m_labelFont; }
    void Layout(const QRect& r, ChartOverlayLayout* layout, bool* layoutValid);
    void Draw(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout, bool layoutValid) const;
    void BuildDetailsText(const QRect& p, int loopIndex, ChartOverlayLayout* layout);
    void DrawDetails(QPainter* painter, const QRect& r, const ChartOverlayLayout& layout, bool layoutValid) const;

private:
    struct EdgeValues;
    int SetEdgeLocked(int edge, const EdgeValues& v, int* outIndex);
    int MakeEdge(int edge, const EdgeValues& v);  // caller holds the lock
    QString NextAutoLabel();
    bool ValidIndex(int index) const { return index >= 0 && index < m_records.size(); }
    int TimeToPixel(double seconds) const;

    mutable QMutex m_lock;
    CWaveAxis* m_axis = nullptr;
    QPen m_edgePens[3];
    QBrush m_edgeBrushes[3];
    QFont m_labelFont;
    QPen m_areaPen;
    QBrush m_areaBrush;
    QBrush m_greyedAreaBrush;
    QVector<LoopRecord> m_records;
    int m_labelCounter = 1;
    double m_songLength = 0;
    bool m_loopsDisabled = false;
};
