// A growable buffer of doubles that carries the signal through the steps of
// the BPM analysis. Every step writes into the work array and then swaps it
// with the data array, so no step allocates; the Hamming window is made once
// per length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStreamBuffer {
public:
    // Appends n values; on allocation failure nothing is appended.
    void append(const double* values, size_t n);
    // Appends one mono value per frame: the sample (one channel) or the mean
    // of the frame's samples. 16-bit samples are signed little-endian, 8-bit
    // ones unsigned around 128; other depths append nothing.
    void appendPcmMono(int bitsPerSample, int channels, size_t frames, const uint8_t* bytes);
    // Box-downsamples the values to n: input value i goes into output bin
    // trunc(i * n / count), every bin is then scaled by n / count.
    void downsample(size_t n);
    void preEmphasis();   // y[i] = x[i] - 0.97 x[i-1]
    void applyHamming();  // 0.54 - 0.46 cos(2 pi i / (N - 1))
    // The magnitudes of bins 0..N/2 of the values' transform.
    void magnitudeSpectrum();
    void clear() { count_ = 0; }

    const double* data() const { return data_.data(); }
    double* data() { return data_.data(); }
    size_t count() const { return count_; }

private:
    bool reserve(size_t n);  // room for n values in both arrays
    void swap() { data_.swap(work_); }

    std::vector<double> data_;
    std::vector<double> work_;
    std::vector<double> imag_;
    size_t count_ = 0;
    std::vector<double> window_;
};
