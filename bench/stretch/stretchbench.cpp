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
//
// Then the round trips on a rendered song (FluidSynth, General MIDI sound font):
// +3 semitones and back, tempo 75 % and back, through every layout and each
// peer. Log-spectral distance to the source (40 Hz - 16 kHz, 2048-point frames)
// after aligning on the energy above 2 kHz and matching the level; the level
// change is shown apart. librubberband is called as a library, which never
// restarts at a lower gain when its output clips (its command-line tool does
// unless told to ignore clipping). Target: layout P's trips within the best
// peer's.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchsignals.h"
#include "musicfixture.h"
#include "roundtrip.h"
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
    const size_t cpuPeers = specs.size();
    specs.push_back({PeerSpec::RubberBandOffline});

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
        for (size_t i = 0; i < cpuPeers; ++i) runs.push_back(RunPeer(specs[i], fixture, rate, w.time, w.pitch, w.formant));
        auto cost = [&](size_t i) {
            const double outSeconds = runs[i].out.empty() ? 0 : runs[i].out[0].size() / rate;
            return outSeconds > 0 ? runs[i].cpuSeconds / outSeconds : 0.0;
        };
        const size_t rb = cpuPeers - 3, rbf = cpuPeers - 2, stc = cpuPeers - 1;
        for (size_t i = 0; i < cpuPeers; ++i) {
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
    // Round trips on the rendered song.
    benchsignals::Planar song = musicfixture::RenderedSong(8, rate, "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    if (song.empty()) {
        std::printf("\nround trips: FluidSynth or its sound font is missing; the music-like fixture stands in\n");
        song = benchsignals::MusicLike(17.0, rate);
    }
    std::printf("\nround trips (song %.1f s): log-spectral distance in dB, level change in dB\n", song[0].size() / rate);
    std::printf("%-20s %9s %9s %9s %9s\n", "engine", "+3/-3 st", "level", "75 %/back", "level");
    struct Trip {
        double time, pitch;
    };
    const Trip trips[] = {{1.0, up3}, {1.0 / 0.75, 1.0}};
    std::vector<std::vector<roundtrip::Figure>> figures;
    for (const PeerSpec& s : specs) {
        std::vector<roundtrip::Figure> row;
        for (const Trip& t : trips) row.push_back(roundtrip::Trip(s, song, rate, t.time, t.pitch));
        std::printf("%-20s %9.2f %9.2f %9.2f %9.2f\n", s.Name().c_str(), row[0].lsdDb, row[0].levelDb, row[1].lsdDb,
                    row[1].levelDb);
        std::fflush(stdout);
        figures.push_back(row);
    }
    for (size_t t = 0; t < 2; ++t) {
        double best = 1e9;
        for (size_t i = 0; i < specs.size(); ++i)
            if (specs[i].kind != PeerSpec::Library && figures[i][t].ok) best = std::min(best, figures[i][t].lsdDb);
        const double p = figures[0][t].lsdDb;  // layout P comes first
        std::printf("%s: P %.2f dB, best peer %.2f dB, ratio %.2f", t ? "tempo round trip" : "transposition round trip",
                    p, best, p / best);
        if (p > best) {
            std::printf("  MISS: P behind the best peer");
            ++misses;
        }
        std::printf("\n");
    }
    std::printf("\n%d target(s) missed\n", misses);
    return 0;
}
