// The signal steps of the BPM analysis.
#include "streambuffer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "fft.h"

// Grows both buffers to twice the need and keeps them equal in size so data and work can trade
// places; a failed allocation returns false and the caller drops its input, and the buffers never
// shrink.
bool CStreamBuffer::reserve(size_t n)
{
    if (n <= data_.size()) return true;
    try {
        data_.resize(2 * n);
        work_.resize(2 * n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CStreamBuffer::append(const double* values, size_t n)
{
    // Values that cannot be stored are dropped without notice.
    if (!reserve(count_ + n)) return;
    std::memcpy(data_.data() + count_, values, n * sizeof(double));
    count_ += n;
}

void CStreamBuffer::appendPcmMono(int bitsPerSample, int channels, size_t frames, const uint8_t* bytes)
{
    if ((bitsPerSample != 16 && bitsPerSample != 8) || channels < 1) return;
    if (!reserve(count_ + frames)) return;
    double* out = data_.data() + count_;
    const size_t bytesPerSample = size_t(bitsPerSample / 8);
    for (size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c) {
            const uint8_t* s = bytes + (f * size_t(channels) + size_t(c)) * bytesPerSample;
            // 16-bit samples are signed little-endian; 8-bit ones are unsigned and centred by
            // subtracting 128.
            sum += bitsPerSample == 16 ? double(int16_t(uint16_t(s[0]) | (uint16_t(s[1]) << 8)))
                                       : double(int(s[0]) - 128);
        }
        // Channels are averaged: left 1000 and right -200 give 400.
        out[f] = channels == 1 ? sum : sum / channels;
    }
    count_ += frames;
}

void CStreamBuffer::downsample(size_t n)
{
    if (!reserve(n) || count_ == 0) return;
    // Each input moves the bin position on by n/count_; each bin sums its inputs and is scaled by
    // that step, so going from 8 values to 4 makes each bin the mean of two.
    const double step = double(n) / double(count_);
    std::fill(work_.begin(), work_.begin() + long(n), 0.0);
    double position = 0.0;
    for (size_t i = 0; i < count_; ++i) {
        size_t bin = size_t(position);
        if (bin >= n) bin = n - 1;  // rounding of the repeated sum at the very end
        work_[bin] += data_[i];
        position += step;
    }
    for (size_t i = 0; i < n; ++i) work_[i] *= step;
    count_ = n;
    swap();
}

void CStreamBuffer::preEmphasis()
{
    if (count_ == 0) return;
    work_[0] = data_[0];
    // A first difference that lifts high frequencies; the first sample passes unchanged.
    for (size_t i = 1; i < count_; ++i) work_[i] = data_[i] - 0.97 * data_[i - 1];
    swap();
}

void CStreamBuffer::applyHamming()
{
    // The window is cached and rebuilt only when the frame length changes; both its ends weigh
    // 0.08.
    if (window_.size() != count_) {
        window_.resize(count_);
        const double span = count_ > 1 ? double(count_ - 1) : 1.0;
        for (size_t i = 0; i < count_; ++i) window_[i] = 0.54 - 0.46 * std::cos(2.0 * M_PI * double(i) / span);
    }
    for (size_t i = 0; i < count_; ++i) data_[i] *= window_[i];
}

void CStreamBuffer::magnitudeSpectrum()
{
    const size_t n = count_;
    if (n < 2) return;
    imag_.assign(n, 0.0);
    const int dims[1] = {int(n)};
    // An unscaled transform with exponent sign +1, done in place on data_ and imag_.
    fftn(1, dims, data_.data(), imag_.data(), 1, 0);
    const size_t half = n / 2;
    // Bins 0 and half take the real part alone.
    work_[0] = std::fabs(data_[0]);
    for (size_t k = 1; k < half; ++k) work_[k] = std::sqrt(data_[k] * data_[k] + imag_[k] * imag_[k]);
    work_[half] = std::fabs(data_[half]);
    // Only the first half plus one bins are kept: 64 samples give 33 magnitudes, the length of the
    // detector's previous_ spectrum.
    count_ = half + 1;
    swap();
}
