// Viterbi decoding with per-frame scaling.
#include "chordviterbi.h"

#include <cmath>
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

}  // namespace

ViterbiResult ViterbiDecode(const std::vector<double>& start, const std::vector<std::vector<double>>& trans,
                            int frames, const ObservationRow& observation)
{
    ViterbiResult result;
    const int n = int(start.size());
    if (frames <= 0 || n == 0)
        return result;
    if (int(trans.size()) != n || int(trans[0].size()) != n) {
        std::cerr << "ERROR: matrix sizes inconsistent." << std::endl;
        return result;
    }
    // Column j of the transition matrix as a contiguous row.
    std::vector<double> into(size_t(n) * n);
    for (int i = 0; i < n; ++i) {
        if (int(trans[i].size()) != n) {
            std::cerr << "ERROR: matrix sizes inconsistent." << std::endl;
            return result;
        }
        for (int j = 0; j < n; ++j)
            into[size_t(j) * n + i] = trans[i][j];
    }

    std::vector<int> predecessor(size_t(frames) * n, n - 1);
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
        state = predecessor[size_t(t) * n + state];
        result.path[t - 1] = state;
    }
    return result;
}

}  // namespace chordrec
