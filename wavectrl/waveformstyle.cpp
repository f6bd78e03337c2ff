/*
 * Sets the shared look of a waveform chart: time labels and a half-second shortest span on the
 * time axis, a fixed, hidden amplitude axis, and the ordering and colours of two series.
 */
#include "waveformstyle.h"

#include "peakspersecond.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

void StyleWaveformTimeAxis(CWaveStandardAxis* time)
{
    time->SetTimeLabels(true);
    time->m_minSpan = PeaksPerSecond / 2;
}

void StyleWaveformAmplitudeAxis(CWaveStandardAxis* amplitude, int labelMode)
{
    amplitude->SetMinMax(-65536, 65536);
    amplitude->SetTickIncrement(false, 16384);
    amplitude->SetAmplitudeLabelMode(labelMode);
    amplitude->SetVisible(false);
}

void StyleWaveformSeries(CWaveLineSeries* left, CWaveLineSeries* right)
{
    left->SetOrdering(0);
    right->SetOrdering(0);
    left->SetColor(0xff8000ff);
    right->SetColor(0xff4000ff);
}
