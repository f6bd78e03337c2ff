// The count-in click track: four metronome clicks, one per beat, as the WAV
// "final.wav" in the Temp folder, in the song's sample rate and sample size.
#pragma once

#include <QString>

struct BeatClickTrackParams {
    int sampleRate = 44100;  // the song's sample rate in Hz
    double gap = 500.0;      // the beat interval in milliseconds
    int bytesPerSample = 2;  // the song's sample width: 1, 2, 3 or 4 (float); else 16-bit
    QString ffmpeg;          // the ffmpeg program; empty: the configured one
};

// Builds "final.wav" in the Temp folder: beat k (0 to 3) starts exactly at
// frame round(k x gap x sampleRate / 1000), and the file lasts four beat
// intervals.  The click is brought to the song's rate by ffmpeg.  No result:
// on any failure there is no "final.wav" afterwards.
void CreateBeatClickTrackWav(BeatClickTrackParams params);
