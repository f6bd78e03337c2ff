// The equaliser preset record, the band table and the built-in presets.
#pragma once

#include <QString>
#include <array>

// One equaliser setting: two channel volumes and 31 band gains for each of
// left and right, all in dB.
//   values[0], values[1]         left and right channel volume
//   values[2 + b]                left band b  (b = 0..30)
//   values[33 + b]               right band b
struct LV_PRESET_DATA {
    static constexpr int kValueCount = 64;
    static constexpr int kBandCount = 31;

    QString name = QStringLiteral("Flat");
    bool builtIn = false;  // built-in presets cannot be deleted or changed
    bool shown = false;    // listed in the equaliser panel
    std::array<double, kValueCount> values{};

    LV_PRESET_DATA() = default;
    void reset();  // "Flat" and zeros; the flags stay
    // Names (exactly) or any value differ; the flags are not compared.
    bool operator!=(const LV_PRESET_DATA& other) const;
    bool operator==(const LV_PRESET_DATA& other) const { return !(*this != other); }
};

// One of the 31 third-octave bands.
struct EqBandInfo {
    int index;
    float centreHz;
    float lowerHz;
    float upperHz;
    float widthSemitones;  // 12 * log2(upper / lower), filled by InitEqBandWidths
    float widthOctaves;
    const char* shortLabel;  // on every third band, else null
    const char* longLabel;
};
extern EqBandInfo EqBandTable[LV_PRESET_DATA::kBandCount];
void InitEqBandWidths();

// factor * 10^(dB / 20)
float DbToLinear(float dB, float factor);

// The range of the values the program's own controls and built-in presets
// produce: channel volumes from -60 dB (the balance slider's bottom) to
// +6 dB (the loudest built-in preset), band gains from -60 to +30 dB.
constexpr double kMinEqVolumeDb = -60.0;
constexpr double kMaxEqVolumeDb = 6.0;
constexpr double kMinEqBandDb = -60.0;
constexpr double kMaxEqBandDb = 30.0;
// Limits every value of a preset read from a file to that range before it is
// used (a value that is not a number becomes 0).
void LimitEqPresetValues(LV_PRESET_DATA* preset);

// A built-in preset as shipped.
struct BuiltInEqPreset {
    const char* name;
    const char* volume;  // both channel volumes, as written in the preset line
    double left[LV_PRESET_DATA::kBandCount];
    double right[LV_PRESET_DATA::kBandCount];
};
constexpr int kBuiltInEqPresetCount = 71;
extern const BuiltInEqPreset BuiltInEqPresets[kBuiltInEqPresetCount];

// The record of built-in preset n (builtIn and shown set).
LV_PRESET_DATA BuiltInEqPresetRecord(int n);

// The stored form of a preset: "1 1 \"Name\" <vol> <vol> <62 gains %.2f>".
QString FormatEqPresetLine(const LV_PRESET_DATA& preset);
// A volume written short: up to 6 significant digits ("0", "3", "2.05", "-12.3457").
QString FormatEqVolume(double dB);

// The balance sliders (0 .. 100, 100 at the top) and the channel volume they
// set: -60 dB at 0, 0 dB at 100. A volume shows as its position cut towards
// zero, at most 100 (louder volumes stay at the top), with no lower limit.
double EqBalanceVolume(int sliderValue);
int EqBalanceSliderPosition(double dB);
