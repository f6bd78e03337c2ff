// Helpers shared by the audio layer's tests: fixtures made with sox, ffmpeg
// and a hand-written MIDI file, reference decodes, and the capture file of
// SDL's disk driver.
#pragma once

#include "lvaudio.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace audiotest {

// Runs ffmpeg with `args` (after "-nostdin -y -loglevel error"); true on success.
bool Ffmpeg(const QStringList& args);
// ffmpeg's own decode of `path` as interleaved floats (its channel count kept).
std::vector<float> FfmpegDecode(const QString& path);
// Decodes a whole stream through the layer (frees nothing).
std::vector<float> DecodeAll(lvaudio::Handle stream, int channels);
// A one-track MIDI file: `notes` quarter notes at 120 bpm on a piano.
bool WriteMidi(const QString& path, int notes);
// Polls `done` every 5 ms for up to `ms` milliseconds.
bool WaitUntil(const std::function<bool()>& done, int ms);

// The float stereo frames that SDL's disk driver wrote.
std::vector<float> ReadCapture(const QString& path);
// Index of the first / one past the last frame whose left or right sample
// lies above `threshold` in magnitude; both -1 when there is none.
std::pair<long, long> SoundingRange(const std::vector<float>& stereo, float threshold = 1e-4f);

// Opens the output device with SDL's disk driver writing to a fresh file of
// the test's own; CloseDevice() ends the capture and returns that file.
class DiskDevice {
public:
    DiskDevice();
    ~DiskDevice();
    QString close();
    QString file;
    bool opened = false;
};

// Waits until the device has played `frames` more (its capture, 32-bit float
// stereo, grows by that many frames), however slowly a busy machine runs it.
bool DevicePlays(const DiskDevice& device, std::int64_t frames, int ms = 60000);

// Paces the output device to the producers of push streams. Before the
// device takes its next block it waits until each stream paced has that
// block queued, for as long as the stream's producer still makes audio for
// it (`producing`, asked on the device's thread) and however long the
// machine holds the producer up. A capture made faster than real time on a
// busy machine then holds what the program makes: where a stream paced
// still runs dry, the program left it dry.
class DevicePacer {
public:
    struct Stream {
        lvaudio::Handle stream = 0;
        std::function<bool()> producing;
    };
    DevicePacer();
    ~DevicePacer();
    DevicePacer(const DevicePacer&) = delete;
    DevicePacer& operator=(const DevicePacer&) = delete;
    // The streams paced from the next block on (replacing those before).
    void pace(std::vector<Stream> streams);
    // Blocks for which a producer had not caught up after a minute, and the
    // device went on without it.
    int gaveUp() const;

private:
    struct State;
    std::shared_ptr<State> state;
    lvaudio::DspHandle dsp = 0;
};

}  // namespace audiotest
