// Evidence from the chromagram and the chord sequence, and the scores.
#include "keyestimate.h"

#include <algorithm>
#include <cmath>

namespace {

// How well each pitch class fits the key, tonic first (Krumhansl and
// Kessler's probe-tone ratings).
const double kMajorProfile[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
const double kMinorProfile[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// What confirms a tonic, beside the profile's fit: the tonic in the bass,
// the tonic chord's share of the song, the song's first and last chords, and
// arrivals on the tonic chord from its dominant.
constexpr double kBassWeight = 0.5;
constexpr double kShareWeight = 0.5;
constexpr double kFirstWeight = 0.4;
constexpr double kLastWeight = 0.1;
constexpr double kCadenceWeight = 1.0;

constexpr double kHeldSeconds = 1.0;  // a chord held this long counts as the first or last

double Correlation(const Chroma& chroma, const double* profile, int tonic)
{
    double meanC = 0.0, meanP = 0.0;
    for (int i = 0; i < 12; ++i) {
        meanC += chroma[size_t(i)] / 12.0;
        meanP += profile[i] / 12.0;
    }
    double num = 0.0, dc = 0.0, dp = 0.0;
    for (int i = 0; i < 12; ++i) {
        const double c = chroma[size_t((i + tonic) % 12)] - meanC;
        const double p = profile[i] - meanP;
        num += c * p;
        dc += c * c;
        dp += p * p;
    }
    return dc > 0.0 && dp > 0.0 ? num / std::sqrt(dc * dp) : 0.0;
}

struct Span {
    int chord;
    size_t frames;
};

std::vector<Span> Spans(const std::vector<int>& chords)
{
    std::vector<Span> spans;
    for (int c : chords) {
        if (spans.empty() || spans.back().chord != c) spans.push_back({c, 0});
        ++spans.back().frames;
    }
    return spans;
}

}  // namespace

bool KeyEvidence::empty() const
{
    double total = 0.0;
    for (double v : treble) total += v;
    return !(total > 0.0);
}

KeyEvidence GatherKeyEvidence(const Chromagram& chromagram)
{
    KeyEvidence e;
    const size_t n = chromagram.frames.size();
    if (n == 0) return e;
    for (const ChromaFrame& f : chromagram.frames) {
        for (size_t i = 0; i < 12; ++i) e.treble[i] += f.treble[i];
        if (f.bassNote >= 0) e.bass[size_t(f.bassNote)] += 1.0;
    }
    const std::vector<Span> spans = Spans(FrameChords(chromagram));
    const size_t held = std::max<size_t>(1, size_t(std::ceil(kHeldSeconds / chromagram.frameSeconds)));
    for (size_t i = 0; i < spans.size(); ++i) {
        e.chords[size_t(spans[i].chord)] += double(spans[i].frames) / double(n);
        if (spans[i].frames >= held) {
            if (e.firstChord < 0) e.firstChord = spans[i].chord;
            e.lastChord = spans[i].chord;
        }
        // An arrival from the dominant: the major triad a fifth above.
        const int from = i > 0 ? spans[i - 1].chord : -1;
        if (from >= 0 && from < 12 && (from - spans[i].chord % 12 + 12) % 12 == 7)
            e.cadences[size_t(spans[i].chord)] += 1.0 / double(spans.size() - 1);
    }
    if (e.firstChord < 0) e.firstChord = e.lastChord = spans.front().chord;
    return e;
}

std::array<double, kChordCount> KeyScores(const KeyEvidence& e)
{
    std::array<double, kChordCount> scores{};
    double bassTotal = 0.0;
    for (double v : e.bass) bassTotal += v;
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (int minor = 0; minor < 2; ++minor) {
            const int key = TriadNumber(tonic, minor != 0);
            double s = Correlation(e.treble, minor ? kMinorProfile : kMajorProfile, tonic);
            if (bassTotal > 0.0) s += kBassWeight * e.bass[size_t(tonic)] / bassTotal;
            s += kShareWeight * e.chords[size_t(key)];
            s += kFirstWeight * (e.firstChord == key) + kLastWeight * (e.lastChord == key);
            s += kCadenceWeight * e.cadences[size_t(key)];
            scores[size_t(key)] = s;
        }
    }
    return scores;
}

KeyEstimate EstimateKey(const KeyEvidence& evidence)
{
    KeyEstimate best;
    if (evidence.empty()) return best;
    const std::array<double, kChordCount> scores = KeyScores(evidence);
    const int key = int(std::max_element(scores.begin(), scores.end()) - scores.begin());
    best.found = true;
    best.tonic = key % 12;
    best.minor = key >= 12;
    return best;
}

std::string KeyName(const KeyEstimate& key)
{
    static const char* names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return std::string(names[key.tonic]) + (key.minor ? "m" : "");
}
