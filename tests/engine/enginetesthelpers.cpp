/*
 * Test utilities for the engine. WriteWav assembles a 44-byte-header RIFF file in memory and
 * writes it in one call, and Sine makes interleaved fixtures. PumpUntil runs the Qt event loop
 * until a condition or a timeout. DiskDelay sets the SDL disk driver's pace through the
 * environment and, as Device's first base, runs before the disk device base is constructed.
 * TestOwner records the engine's reports, and the measurements walk interleaved stereo captures
 * frame by frame, reading channel c of frame i at index 2*i + c.
 */
#include "enginetesthelpers.h"

#include "stretchplayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cmath>
#include <cstring>

namespace enginetest {

namespace {
void Put(QByteArray& b, std::uint32_t v, int bytes)
{
    // Little-endian: byte i holds bits 8i to 8i+7, so Put(b, 16, 4) appends 10 00 00 00.
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
}  // namespace

bool WriteWav(const QString& path, const std::vector<float>& interleaved, int channels, int rate, bool asFloat)
{
    const int bytesPerSample = asFloat ? 4 : 2;
    const std::uint32_t dataBytes = std::uint32_t(interleaved.size()) * bytesPerSample;
    QByteArray b("RIFF");
    // The RIFF size counts everything after this field, the 36 remaining header bytes plus the
    // data, so the file is 44 + dataBytes long; ten seconds of 16-bit stereo gives 1764000 + 44 =
    // 1764044 bytes.
    Put(b, 36 + dataBytes, 4);
    b.append("WAVEfmt ");
    Put(b, 16, 4);
    // Format tag 3 marks IEEE float samples, 1 integer PCM.
    Put(b, asFloat ? 3 : 1, 2);
    Put(b, std::uint32_t(channels), 2);
    Put(b, std::uint32_t(rate), 4);
    // Byte rate, then block align: 44100 Hz stereo 16-bit gives 176400 and 4.
    Put(b, std::uint32_t(rate * channels * bytesPerSample), 4);
    Put(b, std::uint32_t(channels * bytesPerSample), 2);
    Put(b, std::uint32_t(bytesPerSample * 8), 2);
    b.append("data");
    Put(b, dataBytes, 4);
    for (float v : interleaved) {
        if (asFloat) {
            std::uint32_t bits;
            // memcpy moves the float's bit pattern into an integer without reading the float
            // through an integer pointer.
            std::memcpy(&bits, &v, 4);
            Put(b, bits, 4);
        } else {
            // Clamped to [-1, 1] and scaled by 32767, so full scale maps to ±32767 and -32768 is
            // never written; the int16-to-uint16 cast keeps the two's-complement bits that Put
            // then splits.
            const float c = std::max(-1.0f, std::min(1.0f, v));
            Put(b, std::uint32_t(std::uint16_t(std::int16_t(std::lround(c * 32767.0f)))), 2);
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(b) == b.size();
}

std::vector<float> Sine(double seconds, double hz, float amplitude, int channels, int rate)
{
    // Truncates to whole frames: 2.5 s at 44100 Hz gives 110250.
    const long frames = long(seconds * rate);
    std::vector<float> out(std::size_t(frames) * channels);
    for (long i = 0; i < frames; ++i) {
        const float v = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / rate));
        for (int c = 0; c < channels; ++c) out[std::size_t(i) * channels + c] = v;
    }
    return out;
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // done is tested before the timer, so a condition that already holds returns true even with ms
    // of 0.
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        // Each round handles events for at most 5 ms, and the 2 ms sleep keeps the wait from
        // busy-spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void Pump(int ms)
{
    // A condition that never holds makes this run the full ms; the false result is dropped.
    PumpUntil([] { return false; }, ms);
}

DiskDelay::DiskDelay(int delayMs)
{
    // A negative delay removes the variable instead of setting it, leaving the driver's default
    // pace.
    if (delayMs >= 0)
        qputenv("SDL_DISKAUDIODELAY", QByteArray::number(delayMs));
    else
        qunsetenv("SDL_DISKAUDIODELAY");
}

std::vector<float> Device::heard() { return audiotest::ReadCapture(close()); }

void TestOwner::playbackEnded(int state)
{
    states.push_back(state);
    // The state is stored before the callback runs, so onState already finds it in states.
    if (onState) onState(state);
}

void TestOwner::sendProcessingProgress(int percent) { progress.push_back(percent); }

bool TestOwner::event(QEvent* e)
{
    // Position events are consumed and counted here; every other event goes on to QObject.
    if (e->type() == PlayPositionEvent) {
        ++positionEvents;
        if (onPosition) onPosition();
        return true;
    }
    return QObject::event(e);
}

double Frequency(const std::vector<float>& stereo, long from, long to, int channel, int rate)
{
    long crossings = 0;
    for (long i = from + 1; i < to; ++i) {
        const float a = stereo[std::size_t(i - 1) * 2 + channel];
        const float b = stereo[std::size_t(i) * 2 + channel];
        if ((a < 0.0f) != (b < 0.0f)) ++crossings;
    }
    // Each cycle crosses zero twice, so crossings / 2 over the span in seconds is the frequency:
    // 100 Hz over 4410 frames gives about 20 crossings, 10 cycles in 0.1 s, 100. A zero sample
    // counts as non-negative, and an empty range gives 0.
    return to > from ? crossings / 2.0 / (double(to - from) / rate) : 0.0;
}

double Rms(const std::vector<float>& stereo, long from, long to, int channel)
{
    double sum = 0.0;
    for (long i = from; i < to; ++i) sum += double(stereo[std::size_t(i) * 2 + channel]) * stereo[std::size_t(i) * 2 + channel];
    // An empty range returns 0 instead of dividing by zero.
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

long SoundingFrames(const std::vector<float>& stereo, float threshold)
{
    long n = 0;
    // Steps whole frames; a trailing odd sample is ignored.
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
        if (std::fabs(stereo[i]) > threshold || std::fabs(stereo[i + 1]) > threshold) ++n;
    return n;
}

std::vector<long> Onsets(const std::vector<float>& stereo, float threshold, long gap)
{
    std::vector<long> onsets;
    // quiet starts at gap, so sound in frame 0 already counts as an onset.
    long quiet = gap;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const bool loud = std::fabs(stereo[i]) > threshold || std::fabs(stereo[i + 1]) > threshold;
        if (loud) {
            // i / 2 turns the interleaved index into a frame number.
            if (quiet >= gap) onsets.push_back(long(i / 2));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

std::vector<float> Sounding(const std::vector<float>& stereo)
{
    std::vector<float> out;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
        if (std::fabs(stereo[i]) > 1e-3f || std::fabs(stereo[i + 1]) > 1e-3f) {
            out.push_back(stereo[i]);
            out.push_back(stereo[i + 1]);
        }
    return out;
}

}  // namespace enginetest
