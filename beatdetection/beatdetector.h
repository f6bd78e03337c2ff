// Tempo estimation in beats per minute from a 16-bit (or 8-bit) PCM WAV file.
//
// The samples are mixed to mono and cut into half-overlapping frames of
// 1/16 s; each frame is reduced to 64 values whose spectral change against
// the previous frame gives one onset value per hop. Each full block of 960
// onset values is transformed and its magnitudes are added into a 481-bin
// tempo curve; the estimate is the curve's weighted peak between 30 and
// 240 BPM, refined by a five-bin centroid. Plain C++, no Qt; one detector
// serves one analysis at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "streambuffer.h"
#include "tempolevel.h"

class BeatDetector {
public:
    enum Errors { NoError = 0, Failed = 1 };

    struct Result {
        Errors error = NoError;
        bool finished = false;  // false: nothing was read (under 1152 bytes) or the run was stopped
        double estimate = 0.0;  // the tempo curve's figure (0: none, as for a song under one block)
        TempoLevel level;       // the beat among the pulse's levels, and whether there is one
    };
    // Percent read so far; called now and then from the reading loop.
    using Progress = std::function<void(int percent)>;

    // Reads the whole file into the analysis and estimates. stop (may be
    // null) is checked between blocks; a stopped run reports finished false.
    Result analyseFile(const std::string& path, const std::function<bool()>& stop = {},
                       const Progress& progress = {});

    // Empties the buffers and the curve for a new analysis at this rate.
    void reset(uint32_t sampleRate);
    // Feeds one block of whole frames.
    void process(const uint8_t* bytes, uint32_t count, uint32_t sampleRate, uint32_t blockAlign, uint32_t channels);
    // The estimate from the curve gathered so far (the curve is reshaped).
    double estimateBpm();

    const std::array<double, 481>& tempoCurve() const { return curve_; }
    // Every onset value of the analysis so far (one per hop).
    const std::vector<float>& onsets() const { return onsets_; }
    const std::vector<float>& lowOnsets() const { return lowOnsets_; }
    const std::vector<float>& highOnsets() const { return highOnsets_; }
    // Onset values per second.
    double onsetRate() const;

    static constexpr double kMinimumBpm = 30.0;
    static constexpr double kMaximumBpm = 240.0;
    static constexpr uint32_t kEnvelopeBlock = 960;
    // The RMS level (in 16-bit sample units) the finer onset values are
    // measured at: a song is brought there (by at most 12 dB either way)
    // before its spectra are compared, so a song played softer or louder
    // pulses alike. analyseFile measures the song first; reset() sets 1.
    static constexpr double kReferenceLevel = 2300.0;
    void setLevelGain(double gain) { levelGain_ = gain; }

private:
    void analyseFrame();
    void detailFlux(const double* x, size_t length);

    uint32_t sampleRate_ = 0;
    double levelGain_ = 1.0;
    std::array<double, 481> curve_{};
    std::array<double, 33> previous_{};
    CStreamBuffer input_;
    CStreamBuffer frame_;
    CStreamBuffer envelope_;
    std::vector<float> onsets_;
    std::vector<float> lowOnsets_;   // below 150 Hz
    std::vector<float> highOnsets_;  // above 750 Hz
    std::vector<double> previousLog_;
    std::vector<double> detailRe_, detailIm_, detailWindow_;
};
