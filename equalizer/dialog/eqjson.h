// The JSON messages between the equaliser dialog and its panel. Every message
// is {"action": ..., "data": ...} as compact text; value objects map a slider
// label ("All", "20", ..., "20K") to dB.
#pragma once

#include "eqpresetdata.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <vector>

// The dialog's 32 slider labels: "All" and the 31 bands.
const QStringList& EqSliderLabels();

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
