// The look that the main window's waveform chart and the detail editing
// window's graph share: their time axis, their hidden amplitude axis over the
// 16-bit peak range, and the order and colours of the left and right series.
#pragma once

class CWaveStandardAxis;
class CWaveLineSeries;

// Time labels and a shortest visible span of half a second.
void StyleWaveformTimeAxis(CWaveStandardAxis* time);
// -65536..65536 with a tick every 16384, labelled for labelMode's channels,
// and hidden.
void StyleWaveformAmplitudeAxis(CWaveStandardAxis* amplitude, int labelMode);
void StyleWaveformSeries(CWaveLineSeries* left, CWaveLineSeries* right);
