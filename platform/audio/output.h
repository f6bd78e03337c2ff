// The output device (SDL2 in callback mode, or a null output) and its mixer.
#pragma once

#include "channel.h"

#include <SDL.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lvaudio {

class Output {
public:
    static Output& instance();

    // Opens the default device; on failure runs the null output and returns
    // false with *error set.  ErrAlready when already open.
    bool open(int rate, int bufferFrames, int* error);
    void close();
    DeviceInfo deviceInfo();
    bool isOpen();

    void attach(const std::shared_ptr<Channel>& channel);
    void detach(Channel* channel);
    // The chain over the whole mix (see lvaudio::AddOutputDsp).
    DspHandle addDsp(DspProc proc, int priority) { return mixChain_.addDsp(std::move(proc), priority); }
    bool removeDsp(DspHandle dsp) { return mixChain_.removeDsp(dsp); }

private:
    Output() { mixChain_.info.channels = 2; }
    ~Output();  // a program that ends without FreeDevice() stops cleanly
    static void SdlCallback(void* self, Uint8* stream, int bytes);
    void mix(float* out, int frames);  // the device's thread
    void mixStreams(float* out, int frames);  // mixMutex_ taken
    void render(Channel& channel, float* out, int frames);
    int stage(Channel& channel, float* out, int frames);
    void mixFollowers(PushChannel& leader, float* out, int frames);
    void runNullOutput();
    void startNullOutput();

    std::mutex stateMutex_;  // open / close
    DeviceInfo info_;
    SDL_AudioDeviceID device_ = 0;
    std::thread nullThread_;
    std::atomic<bool> nullRunning_{false};

    std::mutex mixMutex_;  // the channel list; held while mixing
    std::vector<std::shared_ptr<Channel>> channels_;
    std::vector<float> channelBuffer_;
    std::vector<PushChannel*> followers_;  // of the mix being made
    std::vector<float> followerBuffer_;
    Channel mixChain_;  // only its DSP chain is used
};

}  // namespace lvaudio
