// Folding the onsets at candidate periods and scoring the levels.
#include "tempolevel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kLowest = 40.0, kHighest = 240.0;  // BPM range of a beat
constexpr double kPreferred = 120.0;                // the tempo the preference centres on,
constexpr double kPreferredSpan = 0.5;              // with no preference within half an octave of it
constexpr double kGridStep = 1.005;                 // periodicity scan: 0.5 % steps
constexpr double kClearPulse = 3.0;                 // clarity below this: no beat
constexpr double kActive = 2.0;                     // onset activity below this: a steady sound, no beat
constexpr double kCloseScore = 0.08;                // a rival octave this near is asked about
constexpr double kEvenDivision = 0.55;              // in-between pulses this strong (of the strongest) are beats

// Weights of the level score.
constexpr double kGroupsAbove = 0.5;  // the level above is made of two or three of these pulses
constexpr double kPeaked = 0.5;       // one clear pulse per period
constexpr double kRepeats = 1.0;      // autocorrelation at the period
constexpr double kPreference = 2.0;   // moderate tempi
constexpr double kHighBand = 0.5;     // the same grouping, less the pulse's own division, in the high band
constexpr double kBackbeat = 0.5;     // bass drum and snare alternate on these pulses

// The onsets of one track, averaged by phase within a period of p values,
// smoothed around the circle.
std::vector<double> Fold(const std::vector<double>& y, double p)
{
    const size_t bins = size_t(std::max(4.0, std::round(p)));
    std::vector<double> sum(bins, 0.0), mean(bins, 0.0);
    std::vector<int> count(bins, 0);
    const double scale = double(bins) / p;
    double phase = 0.0;  // n modulo p
    for (size_t n = 0; n < y.size(); ++n) {
        const size_t b = std::min(bins - 1, size_t(phase * scale));
        sum[b] += y[n];
        ++count[b];
        phase += 1.0;
        if (phase >= p) phase -= p;
    }
    for (size_t b = 0; b < bins; ++b) mean[b] = count[b] ? sum[b] / count[b] : 0.0;
    std::vector<double> smooth(bins);
    for (size_t b = 0; b < bins; ++b)
        smooth[b] = (mean[(b + bins - 1) % bins] + 2.0 * mean[b] + mean[(b + 1) % bins]) / 4.0;
    return smooth;
}

struct FoldShape {
    double half = 0.0;    // the pulse half-way between the strongest ones, 0 (none) .. 1 (as strong)
    double thirds = 0.0;  // the pulses a third and two thirds of the way
    double peaked = 0.0;  // the strongest phase against the average one
    double excess = 0.0;  // the strongest phase over the average, in onset values
};

FoldShape Shape(const std::vector<double>& y, double p)
{
    FoldShape s;
    const std::vector<double> m = Fold(y, p);
    const size_t n = m.size();
    const auto top = std::max_element(m.begin(), m.end());
    const double hi = *top, lo = *std::min_element(m.begin(), m.end());
    double mean = 0.0;
    for (double v : m) mean += v / double(n);
    if (!(hi > lo)) return s;
    const size_t i = size_t(top - m.begin());
    const double half = n % 2 == 0 ? m[(i + n / 2) % n] : 0.5 * (m[(i + n / 2) % n] + m[(i + n / 2 + 1) % n]);
    const double thirds = 0.5 * (m[(i + size_t(std::lround(n / 3.0))) % n] + m[(i + size_t(std::lround(2.0 * n / 3.0))) % n]);
    s.half = (half - lo) / (hi - lo);
    s.thirds = (thirds - lo) / (hi - lo);
    s.peaked = (hi - mean) / (hi - lo);
    s.excess = hi - mean;
    return s;
}

// log(1 + x / median): the largest onsets no longer drown the rest.
std::vector<double> Compressed(const std::vector<float>& x)
{
    std::vector<float> sorted(x);
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double median = std::max(1e-9, double(sorted[sorted.size() / 2]));
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = std::log1p(double(x[i]) / median);
    return y;
}

std::vector<double> Plain(const std::vector<float>& x) { return std::vector<double>(x.begin(), x.end()); }

// Each value less the mean of the second around it, negatives cut.
std::vector<double> LocalRise(const std::vector<double>& y)
{
    constexpr size_t w = 16;
    std::vector<double> sums(y.size() + 1, 0.0), out(y.size());
    for (size_t i = 0; i < y.size(); ++i) sums[i + 1] = sums[i] + y[i];
    for (size_t i = 0; i < y.size(); ++i) {
        const size_t a = i > w ? i - w : 0, b = std::min(y.size(), i + w + 1);
        out[i] = std::max(0.0, y[i] - (sums[b] - sums[a]) / double(b - a));
    }
    return out;
}

// Normalised autocorrelation of the mean-free values at a fractional lag.
class Autocorrelation {
public:
    explicit Autocorrelation(const std::vector<double>& y) : z(y)
    {
        double mean = 0.0;
        for (double v : z) mean += v / double(z.size());
        for (double& v : z) {
            v -= mean;
            energy += v * v;
        }
    }
    double at(double lag) const
    {
        const size_t a = size_t(lag);
        const double f = lag - double(a);
        return (1.0 - f) * whole(a) + f * whole(a + 1);
    }

private:
    double whole(size_t lag) const
    {
        if (lag >= z.size() || energy <= 0.0) return 0.0;
        double s = 0.0;
        for (size_t i = 0; i + lag < z.size(); ++i) s += z[i] * z[i + lag];
        return s / energy * double(z.size()) / double(z.size() - lag);
    }
    std::vector<double> z;
    double energy = 0.0;
};

struct Level {
    double bpm;
    double score;
};

class LevelScorer {
public:
    LevelScorer(const OnsetTracks& t)
        : rate(t.rate), all(Compressed(*t.all)), low(Plain(*t.low)), high(Plain(*t.high)), repeats(LocalRise(all))
    {
    }

    double period(double bpm) const { return 60.0 * rate / bpm; }

    // How strongly the high band pulses evenly between a level's pulses, n
    // to the period (2: the off-beat half, 3: the thirds), 0 .. 1.
    double highDivision(double bpm, int n) const
    {
        const FoldShape s = Shape(high, period(bpm));
        return n == 2 ? s.half : s.thirds;
    }

    double score(double bpm) const
    {
        const double p = period(bpm);
        const FoldShape self = Shape(all, p), twice = Shape(all, 2.0 * p), thrice = Shape(all, 3.0 * p);
        const FoldShape highSelf = Shape(high, p), highTwice = Shape(high, 2.0 * p), highThrice = Shape(high, 3.0 * p);
        const double above = std::max(twice.half, thrice.thirds);
        const double highAbove = std::max(highTwice.half, highThrice.thirds);
        const double highBelow = std::max(highSelf.half, highSelf.thirds);
        const double octaves = std::max(0.0, std::fabs(std::log2(bpm / kPreferred)) - kPreferredSpan);
        return kGroupsAbove * above + kPeaked * self.peaked + kRepeats * repeats.at(p) -
               kPreference * 0.5 * octaves * octaves + kHighBand * (highAbove - highBelow) + kBackbeat * backbeat(p);
    }

    // How strongly the high band answers the low band half a bar of two
    // pulses later (the snare after the bass drum), -1 .. 1.
    double backbeat(double p) const
    {
        const std::vector<double> l = Fold(low, 2.0 * p), h = Fold(high, 2.0 * p);
        const size_t n = l.size();
        const size_t i = size_t(std::max_element(l.begin(), l.end()) - l.begin());
        const double hi = *std::max_element(h.begin(), h.end()), lo = *std::min_element(h.begin(), h.end());
        return hi > lo ? (h[(i + n / 2) % n] - h[i]) / (hi - lo) : 0.0;
    }

    // The strongest periodicities of the onsets (BPM), strongest first, and
    // the clarity of the strongest: how far its folded pulse rises above
    // what onsets without a pulse would show.
    std::vector<double> periodicities(double* clarity) const
    {
        double mean = 0.0, var = 0.0;
        for (double v : all) mean += v / double(all.size());
        for (double v : all) var += (v - mean) * (v - mean) / double(all.size());
        const double sd = std::sqrt(var);
        std::vector<std::pair<double, double>> scan;  // bpm, z
        for (double bpm = kLowest; bpm <= kHighest; bpm *= kGridStep) {
            const double p = period(bpm);
            const double noise = sd * std::sqrt(std::max(4.0, std::round(p)) / double(all.size()));
            scan.push_back({bpm, noise > 0.0 ? Shape(all, p).excess / noise : 0.0});
        }
        std::vector<std::pair<double, double>> peaks;
        *clarity = 0.0;
        for (size_t i = 0; i < scan.size(); ++i) {
            *clarity = std::max(*clarity, scan[i].second);
            const bool left = i == 0 || scan[i].second >= scan[i - 1].second;
            const bool right = i + 1 == scan.size() || scan[i].second >= scan[i + 1].second;
            if (left && right) peaks.push_back({scan[i].second, scan[i].first});
        }
        std::sort(peaks.rbegin(), peaks.rend());
        std::vector<double> out;
        for (size_t i = 0; i < peaks.size() && i < 6; ++i) out.push_back(peaks[i].second);
        return out;
    }

    // A periodicity's BPM refined to the best fold within 2 %.
    double refine(double bpm) const
    {
        double best = bpm, bestExcess = -1.0;
        for (double f = 0.98; f <= 1.0201; f += 0.001) {
            const double excess = Shape(all, period(bpm * f)).excess;
            if (excess > bestExcess) {
                bestExcess = excess;
                best = bpm * f;
            }
        }
        return best;
    }

private:
    double rate;
    std::vector<double> all, low, high;
    Autocorrelation repeats;
};

bool Near(double a, double b) { return std::fabs(a - b) <= 0.04 * b; }

}  // namespace

TempoLevel ChooseTempoLevel(double estimate, const OnsetTracks& tracks)
{
    TempoLevel result;
    if (!tracks.all || !tracks.low || !tracks.high || tracks.rate <= 0.0 || tracks.all->size() < 64 ||
        tracks.low->size() != tracks.all->size() || tracks.high->size() != tracks.all->size())
        return result;
    // A steady sound (a held tone, silence) changes too little to pulse.
    double activity = 0.0;
    for (size_t i = 0; i < tracks.all->size(); ++i) activity += double((*tracks.low)[i]) + double((*tracks.high)[i]);
    if (activity / double(tracks.all->size()) < kActive) return result;
    const LevelScorer scorer(tracks);
    const std::vector<double> strongest = scorer.periodicities(&result.clarity);
    if (result.clarity < kClearPulse) return result;

    // The estimate and its simple ratios, then the strongest periodicities.
    std::vector<double> candidates;
    static const double ratios[] = {1.0, 0.5, 2.0, 1.0 / 3.0, 2.0 / 3.0, 0.75, 4.0 / 3.0, 1.5, 3.0};
    if (estimate > 0.0)
        for (double r : ratios) candidates.push_back(estimate * r);
    for (double bpm : strongest) candidates.push_back(scorer.refine(bpm));

    std::vector<Level> levels;
    for (double bpm : candidates) {
        if (bpm < kLowest || bpm > kHighest) continue;
        bool seen = false;
        for (const Level& l : levels) seen |= Near(bpm, l.bpm);
        if (!seen) levels.push_back({bpm, scorer.score(bpm)});
    }
    if (levels.empty()) return result;
    Level best = *std::max_element(levels.begin(), levels.end(),
                                   [](const Level& a, const Level& b) { return a.score < b.score; });
    // The octave check: where the levels chose a slow pulse a half or a
    // third of the curve's moderate figure, and the high band pulses on the
    // figure's beats in between (the off-beat half, or the second and third
    // beat of a bar of three) nearly as strongly as on the level's own, those
    // are beats too: the curve's figure stands.
    const double moderate = std::exp2(kPreferredSpan);
    if (estimate >= kPreferred / moderate && estimate <= kPreferred * moderate && best.bpm < kPreferred / moderate)
        for (int n : {2, 3})
            if (Near(best.bpm * n, estimate) && scorer.highDivision(best.bpm, n) >= kEvenDivision) {
                best = {estimate, scorer.score(estimate)};
                break;
            }
    result.beat = true;
    result.bpm = best.bpm;
    // The rival octave: the better scored of double and half.
    double rivalScore = -1e300;
    for (double bpm : {best.bpm * 2.0, best.bpm / 2.0}) {
        if (bpm < kLowest || bpm > kHighest) continue;
        const double s = scorer.score(bpm);
        if (s > rivalScore) {
            rivalScore = s;
            result.alternative = bpm;
        }
    }
    result.close = result.alternative > 0.0 && best.score - rivalScore < kCloseScore;
    return result;
}
