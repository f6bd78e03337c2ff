// The JSON messages between the equaliser dialog and its panel. Every message
// is {"action": ..., "data": ...} as compact text; value objects map a slider
// label ("All", "20", ..., "20K") to dB.
#pragma once

#include "eqpresetdata.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <cstddef>
#include <vector>

// The dialog's 32 slider labels: "All" and the 31 bands.
const QStringList& EqSliderLabels();

// Where slider k ("All" 0, the bands 1..31) keeps its left and right value
// in a record's values, and the slider of value i.
inline std::size_t EqSliderLeftValue(int k) { return k == 0 ? 0 : std::size_t(k + 1); }
inline std::size_t EqSliderRightValue(int k) { return k == 0 ? 1 : std::size_t(k + 32); }
inline int EqSliderOfValue(int i) { return i < 2 ? 0 : (i < 33 ? i - 1 : i - 32); }

QJsonObject EqJsonMessage(const QString& action, const QJsonValue& data);
QString EqJsonToString(const QJsonObject& message);

// A preset object: "name", "valuesL"/"valuesR" when not empty, "show" when withShow.
QJsonObject EqJsonPreset(const QString& name, bool withShow, bool shown, const QJsonObject& valuesL,
                         const QJsonObject& valuesR);
// The value objects of a record, with "def" 0.
QJsonObject EqJsonPresetOf(const LV_PRESET_DATA& preset, const QStringList& labels);

QString EqJsonSliders(const QStringList& labels);
QString EqJsonPresets(const std::vector<LV_PRESET_DATA>& presets, const QStringList& labels);
QString EqJsonAddPreset(const LV_PRESET_DATA& preset, const QStringList& labels);
QString EqJsonDeletePreset(const QString& panelText);
QString EqJsonUpdatePreset(const QString& panelText);
QString EqJsonUsePreset(const QString& name);
// "set" with an empty name and the given rows (no "show", no "def").
QString EqJsonSet(const QJsonObject& valuesL, const QJsonObject& valuesR);

// The "name" of a text of the panel's buttons; empty when missing or not JSON.
QString EqPanelTextName(const QString& panelText);
