// Helpers of the engine's tests: WAV fixtures written sample by sample, a test
// owner that records the engine's reports, and measurements of captured audio.
#pragma once

#include "audiotesthelpers.h"
#include "playbackowner.h"

#include <QEvent>
#include <QFileInfo>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace enginetest {

// Writes interleaved samples as a WAV: 16-bit PCM, or 32-bit float.
bool WriteWav(const QString& path, const std::vector<float>& interleaved, int channels, int rate = 44100,
              bool asFloat = false);
// A sine of `seconds` at `hz` and `amplitude`, the same in every channel.
std::vector<float> Sine(double seconds, double hz, float amplitude, int channels = 2, int rate = 44100);

// Processes Qt events until `done` holds or `ms` have passed.
bool PumpUntil(const std::function<bool()>& done, int ms);
void Pump(int ms);

// Opens the disk device; delayMs is the pause the driver makes per device
// buffer of 1024 frames (23 ms of audio): smaller values play faster than
// real time, -1 keeps the driver's real-time pace.
struct DiskDelay {
    explicit DiskDelay(int delayMs);
};
class Device : private DiskDelay, public audiotest::DiskDevice {
public:
    explicit Device(int delayMs = -1) : DiskDelay(delayMs) {}
    std::vector<float> heard();  // closes the device, returns the stereo capture
};

// Frames of audio the device has consumed so far (the capture's length).
inline long CapturedFrames(const Device& device) { return long(QFileInfo(device.file).size() / 8); }

// The engine's owner: records play-position events, state reports, progress
// and seams.
class TestOwner : public QObject, public CPlaybackOwner {
    Q_OBJECT
public:
    void playbackStateChanged(int state) override { playbackEnded(state); }
    void playbackProgress(int percent) override { sendProcessingProgress(percent); }
    void playbackSeamQueued(const PlaybackSeam& seam) override
    {
        seams.push_back(seam);
        if (onSeam) onSeam(seam);
    }
    Q_INVOKABLE void playbackEnded(int state);
    Q_INVOKABLE void sendProcessingProgress(int percent);
    bool event(QEvent* e) override;

    std::vector<int> states;
    std::vector<int> progress;
    int positionEvents = 0;
    std::function<void(int)> onState;  // runs inside the state report
    std::function<void()> onPosition;  // runs for every position event
    std::vector<PlaybackSeam> seams;
    std::function<void(const PlaybackSeam&)> onSeam;  // runs inside the seam report
};

// Zero crossings per second / 2 over the frames [from, to) of one channel.
double Frequency(const std::vector<float>& stereo, long from, long to, int channel = 0, int rate = 44100);
// Root mean square of one channel over the frames [from, to).
double Rms(const std::vector<float>& stereo, long from, long to, int channel = 0);
// Frames whose left or right sample lies above the threshold.
long SoundingFrames(const std::vector<float>& stereo, float threshold = 1e-3f);
// The frames of a capture that sound, in order (stalls of the producer leave
// gaps of silence in a capture made faster than real time).
std::vector<float> Sounding(const std::vector<float>& stereo);
// Start frames of the bursts of sound: a frame above the threshold after at
// least `gap` quiet frames.
std::vector<long> Onsets(const std::vector<float>& stereo, float threshold, long gap);

}  // namespace enginetest
