/*
 * Holds a series' shared bookkeeping: a unique id drawn from a class-wide counter, the axes it is
 * drawn against, and its colour, whose change asks the owner to refresh. Data points are mapped to
 * the screen through the axes.
 */
#include "waveseries.h"

#include "waveaxis.h"
#include "wavechartowner.h"

unsigned int CWaveSeries::s_nextId = 0;

CWaveSeries::CWaveSeries(CWaveChartOwner* owner) : m_owner(owner), m_id(s_nextId++) {}

// Detaching from both axes keeps them from holding a pointer to a destroyed series.
CWaveSeries::~CWaveSeries() {
    if (m_horizontalAxis) m_horizontalAxis->DetachSeries(this);
    if (m_verticalAxis) m_verticalAxis->DetachSeries(this);
}

void CWaveSeries::SetColor(unsigned int argb) {
    m_color = argb;
    if (m_owner) m_owner->RefreshCtrl(false);
}

void CWaveSeries::SetAxes(CWaveAxis* horizontal, CWaveAxis* vertical) {
    m_horizontalAxis = horizontal;
    m_verticalAxis = vertical;
}

void CWaveSeries::ForgetAxis(CWaveAxis* axis) {
    if (m_horizontalAxis == axis) m_horizontalAxis = nullptr;
    if (m_verticalAxis == axis) m_verticalAxis = nullptr;
}

void CWaveSeries::ValueToScreen(double x, double y, QPoint* out) const {
    if (!out) return;
    // A missing axis gives 0 for that coordinate.
    out->setX(m_horizontalAxis ? m_horizontalAxis->ValueToScreen(x) : 0);
    out->setY(m_verticalAxis ? m_verticalAxis->ValueToScreen(y) : 0);
}
