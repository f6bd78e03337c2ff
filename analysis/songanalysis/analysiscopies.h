// The two reduced copies of a song that the analyses read: one for the key
// finder and a smaller one for BPM detection. Both are mono 16-bit PCM WAV
// files, each always at one rate (kKeyCopyRate, kBpmCopyRate), converted
// straight from the song's own mono samples whatever the song's rate, so
// that a song and its copies at other rates show one key and one BPM (the
// key finder's frames and the detector's bands and weights mean the same
// at every rate). kBpmCopyRate is the rate the tempo level weights were
// fitted at (a 44.1 kHz song's copy, an eighth of its rate); kKeyCopyRate
// is a quarter of 44.1 kHz. Plain C++ over libsndfile and libsamplerate;
// runs on a worker thread.
#pragma once

#include <functional>
#include <string>

constexpr int kBpmCopyRate = 5512;
constexpr int kKeyCopyRate = 11025;

struct AnalysisCopyRates {
    int keyRate = 0;
    int bpmRate = 0;
};

// The rates of both copies for a song at sampleRate.
AnalysisCopyRates AnalysisRatesFor(int sampleRate);

enum class AnalysisCopyResult { Made, Stopped, Failed };

// Reads source (any file libsndfile opens) and writes both copies. stop (may
// be empty) is asked between blocks, progress (may be empty) gets 0..100.
// Stopped or failed: neither copy is left behind.
AnalysisCopyResult MakeAnalysisCopies(const std::string& source, const std::string& keyCopy,
                                      const std::string& bpmCopy, const std::function<bool()>& stop,
                                      const std::function<void(int)>& progress);
