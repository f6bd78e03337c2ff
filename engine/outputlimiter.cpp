/*
 * Splits the device's interleaved stereo mix into two planar channels, runs them through a
 * PeakLimiter and writes the result back in place, from a callback added once per process to the
 * output's DSP chain. Because the constructor fills the look-ahead with silence first, each block
 * hands back exactly as many frames as it took, delayed by the look-ahead.
 */
#include "outputlimiter.h"

#include "lvaudio.h"
#include "peaklimiter.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

// The limiter on the interleaved stereo mix, in place: its look-ahead is
// filled with silence first, so every block leaves it as long as it came.
class MixLimiter {
public:
    explicit MixLimiter(double rate) : limiter_(2, rate)
    {
        // After LookAhead() frames go in, that many are held and none come out, so from then on
        // each frame pushed in moves one frame out.
        std::vector<float> silence(std::size_t(limiter_.LookAhead()), 0.0f);
        const float* in[2] = {silence.data(), silence.data()};
        float* out[2] = {silence.data(), silence.data()};
        limiter_.Process(in, limiter_.LookAhead(), out);
    }

    void Run(float* interleaved, int frames, int channels)
    {
        // Mono or multichannel mixes pass through untouched.
        if (channels != 2 || frames <= 0) return;
        // The planar buffers only grow, to the largest block seen so far.
        if (left_.size() < std::size_t(frames)) {
            for (auto* v : {&left_, &right_, &outLeft_, &outRight_}) v->resize(std::size_t(frames));
        }
        for (int i = 0; i < frames; ++i) {
            left_[std::size_t(i)] = interleaved[2 * i];
            right_[std::size_t(i)] = interleaved[2 * i + 1];
        }
        const float* in[2] = {left_.data(), right_.data()};
        float* out[2] = {outLeft_.data(), outRight_.data()};
        const int done = limiter_.Process(in, frames, out);
        for (int i = 0; i < done; ++i) {
            interleaved[2 * i] = outLeft_[std::size_t(i)];
            interleaved[2 * i + 1] = outRight_[std::size_t(i)];
        }
    }

private:
    PeakLimiter limiter_;
    std::vector<float> left_, right_, outLeft_, outRight_;
};

}  // namespace

bool InstallOutputLimiter()
{
    // Later calls return the first result without adding a second limiter to the chain.
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        const lvaudio::DeviceInfo device = lvaudio::GetDeviceInfo();
        // The shared pointer kept by the callback keeps the limiter alive; 44100 stands in when
        // the device reports no rate.
        auto limiter = std::make_shared<MixLimiter>(device.rate > 0 ? device.rate : 44100);
        installed = lvaudio::AddOutputDsp([limiter](float* data, int frames, int channels) {
                        limiter->Run(data, frames, channels);
                    }) != 0;
    });
    return installed;
}
