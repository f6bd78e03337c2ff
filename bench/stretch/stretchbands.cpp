// stretchbands: how flat a layout's bands sum. Steady sines on a fine
// logarithmic grid (and a logarithmic sine sweep) through the library at a
// few tempo and pitch settings; prints, per layout, quality and setting, the
// spread of the output level across 40 Hz - 16 kHz and the frequencies where it
// is lowest.
//
//   stretchbands [layout letters, e.g. L5] [--steps-per-octave 24] [--sweep]
//
// Level of a sine: the mean square of the steady part of the output against
// the input's (the first 0.4 s, which hold the fade-in, are left out); the
// lowest 50 ms level is printed beside it (a band that comes and goes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stretchpeers.h"
#include "stretchsweep.h"

namespace {

double kRate = 44100;
int kChannels = 1;

struct Level {
    double meanDb = 0, minDb = 0;
};

Level SineLevel(int lambda, int quality, double hz, double time, double pitch, double formant)
{
    const double seconds = 1.2;
    const double inSeconds = seconds / time + 0.1;
    benchsignals::Planar in(kChannels, benchsignals::Sine(hz, inSeconds, kRate, 0.25));
    PeerRun r = RunPeer({PeerSpec::Library, lambda, quality}, in, kRate, time, pitch, formant);
    Level l;
    if (r.out.empty()) return l;
    const std::vector<float>& y = r.out[0];
    const size_t from = static_cast<size_t>(0.4 * kRate), to = std::min(y.size(), static_cast<size_t>(seconds * kRate));
    if (to <= from + 4410) return l;
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double(y[i]) * y[i];
    const double ref = 0.25 * 0.25 / 2;
    l.meanDb = 10 * std::log10(s / (to - from) / ref + 1e-30);
    const size_t w = static_cast<size_t>(0.05 * kRate);
    double lo = 1e30;
    for (size_t a = from; a + w <= to; a += w / 2) {
        double e = 0;
        for (size_t i = a; i < a + w; ++i) e += double(y[i]) * y[i];
        lo = std::min(lo, e / w);
    }
    l.minDb = 10 * std::log10(lo / ref + 1e-30);
    return l;
}

// Output level of a logarithmic sweep 40 Hz - 16 kHz (or 0.45 x rate) in
// 1/12-octave bins of the instantaneous input frequency, and the lowest 10 ms
// level with the input frequency heard there.
std::vector<double> SweepLevels(int lambda, int quality, double time, double pitch, std::vector<double>* centres,
                                double* shortLowDb, double* shortLowHz)
{
    stretchtest::Sweep sweep;
    sweep.seconds = 20.0;
    sweep.to = std::min(16000.0, 0.45 * kRate);
    const std::vector<float> x = sweep.Make(kRate);
    PeerRun r = RunPeer({PeerSpec::Library, lambda, quality}, benchsignals::Planar(kChannels, x), kRate, time, pitch, 1.0);
    const std::vector<float>& y = r.out[0];
    const std::vector<double> db = sweep.LevelsDb(y, kRate, time, 12, centres);
    const size_t w = static_cast<size_t>(0.01 * kRate);
    double lo = 1e30, loAt = 0;
    for (size_t a = static_cast<size_t>(0.4 * time * kRate); a + w <= y.size(); a += w / 2) {
        const double tin = (a + w / 2) / kRate / time;
        if (tin > sweep.seconds - 0.1) break;
        double e = 0;
        for (size_t i = a; i < a + w; ++i) e += double(y[i]) * y[i];
        if (e / w < lo) lo = e / w, loAt = sweep.HzAt(tin);
    }
    *shortLowDb = 10 * std::log10(lo / (sweep.amplitude * sweep.amplitude / 2) + 1e-30);
    *shortLowHz = loAt;
    return db;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string only;
    int perOctave = 24;
    bool sweep = false, table = false;
    std::string onlySetting;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--steps-per-octave") && i + 1 < argc) perOctave = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--sweep")) sweep = true;
        else if (!std::strcmp(argv[i], "--rate") && i + 1 < argc) kRate = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--stereo")) kChannels = 2;
        else if (!std::strcmp(argv[i], "--table")) table = true;
        else if (!std::strcmp(argv[i], "--setting") && i + 1 < argc) onlySetting = argv[++i];
        else only = argv[i];
    }
    static const char* names[] = {"P", "V", "L2", "L3", "L4", "L5", "T"};
    struct Setting {
        const char* name;
        double time, pitch;
    };
    const Setting settings[] = {{"100 %", 1.0, 1.0},  {"75 %", 1.0 / 0.75, 1.0},       {"50 %", 2.0, 1.0},
                                {"150 %", 1.0 / 1.5, 1.0}, {"+3 st", 1.0, std::pow(2.0, 0.25)},
                                {"-5 st", 1.0, std::pow(2.0, -5.0 / 12.0)}};
    for (int lambda = 200; lambda <= 206; ++lambda) {
        if (!only.empty() && only != names[lambda - 200]) continue;
        for (int quality = 300; quality <= 303; ++quality)
            for (const Setting& s : settings) {
                if (!onlySetting.empty() && onlySetting != s.name) continue;
                if (sweep) {
                    std::vector<double> centres;
                    double shortLow = 0, shortLowHz = 0;
                    const std::vector<double> db =
                        SweepLevels(lambda, quality, s.time, s.pitch, &centres, &shortLow, &shortLowHz);
                    double hi = -1e9, lo = 1e9;
                    double at = 0, hiAt = 0;
                    for (size_t b = 0; b < db.size(); ++b) {
                        if (std::isnan(db[b])) continue;
                        if (table) std::printf("  %8.0f Hz %7.2f dB\n", centres[b], db[b]);
                        if (db[b] > hi) hi = db[b], hiAt = centres[b];
                        if (db[b] < lo) lo = db[b], at = centres[b];
                    }
                    std::printf("%-3s %d %-6s sweep spread %5.2f dB (low %.2f at %.0f Hz, high %.2f at %.0f Hz; lowest 10 ms %.2f at %.0f Hz)\n",
                                names[lambda - 200], quality, s.name, hi - lo, lo, at, hi, hiAt, shortLow, shortLowHz);
                    std::fflush(stdout);
                    continue;
                }
                double hi = -1e9, lo = 1e9, loMin = 1e9, at = 0, atMin = 0;
                for (double f = 40; f <= std::min(16000.0, 0.45 * kRate) * 1.0001; f *= std::pow(2.0, 1.0 / perOctave)) {
                    const Level l = SineLevel(lambda, quality, f, s.time, s.pitch, 1.0);
                    hi = std::max(hi, l.meanDb);
                    if (l.meanDb < lo) lo = l.meanDb, at = f;
                    if (l.minDb < loMin) loMin = l.minDb, atMin = f;
                }
                std::printf("%-3s %d %-6s sines spread %5.2f dB (low %.2f at %.0f Hz, high %.2f; lowest 50 ms %.2f at %.0f Hz)\n",
                            names[lambda - 200], quality, s.name, hi - lo, lo, at, hi, loMin, atMin);
                std::fflush(stdout);
            }
    }
    return 0;
}
