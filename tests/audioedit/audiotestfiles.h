// Sample-exact audio files for the edit tests, written and read with libsndfile.
#pragma once

#include <QString>

#include <sndfile.h>

#include <vector>

namespace edittest {

struct Audio {
    int rate = 44100;
    int channels = 2;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<double> s;  // interleaved
    bool ok = true;         // false: the file could not be read
    long long frames() const { return channels ? static_cast<long long>(s.size()) / channels : 0; }
    double at(long long f, int c) const { return s[static_cast<size_t>(f * channels + c)]; }
    double& at(long long f, int c) { return s[static_cast<size_t>(f * channels + c)]; }
};

// A pattern every format holds exactly: multiples of 1/4096 in [-0.49, 0.49],
// different in every channel.
double Pattern(long long frame, int channel);
Audio MakePattern(long long frames, int channels, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                  int rate = 44100);
bool WriteAudio(const QString& path, const Audio& audio);
Audio ReadAudio(const QString& path);
// Largest absolute difference over frames [from, to) of two files' samples.
double MaxDiff(const Audio& a, long long aFrom, const Audio& b, long long bFrom, long long frames, int channel = -1);
QByteArray FileBytes(const QString& path);

}  // namespace edittest
