// Audio functions of the engine: the tempo, pitch and formant factors of the
// time-stretch library, the statistics of an audio file, the bitrate that
// ffmpeg reports, and the waveform peak scan.
#pragma once

#include "../wavectrl/peakspersecond.h"  // PeaksPerSecond, defined in audiofuncs.cpp
#include "lvaudio.h"

#include <QString>
#include <QtGlobal>

class CEditProgress;

// Channel information of an audio file or a decode stream.
struct LvChannelInfo {
    int freq = 0;     // sample rate in Hz
    int chans = 0;    // channel count
    int flags = 0;    // LvChannelFloat when the source holds floating-point samples
    int ctype = 0;    // the source type (lvaudio::SourceType as an int)
    int origres = 0;  // bits per sample of the source; 0 when it has none (lossy formats)
    QString filename;
};
constexpr int LvChannelFloat = 0x100;

// Fills an information record from the audio layer's description of a stream.
LvChannelInfo ChannelInfoOf(const lvaudio::ChannelInfo& info);

// Semitone steps up and down.
constexpr double kSemitoneUp = 1.0594630943592953;    // 2^(1/12)
constexpr double kSemitoneDown = 0.9438743126816935;  // 2^(-1/12)

// 2^((semitones + cents / 100) / 12); 0.0 for semitones outside [-24, 24].
double PitchFactorFromSemitones(double semitones, int cents);
// 1 / (percent / 100) for a percentage in [10, 400]; 100.0 otherwise.
double TimeFactorFromTempo(double percent);
// 1 / pitch factor clamped to [0.5, 2.0]; 2.0 for semitones outside [-24, 24].
double FormantFactorFromPitch(double semitones, int cents);

// Opens the file, reads its channel information, duration and bitrate
// (file bytes x 8 / 1000 per second, rounded) and closes it again. Returns a
// record shared by all calls (valid until the next call), or null with the
// audio layer's error code in *bassError. bitrateKbps and durationSeconds
// may be null.
const LvChannelInfo* GetAudioFileStats(const QString& path, int* bitrateKbps, double* durationSeconds,
                                       int* bassError);

// The audio bitrate in kbit/s that ffmpeg reports for the file; 0 when it
// reports none or cannot be run.
int GetAudioBitrate(const QString& path);
// The number that ffmpeg's output text gives as the audio bitrate (the
// "Audio: " stream line, else the "bitrate: " of the duration line); 0 if none.
int ParseAudioBitrate(const QString& ffmpegOutput);

// "Scanning Peaks... m:ss" for the seconds of audio a peak scan has read.
QString ScanProgressText(int seconds);

// Scans a whole decode stream into PeaksPerSecond (maximum, minimum) points
// per second and channel. The arrays are malloc'ed here and owned by the
// caller afterwards (free()); the right one is made only for stereo.
// *valueCount receives the number of values in each array (2 per point). The
// stream is rewound before and after. Once per second of audio the progress
// receiver (may be null) gets the seconds read (editPosition) and the share
// of the stream done (editProgress); when that answers false the scan stops
// and returns false. False also when channels is not 1 or 2, the stream
// cannot be read or memory is short.
bool GetAudioPeakData(lvaudio::Handle decodeStream, int channels, int sampleRate, qint16** leftPeaks,
                      qint16** rightPeaks, int* valueCount, CEditProgress* progress);
