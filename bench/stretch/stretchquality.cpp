// stretchquality: the quality harness. Runs every layout at every quality of
// the time-stretch library, librubberband (default and finer engine in its
// real-time mode, and its offline mode) and SoundTouch over fixtures it makes
// itself and prints one table (`stretchquality [text]` keeps the engines whose
// name contains the text):
//
//   pitch   worst pitch error of stretched sines, cents
//   chord   worst pitch error of the notes of a stretched chord, cents (the
//           overlap-added layouts V and L2-L5 jump by one period of the mix,
//           which no equal-tempered chord has: each note is pulled toward a
//           harmonic of that period, by (1 - 1/m) of the distance at m = time
//           x pitch)
//   dur     worst output-length error against input length x time ratio, ms
//   onset   mean |error| of noise-burst starts at tempo 50 % and 200 %, ms
//   rise    mean 10-90 % rise of those bursts, ms (smaller is sharper)
//   fold    energy folded back by +7 semitones on a 15 kHz tone, dB (lower is better)
//   F1 off  formant shift (spectral centroid 250-3000 Hz) of a voice-like sawtooth
//           at +5 semitones without formant preservation, cents (about +500)
//   F1 on   the same with formant preservation, cents (about 0 wanted)
//   bleed   level in the silent channel against the other one, dB (lower is better)
//   timing  worst |offset| of where clicks and tone bursts are heard against the
//           source scaled in time (energy above 2 kHz, cross-correlated), tempo
//           50, 75 and 150 %, ms
//   over    samples above full scale of a loud song (rendered MIDI with drums,
//           mastered to full scale) played at 75 and 60 %, both channels
//   heard   the same after the program's look-ahead peak limiter, which the
//           library's output passes on its way to the speakers and to exports
//           (this library only)
//   recall  share of the song's onsets heard within 25 ms of their place at 50
//           and 75 %, %
//   cpu     CPU seconds per output second for the song at 75 %
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "musicfixture.h"
#include "peaklimiter.h"
#include "stretchfft.h"
#include "stretchpeers.h"
#include "stretchtestutil.h"
#include "stretchtiming.h"

namespace {

const double kRate = 44100;
using stretchtest::Planar;

double Db(double ratio) { return ratio > 0 ? 20 * std::log10(ratio) : -200.0; }

double AppliedPitch(const PeerSpec& s, double p)
{
    return (s.kind == PeerSpec::Library && s.lambda == 206) ? std::min(std::max(p, 0.5), 2.0) : p;
}
double AppliedTime(const PeerSpec& s, double t)
{
    return (s.kind == PeerSpec::Library && s.lambda == 206) ? std::min(std::max(t, 0.5), 4.0) : t;
}

// Voice-like: a 150 Hz sawtooth through resonators at 700 and 1200 Hz.
std::vector<float> Voice(double seconds)
{
    const size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> saw(n);
    for (size_t i = 0; i < n; ++i) saw[i] = static_cast<float>(2.0 * std::fmod(150.0 * i / kRate, 1.0) - 1.0);
    std::vector<float> out(n, 0.0f);
    for (double f : {700.0, 1200.0}) {
        const double r = std::exp(-M_PI * 90.0 / kRate), w = 2 * M_PI * f / kRate;
        const double a1 = -2 * r * std::cos(w), a2 = r * r, g = (1 - r) * 0.5;
        double y1 = 0, y2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double y = g * saw[i] - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            out[i] += static_cast<float>(y * (f < 1000 ? 1.0 : 0.5));
        }
    }
    return out;
}

// Power-weighted spectral centroid between lo and hi Hz (average spectrum of
// 4096-sample frames): it moves with the formants.
double Centroid(const std::vector<float>& x, double lo, double hi)
{
    const int N = 4096;
    StretchFftContext ctx;
    StretchFftResize(&ctx, N);
    std::vector<double> avg(N / 2, 0.0);
    std::vector<float> buf(2 * N);
    for (size_t start = 0; start + N <= x.size(); start += N / 2) {
        for (int i = 0; i < N; ++i) {
            buf[2 * i] = x[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / N));
            buf[2 * i + 1] = 0;
        }
        StretchFftForward(buf.data(), ctx.log2Size, 1, ctx.cosineTable);
        for (int k = 0; k < N / 2; ++k) avg[k] += double(buf[2 * k]) * buf[2 * k] + double(buf[2 * k + 1]) * buf[2 * k + 1];
    }
    StretchFftFree(&ctx);
    const double bin = kRate / N;
    double num = 0, den = 0;
    for (int k = static_cast<int>(lo / bin); k <= static_cast<int>(hi / bin); ++k) {
        num += k * bin * avg[k];
        den += avg[k];
    }
    return den > 0 ? num / den : 0.0;
}

struct Row {
    double pitch = 0, chord = 0, dur = 0, onset = 0, rise = 0, fold = 0, f1off = 0, f1on = 0, bleed = 0;
    double timing = 0, recall = 1, cpu = 0;
    long over = 0, heard = -1;
    bool formantOk = true;
};

// Rubber Band's offline mode is run as its own command-line tool runs it
// (study pass, then process); its figures for a pure sine at tempo 200 % and
// -5 semitones are the same as that tool's.

// The loud song, made once.
const Planar& Song()
{
    static const Planar song = [] {
        Planar s = musicfixture::RenderedSong(8, kRate, "/usr/share/sounds/sf2/FluidR3_GM.sf2");
        if (s.empty()) {
            std::fprintf(stderr, "stretchquality: FluidSynth or its sound font is missing; a synthetic mix stands in\n");
            s = benchsignals::MusicLike(17.0, kRate);
        }
        return s;
    }();
    return song;
}

// Timing, level, onsets and CPU on clicks, tone bursts and the loud song.
void MeasureTimingAndLevel(const PeerSpec& spec, Row& row)
{
    const std::vector<float> clicks = stretchtest::ClickTrain(6.0, kRate), bursts = stretchtest::ToneBursts(6.0, kRate);
    for (double t : {2.0, 1.3333, 0.6667})
        for (const std::vector<float>* src : {&clicks, &bursts}) {
            PeerRun r = RunPeer(spec, Planar{*src}, kRate, t, 1.0);
            const double e = stretchtest::TimingErrorMs(*src, r.out[0], kRate, AppliedTime(spec, t));
            row.timing = std::max(row.timing, std::fabs(e));
        }
    const Planar& song = Song();
    for (double t : {1.3333, 1.6667}) {
        PeerRun r = RunPeer(spec, song, kRate, t, 1.0);
        for (const auto& c : r.out)
            for (float v : c)
                if (std::fabs(v) > 1.0f) ++row.over;
        if (spec.kind == PeerSpec::Library && !r.out.empty()) {
            // Through the limiter in blocks, as the playback stream takes them.
            const int channels = static_cast<int>(r.out.size()), frames = static_cast<int>(r.out[0].size());
            PeakLimiter limiter(channels, kRate);
            std::vector<std::vector<float>> limited(channels, std::vector<float>(frames + limiter.LookAhead()));
            std::vector<const float*> in(channels);
            std::vector<float*> out(channels);
            int written = 0;
            for (int at = 0; at < frames; at += 4096) {
                const int n = std::min(4096, frames - at);
                for (int c = 0; c < channels; ++c) in[c] = r.out[c].data() + at, out[c] = limited[c].data() + written;
                written += limiter.Process(in.data(), n, out.data());
            }
            for (int c = 0; c < channels; ++c) out[c] = limited[c].data() + written;
            written += limiter.Flush(out.data());
            row.heard = std::max(row.heard, 0L);
            for (const auto& c : limited)
                for (int i = 0; i < written; ++i)
                    if (std::fabs(c[i]) >= 1.0f) ++row.heard;
        }
        if (t < 1.5 && !r.out[0].empty()) row.cpu = r.cpuSeconds / (r.out[0].size() / kRate);
    }
    for (double t : {2.0, 1.3333}) {
        PeerRun r = RunPeer(spec, song, kRate, t, 1.0);
        row.recall = std::min(row.recall, stretchtest::OnsetRecall(song[0], r.out[0], kRate, AppliedTime(spec, t)));
    }
}

const std::vector<float>& Mid(const PeerRun& r) { return r.out[0]; }

Row Measure(const PeerSpec& spec)
{
    Row row;
    // Sines and the chord over a few tempo and pitch settings.
    const double settings[][2] = {{2.0, 1.0}, {1.0, std::pow(2.0, 3 / 12.0)}, {0.5, std::pow(2.0, -5 / 12.0)},
                                  {1.5, std::pow(2.0, 7 / 12.0)}};
    for (const auto& s : settings) {
        const double time = AppliedTime(spec, s[0]), pitch = AppliedPitch(spec, s[1]);
        const Planar sine{stretchtest::Sine(440, 0.9 / time, kRate)};
        PeerRun r = RunPeer(spec, sine, kRate, s[0], s[1]);
        const auto& y = Mid(r);
        if (y.size() > static_cast<size_t>(0.75 * kRate)) {
            const double f = stretchtest::MeasurePitch(y.data() + 11025, 17640, kRate, 440 * pitch, 80);
            row.pitch = std::max(row.pitch, std::fabs(stretchtest::Cents(f, 440 * pitch)));
        }
        row.dur = std::max(row.dur, std::fabs(y.size() - sine[0].size() * time) / kRate * 1000.0);

        std::vector<float> chord(static_cast<size_t>(0.9 / time * kRate), 0.0f);
        const double notes[] = {261.63, 329.63, 392.0};
        for (double hz : notes) {
            auto v = stretchtest::Sine(hz, 0.9 / time, kRate, 0.25);
            for (size_t i = 0; i < chord.size(); ++i) chord[i] += v[i];
        }
        PeerRun c = RunPeer(spec, Planar{chord}, kRate, s[0], s[1]);
        if (c.out[0].size() > static_cast<size_t>(0.75 * kRate))
            for (double hz : notes) {
                const double f = stretchtest::MeasurePitch(c.out[0].data() + 11025, 17640, kRate, hz * pitch, 40);
                row.chord = std::max(row.chord, std::fabs(stretchtest::Cents(f, hz * pitch)));
            }
    }
    // Noise bursts at known times.
    std::vector<double> onsets;
    const Planar bursts = stretchtest::Bursts(2.0, kRate, &onsets);
    int n = 0;
    for (double t : {2.0, 0.5}) {
        PeerRun r = RunPeer(spec, bursts, kRate, t, 1.0);
        for (double at : onsets) {
            const double expected = at * AppliedTime(spec, t);
            if ((expected + 0.1) * kRate > r.out[0].size()) break;
            const auto o = stretchtest::MeasureOnset(r.out[0], kRate, expected);
            row.onset += std::fabs(o.errorMs);
            row.rise += o.riseMs;
            ++n;
        }
    }
    if (n) {
        row.onset /= n;
        row.rise /= n;
    }
    // Fold-back of a high tone raised above the Nyquist frequency.
    {
        const Planar high{stretchtest::Sine(15000, 0.6, kRate)};
        PeerRun r = RunPeer(spec, high, kRate, 1.0, std::pow(2.0, 7 / 12.0));
        const auto& y = r.out[0];
        const double in = stretchtest::Rms(high[0].data(), high[0].size());
        row.fold = y.size() > 20000 ? Db(stretchtest::Rms(y.data() + 5000, 15000) / in) : 0.0;
    }
    // Formants of a voice-like sound raised by 5 semitones.
    {
        const std::vector<float> voice = Voice(1.0);
        const double f1 = Centroid(voice, 250, 3000);
        const double p = std::pow(2.0, 5 / 12.0);
        PeerRun off = RunPeer(spec, Planar{voice}, kRate, 1.0, p, 1.0);
        row.f1off = stretchtest::Cents(Centroid(off.out[0], 250, 3000), f1);
        if (spec.kind == PeerSpec::SoundTouch) {
            row.formantOk = false;
        } else {
            PeerRun on = RunPeer(spec, Planar{voice}, kRate, 1.0, p, 1.0 / p);
            row.f1on = stretchtest::Cents(Centroid(on.out[0], 250, 3000), f1);
        }
    }
    // Left/right bleed: a tone on the left, silence on the right.
    {
        const size_t len = static_cast<size_t>(1.0 * kRate);
        const Planar lr{stretchtest::Sine(440, 1.0, kRate), std::vector<float>(len, 0.0f)};
        PeerRun r = RunPeer(spec, lr, kRate, 1.5, std::pow(2.0, 3 / 12.0));
        const size_t m = r.out[0].size();
        if (m > 20000)
            row.bleed = Db((stretchtest::Rms(r.out[1].data() + 5000, m - 10000) + 1e-12) /
                           stretchtest::Rms(r.out[0].data() + 5000, m - 10000));
    }
    MeasureTimingAndLevel(spec, row);
    return row;
}

}  // namespace

int main(int argc, char** argv)
{
    // An optional argument keeps only the engines whose name contains it.
    const std::string only = argc > 1 ? argv[1] : "";
    std::vector<PeerSpec> specs;
    for (int lambda = 200; lambda <= 206; ++lambda)
        for (int quality = 300; quality <= 303; ++quality) specs.push_back({PeerSpec::Library, lambda, quality});
    specs.push_back({PeerSpec::RubberBandDefault});
    specs.push_back({PeerSpec::RubberBandFiner});
    specs.push_back({PeerSpec::RubberBandOffline});
    specs.push_back({PeerSpec::SoundTouch});
    std::printf("%-20s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n", "engine", "pitch", "chord", "dur",
                "onset", "rise", "fold", "F1 off", "F1 on", "bleed", "timing", "over", "heard", "recall", "cpu");
    std::printf("%-20s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n", "", "cents", "cents", "ms", "ms", "ms",
                "dB", "cents", "cents", "dB", "ms", "samples", "samples", "%", "s/s");
    for (const PeerSpec& s : specs) {
        if (s.Name().find(only) == std::string::npos) continue;
        const Row r = Measure(s);
        std::printf("%-20s %7.2f %7.2f %7.1f %7.1f %7.1f %7.1f %7.0f ", s.Name().c_str(), r.pitch, r.chord, r.dur,
                    r.onset, r.rise, r.fold, r.f1off);
        if (r.formantOk) std::printf("%7.0f", r.f1on);
        else std::printf("%7s", "-");
        std::printf(" %7.1f %7.1f %7ld ", r.bleed, r.timing, r.over);
        if (r.heard >= 0) std::printf("%7ld", r.heard);
        else std::printf("%7s", "-");
        std::printf(" %7.0f %7.3f\n", r.recall * 100.0, r.cpu);
        std::fflush(stdout);
    }
    return 0;
}
