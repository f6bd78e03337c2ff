// Format conversions of a whole audio file into a PCM WAV.
//
// The source is decoded as floating-point samples (any format the program
// reads); the destination is written as a WAV through libsndfile.  Results
// are AudioEditResult codes: 0 written; 2 the source cannot be decoded (no
// destination is made); 3 the destination cannot be created or the target
// format is not one of those offered; 5 a read or a write failed.
#pragma once

#include "audioeditresult.h"

#include <QString>

// bits 8 (unsigned 8-bit PCM), 16, 24 (PCM) or 32 (32-bit float); the sample
// rate and channel count stay those of the source.
AudioEditResult ConvertBitDepth(const QString& source, const QString& destination, int bits);
// The whole source resampled to sampleRate with its channel count, duration
// and resolution kept: the destination has the source's bits per sample (and
// its floating-point samples where it has them); a source without a bit depth
// of its own (lossy formats) becomes 16-bit PCM.
AudioEditResult ConvertToSongFormat(const QString& source, const QString& destination, int sampleRate);

// The libsndfile WAV format that keeps the resolution of a file of the given
// libsndfile format.
int WavFormatKeepingResolution(int format);
