// An x/y series: a point series with nothing of its own.
#pragma once

#include "waveseriesbase.h"

class CWaveXYSeries : public CWaveSeriesBase {
public:
    using CWaveSeriesBase::CWaveSeriesBase;
};
