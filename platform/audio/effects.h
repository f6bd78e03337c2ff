// Ready-made effects for a stream's DSP chain: channel volume, a multi-band
// peaking equaliser and a reverb.
//
// An effect is an object whose parameters may be changed from any thread
// while it runs on a stream; a change applies from the next block on.
// AddEffect() puts it in a stream's chain (it learns the stream's sample rate
// there) and returns the DspHandle that RemoveDsp() takes away again.  One
// effect object belongs to one stream at a time.
#pragma once

#include "lvaudio.h"

#include <memory>
#include <mutex>
#include <vector>

namespace lvaudio {

// Channel selection of an effect: a bit per channel (bit 0 the left or only
// channel, bit 1 the right one); kAllChannels selects every channel.
constexpr int kLeftChannel = 1;
constexpr int kRightChannel = 2;
constexpr int kAllChannels = -1;

class Effect {
public:
    virtual ~Effect() = default;
    // Called by AddEffect before the first block (and may be called again).
    virtual void prepare(double sampleRate) = 0;
    virtual void process(float* interleaved, int frames, int channels) = 0;
    // Forgets the signal history (filter states, reverb tail).
    virtual void reset() = 0;
};

DspHandle AddEffect(Handle stream, std::shared_ptr<Effect> effect, int priority = 0);

// Multiplies the selected channels by a linear factor (1.0: unchanged).
class VolumeEffect : public Effect {
public:
    explicit VolumeEffect(int channels = kAllChannels, float volume = 1.0f);
    void setVolume(int channels, float volume);
    float volume() const;
    int channels() const;
    void prepare(double) override {}
    void process(float* interleaved, int frames, int channels) override;
    void reset() override {}

private:
    mutable std::mutex mutex_;
    int channels_;
    float volume_;
};

// Peaking bands (second-order sections) on the selected channels.  A band
// with 0 dB gain passes the signal unchanged; so does a band whose centre
// lies at or above half the sample rate.
class PeakingEqEffect : public Effect {
public:
    struct Band {
        float centreHz = 1000.0f;
        float bandwidthOctaves = 1.0f;
        float gainDb = 0.0f;
    };
    explicit PeakingEqEffect(int channels = kAllChannels);
    // Sets (or adds) band `index` (0-based; the band count grows as needed).
    bool setBand(int index, const Band& band);
    bool band(int index, Band* band) const;
    int bandCount() const;
    void setChannels(int channels);
    void prepare(double sampleRate) override;
    void process(float* interleaved, int frames, int channels) override;
    void reset() override;

private:
    struct Section {
        Band band;
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        bool active = false;
        std::vector<double> z1, z2;  // per channel
    };
    void design(Section& s) const;  // mutex_ held
    mutable std::mutex mutex_;
    double rate_ = 44100.0;
    int channels_;
    std::vector<Section> sections_;
};

// A reverb: input gain and reverb mix in dB (-96 .. 0), reverb time in ms
// (0.001 .. 3000) and the ratio of the high-frequency reverb time to the
// reverb time (0.001 .. 0.999).  The output is the input (after the input
// gain) plus the reverberation at the mix level.
struct ReverbParameters {
    float inGainDb = 0.0f;
    float reverbMixDb = 0.0f;
    float reverbTimeMs = 1000.0f;
    float highFreqRtRatio = 0.001f;
};

class ReverbEffect : public Effect {
public:
    using Parameters = ReverbParameters;
    explicit ReverbEffect(const Parameters& parameters = Parameters());
    ~ReverbEffect() override;
    bool setParameters(const Parameters& parameters);  // false (unchanged) when out of range
    Parameters parameters() const;
    void prepare(double sampleRate) override;
    void process(float* interleaved, int frames, int channels) override;
    void reset() override;

private:
    struct Tank;
    void tune();  // mutex_ held
    mutable std::mutex mutex_;
    Parameters parameters_;
    double rate_ = 44100.0;
    std::unique_ptr<Tank> tank_;
};

}  // namespace lvaudio
