// The equaliser's effects on one stream of the audio layer: per side (left,
// right) a channel volume and a 31-band peaking equaliser, built from the
// band table. The effects run in the stream's DSP chain, so on the playback
// stream a change is heard as soon as the device takes its next block.
//
// Gains are stored values in dB: a band's effect gain is half the stored
// value, limited to the effect's range of +-15 dB, and a band whose centre
// lies at or above 0.45 x the stream's sample rate stays neutral (no unstable
// filters on songs of low sample rates). Plain C++, callable from the GUI
// thread while the audio thread plays.
#pragma once

#include "effects.h"
#include "eqpresetdata.h"

#include <memory>

class EqEffectSet {
public:
    enum Side { Left = 0, Right = 1 };

    EqEffectSet();
    ~EqEffectSet();
    EqEffectSet(const EqEffectSet&) = delete;
    EqEffectSet& operator=(const EqEffectSet&) = delete;

    // Takes the set off its stream (if any) and puts a fresh, neutral set on
    // `stream` (0: none). The filters of the new set start from silence.
    void attach(lvaudio::Handle stream);
    void detach();
    lvaudio::Handle stream() const { return stream_; }

    // A side's volume in dB (bypass: unity).
    void setVolume(Side side, double dB, bool bypass);
    // Band b (0..30) of a side, stored gain in dB (bypass: 0 dB).
    void setBand(Side side, int band, double dB, bool bypass);
    // All 64 values of a preset.
    void setAll(const LV_PRESET_DATA& preset, bool bypass);

    // What the effects stand at now (for tests and the log).
    float volumeFactor(Side side) const;
    float bandGainDb(Side side, int band) const;
    // Number of effect parameter changes made so far.
    long changeCount() const { return changes_; }

private:
    void build();  // fresh, neutral effects
    lvaudio::Handle stream_ = 0;
    double rate_ = 44100.0;
    std::shared_ptr<lvaudio::VolumeEffect> volume_[2];
    std::shared_ptr<lvaudio::PeakingEqEffect> bands_[2];
    lvaudio::DspHandle handles_[4] = {0, 0, 0, 0};
    long changes_ = 0;
};

// The gain handed to a band's effect for a stored value (half of it, within
// +-15 dB; 0 for a value that is not a number).
float EqEffectBandGain(double storedDb);
