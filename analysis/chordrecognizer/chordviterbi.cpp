// Viterbi decoding with per-frame scaling, for a full transition matrix and
// for sticky transitions.
#include "chordviterbi.h"

#include <cmath>
#include <cstdint>
#include <iostream>

namespace chordrec {

namespace {

// Sum over the states of p log(p / q); states where either is zero add
// nothing, so the value never divides by zero.
float Divergence(const std::vector<double>& p, const std::vector<double>& q)
{
    float value = 0;
    for (size_t j = 0; j < p.size(); ++j)
        if (p[j] > 0 && q[j] > 0)
            value += float(p[j] * std::log(p[j] / q[j]));
    return value;
}

// Divides the row by its sum; a row without mass becomes uniform. Returns the scale.
double Normalise(std::vector<double>& row)
{
    double sum = 0;
    for (double v : row)
        sum += v;
    if (sum > 0) {
        for (double& v : row)
            v /= sum;
        return 1.0 / sum;
    }
    for (double& v : row)
        v = 1.0 / double(row.size());
    return 1.0;
}

// The forward pass both models share: frame 0 from the start probabilities,
// then advance(t, previous, obs, current) for every further frame, which
// fills the unscaled row and notes the way back; then the path from the most
// probable last state (the last state when none is above 0) backwards
// through back(t, state), the state at frame t - 1.
template <class Advance, class Back>
ViterbiResult Decode(const std::vector<double>& start, int frames, const ObservationRow& observation,
                     Advance advance, Back back)
{
    ViterbiResult result;
    const int n = int(start.size());
    std::vector<double> obs(n), previous(n), current(n);
    result.scale.resize(frames);
    result.harmonicChange.assign(frames, 0.0f);

    observation(0, obs);
    for (int j = 0; j < n; ++j)
        current[j] = start[j] * obs[j];
    result.scale[0] = Normalise(current);
    for (int t = 1; t < frames; ++t) {
        previous.swap(current);
        observation(t, obs);
        advance(t, previous, obs, current);
        result.scale[t] = Normalise(current);
        result.harmonicChange[t - 1] = Divergence(previous, current);
    }

    result.path.assign(frames, n - 1);
    double best = 0;
    int state = n - 1;
    for (int j = 0; j < n; ++j) {
        if (current[j] > best) {
            best = current[j];
            state = j;
        }
    }
    result.path[frames - 1] = state;
    for (int t = frames - 1; t > 0; --t) {
        state = back(t, state);
        result.path[t - 1] = state;
    }
    return result;
}

// The way back of the sticky model, two bits per frame and state.
enum Way : std::uint8_t { Stay = 0, Move = 1, FromLast = 2 };

class PackedWays {
public:
    PackedWays(int frames, int states) : m_states(states), m_bits((size_t(frames) * states + 3) / 4, 0) {}
    void set(int t, int j, Way way)
    {
        const size_t i = size_t(t) * m_states + j;
        m_bits[i / 4] = std::uint8_t(m_bits[i / 4] | (way << (2 * (i % 4))));
    }
    Way get(int t, int j) const
    {
        const size_t i = size_t(t) * m_states + j;
        return Way((m_bits[i / 4] >> (2 * (i % 4))) & 3);
    }

private:
    int m_states;
    std::vector<std::uint8_t> m_bits;
};

// The first state with the largest value, and the first with the largest
// value among the others (-1 when there is only one state).
void TopTwo(const std::vector<double>& v, int& first, int& second)
{
    first = 0;
    for (int i = 1; i < int(v.size()); ++i)
        if (v[i] > v[first])
            first = i;
    second = -1;
    for (int i = 0; i < int(v.size()); ++i)
        if (i != first && (second < 0 || v[i] > v[second]))
            second = i;
}

}  // namespace

ViterbiResult ViterbiDecode(const std::vector<double>& start, const std::vector<std::vector<double>>& trans,
                            int frames, const ObservationRow& observation)
{
    const int n = int(start.size());
    if (frames <= 0 || n == 0)
        return ViterbiResult();
    if (int(trans.size()) != n || int(trans[0].size()) != n) {
        std::cerr << "ERROR: matrix sizes inconsistent." << std::endl;
        return ViterbiResult();
    }
    // Column j of the transition matrix as a contiguous row.
    std::vector<double> into(size_t(n) * n);
    for (int i = 0; i < n; ++i) {
        if (int(trans[i].size()) != n) {
            std::cerr << "ERROR: matrix sizes inconsistent." << std::endl;
            return ViterbiResult();
        }
        for (int j = 0; j < n; ++j)
            into[size_t(j) * n + i] = trans[i][j];
    }

    std::vector<int> predecessor(size_t(frames) * n, n - 1);
    auto advance = [&](int t, const std::vector<double>& previous, const std::vector<double>& obs,
                       std::vector<double>& current) {
        int* pred = predecessor.data() + size_t(t) * n;
        for (int j = 0; j < n; ++j) {
            if (!(obs[j] > 0)) {
                current[j] = 0;
                continue;
            }
            const double* column = into.data() + size_t(j) * n;
            double best = 0;
            int bestState = n - 1;
            for (int i = 0; i < n; ++i) {
                const double product = column[i] * previous[i];
                if (product > best) {
                    best = product;
                    bestState = i;
                }
            }
            current[j] = obs[j] * best;
            pred[j] = bestState;
        }
    };
    return Decode(start, frames, observation, advance,
                  [&](int t, int state) { return predecessor[size_t(t) * n + state]; });
}

ViterbiResult ViterbiDecodeSticky(const std::vector<double>& start, StickyTransitions trans, int frames,
                                  const ObservationRow& observation)
{
    const int n = int(start.size());
    if (frames <= 0 || n == 0)
        return ViterbiResult();
    PackedWays ways(frames, n);
    // The best other state of each frame's predecessor row, for the way back.
    std::vector<int> firsts(frames, 0), seconds(frames, -1);
    auto advance = [&](int t, const std::vector<double>& previous, const std::vector<double>& obs,
                       std::vector<double>& current) {
        int& first = firsts[t];
        int& second = seconds[t];
        TopTwo(previous, first, second);
        for (int j = 0; j < n; ++j) {
            current[j] = 0;
            if (!(obs[j] > 0)) {
                ways.set(t, j, FromLast);
                continue;
            }
            // Of the products above 0, the largest wins, the lower state on a tie.
            const int other = j != first ? first : second;
            const double moved = other >= 0 ? trans.move * previous[other] : 0;
            const double stayed = trans.stay * previous[j];
            double best = 0;
            Way way = FromLast;
            const bool moveFirst = other >= 0 && other < j;
            if (moveFirst && moved > best)
                best = moved, way = Move;
            if (stayed > best)
                best = stayed, way = Stay;
            if (!moveFirst && other >= 0 && moved > best)
                best = moved, way = Move;
            current[j] = obs[j] * best;
            ways.set(t, j, way);
        }
    };
    auto back = [&](int t, int state) {
        switch (ways.get(t, state)) {
        case Stay:
            return state;
        case Move:
            return state != firsts[t] ? firsts[t] : seconds[t];
        default:
            return n - 1;
        }
    };
    return Decode(start, frames, observation, advance, back);
}

}  // namespace chordrec
