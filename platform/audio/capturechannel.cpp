/*
 * Records 16-bit audio from an SDL input device and hands each delivered block, with its peak
 * levels, to the caller's CaptureProc. SDL calls SdlCallback with this object as its user pointer,
 * and the callback does nothing unless state_ is Playing. play and pause switch recording by
 * changing state_ while the device is locked, and stop, shutdown and the destructor all end in
 * closeDevice. position reports the frames counted so far.
 */
#include "capturechannel.h"

#include "sdldevice.h"

#include <algorithm>
#include <cstdlib>

namespace lvaudio {

CaptureChannel::CaptureChannel(int rate, int channels, CaptureProc proc) : proc_(std::move(proc))
{
    info.rate = rate;
    info.channels = channels;
    info.originalBits = 16;
    info.type = SourceType::Capture;
}

CaptureChannel::~CaptureChannel() { closeDevice(); }

bool CaptureChannel::start(int* error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = Playing;  // the first block counts
    device_ = OpenSdlDevice(true, info.rate, AUDIO_S16SYS, info.channels, 1024, &CaptureChannel::SdlCallback, this,
                            nullptr, error);
    // A failed open leaves the channel stopped and returns false.
    if (device_ == 0) state_ = Stopped;
    return device_ != 0;
}

void CaptureChannel::SdlCallback(void* self, Uint8* stream, int bytes)
{
    auto* me = static_cast<CaptureChannel*>(self);
    if (me->state_ != Playing) return;
    const int ch = me->info.channels;
    // Two bytes per sample, so 4096 bytes of stereo are 1024 frames.
    const int frames = bytes / (2 * ch);
    const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
    int peak[2] = {0, 0};
    for (int i = 0; i < frames * ch; ++i) {
        // Interleaved channels alternate between the two sides: channels 0, 2, … feed the left
        // peak and 1, 3, … the right. Mono feeds only the left peak, which is copied to the right
        // below.
        int side = ch == 1 ? 0 : (i % ch) % 2;
        peak[side] = std::max(peak[side], std::abs(int(samples[i])));
    }
    if (ch == 1) peak[1] = peak[0];
    Levels levels;
    // A peak of 16384 gives 0.5, and the full negative value -32768 gives 1.0.
    levels.left = float(peak[0]) / 32768.0f;
    levels.right = float(peak[1]) / 32768.0f;
    me->levelLeft = levels.left;
    me->levelRight = levels.right;
    me->captured_ += frames;
    if (me->proc_) me->proc_(samples, frames, ch, levels);
}

std::int64_t CaptureChannel::position(int*) { return captured_; }

bool CaptureChannel::play(bool, int* error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!device_) {
        *error = ErrNotAvail;
        return false;
    }
    SDL_LockAudioDevice(device_);
    state_ = Playing;
    SDL_UnlockAudioDevice(device_);
    return true;
}

bool CaptureChannel::pause(int* error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!device_) {
        *error = ErrNotAvail;
        return false;
    }
    SDL_LockAudioDevice(device_);  // no block is delivered after this returns
    state_ = Paused;
    SDL_UnlockAudioDevice(device_);
    // The meters drop to zero instead of holding the last block's peak while paused.
    levelLeft = 0.0f;
    levelRight = 0.0f;
    return true;
}

bool CaptureChannel::stop(int*)
{
    closeDevice();
    return true;
}

int CaptureChannel::state() { return state_; }

void CaptureChannel::shutdown() { closeDevice(); }

void CaptureChannel::closeDevice()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Stopped is set before the close, so a callback that is still running returns without work.
    state_ = Stopped;
    CloseSdlDevice(device_);  // waits for a running callback
    device_ = 0;
    levelLeft = 0.0f;
    levelRight = 0.0f;
}

}  // namespace lvaudio
