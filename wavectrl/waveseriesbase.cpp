/*
 * Implements the common series queries over a ChartPointArray: point count, screen points, and the
 * x and y range over all points or over only those in view. The index range in view follows the
 * array's ordering. Ordering 0 takes every point, 1 searches the horizontal axis's limits and 2
 * the vertical axis's, so a visible range of one coordinate needs the array ordered by the other.
 * A hidden series reports no range. Point labels are owned in a map keyed by point index and are
 * deleted with the series.
 */
#include "waveseriesbase.h"

#include "waveaxis.h"

CWaveSeriesBase::CWaveSeriesBase(CWaveChartOwner* owner)
    : CWaveSeries(owner), m_points(new ChartPointArray(1000)) {}

CWaveSeriesBase::~CWaveSeriesBase() {
    // The labels are owned as raw pointers and deleted here; m_points is freed by its unique_ptr.
    qDeleteAll(m_pointLabels);
}

int CWaveSeriesBase::GetPointCount() const {
    return m_points->Count();
}

QPoint CWaveSeriesBase::GetScreenPoint(int index) const {
    QPoint out;
    // When At returns null for the index, the point stays (0, 0).
    if (const ChartPoint* p = m_points->At(index)) ValueToScreen(p->x, p->y, &out);
    return out;
}

bool CWaveSeriesBase::GetXMinMax(double* min, double* max) const {
    // A hidden series reports no range, whatever its points.
    return m_visible && m_points->GetXMinMax(min, max);
}

bool CWaveSeriesBase::GetYMinMax(double* min, double* max) const {
    return m_visible && m_points->GetYMinMax(min, max);
}

// The smallest and largest x (byX) or y of the visible points, for a series
// sorted by the other coordinate.
static bool VisibleMinMax(const CWaveSeriesBase& series, const ChartPointArray& points, bool byX, double* min,
                          double* max) {
    int first = 0, last = 0;
    if (!series.IsVisible() || points.GetOrdering() != (byX ? 2 : 1) ||
        !series.GetVisibleIndexRange(&first, &last))
        return false;
    auto value = [&](int i) -> double { return byX ? points.At(i)->x : points.At(i)->y; };
    // Starting both bounds at the first point avoids a sentinel value. The loop covers first to
    // last inclusive.
    double lo = value(first), hi = lo;
    for (int i = first; i <= last; ++i) {
        lo = qMin(lo, value(i));
        hi = qMax(hi, value(i));
    }
    if (min) *min = lo;
    if (max) *max = hi;
    return true;
}

bool CWaveSeriesBase::GetVisibleYMinMax(double* min, double* max) const {
    return VisibleMinMax(*this, *m_points, false, min, max);
}

bool CWaveSeriesBase::GetVisibleXMinMax(double* min, double* max) const {
    return VisibleMinMax(*this, *m_points, true, min, max);
}

bool CWaveSeriesBase::GetVisibleIndexRange(int* first, int* last) const {
    const int count = m_points->Count();
    // An empty array has no range in view, even with ordering 0.
    if (count == 0) return false;
    switch (m_points->GetOrdering()) {
    case 0:
        if (first) *first = 0;
        if (last) *last = count - 1;
        return true;
    case 1:
        // Without the axis that limits the sorted coordinate, there is no range.
        if (!m_horizontalAxis) return false;
        return m_points->IndexRange(m_horizontalAxis->GetMin(), m_horizontalAxis->GetMax(), first, last);
    case 2:
        if (!m_verticalAxis) return false;
        return m_points->IndexRange(m_verticalAxis->GetMin(), m_verticalAxis->GetMax(), first, last);
    default:
        return false;
    }
}

void CWaveSeriesBase::ForwardToItems(int value) {
    // QMap iterates in ascending key order, so labels receive the value in point order, each with
    // its own index.
    for (auto it = m_pointLabels.begin(); it != m_pointLabels.end(); ++it) it.value()->OnValue(value, it.key());
}

void CWaveSeriesBase::SetOrdering(int ordering) {
    m_points->SetOrdering(ordering);
}

void CWaveSeriesBase::SetPointLabel(int pointIndex, ChartPointLabel* label) {
    // take removes any earlier label for the point (null if none) and deletes it, so passing a
    // null label just removes one.
    delete m_pointLabels.take(pointIndex);
    if (label) m_pointLabels.insert(pointIndex, label);
}
