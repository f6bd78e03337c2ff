/*
 * Turns text into preset records by splitting it with Tokenizer, reading each token with strtod,
 * then bounding every value with LimitEqPresetValues. ParseEqPresetValues reads a bare list of 64
 * numbers. ParseEqPresetLine reads the 67-token stored line of flags, name, two volumes and 62
 * band gains. IsValidEqPresetName checks names for that stored form.
 */
#include "eqparse.h"

#include "tokenizer.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kPresetLineTokens = 67;

// No end pointer is checked, so a token that is not a number reads as 0.
double ReadNumber(const char* token) { return std::strtod(token, nullptr); }
}  // namespace

LV_PRESET_DATA ParseEqPresetValues(const QString& text)
{
    LV_PRESET_DATA preset;
    const QByteArray bytes = text.toUtf8();
    Tokenizer tokens;
    tokens.Split(bytes.constData());
    if (tokens.count != LV_PRESET_DATA::kValueCount) return preset;
    for (int i = 0; i < LV_PRESET_DATA::kValueCount; ++i)
        preset.values[std::size_t(i)] = double(float(ReadNumber(tokens.words[i])));
    LimitEqPresetValues(&preset);
    return preset;
}

bool ParseEqPresetLine(const QString& line, LV_PRESET_DATA* preset)
{
    if (!preset || line.startsWith(QLatin1Char('<'))) return false;
    const QByteArray bytes = line.toUtf8();
    Tokenizer tokens;
    tokens.Split(bytes.constData());
    if (tokens.count != kPresetLineTokens) return false;
    LV_PRESET_DATA p;
    // Any positive number sets the flag; zero, a negative number or text clears it.
    p.builtIn = ReadNumber(tokens.words[0]) > 0;
    p.shown = ReadNumber(tokens.words[1]) > 0;
    p.name = QString::fromUtf8(tokens.words[2], tokens.lengths[2]);
    p.values[0] = ReadNumber(tokens.words[3]);
    p.values[1] = ReadNumber(tokens.words[4]);
    for (int b = 0; b < LV_PRESET_DATA::kBandCount; ++b) {
        // Tokens 5..35 are left bands stored at values 2..32, and tokens 36..66 are right bands
        // stored at 33..63.
        p.values[std::size_t(2 + b)] = ReadNumber(tokens.words[5 + b]);
        p.values[std::size_t(33 + b)] = ReadNumber(tokens.words[36 + b]);
    }
    LimitEqPresetValues(&p);
    *preset = p;
    return true;
}

bool IsValidEqPresetName(const QString& name)
{
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        // The stored line writes the name between double quotes, so a quote or a control character
        // inside the name is refused.
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control) return false;
    }
    return true;
}
