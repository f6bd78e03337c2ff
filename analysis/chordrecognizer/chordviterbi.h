// Viterbi decoding of the chord hidden Markov model. Observation rows are
// asked for one frame at a time, so the whole frames-by-chords table of
// observations is never held; the forward probabilities are kept only for the
// current and the previous frame, from which the harmonic-change values are
// taken on the way. The chord model itself uses the decoder for "sticky"
// transitions (one probability to stay, one to move to any other state),
// which needs neither a states-by-states matrix nor a states-by-states pass
// per frame, and keeps its way back in two bits per frame and state.
#pragma once

#include <functional>
#include <vector>

namespace chordrec {

struct ViterbiResult {
    std::vector<int> path;             // one state per frame
    std::vector<double> scale;         // 1 / the sum of each frame's unscaled row
    std::vector<float> harmonicChange; // divergence of each frame's state distribution from the next one's
};

// Fills row (already sized to the state count) with the observation
// probabilities of frame t.
using ObservationRow = std::function<void(int t, std::vector<double>& row)>;

// trans[i][j] is the probability of going from state i to state j. Returns an
// empty result (and reports on stderr) when the sizes do not agree.
ViterbiResult ViterbiDecode(const std::vector<double>& start, const std::vector<std::vector<double>>& trans,
                            int frames, const ObservationRow& observation);

// Every state stays with probability stay and moves to each other state with
// probability move.
struct StickyTransitions {
    double stay = 0;
    double move = 0;
};

// The same decoding as above for the matrix with stay on its diagonal and
// move elsewhere (the same path, scales and change values), in time and
// memory linear in the state count.
ViterbiResult ViterbiDecodeSticky(const std::vector<double>& start, StickyTransitions trans, int frames,
                                  const ObservationRow& observation);

}  // namespace chordrec
