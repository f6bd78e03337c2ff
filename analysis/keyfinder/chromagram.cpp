// Spectra to pitch classes.
#include "chromagram.h"

#include <cmath>

#include "fft.h"

namespace {
constexpr int kFrame = 8192;
constexpr int kLowNote = 36;   // C2
constexpr int kHighNote = 96;  // C7
constexpr double kSilence = 0.001;  // -60 dB of full scale, as RMS
}  // namespace

Chroma SongChroma(const std::vector<float>& samples, int rate)
{
    Chroma chroma{};
    if (rate <= 0 || samples.size() < size_t(kFrame)) return chroma;
    std::vector<double> window(kFrame), re(kFrame), im(kFrame);
    for (int i = 0; i < kFrame; ++i) window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFrame);

    // Each bin's note (fractional MIDI number) and the weight it gives the
    // nearest semitone: full at the centre, none half a semitone away.
    const int bins = kFrame / 2;
    std::vector<int> note(size_t(bins), -1);
    std::vector<double> weight(size_t(bins), 0.0);
    for (int k = 1; k < bins; ++k) {
        const double f = double(k) * rate / kFrame;
        const double midi = 69.0 + 12.0 * std::log2(f / 440.0);
        const int nearest = int(std::lround(midi));
        if (nearest < kLowNote || nearest > kHighNote) continue;
        note[size_t(k)] = nearest;
        weight[size_t(k)] = 1.0 - 2.0 * std::fabs(midi - nearest);
    }

    std::array<double, 128> notes{};
    const int dims[1] = {kFrame};
    for (size_t start = 0; start + kFrame <= samples.size(); start += kFrame / 2) {
        double energy = 0.0;
        for (int i = 0; i < kFrame; ++i) {
            const double x = samples[start + size_t(i)];
            energy += x * x;
            re[size_t(i)] = x * window[size_t(i)];
            im[size_t(i)] = 0.0;
        }
        if (energy < kSilence * kSilence * kFrame) continue;  // silence and dither say nothing
        fftn(1, dims, re.data(), im.data(), -1, 0);
        notes.fill(0.0);
        for (int k = 1; k < bins; ++k) {
            if (note[size_t(k)] < 0) continue;
            const double magnitude = std::sqrt(re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]);
            notes[size_t(note[size_t(k)])] += magnitude * weight[size_t(k)];
        }
        // Each note counts by its loudness relative to the frame's loudest.
        double peak = 0.0;
        for (int n = kLowNote; n <= kHighNote; ++n) peak = std::max(peak, notes[size_t(n)]);
        if (peak <= 0.0) continue;
        for (int n = kLowNote; n <= kHighNote; ++n) chroma[size_t(n % 12)] += notes[size_t(n)] / peak;
    }
    return chroma;
}
