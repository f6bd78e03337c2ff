/*
 * Builds, for one stream, a volume effect and a peaking equaliser for each of the left and right
 * channels, and keeps their parameters in step with stored preset values. attach drops any earlier
 * DSP handles and reads the stream's sample rate, using 44100 when the stream is 0 or reports no
 * positive rate. It then rebuilds neutral effects and adds all four in the order left volume,
 * right volume, left bands, right bands. setVolume, setBand and setAll change the shared effect
 * objects in place and count each change, and the destructor detaches.
 */
#include "eqeffects.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kMaxEffectGain = 15.0f;
constexpr double kHighestCentreRatio = 0.45;

lvaudio::PeakingEqEffect::Band BandAt(int b, float gainDb)
{
    // The band widths are filled on first use; a zero width in row 0 means the table has not been
    // initialised yet.
    if (EqBandTable[0].widthOctaves == 0.0f) InitEqBandWidths();
    const EqBandInfo& row = EqBandTable[b];
    return {row.centreHz, row.widthOctaves, gainDb};
}
}  // namespace

float EqEffectBandGain(double storedDb)
{
    if (!std::isfinite(storedDb)) return 0.0f;
    // Half the stored value, clamped: a stored 40 dB gives 20, which is limited to 15; a stored
    // -10 dB gives -5.
    return std::clamp(float(0.5 * storedDb), -kMaxEffectGain, kMaxEffectGain);
}

EqEffectSet::EqEffectSet() { build(); }

void EqEffectSet::build()
{
    const int selection[2] = {lvaudio::kLeftChannel, lvaudio::kRightChannel};
    for (int side = 0; side < 2; ++side) {
        volume_[side] = std::make_shared<lvaudio::VolumeEffect>(selection[side], 1.0f);
        bands_[side] = std::make_shared<lvaudio::PeakingEqEffect>(selection[side]);
        // Every band of both sides starts at 0 dB, so a freshly built set leaves the sound
        // unchanged.
        for (int b = 0; b < LV_PRESET_DATA::kBandCount; ++b) bands_[side]->setBand(b, BandAt(b, 0.0f));
    }
}

EqEffectSet::~EqEffectSet() { detach(); }

void EqEffectSet::detach()
{
    for (lvaudio::DspHandle& h : handles_) {
        // Zero handles are skipped, and each handle is zeroed after removal, so a second detach
        // removes nothing.
        if (h) lvaudio::RemoveDsp(stream_, h);
        h = 0;
    }
    stream_ = 0;
}

void EqEffectSet::attach(lvaudio::Handle stream)
{
    detach();
    stream_ = stream;
    lvaudio::ChannelInfo info;
    // rate_ must be set before build and the later setBand calls, because setBand compares each
    // band's centre against it.
    rate_ = stream && lvaudio::GetInfo(stream, &info) && info.rate > 0 ? double(info.rate) : 44100.0;
    build();
    if (!stream) return;
    handles_[0] = lvaudio::AddEffect(stream, volume_[Left]);
    handles_[1] = lvaudio::AddEffect(stream, volume_[Right]);
    handles_[2] = lvaudio::AddEffect(stream, bands_[Left]);
    handles_[3] = lvaudio::AddEffect(stream, bands_[Right]);
}

void EqEffectSet::setVolume(Side side, double dB, bool bypass)
{
    if (!volume_[side]) return;
    // Never louder than the loudest volume the program's controls set.
    const float factor = bypass ? 1.0f : DbToLinear(float(std::min(dB, kMaxEqVolumeDb)), 1.0f);
    volume_[side]->setVolume(side == Left ? lvaudio::kLeftChannel : lvaudio::kRightChannel,
                             std::isfinite(factor) ? factor : 1.0f);
    ++changes_;
}

void EqEffectSet::setBand(Side side, int band, double dB, bool bypass)
{
    if (!bands_[side] || band < 0 || band >= LV_PRESET_DATA::kBandCount) return;
    float gain = bypass ? 0.0f : EqEffectBandGain(dB);
    // At 22050 Hz the limit is 0.45 × 22050 = 9922.5 Hz, so every band centred at or above that
    // stays at 0 dB.
    if (double(EqBandTable[band].centreHz) >= kHighestCentreRatio * rate_) gain = 0.0f;
    bands_[side]->setBand(band, BandAt(band, gain));
    ++changes_;
}

void EqEffectSet::setAll(const LV_PRESET_DATA& preset, bool bypass)
{
    setVolume(Left, preset.values[0], bypass);
    setVolume(Right, preset.values[1], bypass);
    for (int b = 0; b < LV_PRESET_DATA::kBandCount; ++b) {
        // Left bands occupy values 2..32 and right bands values 33..63, so band 0 reads values[2]
        // and values[33].
        setBand(Left, b, preset.values[std::size_t(2 + b)], bypass);
        setBand(Right, b, preset.values[std::size_t(33 + b)], bypass);
    }
}

float EqEffectSet::volumeFactor(Side side) const { return volume_[side] ? volume_[side]->volume() : 1.0f; }

float EqEffectSet::bandGainDb(Side side, int band) const
{
    lvaudio::PeakingEqEffect::Band b;
    // A band the effect cannot report, or a side with no effect, reads as 0 dB.
    return bands_[side] && bands_[side]->band(band, &b) ? b.gainDb : 0.0f;
}
