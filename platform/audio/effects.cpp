/*
 * Implements the stream effects. AddEffect prepares an effect for the stream's sample rate and
 * wraps its process() in a DSP callback that holds a shared pointer to it. Each effect guards its
 * parameters with its own mutex. The equaliser and the reverb hold that mutex for a whole block,
 * so a setter waits at most one block, while the volume effect copies its two values and works
 * unlocked. The equaliser designs second-order sections when a band or the rate changes and runs
 * up to four of them together per channel. The reverb rebuilds its delay tank only when the rate
 * changes and retunes its gains on every parameter change.
 */
#include "effects.h"

#include <algorithm>
#include <cmath>

namespace lvaudio {

namespace {
constexpr double kPi = 3.14159265358979323846;

bool Selected(int selection, int channel)
{
    // Bit c selects channel c. Channels 31 and up are selected only by kAllChannels, since the
    // shift would otherwise reach the sign bit. Example: selection 2 (kRightChannel) passes
    // channel 1 alone.
    return selection == kAllChannels || (channel < 31 && (selection & (1 << channel)) != 0);
}

float DbToLinear(float db) { return std::pow(10.0f, db / 20.0f); }
}  // namespace

DspHandle AddEffect(Handle stream, std::shared_ptr<Effect> effect, int priority)
{
    ChannelInfo info;
    // Returns 0 for a null effect or a stale handle; in the second case GetInfo has already set
    // the last error.
    if (!effect || !GetInfo(stream, &info)) return 0;
    effect->prepare(double(info.rate));
    // The lambda's copy of the shared pointer keeps the effect alive for as long as the stream's
    // chain holds it.
    return AddDsp(
        stream, [effect](float* data, int frames, int channels) { effect->process(data, frames, channels); },
        priority);
}

// ---- VolumeEffect ----------------------------------------------------------

VolumeEffect::VolumeEffect(int channels, float volume) : channels_(channels), volume_(volume) {}

void VolumeEffect::setVolume(int channels, float volume)
{
    std::lock_guard<std::mutex> lock(mutex_);
    channels_ = channels;
    volume_ = volume;
}

float VolumeEffect::volume() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return volume_;
}

int VolumeEffect::channels() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return channels_;
}

void VolumeEffect::process(float* data, int frames, int channels)
{
    int selection;
    float volume;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        selection = channels_;
        volume = volume_;
    }
    // The values are copied under the lock and applied without it. A factor of exactly 1.0 leaves
    // the block untouched.
    if (volume == 1.0f) return;
    for (int c = 0; c < channels; ++c) {
        if (!Selected(selection, c)) continue;
        for (int i = 0; i < frames; ++i) data[i * channels + c] *= volume;
    }
}

// ---- PeakingEqEffect -------------------------------------------------------

PeakingEqEffect::PeakingEqEffect(int channels) : channels_(channels) {}

bool PeakingEqEffect::setBand(int index, const Band& band)
{
    // The negated comparisons also reject NaN. The index cap bounds the band vector at 1024
    // entries.
    if (index < 0 || index > 1023 || !(band.centreHz > 0.0f) || !(band.bandwidthOctaves > 0.0f) ||
        !std::isfinite(band.gainDb))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Any bands skipped over are default bands with 0 dB gain, which design() marks inactive.
    if (index >= int(sections_.size())) sections_.resize(std::size_t(index) + 1);
    sections_[std::size_t(index)].band = band;
    design(sections_[std::size_t(index)]);
    return true;
}

bool PeakingEqEffect::band(int index, Band* band) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= int(sections_.size()) || !band) return false;
    *band = sections_[std::size_t(index)].band;
    return true;
}

int PeakingEqEffect::bandCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(sections_.size());
}

void PeakingEqEffect::setChannels(int channels)
{
    std::lock_guard<std::mutex> lock(mutex_);
    channels_ = channels;
}

void PeakingEqEffect::prepare(double sampleRate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = sampleRate;
    // Every section is redesigned because w0 depends on the rate. A band at or above the new half
    // rate becomes inactive.
    for (Section& s : sections_) design(s);
}

// The peaking filter of the well-known audio equaliser cookbook, with its
// width given in octaves.
void PeakingEqEffect::design(Section& s) const
{
    const Band& b = s.band;
    // process() skips inactive sections, so their stale coefficients and state are never used.
    s.active = b.gainDb != 0.0f && b.centreHz < rate_ / 2.0;
    if (!s.active) return;
    // a is the amplitude factor 10^(dB/40). Example: +6 dB gives about 1.41, and a band at 1 kHz
    // at a 44.1 kHz rate gives w0 of about 0.142 rad.
    const double a = std::pow(10.0, double(b.gainDb) / 40.0);
    const double w0 = 2.0 * kPi * double(b.centreHz) / rate_;
    const double sinW = std::sin(w0), cosW = std::cos(w0);
    // alpha carries the bandwidth in octaves. All five coefficients are divided by a0, so the
    // recursion below needs no a0 term.
    const double alpha = sinW * std::sinh(std::log(2.0) / 2.0 * double(b.bandwidthOctaves) * w0 / sinW);
    const double a0 = 1.0 + alpha / a;
    s.b0 = (1.0 + alpha * a) / a0;
    s.b1 = -2.0 * cosW / a0;
    s.b2 = (1.0 - alpha * a) / a0;
    s.a1 = -2.0 * cosW / a0;
    s.a2 = (1.0 - alpha / a) / a0;
}

namespace {

// Runs N cascaded sections over one channel of a block, sample by sample:
// while one section waits for its own previous sample, the next section can
// already work on this one, so N sections cost little more than one.
template <int N, typename SectionT>
void RunSections(SectionT* const* group, float* data, int frames, int channels, int c)
{
    // Coefficients and state are copied to local arrays for the block and written back once at its
    // end.
    double b0[N], b1[N], b2[N], a1[N], a2[N], z1[N], z2[N];
    for (int k = 0; k < N; ++k) {
        const SectionT& s = *group[k];
        b0[k] = s.b0, b1[k] = s.b1, b2[k] = s.b2, a1[k] = s.a1, a2[k] = s.a2;
        z1[k] = s.z1[std::size_t(c)], z2[k] = s.z2[std::size_t(c)];
    }
    for (int i = 0; i < frames; ++i) {
        float& sample = data[i * channels + c];
        double x = sample;
        for (int k = 0; k < N; ++k) {
            const double out = b0[k] * x + z1[k];  // transposed direct form II
            z1[k] = b1[k] * x - a1[k] * out + z2[k];
            z2[k] = b2[k] * x - a2[k] * out;
            x = out;
        }
        sample = float(x);
    }
    for (int k = 0; k < N; ++k) {
        // State below 1e-30 is flushed to zero so that a decaying tail does not linger as denormal
        // values.
        group[k]->z1[std::size_t(c)] = std::fabs(z1[k]) < 1e-30 ? 0.0 : z1[k];
        group[k]->z2[std::size_t(c)] = std::fabs(z2[k]) < 1e-30 ? 0.0 : z2[k];
    }
}

}  // namespace

void PeakingEqEffect::process(float* data, int frames, int channels)
{
    // The lock is held for the whole block, so setBand, prepare and reset wait until the block
    // ends.
    std::lock_guard<std::mutex> lock(mutex_);
    Section* active[4];
    for (int c = 0; c < channels; ++c) {
        if (!Selected(channels_, c)) continue;
        int n = 0;
        auto flush = [&]() {
            switch (n) {
            case 4: RunSections<4>(active, data, frames, channels, c); break;
            case 3: RunSections<3>(active, data, frames, channels, c); break;
            case 2: RunSections<2>(active, data, frames, channels, c); break;
            case 1: RunSections<1>(active, data, frames, channels, c); break;
            default: break;
            }
            n = 0;
        };
        for (Section& s : sections_) {
            if (!s.active) continue;
            // Per-channel state grows the first time a block has more channels than before. The
            // added channels start from zero state.
            if (int(s.z1.size()) < channels) {
                s.z1.resize(std::size_t(channels), 0.0);
                s.z2.resize(std::size_t(channels), 0.0);
            }
            active[n++] = &s;
            // Sections run in chain order, in groups of at most four. Example: six active bands
            // run as one group of four, then the final flush() runs the remaining two.
            if (n == 4) flush();
        }
        flush();
    }
}

void PeakingEqEffect::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Section& s : sections_) {
        // Only the filter state is cleared; the bands and their coefficients stay.
        std::fill(s.z1.begin(), s.z1.end(), 0.0);
        std::fill(s.z2.begin(), s.z2.end(), 0.0);
    }
}

// ---- ReverbEffect ----------------------------------------------------------
//
// Eight parallel feedback combs per side, each with a low-pass in its loop,
// followed by four all-pass diffusers.  The comb feedback makes the tail fall
// by 60 dB in the reverb time; the loop low-pass makes the highest
// frequencies fall by 60 dB in the reverb time times the high-frequency ratio.

struct ReverbEffect::Tank {
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float store = 0.0f;
        float feedback = 0.0f;
        float damp = 0.0f;
        float run(float in)
        {
            float out = buffer[index];
            // This is a one-pole low-pass inside the loop. A damp of 0 passes the comb output
            // unfiltered; larger values cut the highs harder on each pass.
            store = out * (1.0f - damp) + store * damp;
            // Tiny values are flushed to zero to keep the recirculating tail out of denormal
            // range.
            if (std::fabs(store) < 1e-25f) store = 0.0f;
            buffer[index] = in + store * feedback;
            if (++index == buffer.size()) index = 0;
            return out;
        }
    };
    struct AllPass {
        std::vector<float> buffer;
        std::size_t index = 0;
        float run(float in)
        {
            float delayed = buffer[index];
            buffer[index] = in + delayed * 0.5f;
            if (std::fabs(buffer[index]) < 1e-25f) buffer[index] = 0.0f;
            if (++index == buffer.size()) index = 0;
            return delayed - in;
        }
    };
    Comb combs[2][8];
    AllPass allPasses[2][4];
    float inGain = 1.0f;
    float mixGain = 1.0f;

    explicit Tank(double rate)
    {
        static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int kAllPasses[4] = {556, 441, 341, 225};
        // Delay lengths are given in samples at 44.1 kHz and scaled to the rate. The second side's
        // lines are 23 samples longer before scaling, so the two sides' tails differ.
        const double scale = rate / 44100.0;
        for (int side = 0; side < 2; ++side) {
            const int spread = side * 23;
            // max(1.0) keeps every buffer at least one sample long, because run() indexes it
            // unconditionally.
            for (int i = 0; i < 8; ++i)
                combs[side][i].buffer.assign(std::size_t(std::max(1.0, (kCombs[i] + spread) * scale)), 0.0f);
            for (int i = 0; i < 4; ++i)
                allPasses[side][i].buffer.assign(std::size_t(std::max(1.0, (kAllPasses[i] + spread) * scale)), 0.0f);
        }
    }
    void clear()
    {
        for (auto& side : combs)
            for (Comb& c : side) {
                std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
                c.store = 0.0f;
            }
        for (auto& side : allPasses)
            for (AllPass& a : side) std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
    }
};

ReverbEffect::ReverbEffect(const Parameters& parameters) : parameters_(parameters)
{
    // The tank is built for the default 44.1 kHz until prepare() learns the stream's rate.
    tank_ = std::make_unique<Tank>(rate_);
    tune();
}

ReverbEffect::~ReverbEffect() = default;

bool ReverbEffect::setParameters(const Parameters& p)
{
    // The negated range checks also reject NaN. On failure the parameters stay as they were.
    if (!(p.inGainDb >= -96.0f && p.inGainDb <= 0.0f) || !(p.reverbMixDb >= -96.0f && p.reverbMixDb <= 0.0f) ||
        !(p.reverbTimeMs >= 0.001f && p.reverbTimeMs <= 3000.0f) ||
        !(p.highFreqRtRatio >= 0.001f && p.highFreqRtRatio <= 0.999f))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    parameters_ = p;
    tune();
    return true;
}

ReverbEffect::Parameters ReverbEffect::parameters() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return parameters_;
}

void ReverbEffect::prepare(double sampleRate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The tank is rebuilt only for a new rate, because rebuilding discards the reverb tail. tune()
    // runs either way and recomputes the gains for the current buffers.
    if (sampleRate != rate_) {
        rate_ = sampleRate;
        tank_ = std::make_unique<Tank>(rate_);
    }
    tune();
}

void ReverbEffect::tune()
{
    // The clamps keep the gains finite for parameters given to the constructor, which are not
    // range-checked.
    const double seconds = std::max(1e-6, double(parameters_.reverbTimeMs) / 1000.0);
    const double ratio = std::clamp(double(parameters_.highFreqRtRatio), 0.001, 0.999);
    for (auto& side : tank_->combs) {
        for (Tank::Comb& c : side) {
            const double delay = double(c.buffer.size()) / rate_;
            // Each pass through a comb scales the signal by g, so after the reverb time (seconds /
            // delay passes) the tail is down by 10^-3, that is 60 dB. Example: 1116 samples at
            // 44.1 kHz is about 25.3 ms, and with a 1 s reverb time g is about 0.84.
            const double g = std::pow(10.0, -3.0 * delay / seconds);
            const double r = std::pow(10.0, -3.0 * delay / seconds * (1.0 / ratio - 1.0));  // high / low loop gain
            c.feedback = float(g);
            // At half the rate the loop low-pass has gain (1-damp)/(1+damp). This damp makes that
            // gain equal r, so g·r reaches -60 dB in the reverb time times the ratio.
            c.damp = float((1.0 - r) / (1.0 + r));
        }
    }
    tank_->inGain = DbToLinear(parameters_.inGainDb);
    tank_->mixGain = DbToLinear(parameters_.reverbMixDb);
}

void ReverbEffect::process(float* data, int frames, int channels)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Tank& t = *tank_;
    // A mono stream feeds and receives only the first side. With more than two channels,
    // even-numbered channels get the left wet signal and odd-numbered ones the right.
    const int sides = channels >= 2 ? 2 : 1;
    const float wetScale = 0.015f * 3.0f;  // keeps the eight combs' sum near the input level
    for (int i = 0; i < frames; ++i) {
        float* frame = data + i * channels;
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
            // The input gain scales the dry signal in place as well as the reverb's input. That
            // input is the average of all channels after the gain.
            frame[c] *= t.inGain;
            sum += frame[c];
        }
        const float input = sum / float(channels);
        float wet[2] = {0.0f, 0.0f};
        for (int side = 0; side < sides; ++side) {
            float acc = 0.0f;
            for (Tank::Comb& c : t.combs[side]) acc += c.run(input);
            for (Tank::AllPass& a : t.allPasses[side]) acc = a.run(acc);
            wet[side] = acc * wetScale * t.mixGain;
        }
        for (int c = 0; c < channels; ++c) frame[c] += wet[sides == 2 ? c % 2 : 0];
    }
}

void ReverbEffect::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Clears the delay lines and the loop filters, so no old tail sounds after the reset.
    tank_->clear();
}

}  // namespace lvaudio
