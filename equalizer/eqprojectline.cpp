// Equaliser values in the project text.
#include "eqprojectline.h"

#include "projectformat.h"

void AppendEqProjectValues(QString& text, const LV_PRESET_DATA& preset, const char* lastEnding)
{
    // Each value is followed by a blank, except the 64th, which gets lastEnding instead when one
    // is given.
    for (int i = 0; i < LV_PRESET_DATA::kValueCount; ++i) {
        ProjectFormat::AppendReal(text, preset.values[size_t(i)]);
        if (lastEnding && i == LV_PRESET_DATA::kValueCount - 1) text += QLatin1String(lastEnding);
        else text += QLatin1Char(' ');
    }
}

bool ReadEqProjectValues(const ProjectLine& line, int first, LV_PRESET_DATA* preset)
{
    // Fields beyond the 64 values are ignored here, while a negative start or too few fields
    // leaves the preset untouched.
    if (first < 0 || line.count() < first + LV_PRESET_DATA::kValueCount) return false;
    for (int i = 0; i < LV_PRESET_DATA::kValueCount; ++i) preset->values[size_t(i)] = line.real(first + i);
    LimitEqPresetValues(preset);
    return true;
}

QString EqMasterProjectLine(const LV_PRESET_DATA& preset)
{
    QString text = QStringLiteral("master_eq ") + ProjectFormat::Quoted(preset.name);
    // The last value ends with "\n\n" in place of its blank.
    AppendEqProjectValues(text, preset, "\n\n");
    return text;
}

LV_PRESET_DATA ReadEqMasterProjectLine(const ProjectLine& line, double version)
{
    LV_PRESET_DATA preset;
    // From 5.0 on the line must be the key, the name and 64 values, 66 fields in all; any other
    // count keeps "Flat" with zeros.
    if (version >= 5.0) {
        if (line.count() == 2 + LV_PRESET_DATA::kValueCount) {
            preset.name = line.text(1);
            ReadEqProjectValues(line, 2, &preset);
        }
    } else {
        // Old lines carry no name, so the name is empty even when the field count is wrong.
        preset.name.clear();
        if (line.count() == 1 + LV_PRESET_DATA::kValueCount) ReadEqProjectValues(line, 1, &preset);
    }
    return preset;
}
