// Writes float frames into a WAV file of a given sample format, converting
// with the same scale the decoder reads with, so a sample read and written
// unchanged keeps its bits. Peaks beyond full scale (a stretch or the volume
// can make them) pass a look-ahead limiter instead of being clipped.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "peaklimiter.h"

struct sf_private_tag;

class ExportWavWriter {
public:
    ExportWavWriter() = default;
    ~ExportWavWriter();
    ExportWavWriter(const ExportWavWriter&) = delete;
    ExportWavWriter& operator=(const ExportWavWriter&) = delete;

    // subtype: a libsndfile subtype (PCM_U8/16/24/32, FLOAT, DOUBLE); others become PCM_16.
    bool open(const QString& path, int rate, int channels, int subtype);
    // Frames scaled by `gain` and written; false when the write failed.
    bool write(const float* interleaved, std::int64_t frames, float gain);
    bool writeSilence(std::int64_t frames);
    // Writes what the limiter still holds and completes the header; false when
    // the file could not be finished.
    bool close();

    // The libsndfile subtype of a WAV/AIFF file (PCM_16 when it cannot be read).
    static int subtypeOf(const QString& path);

private:
    bool writeFrames(const float* interleaved, std::int64_t frames);
    void writeLimited(int frames);

    sf_private_tag* file = nullptr;
    std::unique_ptr<PeakLimiter> limiter;
    std::vector<std::vector<float>> planarIn, planarOut;
    std::vector<float> limited;
    int channels = 0;
    int bits = 16;        // 0 for floating-point output
    bool failed = false;
    std::vector<int> intBuffer;
    std::vector<float> floatBuffer;
};
