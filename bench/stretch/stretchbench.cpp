// stretchbench: CPU cost of the time-stretch library against librubberband
// (default and finer engine) and SoundTouch on the same music-like fixture.
//
//   stretchbench [--seconds 60]
//
// Prints, for tempo 50 %, for pitch +3 semitones and for pitch +3 semitones with
// the formants kept, CPU seconds per second of
// output, each peer's cost as a ratio to ours, and the time from a reset to the
// first 16384 output frames (wall clock, and CPU time of the thread, which a
// busy machine does not inflate). Targets: the default layout (P) at Best costs at
// most what librubberband's default engine costs; every layout at Best runs at
// least 4x faster than real time on one core; the first frames arrive within 30 ms.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchsignals.h"
#include "stretchpeers.h"

int main(int argc, char** argv)
{
    double seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[++i]);
    const double rate = 44100;
    const benchsignals::Planar fixture = benchsignals::MusicLike(seconds, rate);

    std::vector<PeerSpec> specs;
    for (int lambda = 200; lambda <= 206; ++lambda) specs.push_back({PeerSpec::Library, lambda, 303});
    specs.push_back({PeerSpec::RubberBandDefault});
    specs.push_back({PeerSpec::RubberBandFiner});
    specs.push_back({PeerSpec::SoundTouch});

    struct Work {
        const char* name;
        double time, pitch, formant;
    };
    // Formants kept while transposing: the program sets the formant ratio to
    // the inverse of the pitch ratio.
    const double up3 = std::pow(2.0, 3.0 / 12.0);
    const Work works[] = {{"tempo 50 %", 2.0, 1.0, 1.0},
                          {"pitch +3", 1.0, up3, 1.0},
                          {"pitch +3, formants kept", 1.0, up3, 1.0 / up3}};
    int misses = 0;
    std::printf("fixture: %.0f s stereo %.0f Hz music-like\n", seconds, rate);
    for (const Work& w : works) {
        std::printf("\n%s\n%-20s %10s %10s %9s %9s %9s %11s %9s %9s\n", w.name, "engine", "cpu s/s", "x realtime",
                    "out s", "/rb", "/rb-finer", "/soundtouch", "first ms", "(cpu ms)");
        std::vector<PeerRun> runs;
        for (const PeerSpec& s : specs) runs.push_back(RunPeer(s, fixture, rate, w.time, w.pitch, w.formant));
        auto cost = [&](size_t i) {
            const double outSeconds = runs[i].out.empty() ? 0 : runs[i].out[0].size() / rate;
            return outSeconds > 0 ? runs[i].cpuSeconds / outSeconds : 0.0;
        };
        const size_t rb = specs.size() - 3, rbf = specs.size() - 2, stc = specs.size() - 1;
        for (size_t i = 0; i < specs.size(); ++i) {
            const double c = cost(i);
            const double outSeconds = runs[i].out.empty() ? 0 : runs[i].out[0].size() / rate;
            std::printf("%-20s %10.4f %10.1f %9.2f %9.2f %9.2f %11.2f", specs[i].Name().c_str(), c,
                        c > 0 ? 1.0 / c : 0.0, outSeconds, c / cost(rb), c / cost(rbf), c / cost(stc));
            if (specs[i].kind == PeerSpec::Library) {
                std::printf(" %9.2f %9.2f", runs[i].firstBlockMs, runs[i].firstBlockCpuMs);
                if (c > 0.25) {
                    std::printf("  MISS: slower than 4x real time");
                    ++misses;
                }
                if (runs[i].firstBlockCpuMs > 30) {
                    std::printf("  MISS: first frames after 30 ms");
                    ++misses;
                }
                if (specs[i].lambda == 200 && c > cost(rb)) {
                    std::printf("  MISS: costlier than rubberband");
                    ++misses;
                }
            }
            std::printf("\n");
        }
    }
    std::printf("\n%d target(s) missed\n", misses);
    return 0;
}
