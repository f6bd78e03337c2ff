// One interface over this library, librubberband (two engines) and SoundTouch,
// so the benchmark and the quality harness run the same work through each.
#pragma once

#include <string>
#include <vector>

#include "benchsignals.h"

struct PeerRun {
    benchsignals::Planar out;
    double cpuSeconds = 0.0;
    double firstBlockMs = 0.0;     // this library only: reset to the first 16384 frames (wall clock)
    double firstBlockCpuMs = 0.0;  // the same in CPU time of the calling thread (best of it and four more resets)
    bool ok = false;
};

struct PeerSpec {
    enum Kind { Library, RubberBandDefault, RubberBandFiner, RubberBandOffline, SoundTouch } kind = Library;
    int lambda = 200;
    int quality = 303;
    std::string Name() const;
};

// Stretches the whole input (time = output/input duration, pitch as a ratio).
PeerRun RunPeer(const PeerSpec& spec, const benchsignals::Planar& in, double rate, double time, double pitch,
                double formant = 1.0);

// Thread CPU time in seconds.
double ThreadCpuSeconds();
