// Time-stretch and pitch-shift library: six plain functions around an opaque
// instance. The instance pulls planar float input through a read callback and
// delivers planar float output that is slower or faster (time ratio) and higher
// or lower (pitch ratio), optionally with shifted formants.
//
// The library starts no threads and is not thread-safe: one instance is entered
// by one thread at a time; the read callback runs inside StretchProcess.
#pragma once

// Read callback: fills up to `frames` frames into the planar channel buffers
// (zeroed by the library before each call) and returns the number of BYTES it
// delivered (frames x channels x 4, as a 32-bit float decoder reports it), or
// 0 / a negative number once the input has ended. A positive return smaller
// than the full request tells the library where the real input stops, so the
// output ends exactly where the input does.
typedef int (*StretchInputCallback)(float** channels, int frames, void* userData);

struct StretchInstance;

// Band layouts (the "lambda" code).
enum {
    kStretchLambdaP = 200,
    kStretchLambdaV = 201,
    kStretchLambdaL2 = 202,
    kStretchLambdaL3 = 203,
    kStretchLambdaL4 = 204,
    kStretchLambdaL5 = 205,
    kStretchLambdaT = 206,
};

// Quality codes.
enum {
    kStretchQualityPreview = 300,
    kStretchQualityGood = 301,
    kStretchQualityBetter = 302,
    kStretchQualityBest = 303,
};

// Property ids.
enum {
    kStretchPropertyPitchRatio = 100,
    kStretchPropertyTimeRatio = 101,
    kStretchPropertyFormantRatio = 102,
    kStretchPropertyTimeDomainMode = 103,
    kStretchPropertyCacheReadAhead = 104,
    kStretchPropertyCacheSize = 105,
    kStretchPropertyCacheFramesAhead = 106,
    kStretchPropertyUseConstantCpuPitchShift = 107,
    kStretchPropertyPitchCorrection = 108,
    kStretchPropertyOutputGainDb = 109,
    // Read-only: the time and pitch ratios the processing actually applies.
    // They differ from 101 and 100 where a band layout limits its ratios
    // (the transient layout works within time [0.5, 4] and pitch [0.5, 2]);
    // a player reports positions from these so its cursor follows what is heard.
    kStretchPropertyAppliedTimeRatio = 110,
    kStretchPropertyAppliedPitchRatio = 111,
    kStretchPropertyPitchCorrectionTuning = 400,
    kStretchPropertyPitchCorrectionSmoothing = 401,
    kStretchPropertyPitchCorrectionFormants = 500,
    kStretchPropertyPitchCorrectionFrequency = 501,
};

// Result codes.
enum {
    kStretchOk = 0,
    kStretchErrorInvalid = -1,        // unrecognised property, zero frame count, missing buffers
    kStretchErrorNoCallback = -3,
    kStretchErrorNoCore = -5,
    kStretchErrorAlreadyInitialised = -6,
    kStretchErrorNotApplicable = -7,  // read-only, or not for this band layout
    kStretchErrorNoMemory = -108,
};

// Creates an instance for 1 or 2 channels at 8000..96000 Hz. Returns null when
// the format is refused or the instance cannot be fully initialised.
StretchInstance* StretchCreate(int lambda, int quality, int channels, float sampleRate,
                               StretchInputCallback readCallback, void* userData);

// Fills `frames` frames into each planar output buffer. Returns `frames`; fewer
// when the input ends inside this call (the frames up to the end are valid) or in
// constant-CPU mode; 0 once the input is exhausted or for a null instance; -1 for
// frames < 1 or null buffers; -5 without a core.
int StretchProcess(float** outputBuffers, int frames, StretchInstance* instance);

int StretchSetPropertyValue(int id, double value, StretchInstance* instance);
double StretchGetPropertyValue(int id, StretchInstance* instance);

// clearHistory 0: positions and input rewound; 1: also the overlap-add history,
// so that the output after the reset equals that of a fresh instance.
void StretchResetState(int clearHistory, StretchInstance* instance);

void StretchRelease(StretchInstance* instance);
