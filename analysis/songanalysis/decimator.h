// Lowers a mono signal's rate by a whole factor behind a windowed-sinc
// low-pass filter; the state carries over from block to block.
#pragma once

#include <cstddef>
#include <vector>

class CDecimator {
public:
    explicit CDecimator(int factor);
    // Appends the output samples that the input block completes.
    void process(const float* in, size_t count, std::vector<float>& out);

private:
    int factor_;
    std::vector<float> taps_;
    std::vector<float> history_;  // the last taps-1 input samples, then the block
    size_t phase_ = 0;            // input samples until the next output sample
};
