// Matching chords and smoothing the sequence (a Viterbi pass with a fixed
// cost for each change of chord). Seventh chords are matched as such and
// counted as their triad, so that a minor seventh is not taken for the
// major triad on its third.
#include "chordtrack.h"

#include <algorithm>
#include <array>

namespace {

constexpr double kChangeCost = 0.6;

struct Shape {
    int triad;  // 0 major, 1 minor
    int tones[4];
    int count;
};
const Shape kShapes[] = {
    {0, {0, 4, 7, 0}, 3},   // major
    {1, {0, 3, 7, 0}, 3},   // minor
    {0, {0, 4, 7, 10}, 4},  // dominant seventh
    {0, {0, 4, 7, 11}, 4},  // major seventh
    {1, {0, 3, 7, 10}, 4},  // minor seventh
};

// The best score of each triad (over its plain and seventh shapes).
std::array<double, kChordCount> TriadScores(const ChromaFrame& f)
{
    std::array<double, kChordCount> scores;
    scores.fill(-1e9);
    double total = 0.0;
    for (double v : f.treble) total += v;
    for (int root = 0; root < 12; ++root) {
        for (const Shape& shape : kShapes) {
            double inside = 0.0, bass = 0.0;
            for (int i = 0; i < shape.count; ++i) {
                const size_t pc = size_t((root + shape.tones[i]) % 12);
                inside += f.treble[pc];
                bass += f.bass[pc];
            }
            const double score = inside / shape.count - (total - inside) / (12 - shape.count) +
                                 0.3 * (f.bassNote == root) + 0.1 * bass / shape.count;
            double& best = scores[size_t(TriadNumber(root, shape.triad == 1))];
            best = std::max(best, score);
        }
    }
    return scores;
}

}  // namespace

std::vector<int> FrameChords(const Chromagram& chromagram)
{
    const size_t n = chromagram.frames.size();
    std::vector<int> chords(n, 0);
    if (n == 0) return chords;
    std::vector<std::array<int, kChordCount>> from(n);
    std::array<double, kChordCount> best = TriadScores(chromagram.frames[0]);
    for (size_t i = 1; i < n; ++i) {
        const std::array<double, kChordCount> scores = TriadScores(chromagram.frames[i]);
        const int leader = int(std::max_element(best.begin(), best.end()) - best.begin());
        std::array<double, kChordCount> next{};
        for (int c = 0; c < kChordCount; ++c) {
            const double stay = best[size_t(c)], move = best[size_t(leader)] - kChangeCost;
            from[i][size_t(c)] = stay >= move ? c : leader;
            next[size_t(c)] = std::max(stay, move) + scores[size_t(c)];
        }
        best = next;
    }
    int c = int(std::max_element(best.begin(), best.end()) - best.begin());
    for (size_t i = n; i-- > 0;) {
        chords[i] = c;
        if (i > 0) c = from[i][size_t(c)];
    }
    return chords;
}
