// Reading equaliser presets from text: the 64 numbers of a loop's equaliser
// field in older project files, and the stored preset line of the
// configuration file ("1 1 \"Name\" <vol> <vol> <62 gains>").
#pragma once

#include "eqpresetdata.h"

#include <QString>

// The record of a text of exactly 64 blank-separated numbers ("Flat" with
// zeros for any other count). Each value is rounded to single precision and
// limited as LimitEqPresetValues limits it.
LV_PRESET_DATA ParseEqPresetValues(const QString& text);

// The stored preset line: false (record untouched) when the line starts with
// '<' or has other than 67 tokens. Values are limited as LimitEqPresetValues
// limits them (band gains -60 .. +30 dB, volumes -60 .. +6 dB). The line is split as UTF-8 text, so names
// outside ASCII survive.
bool ParseEqPresetLine(const QString& line, LV_PRESET_DATA* preset);

// A name a preset may carry in a stored line: not empty, no double quote and
// no control character.
bool IsValidEqPresetName(const QString& name);
