// Reads a sound file block by block as mono at the analyses' reduced rate:
// the file's rate divided by the largest whole factor that keeps it at
// 11025 Hz or more. Plain C++ over libsndfile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decimator.h"

class CReducedReader {
public:
    CReducedReader() = default;
    ~CReducedReader();
    CReducedReader(const CReducedReader&) = delete;
    CReducedReader& operator=(const CReducedReader&) = delete;

    // False when the file cannot be read as sound (error() says why).
    bool open(const std::string& path);
    // Appends the next block's samples to out; false at the end of the file.
    bool next(std::vector<float>& out);

    int rate() const { return reducedRate; }
    // The file's own rate, and the last block as mono at that rate (before
    // its rate was lowered).
    int sourceRate() const { return fileRate; }
    const std::vector<float>& lastMonoBlock() const { return mono; }
    int percentRead() const;
    const std::string& error() const { return errorText; }

    static int ReducedRate(int sampleRate);

private:
    void* file = nullptr;  // SNDFILE
    int channels = 0;
    int reducedRate = 0;
    int fileRate = 0;
    int64_t frames = 0;
    int64_t framesRead = 0;
    std::unique_ptr<CDecimator> decimator;
    std::vector<float> interleaved;
    std::vector<float> mono;
    std::string errorText;
};
