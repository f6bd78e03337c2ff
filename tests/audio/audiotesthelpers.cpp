/*
 * Helpers for the audio tests. They run ffmpeg to make and decode files, read lvaudio streams to
 * the end, write a small MIDI file, and poll conditions until they hold. DiskDevice opens SDL's
 * disk output so that the file's growth measures the frames played. DevicePacer hooks the output's
 * DSP so the device thread waits until every paced stream has a block's worth of frames queued;
 * pace() replaces that list while the device runs.
 */
#include "audiotesthelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace audiotest {

bool Ffmpeg(const QStringList& args)
{
    // -y overwrites outputs and -nostdin keeps ffmpeg from waiting on input. A crash counts as
    // failure even if an exit code was set.
    lvtest::ProcessResult r =
        lvtest::Run("ffmpeg", QStringList{"-nostdin", "-y", "-loglevel", "error"} + args, 120000);
    return r.exitCode == 0 && !r.crashed;
}

std::vector<float> FfmpegDecode(const QString& path)
{
    lvtest::ProcessResult r = lvtest::Run(
        "ffmpeg", {"-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a:0", "-f", "f32le", "-"}, 120000);
    // A trailing part of a float is dropped, so 10 bytes give 2 samples. A failed decode gives an
    // empty vector.
    std::vector<float> samples(std::size_t(r.out.size()) / sizeof(float));
    std::memcpy(samples.data(), r.out.constData(), samples.size() * sizeof(float));
    return samples;
}

std::vector<float> DecodeAll(lvaudio::Handle stream, int channels)
{
    std::vector<float> all;
    std::vector<float> block(std::size_t(8192) * channels);
    for (;;) {
        // Read counts frames, not samples, so the block holds 8192 frames of `channels` samples
        // each. Zero or less ends the loop.
        std::int64_t got = lvaudio::Read(stream, block.data(), 8192);
        if (got <= 0) break;
        all.insert(all.end(), block.begin(), block.begin() + got * channels);
    }
    return all;
}

static void Put32(QByteArray& b, std::uint32_t v)
{
    // Big-endian, as MIDI lengths are written.
    for (int s = 24; s >= 0; s -= 8) b.append(char((v >> s) & 0xFF));
}

bool WriteMidi(const QString& path, int notes)
{
    QByteArray track;
    track.append("\x00\xC0\x00", 3);  // program 0 (piano)
    for (int i = 0; i < notes; ++i) {
        const char note = char(60 + (i % 12));
        track.append('\x00').append('\x90').append(note).append('\x64');            // note on
        // 0x83 0x60 is a variable-length delta: (3 << 7) + 0x60 = 384 + 96 = 480 ticks.
        track.append('\x83').append('\x60').append('\x80').append(note).append('\x40');  // 480 ticks, note off
    }
    track.append("\x00\xFF\x2F\x00", 4);  // end of track
    QByteArray file("MThd");
    Put32(file, 6);
    // 0x01E0 is 480 ticks per quarter, matching the note length above.
    file.append("\x00\x00\x00\x01\x01\xE0", 6);  // format 0, one track, 480 ticks per quarter
    file.append("MTrk");
    Put32(file, std::uint32_t(track.size()));
    file.append(track);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

bool DevicePlays(const DiskDevice& device, std::int64_t frames, int ms)
{
    // The device writes 8 bytes a frame. The target starts from the current size, so frames played
    // earlier do not count.
    const std::int64_t to = QFileInfo(device.file).size() / 8 + frames;
    return WaitUntil([&device, to] { return QFileInfo(device.file).size() / 8 >= to; }, ms);
}

std::vector<float> ReadCapture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

std::pair<long, long> SoundingRange(const std::vector<float>& stereo, float threshold)
{
    long first = -1, last = -1;
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        if (std::fabs(stereo[i]) > threshold) {
            // Samples are interleaved stereo, so sample 5 is frame 2 and last becomes 3, one past.
            // When nothing passes the threshold the result is {-1, -1}.
            if (first < 0) first = long(i / 2);
            last = long(i / 2) + 1;
        }
    }
    return {first, last};
}

DiskDevice::DiskDevice()
{
    file = lvtest::MakeTempDir("disk") + "/heard.raw";
    // The environment is set before InitDevice so that SDL picks the disk driver and writes to
    // `file`.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(file));
    opened = lvaudio::InitDevice(44100, 1024);
}

DiskDevice::~DiskDevice() { close(); }

QString DiskDevice::close()
{
    // FreeDevice runs at most once, whether close() or the destructor comes first.
    if (opened) lvaudio::FreeDevice();
    opened = false;
    return file;
}

struct DevicePacer::State {
    std::mutex mutex;
    std::vector<Stream> streams;
    std::atomic<bool> ending{false};
    std::atomic<int> gaveUp{0};

    // The device's thread, before it takes a block of `frames`.
    void wait(int frames)
    {
        std::vector<Stream> now;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The list is copied under the lock so that pace() can swap it while this thread
            // sleeps without holding the mutex.
            now = streams;
        }
        // One minute covers all streams together. When it runs out, gaveUp is counted and the
        // block goes ahead.
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (const Stream& s : now) {
            auto behind = [&s, frames] {
                const std::int64_t queued = lvaudio::QueuedFrames(s.stream);
                const int state = lvaudio::GetState(s.stream);
                // A negative queue count or a stream that is neither playing nor stalled never
                // holds the device.
                return queued >= 0 && queued < frames && (state == lvaudio::Playing || state == lvaudio::Stalled) &&
                       s.producing && s.producing();
            };
            while (!ending && behind()) {
                if (std::chrono::steady_clock::now() > giveUpAt) {
                    ++gaveUp;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }
};

DevicePacer::DevicePacer() : state(std::make_shared<State>())
{
    // The lambda keeps its own shared_ptr, so the State it calls stays alive as long as the
    // lambda.
    std::shared_ptr<State> s = state;
    // Runs after the device's block was mixed: the next one finds its frames queued.
    dsp = lvaudio::AddOutputDsp([s](float*, int frames, int) { s->wait(frames); });
}

DevicePacer::~DevicePacer()
{
    // ending is set before the DSP is removed, so a wait in progress stops looping.
    state->ending = true;
    if (dsp) lvaudio::RemoveOutputDsp(dsp);
}

void DevicePacer::pace(std::vector<Stream> streams)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->streams = std::move(streams);
}

int DevicePacer::gaveUp() const { return state->gaveUp; }

}  // namespace audiotest
