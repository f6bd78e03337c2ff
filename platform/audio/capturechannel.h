// Recording from the default input device (SDL2 capture), 16-bit.
#pragma once

#include "channel.h"

#include <SDL.h>

namespace lvaudio {

class CaptureChannel : public Channel {
public:
    CaptureChannel(int rate, int channels, CaptureProc proc);
    ~CaptureChannel() override;
    // Opens the input and starts recording; false with *error set.
    bool start(int* error);

    std::int64_t position(int* error) override;
    bool play(bool restart, int* error) override;
    bool pause(int* error) override;
    bool stop(int* error) override;
    int state() override;
    void shutdown() override;

private:
    static void SdlCallback(void* self, Uint8* stream, int bytes);
    void closeDevice();

    CaptureProc proc_;
    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;  // device_ and state_
    std::atomic<int> state_{Stopped};
    std::atomic<std::int64_t> captured_{0};
};

}  // namespace lvaudio
