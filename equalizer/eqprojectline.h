// The equaliser's part of the project text: a preset's 64 values as the
// master equaliser line and every loop line carry them, and their reading.
#pragma once

#include <QString>

#include "eqpresetdata.h"

struct ProjectLine;

// The 64 values, each followed by a blank (loop lines), or with the last one
// followed by lastEnding in place of its blank (the master line ends "\n\n").
void AppendEqProjectValues(QString& text, const LV_PRESET_DATA& preset, const char* lastEnding = nullptr);

// Reads the 64 values from fields first .. first + 63 of the line into the
// preset, limited as LimitEqPresetValues limits them; false (preset
// untouched) when the line has too few fields.
bool ReadEqProjectValues(const ProjectLine& line, int first, LV_PRESET_DATA* preset);

// The master equaliser line: "master_eq \"Name\"v0 v1 ... v63\n\n".
QString EqMasterProjectLine(const LV_PRESET_DATA& preset);
// Reads a master equaliser line of a file of the given version: from 5.0 on
// the key, the name and 64 values (66 fields); before it the key and 64
// values without a name (65 fields). Any other count gives "Flat" with zeros
// (the name empty for the old form).
LV_PRESET_DATA ReadEqMasterProjectLine(const ProjectLine& line, double version);

// The one quoted field of 64 values that older loop lines carry is read with
// ParseEqPresetValues (eqparse.h): any other count gives "Flat" with zeros.
