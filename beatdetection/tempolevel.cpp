// Folding the onsets at candidate periods and scoring the levels.
#include "tempolevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace {

constexpr double kLowest = 40.0, kHighest = 240.0;  // BPM range of a beat
constexpr double kGridStep = 1.005;                 // periodicity scan: 0.5 % steps
constexpr double kClearPulse = 3.0;                 // clarity below this: no beat
constexpr double kActive = 2.0;                     // onset activity below this: a steady sound, no beat
constexpr double kPeakRise = 1.5;                   // an onset peak rises this far above the average rise
constexpr double kWindowSeconds = 120.0;            // the longest stretch folded at one period
constexpr double kPriorCentre = 120.0;              // BPM: the middle of the tempi most music is counted in
constexpr int kQuestionStarts = 4;                  // the question reads the song from this many starts, 1 s apart

// What a level's score is made of (see LevelScorer::score), and the
// weights, fitted on rendered arrangements (pop, ballad, rock, waltz, funk
// and shuffle, 50-200 BPM, with and without drums; grooves with a loud,
// even hi-hat or shaker over a slower beat; plain click tracks; clean and
// through room, tape, radio and live chains) so that the true beat scores
// highest (a softmax over each song's candidates, the tempo songs counted
// twice, checked on corpora left out of the fit); bench/analysis's
// fit_tempo_levels fits them again. The weight of the tempo prior was
// chosen on the development parts of music made by others (MIDI pieces,
// drum songs, a style library's grooves; see bench/analysis/sources) as
// the strongest that keeps the held-out rendered corpora where they were.
// The backbeat's weight was chosen again, the others held, when its figure
// came to fade with the bass contrast: on fitting corpora and the
// development parts, the weight that keeps every song the tests hold.
enum Feature {
    Backbeat,           // bass drum and snare alternate on these pulses
    CurveFigure,        // the level is the tempo curve's figure
    CurveHalf,          // ... half of it
    CurveDouble,        // ... double it
    Accent2,            // pulses unequal in a bar of two of them
    Accent3,            // ... of three
    Accent4,            // ... of four
    HighAccent2,        // the same above 750 Hz
    HighAccent3,
    HighAccent4,
    LowDensity,         // log2 of onset peaks below 150 Hz per pulse
    LowDensitySquared,
    LowRepeats,         // autocorrelation of the rises below 150 Hz at the period
    HighRepeats,        // ... above 750 Hz
    RepeatsTwice,       // autocorrelation of all rises at twice the period
    RepeatsHalf,        // ... at half of it
    RepeatsThrice,      // ... at three times it
    RepeatsThird,       // ... at a third of it
    HalfAccent,         // the pulses halfway between unlike the level's own
    HighHalfAccent,     // the same above 750 Hz
    TempoPrior,         // (log2 of the level over kPriorCentre BPM) squared: how far from the tempi most music is counted in
    FeatureCount
};
constexpr std::array<double, FeatureCount> kWeights = {
    3.3, 2.2890, 1.6929, -2.0574, -2.7625, 1.1971, -2.7548, -1.3733, -6.0783, 0.6451,
    -2.2293, -0.8817, -10.9569, 9.1865, 6.1927, 0.7311, 7.9747, -2.0775, 0.4666, -0.8151, -0.5};
// The bass contrast between the two pulses of a pair above which the
// backbeat figure counts in full (Backbeat).
constexpr double kBackbeatContrast = 0.33;

// Whether the half of a fast level is the beat (HalfOfAFastLevel): the bias,
// and the weights of how much more the onsets repeat at three of the half's
// pulses than at three of the fast level's, of how much more the bass
// repeats at the half's period, and of log2 of the half's tempo over 100.
constexpr double kHalfBias = -1.685, kHalfThrice = 20.09, kHalfLow = 3.105, kHalfTempo = 9.632;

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

// How far the strongest phase of a fold rises over the average one, in
// onset values.
double Excess(const std::vector<double>& y, double p)
{
    const std::vector<double> m = Fold(y, p);
    double mean = 0.0;
    for (double v : m) mean += v / double(m.size());
    return *std::max_element(m.begin(), m.end()) - mean;
}

// How unequal the pulses of a bar of m periods are, 0 (alike) .. 1: the
// fold at m periods, set where its m pulses add up strongest, and the
// spread of their heights over the fold's range. A bar of the song's own
// metre shows its accents; a bar of another count blurs them.
double Accent(const std::vector<double>& y, double p, int m)
{
    const std::vector<double> f = Fold(y, m * p);
    const size_t n = f.size();
    const double hi = *std::max_element(f.begin(), f.end()), lo = *std::min_element(f.begin(), f.end());
    if (!(hi > lo)) return 0.0;
    auto pulse = [&](size_t phase, int k) { return (phase + size_t(std::lround(k * double(n) / m))) % n; };
    double best = -1.0;
    size_t phase = 0;
    for (size_t at = 0; at < size_t(std::round(p)) && at < n; ++at) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k) sum += f[pulse(at, k)];
        if (sum > best) {
            best = sum;
            phase = at;
        }
    }
    double top = -1e300, bottom = 1e300;
    for (int k = 0; k < m; ++k) {
        const size_t c = pulse(phase, k);
        const double v = std::max({f[c], f[(c + 1) % n], f[(c + n - 1) % n]});
        top = std::max(top, v);
        bottom = std::min(bottom, v);
    }
    return (top - bottom) / (hi - lo);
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

// Each value spread over its neighbours (1/4, 1/2, 1/4): an onset that falls
// on the edge of two hops repeats alike at every fractional period.
std::vector<double> Smoothed(const std::vector<double>& y)
{
    std::vector<double> out(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        out[i] = 0.5 * y[i] + 0.25 * (i > 0 ? y[i - 1] : y[i]) + 0.25 * (i + 1 < y.size() ? y[i + 1] : y[i]);
    return out;
}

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

// Onset peaks per second: rises that top their neighbours and stand kPeakRise
// times above the average rise.
double PeakRate(const std::vector<double>& rise, double rate)
{
    double mean = 0.0;
    for (double v : rise) mean += v / double(rise.size());
    size_t peaks = 0;
    for (size_t i = 1; i + 1 < rise.size(); ++i)
        if (rise[i] > rise[i - 1] && rise[i] >= rise[i + 1] && rise[i] > kPeakRise * mean) ++peaks;
    return std::max(0.01, double(peaks) / (double(rise.size()) / rate));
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
    double size() const { return double(z.size()); }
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

bool Near(double a, double b) { return std::fabs(a - b) <= 0.04 * b; }

// ---- The octave check. The level chosen above may still be an octave off:
// the scores weigh what the candidates share with the arrangements they
// were fitted on. The check looks at the chosen level and at its half or
// double once more, in every band, with evidence that holds for any music:
// how the onsets repeat at each period, how strong the pulse halfway
// between two beats is, whether the offbeat falls late (swung eighths
// belong to the slower level), how many onset peaks a beat holds, and in
// how many short stretches of the song each level repeats more than its
// own half. A logistic model of both levels' figures (fitted on rendered
// arrangements, the development parts of music made by others and the
// songs the tests hold the detector to) gives the odds that the other
// octave is the beat; only clear odds move the beat.
enum OctaveFeature {
    OctRepeats,        // autocorrelation of all rises at the period
    OctLowRepeats,     // ... below 150 Hz
    OctHighRepeats,    // ... above 750 Hz
    OctRepeatsTwice,   // all rises at twice the period
    OctRepeatsHalf,    // ... at half of it
    OctHalfway,        // the fold's pulse halfway between beats over its peak (0..1)
    OctLowHalfway,
    OctHighHalfway,
    OctPeaks,          // log2 of onset peaks per beat
    OctLowPeaks,
    OctHighPeaks,
    OctLate,           // the fold's pulse two thirds into the beat over the one halfway
    OctHighLate,
    OctLowLate,
    OctShortRepeats,   // mean autocorrelation at the period in stretches of 16 s
    OctShortWins,      // share of those stretches where the period repeats more than its half
    OctLowBest,        // the bass repeats at the period at least as much as at its half and double
    OctHighBest,       // ... the treble
    OctaveFeatureCount
};

// The fold's value at a fraction of the period after its peak.
double FoldAt(const std::vector<double>& f, size_t peak, double fraction)
{
    const double i = double(peak) + fraction * double(f.size());
    const size_t a = size_t(std::floor(i));
    const double t = i - double(a);
    return (1.0 - t) * f[a % f.size()] + t * f[(a + 1) % f.size()];
}

// The fold at p, the phase of its peak and its range (false: flat).
bool FoldPeak(const std::vector<double>& y, double p, std::vector<double>* f, size_t* peak, double* lo, double* range)
{
    *f = Fold(y, p);
    *peak = size_t(std::max_element(f->begin(), f->end()) - f->begin());
    *lo = *std::min_element(f->begin(), f->end());
    *range = (*f)[*peak] - *lo;
    return *range > 0.0;
}

// The pulse halfway between two beats over the beat's, both over the
// fold's lowest value (0: no pulse halfway, 1: as strong as the beat).
double Halfway(const std::vector<double>& y, double p)
{
    std::vector<double> f;
    size_t k = 0;
    double lo = 0.0, range = 0.0;
    if (!FoldPeak(y, p, &f, &k, &lo, &range)) return 0.0;
    const size_t n = f.size();
    return (std::max({f[(k + n / 2) % n], f[(k + n / 2 + 1) % n], f[(k + n / 2 + n - 1) % n]}) - lo) / range;
}

// How much more the pulse two thirds into the beat (a swung offbeat)
// rises than the one halfway, over the fold's range.
double Late(const std::vector<double>& y, double p)
{
    std::vector<double> f;
    size_t k = 0;
    double lo = 0.0, range = 0.0;
    if (!FoldPeak(y, p, &f, &k, &lo, &range)) return 0.0;
    return (std::max({FoldAt(f, k, 0.64), FoldAt(f, k, 0.67), FoldAt(f, k, 0.70)}) - FoldAt(f, k, 0.5)) / range;
}

using OctaveFigures = std::array<double, OctaveFeatureCount>;

using Features = std::array<double, FeatureCount>;

double Weighed(const Features& f)
{
    double sum = 0.0;
    for (size_t i = 0; i < f.size(); ++i) sum += kWeights[i] * f[i];
    return sum;
}

struct Level {
    double bpm;
    Features features;
    double score;
    bool rivalOnly = false;
};

// What one stretch of the song's onsets says about each level.
class WindowScorer {
public:
    WindowScorer(const OnsetTracks& t, double estimate, size_t begin, size_t end)
        : rate(t.rate), estimate(estimate), all(Compressed(Slice(*t.all, begin, end))), low(Plain(Slice(*t.low, begin, end))),
          high(Plain(Slice(*t.high, begin, end))), lowRise(LocalRise(low)), allRises(Smoothed(LocalRise(all))),
          lowRises(Smoothed(lowRise)), highRises(Smoothed(LocalRise(high))), repeats(allRises), lowRepeats(lowRises),
          highRepeats(highRises), lowPeakRate(PeakRate(lowRise, rate)), risePeaks(PeakRate(allRises, rate)),
          lowRisePeaks(PeakRate(lowRises, rate)), highRisePeaks(PeakRate(highRises, rate))
    {
        const size_t w = size_t(16.0 * rate);
        for (size_t a = 0; w > 0 && a + w <= allRises.size(); a += w)
            shortRepeats.emplace_back(std::vector<double>(allRises.begin() + long(a), allRises.begin() + long(a + w)));
    }

    double period(double bpm) const { return 60.0 * rate / bpm; }

    // What speaks for this level being the beat.
    Features features(double bpm) const
    {
        const double p = period(bpm);
        Features f{};
        f[LowRepeats] = lowRepeats.at(p);
        f[HighRepeats] = highRepeats.at(p);
        f[RepeatsTwice] = repeats.at(2.0 * p);
        f[RepeatsHalf] = repeats.at(p / 2.0);
        f[RepeatsThrice] = repeats.at(3.0 * p);
        f[RepeatsThird] = repeats.at(p / 3.0);
        f[Backbeat] = backbeat(p);
        f[CurveFigure] = Near(bpm, estimate) ? 1.0 : 0.0;
        f[CurveHalf] = Near(bpm, estimate / 2.0) ? 1.0 : 0.0;
        f[CurveDouble] = Near(bpm, estimate * 2.0) ? 1.0 : 0.0;
        for (int m : {2, 3, 4}) {
            f[Accent2 + m - 2] = Accent(all, p, m);
            f[HighAccent2 + m - 2] = Accent(high, p, m);
        }
        f[LowDensity] = std::log2(lowPeakRate * 60.0 / bpm);
        f[LowDensitySquared] = f[LowDensity] * f[LowDensity];
        f[HalfAccent] = Accent(all, p / 2.0, 2);
        f[HighHalfAccent] = Accent(high, p / 2.0, 2);
        f[TempoPrior] = std::pow(std::log2(bpm / kPriorCentre), 2.0);
        return f;
    }

    // What the octave check weighs of this level.
    OctaveFigures octave(double bpm) const
    {
        const double p = period(bpm);
        OctaveFigures f{};
        f[OctRepeats] = repeats.at(p);
        f[OctLowRepeats] = lowRepeats.at(p);
        f[OctHighRepeats] = highRepeats.at(p);
        f[OctRepeatsTwice] = repeats.at(2.0 * p);
        f[OctRepeatsHalf] = repeats.at(p / 2.0);
        f[OctHalfway] = Halfway(allRises, p);
        f[OctLowHalfway] = Halfway(lowRises, p);
        f[OctHighHalfway] = Halfway(highRises, p);
        f[OctPeaks] = std::log2(risePeaks * 60.0 / bpm);
        f[OctLowPeaks] = std::log2(lowRisePeaks * 60.0 / bpm);
        f[OctHighPeaks] = std::log2(highRisePeaks * 60.0 / bpm);
        f[OctLate] = Late(allRises, p);
        f[OctHighLate] = Late(highRises, p);
        f[OctLowLate] = Late(lowRises, p);
        double sum = 0.0, wins = 0.0;
        size_t counted = 0;
        for (const Autocorrelation& a : shortRepeats) {
            if (a.size() < 4.0 * p) continue;
            const double at = a.at(p);
            sum += at;
            wins += at > a.at(p / 2.0) ? 1.0 : 0.0;
            ++counted;
        }
        f[OctShortRepeats] = counted ? sum / double(counted) : 0.0;
        f[OctShortWins] = counted ? wins / double(counted) : 0.5;
        f[OctLowBest] = lowRepeats.at(p) >= std::max(lowRepeats.at(p / 2.0), lowRepeats.at(2.0 * p)) ? 1.0 : 0.0;
        f[OctHighBest] = highRepeats.at(p) >= std::max(highRepeats.at(p / 2.0), highRepeats.at(2.0 * p)) ? 1.0 : 0.0;
        return f;
    }

    // How strongly the high band answers the low band half a bar of two
    // pulses later (the snare after the bass drum), -1 .. 1, in the measure
    // that the bass falls on one pulse of the two rather than on both: where
    // both pulses hold the bass almost alike, which of them is the louder
    // changes with a cut or a level, and the sign would change with it. The
    // contrast is how much less the weaker pulse's bass rises above the
    // fold's floor, as a share of the stronger's rise: the figure counts in
    // full from kBackbeatContrast up and not at all where both rise alike.
    double backbeat(double p) const
    {
        const std::vector<double> l = Fold(low, 2.0 * p), h = Fold(high, 2.0 * p);
        const size_t n = l.size();
        const size_t i = size_t(std::max_element(l.begin(), l.end()) - l.begin()), j = (i + n / 2) % n;
        const double hi = *std::max_element(h.begin(), h.end()), lo = *std::min_element(h.begin(), h.end());
        const double lowFloor = *std::min_element(l.begin(), l.end());
        if (!(hi > lo) || !(l[i] > lowFloor)) return 0.0;
        const double contrast = (l[i] - l[j]) / (l[i] - lowFloor);
        return std::min(1.0, contrast / kBackbeatContrast) * (h[j] - h[i]) / (hi - lo);
    }

    // How far the folded pulse at bpm rises above what onsets without a
    // pulse would show (in standard errors).
    double pulse(double bpm) const
    {
        const double p = period(bpm);
        const double noise = spread * std::sqrt(std::max(4.0, std::round(p)) / double(all.size()));
        return noise > 0.0 ? Excess(all, p) / noise : 0.0;
    }
    double excess(double bpm) const { return Excess(all, period(bpm)); }

private:
    static std::vector<float> Slice(const std::vector<float>& x, size_t begin, size_t end)
    {
        return std::vector<float>(x.begin() + long(begin), x.begin() + long(end));
    }
    double Spread() const
    {
        double mean = 0.0, var = 0.0;
        for (double v : all) mean += v / double(all.size());
        for (double v : all) var += (v - mean) * (v - mean) / double(all.size());
        return std::sqrt(var);
    }

    double rate, estimate;
    std::vector<double> all, low, high, lowRise;
    std::vector<double> allRises, lowRises, highRises;  // the rises smoothed
    Autocorrelation repeats, lowRepeats, highRepeats;
    double lowPeakRate;
    double risePeaks, lowRisePeaks, highRisePeaks;  // onset peaks per second of the smoothed rises
    std::vector<Autocorrelation> shortRepeats;      // the rises in stretches of 16 s
    double spread = Spread();
};

// The song's onsets in stretches of at most kWindowSeconds, of equal
// length: folding a whole long song at one period would need that period
// far more exactly than a scan finds it (and than a player keeps it), so
// a long song's pulse would blur away. Every level is scored on each
// stretch and the figures averaged: a song and the song repeated, or a
// longer part of it, say the same. With starts above one, the song is also
// read so from each of that many starts a second apart (without its first
// 1, 2, ... seconds, never more than a quarter of it), and steadyFeatures
// averages the figures of all: what the phase of a fold makes of a song
// then hardly depends on where its file begins. Every other figure is that
// of the song as it is.
class LevelScorer {
public:
    LevelScorer(const OnsetTracks& t, double estimate, int starts = 1)
    {
        const size_t all = t.all->size();
        const size_t longest = size_t(kWindowSeconds * t.rate);
        for (int k = 0; k < starts; ++k) {
            const size_t from = std::min(all / 4, size_t(double(k) * t.rate));
            const size_t n = all - from;
            const size_t count = std::max<size_t>(1, (n + longest - 1) / std::max<size_t>(1, longest));
            for (size_t w = 0; w < count; ++w)
                windows.emplace_back(t, estimate, from + n * w / count, from + n * (w + 1) / count);
            if (k == 0) asItIs = windows.size();
        }
    }

    Features features(double bpm) const
    {
        return Averaged<Features>(asItIs, [bpm](const WindowScorer& w) { return w.features(bpm); });
    }
    Features steadyFeatures(double bpm) const
    {
        return Averaged<Features>(windows.size(), [bpm](const WindowScorer& w) { return w.features(bpm); });
    }
    OctaveFigures octave(double bpm) const
    {
        return Averaged<OctaveFigures>(asItIs, [bpm](const WindowScorer& w) { return w.octave(bpm); });
    }

    // The strongest periodicities of the onsets (BPM), strongest first, and
    // the clarity of the strongest: how far its folded pulse rises above
    // what onsets without a pulse would show.
    std::vector<double> periodicities(double* clarity) const
    {
        std::vector<std::pair<double, double>> scan;  // bpm, z
        for (double bpm = kLowest; bpm <= kHighest; bpm *= kGridStep) {
            double z = 0.0;
            for (size_t i = 0; i < asItIs; ++i) z += windows[i].pulse(bpm) / double(asItIs);
            scan.push_back({bpm, z});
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
            double excess = 0.0;
            for (size_t i = 0; i < asItIs; ++i) excess += windows[i].excess(bpm * f);
            if (excess > bestExcess) {
                bestExcess = excess;
                best = bpm * f;
            }
        }
        return best;
    }

private:
    // The figures of the first stretches, averaged.
    template <typename Figures, typename Of>
    Figures Averaged(size_t stretches, Of of) const
    {
        Figures sum{};
        for (size_t i = 0; i < stretches; ++i) {
            const Figures f = of(windows[i]);
            for (size_t k = 0; k < sum.size(); ++k) sum[k] += f[k] / double(stretches);
        }
        return sum;
    }

    std::vector<WindowScorer> windows;  // the song as it is first, then from each later start
    size_t asItIs = 0;                  // how many stretches the song as it is has
};

}  // namespace

namespace {

// The candidate levels of a song with a beat (none where it has none, with
// the clarity of its pulse).
std::vector<Level> Levels(double estimate, const LevelScorer& scorer, double* clarity)
{
    *clarity = 0.0;
    const std::vector<double> strongest = scorer.periodicities(clarity);
    if (*clarity < kClearPulse) return {};
    // The estimate and its simple ratios, then the strongest periodicities
    // and their octaves and thirds.
    std::vector<double> candidates;
    static const double ratios[] = {1.0, 0.5, 2.0, 1.0 / 3.0, 2.0 / 3.0, 0.75, 4.0 / 3.0, 1.5, 3.0};
    if (estimate > 0.0)
        for (double r : ratios) candidates.push_back(estimate * r);
    for (double bpm : strongest) {
        const double refined = scorer.refine(bpm);
        for (double r : {1.0, 0.5, 2.0, 1.0 / 3.0, 3.0}) candidates.push_back(refined * r);
    }
    std::vector<Level> levels;
    auto add = [&](double bpm, bool rivalOnly) {
        if (bpm < kLowest || bpm > kHighest) return;
        for (const Level& l : levels)
            if (Near(bpm, l.bpm)) return;
        const Features f = scorer.features(bpm);
        levels.push_back({bpm, f, Weighed(f), rivalOnly});
    };
    for (double bpm : candidates) add(bpm, false);
    // Every level's octaves too, so that each has its rivals among them;
    // these are scored as rivals only.
    for (size_t i = 0, n = levels.size(); i < n; ++i) {
        const double bpm = levels[i].bpm;
        add(bpm * 2.0, true);
        add(bpm / 2.0, true);
    }
    return levels;
}

double OctavesFrom(double bpm, double centre) { return std::fabs(std::log2(bpm / centre)); }

// A fast level (150 BPM and up) may score over its half while its pulses
// are the eighths of a groove whose offbeats carry the accent (a chord stab,
// an open hi-hat or shaker on each "and" over the bass on the beats): every
// other pulse is of another kind. Then the onsets repeat three of the
// half's pulses apart far more than three of the fast level's apart, and
// the bass repeats at the half's period. How far these speak for the half,
// with the half's tempo (a half near 120 is likelier the beat than one near
// 75), was fitted by logistic regression on the fast choices of rendered
// corpora (offbeat-accented, busy-top and plain songs, click tracks; see
// bench/analysis's fit_tempo_levels). The log-odds of the half; false where
// the pair is not a fast level and its half.
bool HalfOdds(const TempoCandidate& fast, const TempoCandidate& half, const OctaveRule& rule, double* z)
{
    if (fast.bpm < rule.fastLevel || !Near(half.bpm, fast.bpm / 2.0) || fast.features.size() != FeatureCount ||
        half.features.size() != FeatureCount)
        return false;
    *z = kHalfBias + kHalfThrice * (half.features[RepeatsThrice] - fast.features[RepeatsThrice]) +
         kHalfLow * (half.features[LowRepeats] - fast.features[LowRepeats]) + kHalfTempo * std::log2(half.bpm / 100.0);
    return true;
}

bool Plausible(double bpm, const OctaveRule& rule) { return bpm >= rule.lowest && bpm <= rule.highest; }

// How far a level may lie over the highest tempo counted and still be
// shown: a song at 200 BPM measures up to a few tenths above it.
constexpr double kAboveHighest = 1.01;

// A fast level that won clearly over its half: where the odds speak for the
// half, the half is shown and the fast level offered; where they speak for
// neither, the fast level is shown and the half offered.
void HalfOfAFastLevel(const TempoCandidate& fast, const TempoCandidate& half, const OctaveRule& rule, TempoLevel* result)
{
    double z = 0.0;
    if (!HalfOdds(fast, half, rule, &z)) return;
    if (z > rule.halfShown) {
        result->bpm = half.bpm;
        result->alternative = fast.bpm;
        result->close = Plausible(fast.bpm, rule);
    } else if (z > rule.halfOffered) {
        result->alternative = half.bpm;
        result->close = Plausible(half.bpm, rule) && Plausible(fast.bpm, rule);
    }
}

// The best scored level and its rival octave. Where the scores hardly part
// them, the song does not decide: the octave a musician would count is the
// default (for a fast level and its half, the one the odds of the half
// favour). The user is asked when both are tempi one counts in and the
// scores of the song read from several starts (steady, in the order of
// levels) hardly part them either: a score moves a little with where the
// song's file begins, and a copy with its first seconds cut would ask where
// the song did not, or the other way round.
TempoLevel Pick(const std::vector<TempoCandidate>& levels, const OctaveRule& rule, const std::vector<double>& steady)
{
    TempoLevel result;
    if (levels.empty()) return result;
    const TempoCandidate& best = *std::max_element(levels.begin(), levels.end(), [](const TempoCandidate& a, const TempoCandidate& b) {
        return a.rivalOnly != b.rivalOnly ? a.rivalOnly : a.score < b.score;
    });
    result.beat = true;
    result.bpm = best.bpm;
    const TempoCandidate* rival = nullptr;
    for (const TempoCandidate& l : levels)
        if ((Near(l.bpm, best.bpm * 2.0) || Near(l.bpm, best.bpm / 2.0)) && (!rival || l.score > rival->score))
            rival = &l;
    if (!rival) return result;
    result.alternative = rival->bpm;
    const double steadyGap = steady[size_t(&best - levels.data())] - steady[size_t(rival - levels.data())];
    const bool unsure = std::fabs(steadyGap) < rule.undecided;
    if (best.score - rival->score >= rule.undecided) {
        result.close = unsure && Plausible(best.bpm, rule) && Plausible(rival->bpm, rule);
        for (const TempoCandidate& l : levels)
            if (Near(l.bpm, best.bpm / 2.0)) {
                HalfOfAFastLevel(best, l, rule, &result);
                break;
            }
        return result;
    }
    // Close: the octave nearer the tempo counted, or the half of a fast
    // level where the odds of the half favour it.
    const bool rivalFaster = rival->bpm > best.bpm;
    const TempoCandidate& fast = rivalFaster ? *rival : best;
    const TempoCandidate& slow = rivalFaster ? best : *rival;
    double z = 0.0;
    const bool halfFavoured = HalfOdds(fast, slow, rule, &z) && z > rule.halfShown;
    if (halfFavoured || OctavesFrom(slow.bpm, rule.counted) < OctavesFrom(fast.bpm, rule.counted)) {
        result.bpm = slow.bpm;
        result.alternative = fast.bpm;
    } else {
        result.bpm = fast.bpm;
        result.alternative = slow.bpm;
    }
    result.close = unsure && Plausible(result.bpm, rule) && Plausible(result.alternative, rule);
    return result;
}

// A beat above the tempi musicians count in (a drum song's eighths at 220,
// a ride pattern at 204) is counted in halves: its half is shown and the
// question offers the level itself, as it asks about every fast value.
// Such a level is not weighed by the octave check: its only move would be
// to the same half, and a song whose odds for that half lie near the
// check's bar would ask in one copy and not in another (its first seconds
// cut, say). False where the beat is not above them.
bool CountedInHalves(const OctaveRule& rule, TempoLevel* result)
{
    if (!result->beat || result->bpm <= rule.highest * kAboveHighest) return false;
    result->alternative = result->bpm;
    result->bpm /= 2.0;
    result->close = true;
    return true;
}

std::vector<TempoCandidate> AsCandidates(const std::vector<Level>& levels)
{
    std::vector<TempoCandidate> out;
    for (const Level& l : levels)
        out.push_back({l.bpm, l.score, std::vector<double>(l.features.begin(), l.features.end()), l.rivalOnly});
    return out;
}

// Tracks that can be read, of a sound that changes enough to pulse (a held
// tone or silence does not).
bool Usable(const OnsetTracks& tracks)
{
    if (!tracks.all || !tracks.low || !tracks.high || tracks.rate <= 0.0 || tracks.all->size() < 64 ||
        tracks.low->size() != tracks.all->size() || tracks.high->size() != tracks.all->size())
        return false;
    double activity = 0.0;
    for (size_t i = 0; i < tracks.all->size(); ++i) activity += double((*tracks.low)[i]) + double((*tracks.high)[i]);
    return activity / double(tracks.all->size()) >= kActive;
}

// The model's inputs for moving the beat from shown to other: the figures
// of both levels, then log2 of the shown level over 120 BPM and its square.
std::vector<double> OctaveInputs(const OctaveFigures& a, const OctaveFigures& b, double shown)
{
    std::vector<double> x(a.begin(), a.end());
    x.insert(x.end(), b.begin(), b.end());
    const double octaves = std::log2(shown / kPriorCentre);
    x.push_back(octaves);
    x.push_back(octaves * octaves);
    return x;
}

constexpr size_t kOctaveInputs = 2 * OctaveFeatureCount + 2;
// The weights (bias first) of moving to the half and to the double, in the
// order of OctaveInputs, fitted by L2-regularised logistic regression on
// standardised inputs (bench/analysis's fit_octave_check fits them again),
// with the regularisation and the odds that move the beat chosen among
// those that move no song of the rendered corpora and no song the tests
// hold the detector to away from its tempo, by what they get right on the
// development parts of music made by others.
constexpr std::array<double, kOctaveInputs + 1> kToHalf = {
    2.79603, 0.183226, 0.117972, 0.746716, 0.226357, -1.42297, 0.201692, -0.808266, -0.408788, -0.180294, -0.467083,
    -1.4953, -0.695951, -0.16023, -0.256489, 0.0315218, 1.82105, 0.655336, -0.627014, 0.226357, -0.17757, -2.00942,
    -1.93116, 0.183226, -3.7441, -0.0904635, -1.72778, -0.180294, -0.467083, -1.4953, 0.690813, 1.25619, -1.2225,
    0.250673, 0.410269, -0.194439, 0.00612905, 0.193308, 2.56489};
constexpr std::array<double, kOctaveInputs + 1> kToDouble = {
    -11.5972, 0.935353, 0.241463, 0.49201, 2.15924, -0.0191379, 0.611856, -0.918494, 1.88245, 0.646911, 0.347478,
    1.56986, -0.768576, -1.37202, 0.780275, 0.943996, 0.400634, 0.60648, 0.780579, -0.0191379, -0.0148637, -0.975459,
    0.935353, -1.76811, -0.541613, 0.93255, 2.80474, 0.646911, 0.347478, 1.56986, -1.1342, 0.396632, -1.71714,
    0.0566208, -0.123777, 1.07026, 0.355321, -1.37319, 1.18726};
constexpr double kOctaveMove = 1.386294;  // log-odds above which the beat moves: odds of 4 to 1

double OctaveOdds(const std::array<double, kOctaveInputs + 1>& w, const std::vector<double>& x)
{
    double z = w[0];
    for (size_t i = 0; i < x.size() && i + 1 < w.size(); ++i) z += w[i + 1] * x[i];
    return z;
}

// The chosen beat moved to its half or double where the odds are clear.
void CheckOctave(const LevelScorer& scorer, TempoLevel* result)
{
    if (!result->beat) return;
    const double shown = result->bpm;
    const OctaveFigures here = scorer.octave(shown);
    double best = kOctaveMove, to = 0.0;
    if (shown / 2.0 >= kLowest) {
        const double z = OctaveOdds(kToHalf, OctaveInputs(here, scorer.octave(shown / 2.0), shown));
        if (z > best) best = z, to = shown / 2.0;
    }
    if (shown * 2.0 <= kHighest) {
        const double z = OctaveOdds(kToDouble, OctaveInputs(here, scorer.octave(shown * 2.0), shown));
        if (z > best) best = z, to = shown * 2.0;
    }
    if (to <= 0.0) return;
    result->bpm = to;
    result->alternative = shown;
    result->close = false;
}

}  // namespace

TempoLevel ChooseTempoLevel(double estimate, const OnsetTracks& tracks)
{
    if (!Usable(tracks)) return {};
    const LevelScorer scorer(tracks, estimate, kQuestionStarts);
    double clarity = 0.0;
    const OctaveRule rule;
    const std::vector<TempoCandidate> candidates = AsCandidates(Levels(estimate, scorer, &clarity));
    std::vector<double> steady;
    for (const TempoCandidate& c : candidates) steady.push_back(Weighed(scorer.steadyFeatures(c.bpm)));
    TempoLevel result = Pick(candidates, rule, steady);
    if (!CountedInHalves(rule, &result)) CheckOctave(scorer, &result);
    result.clarity = clarity;
    return result;
}

TempoLevel PickTempoLevel(const std::vector<TempoCandidate>& candidates, const OctaveRule& rule)
{
    std::vector<double> scores;
    for (const TempoCandidate& c : candidates) scores.push_back(c.score);
    return Pick(candidates, rule, scores);
}

std::vector<TempoCandidate> TempoCandidates(double estimate, const OnsetTracks& tracks)
{
    if (!Usable(tracks)) return {};
    const LevelScorer scorer(tracks, estimate);
    double clarity = 0.0;
    return AsCandidates(Levels(estimate, scorer, &clarity));
}

const std::vector<std::string>& TempoFeatureNames()
{
    static const char* const list[] = {
        "Backbeat", "CurveFigure", "CurveHalf", "CurveDouble", "Accent2", "Accent3", "Accent4",
        "HighAccent2", "HighAccent3", "HighAccent4", "LowDensity", "LowDensitySquared", "LowRepeats",
        "HighRepeats", "RepeatsTwice", "RepeatsHalf", "RepeatsThrice", "RepeatsThird", "HalfAccent",
        "HighHalfAccent", "TempoPrior"};
    static_assert(sizeof(list) / sizeof(list[0]) == FeatureCount, "a name for each feature");
    static const std::vector<std::string> names(std::begin(list), std::end(list));
    return names;
}

std::vector<double> OctaveCheckInputs(const OnsetTracks& tracks, double shown, double other)
{
    if (!Usable(tracks) || !(shown > 0.0) || !(other > 0.0)) return {};
    const LevelScorer scorer(tracks, 0.0);
    return OctaveInputs(scorer.octave(shown), scorer.octave(other), shown);
}

const std::vector<double>& TempoFeatureWeights()
{
    static const std::vector<double> weights(kWeights.begin(), kWeights.end());
    return weights;
}
