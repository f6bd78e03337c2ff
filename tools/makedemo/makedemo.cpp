// lvmakedemo OUT.wav - writes a 40 s demo song (44.1 kHz, 16-bit stereo): a
// four-chord progression (C - G - Am - F) at 96 BPM with bass, pad, a plucked
// melody and a simple drum pattern, so that tempo, pitch, loops and the
// waveform have something musical to show.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

namespace {
constexpr int kRate = 44100;
constexpr double kBpm = 96.0;
constexpr double kPi = 3.14159265358979323846;

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Song {
    std::vector<float> left, right;
    explicit Song(double seconds) : left(size_t(seconds * kRate)), right(size_t(seconds * kRate)) {}

    // A note with a few harmonics and an exponential decay, panned.
    void note(double start, double length, int midi, double gain, double decay, double pan, int harmonics)
    {
        const double hz = midiHz(midi);
        const size_t first = size_t(start * kRate);
        const size_t count = size_t(length * kRate);
        const double l = gain * std::cos((pan + 1) * kPi / 4), r = gain * std::sin((pan + 1) * kPi / 4);
        for (size_t i = 0; i < count && first + i < left.size(); ++i) {
            const double t = double(i) / kRate;
            double v = 0;
            for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * kPi * hz * h * t) / (h * h);
            const double attack = std::min(1.0, t * 200);
            const double release = std::min(1.0, (length - t) * 50);
            v *= attack * release * std::exp(-t * decay);
            left[first + i] += float(v * l);
            right[first + i] += float(v * r);
        }
    }

    void kick(double start)
    {
        const size_t first = size_t(start * kRate);
        for (size_t i = 0; i < size_t(0.25 * kRate) && first + i < left.size(); ++i) {
            const double t = double(i) / kRate;
            const double v = 0.55 * std::sin(2 * kPi * (50 + 90 * std::exp(-t * 30)) * t) * std::exp(-t * 12);
            left[first + i] += float(v);
            right[first + i] += float(v);
        }
    }

    void hat(double start, uint32_t& seed)
    {
        const size_t first = size_t(start * kRate);
        double previous = 0;
        for (size_t i = 0; i < size_t(0.06 * kRate) && first + i < left.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double(seed >> 8) / double(1u << 24)) * 2 - 1;
            const double high = noise - previous;  // a crude high pass
            previous = noise;
            const double v = 0.08 * high * std::exp(-double(i) / kRate * 60);
            left[first + i] += float(v * 0.8);
            right[first + i] += float(v);
        }
    }
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lvmakedemo OUT.wav\n");
        return 2;
    }
    const double beat = 60.0 / kBpm;
    const int bars = 16;
    Song song(bars * 4 * beat + 2.0);
    // Roots: C, G, A minor, F.
    const int roots[4] = {48, 43, 45, 41};
    const int thirds[4] = {4, 4, 3, 4};
    const int melody[16] = {76, 74, 72, 74, 74, 71, 67, 71, 72, 76, 72, 69, 69, 72, 77, 72};
    uint32_t seed = 12345;
    for (int bar = 0; bar < bars; ++bar) {
        const int c = bar % 4;
        const double t0 = bar * 4 * beat;
        // Pad: the triad, held for the bar.
        for (int interval : {12, 12 + thirds[c], 19})
            song.note(t0, 4 * beat, roots[c] + interval, 0.07, 0.4, interval == 19 ? 0.4 : -0.4, 4);
        // Bass on beats 1 and 3.
        song.note(t0, 1.8 * beat, roots[c] - 12, 0.22, 1.5, 0.0, 3);
        song.note(t0 + 2 * beat, 1.8 * beat, roots[c] - 12 + (bar % 2 ? 7 : 0), 0.2, 1.5, 0.0, 3);
        // Melody from bar 4 on: four plucked notes per bar.
        if (bar >= 4) {
            for (int n = 0; n < 4; ++n)
                song.note(t0 + n * beat, 0.9 * beat, melody[(bar % 4) * 4 + n], 0.16, 3.0, 0.25, 6);
        }
        // Drums: kick on 1 and 3, hats on every eighth.
        song.kick(t0);
        song.kick(t0 + 2 * beat);
        for (int e = 0; e < 8; ++e) song.hat(t0 + e * beat / 2, seed);
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "lvmakedemo: cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> frames(song.left.size() * 2);
    for (size_t i = 0; i < song.left.size(); ++i) {
        frames[2 * i] = std::tanh(song.left[i]);
        frames[2 * i + 1] = std::tanh(song.right[i]);
    }
    const sf_count_t written = sf_writef_float(file, frames.data(), sf_count_t(song.left.size()));
    sf_close(file);
    return written == sf_count_t(song.left.size()) ? 0 : 1;
}
