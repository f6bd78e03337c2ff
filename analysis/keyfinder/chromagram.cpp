// Spectral peaks, the song's tuning, and the two profiles of each frame.
#include "chromagram.h"

#include <algorithm>
#include <cmath>

#include "fft.h"

namespace {

constexpr double kSilence = 0.001;    // -60 dB of full scale, as RMS
constexpr double kLowest = 35.0;      // Hz: below the lowest bass note
constexpr double kHighest = 2300.0;   // Hz: above C7
constexpr double kPeakFloor = 0.01;   // peaks 40 dB under the frame's strongest say nothing
constexpr int kTrebleLow = 48, kTrebleHigh = 96;  // C3 .. C7
constexpr int kBassLow = 28, kBassHigh = 54;      // E1 .. F#3

struct Peak {
    double hz;
    double midi;
    double amplitude;  // relative to the frame's strongest peak
};

int FrameLength(int rate) { return rate < 16000 ? 8192 : 16384; }

// The peaks of one magnitude spectrum, placed by parabolic interpolation of
// the log magnitudes, in ascending frequency.
void FindPeaks(const std::vector<double>& magnitude, int lo, int hi, double binHz, std::vector<Peak>& peaks)
{
    peaks.clear();
    double strongest = 0.0;
    for (int k = lo; k <= hi; ++k) strongest = std::max(strongest, magnitude[size_t(k)]);
    if (strongest <= 0.0) return;
    for (int k = lo; k <= hi; ++k) {
        const double b = magnitude[size_t(k)];
        if (b < kPeakFloor * strongest || b <= magnitude[size_t(k - 1)] || b < magnitude[size_t(k + 1)]) continue;
        const double la = std::log(magnitude[size_t(k - 1)] + 1e-12), lb = std::log(b + 1e-12),
                     lc = std::log(magnitude[size_t(k + 1)] + 1e-12);
        const double denominator = la - 2.0 * lb + lc;
        const double p = denominator < 0.0 ? std::clamp(0.5 * (la - lc) / denominator, -0.5, 0.5) : 0.0;
        const double hz = (k + p) * binHz;
        const double amplitude = std::exp(lb - 0.25 * (la - lc) * p) / strongest;
        peaks.push_back({hz, 69.0 + 12.0 * std::log2(hz / 440.0), amplitude});
    }
}

// How much a peak counts: little when it can be the third or fifth partial
// of a lower peak that is not much weaker.
double OwnWeight(const std::vector<Peak>& peaks, const Peak& peak)
{
    double weight = 1.0;
    for (int partial : {3, 5}) {
        const double fundamental = peak.hz / partial;
        auto it = std::lower_bound(peaks.begin(), peaks.end(), fundamental * 0.985,
                                   [](const Peak& p, double hz) { return p.hz < hz; });
        for (; it != peaks.end() && it->hz <= fundamental * 1.015; ++it) {
            if (it->amplitude >= 0.25 * peak.amplitude) weight = std::min(weight, 0.1);
        }
    }
    return weight;
}

void Normalise(Chroma& c)
{
    const double top = *std::max_element(c.begin(), c.end());
    if (top > 0.0)
        for (double& v : c) v /= top;
}

}  // namespace

Chromagram SongChromagram(const std::vector<float>& samples, int rate)
{
    Chromagram result;
    const int n = FrameLength(rate);
    const int hop = n / 2;
    if (rate <= 0 || samples.size() < size_t(n)) return result;
    result.frameSeconds = double(hop) / rate;

    std::vector<double> window(static_cast<size_t>(n)), re(window.size()), im(window.size()),
        magnitude(window.size() / 2 + 1);
    for (int i = 0; i < n; ++i) window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
    const double binHz = double(rate) / n;
    const int lo = std::max(2, int(kLowest / binHz));
    const int hi = std::min(n / 2 - 2, int(std::min(kHighest, 0.45 * rate) / binHz));
    const int dims[1] = {n};

    // Pass 1: the peaks of every sounding frame, and the tuning they share.
    std::vector<std::vector<Peak>> framePeaks;
    std::vector<Peak> peaks;
    double tuneRe = 0.0, tuneIm = 0.0;
    for (size_t start = 0; start + size_t(n) <= samples.size(); start += size_t(hop)) {
        double energy = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = samples[start + size_t(i)];
            energy += x * x;
            re[size_t(i)] = x * window[size_t(i)];
            im[size_t(i)] = 0.0;
        }
        if (energy < kSilence * kSilence * n) continue;  // silence and dither say nothing
        fftn(1, dims, re.data(), im.data(), -1, 0);
        for (int k = lo - 1; k <= hi + 1; ++k)
            magnitude[size_t(k)] = std::sqrt(re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]);
        FindPeaks(magnitude, lo, hi, binHz, peaks);
        for (const Peak& p : peaks) {
            if (p.hz < 80.0) continue;  // too few bins per semitone down there
            const double deviation = p.midi - std::round(p.midi);
            tuneRe += p.amplitude * std::cos(2.0 * M_PI * deviation);
            tuneIm += p.amplitude * std::sin(2.0 * M_PI * deviation);
        }
        framePeaks.push_back(peaks);
    }
    const double tuning = (tuneRe != 0.0 || tuneIm != 0.0) ? std::atan2(tuneIm, tuneRe) / (2.0 * M_PI) : 0.0;
    result.tuningCents = 100.0 * tuning;

    // Pass 2: the peaks on the song's own semitone grid.
    result.frames.reserve(framePeaks.size());
    for (const std::vector<Peak>& fp : framePeaks) {
        ChromaFrame frame;
        for (const Peak& p : fp) {
            const double note = p.midi - tuning;
            const int nearest = int(std::lround(note));
            const double closeness = 1.0 - 2.0 * std::fabs(note - nearest);  // 1 on the note, 0 half-way
            if (closeness <= 0.3) continue;
            const double weight = closeness * OwnWeight(fp, p) * std::log1p(20.0 * p.amplitude);
            const size_t pc = size_t(((nearest % 12) + 12) % 12);
            if (nearest >= kTrebleLow && nearest <= kTrebleHigh) frame.treble[pc] += weight;
            if (nearest >= kBassLow && nearest <= kBassHigh) frame.bass[pc] += weight;
        }
        Normalise(frame.treble);
        Normalise(frame.bass);
        // The bass note: the lowest peak in the bass range that is not much
        // weaker than the range's strongest.
        double strongest = 0.0;
        for (const Peak& p : fp) {
            const double note = p.midi - tuning;
            if (note >= kBassLow - 0.5 && note < kBassHigh + 0.5) strongest = std::max(strongest, p.amplitude);
        }
        for (const Peak& p : fp) {
            const double note = p.midi - tuning;
            if (note < kBassLow - 0.5 || note >= kBassHigh + 0.5 || p.amplitude < 0.3 * strongest) continue;
            frame.bassNote = ((int(std::lround(note)) % 12) + 12) % 12;
            break;
        }
        result.frames.push_back(frame);
    }
    return result;
}
