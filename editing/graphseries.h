// The graph's waveform series are the chart core's line series (one column
// cache keyed by the view's scale, one draw window sized from the plot).
#pragma once

#include "wavelineseries.h"

using GraphLineSeries = CWaveLineSeries;
