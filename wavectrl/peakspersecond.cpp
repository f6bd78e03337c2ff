#include "peakspersecond.h"

// Defined weak so that the audio engine, which owns the peak scan, may define
// the same variable without a clash when both libraries are linked.
__attribute__((weak)) int PeaksPerSecond = 5000;
