// EQDlg: the effects on the playback stream and on render streams.
#include "eqdlg.h"

#include "eqjson.h"
#include "logging.h"

namespace {
bool Differs(double a, double b) { return !(a == b); }  // a value that is not a number always differs
}  // namespace

void EQDlg::resetEqualizerFX(lvaudio::Handle channel, bool toPanel)
{
    LV_DEBUGV("dwBassStream", channel);
    playback.attach(channel);
    values.fill(0.0);
    if (!toPanel) return;
    sendValuesToQml();
    // Flat sliders name no preset: neither the title nor the list keeps the one before.
    showPresetInTitle(-1, true);
}

void EQDlg::applyPreset(const LV_PRESET_DATA& preset)
{
    QJsonObject left, right;
    bool changed = false;
    for (int i = 0; i < LV_PRESET_DATA::kValueCount; ++i) {
        const std::size_t at = std::size_t(i);
        if (!Differs(values[at], preset.values[at])) continue;
        changed = true;
        writeSide(i, preset.values[at], i == 1 || i >= 33);
        // Both rows of the label go to the panel.
        const int k = EqSliderOfValue(i);
        left.insert(labels[k], values[EqSliderLeftValue(k)]);
        right.insert(labels[k], values[EqSliderRightValue(k)]);
    }
    if (!changed) return;
    CurrentEqPreset.name = preset.name;
    const int index = indexOfPreset(presets, preset.name);
    if (index >= 0) showPresetInTitle(index, true);
    else sendValueToQml(QStringLiteral("equalizer"), QStringLiteral("params"), EqJsonSet(left, right), false);
    emit presetChanged(CurrentEqPreset, false);
}

void EQDlg::applyBandGains()
{
    LV_PRESET_DATA now;
    now.values = values;
    playback.setAll(now, bypassed);
}

void EQDlg::setLeftVolume(double dB)
{
    CurrentEqPreset.values[0] = dB;
    playback.setVolume(EqEffectSet::Left, dB, bypassed);
}

void EQDlg::setRightVolume(double dB)
{
    CurrentEqPreset.values[1] = dB;
    playback.setVolume(EqEffectSet::Right, dB, bypassed);
}

void EQDlg::applyEQLevelDataForExport(lvaudio::Handle channel, const LV_PRESET_DATA& preset)
{
    LV_DEBUG("Setup the Volume and EQ");
    exporting.attach(channel);
    exporting.setAll(preset, bypassed);
}
