/*
 * Checks the EQ preset record and its helpers: how two records compare, the 31-band table,
 * dB-to-gain conversion and the built-in presets with their one-line text form. The tests read
 * values as two leading values followed by two curves of 31 band gains, at indexes 2 to 32 and 33
 * to 63. InitEqBandWidths has to run before the table's widths are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "eqpresetdata.h"

TEST(EqPresetData, RecordComparison)
{
    LV_PRESET_DATA a, b;
    b.builtIn = b.shown = true;
    // Only name and values take part in !=; builtIn and shown do not, and reset brings the values
    // back to a default record's while keeping the flags.
    EXPECT_FALSE(a != b) << "flags are not compared";
    b.values[5] = 1.0;
    b.reset();
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(b.builtIn) << "reset keeps the flags";
    b.name = "Custom";
    EXPECT_TRUE(a != b);
    b.name = "Flat";
    b.values[10] = 1e-15;
    // Values are compared exactly, so even 1e-15 counts as a difference, and two NaNs never
    // compare equal.
    EXPECT_TRUE(a != b);
    b.values[10] = std::numeric_limits<double>::quiet_NaN();
    a.values[10] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(a != b) << "NaN differs from everything";
}

TEST(EqPresetData, BandTableAndGain)
{
    EXPECT_EQ(DbToLinear(0, 1), 1.0f);
    EXPECT_NEAR(DbToLinear(-60, 1), 0.001f, 1e-7);
    // The gains follow 10^(dB/20): -60 gives 0.001 and -6 about 0.501.
    EXPECT_NEAR(DbToLinear(-6, 1), 0.501f, 1e-3);
    InitEqBandWidths();
    // The octave width is the semitone width over 12: 3.4741 / 12 = 0.2895.
    EXPECT_NEAR(EqBandTable[0].widthSemitones, 3.4741, 1e-4);
    EXPECT_NEAR(EqBandTable[0].widthOctaves, 0.2895, 1e-4);
    EXPECT_NEAR(EqBandTable[30].widthSemitones, 3.8639, 1e-4);
    EXPECT_NEAR(EqBandTable[30].widthOctaves, 0.3220, 1e-4);
    for (int b = 0; b < 31; ++b) {
        EXPECT_EQ(EqBandTable[b].index, b);
        // Short labels sit on band 0 and every third band from 2: 2, 5, 8 and so on up to 29.
        EXPECT_EQ(EqBandTable[b].shortLabel != nullptr, b == 0 || (b >= 2 && (b - 2) % 3 == 0)) << b;
        // Each band starts where the one below ends, so the bands leave no gaps.
        if (b) EXPECT_EQ(EqBandTable[b].lowerHz, EqBandTable[b - 1].upperHz);
    }
}

TEST(EqPresetData, BuiltInPresetsFollowTheirRules)
{
    const LV_PRESET_DATA flat = BuiltInEqPresetRecord(0);
    QString expected = "1 1 \"Flat\" 0 0";
    // Two leading 1s, the quoted name, the first two values as bare numbers, then 62 band gains
    // with two decimals.
    for (int i = 0; i < 62; ++i) expected += " 0.00";
    EXPECT_EQ(FormatEqPresetLine(flat), expected);

    const LV_PRESET_DATA treble = BuiltInEqPresetRecord(5);
    for (int b = 0; b < 31; ++b) {
        // Preset 5 cuts only the top: bands 0 to 19 flat, band 20 at -5 and bands 21 to 30 at -10,
        // in both curves.
        const double want = b < 20 ? 0 : (b == 20 ? -5 : -10);
        EXPECT_EQ(treble.values[2 + b], want);
        EXPECT_EQ(treble.values[33 + b], want);
    }
    const LV_PRESET_DATA kick = BuiltInEqPresetRecord(34);
    EXPECT_EQ(kick.name, "Country Kick -");
    EXPECT_EQ(kick.values[0], 6);
    EXPECT_EQ(kick.values[4], -58.75);
    const LV_PRESET_DATA trumpet = BuiltInEqPresetRecord(21);
    EXPECT_EQ(trumpet.values[2 + 3], -15.35);
    EXPECT_EQ(trumpet.values[33 + 3], -15.31);

    double lowest = 0, highest = -100;
    for (int n = 0; n < kBuiltInEqPresetCount; ++n) {
        const LV_PRESET_DATA p = BuiltInEqPresetRecord(n);
        // Only these three presets have two different curves; preset 21, band 3, is -15.35 in one
        // and -15.31 in the other.
        const bool asymmetric = n == 7 || n == 21 || n == 24;
        bool same = true;
        for (int b = 0; b < 31; ++b) {
            same = same && p.values[2 + b] == p.values[33 + b];
            lowest = std::min(lowest, p.values[2 + b]);
            highest = std::max(highest, p.values[2 + b]);
            if (n != 34) EXPECT_GT(p.values[2 + b], -60.0) << n;
        }
        EXPECT_EQ(same, !asymmetric) << n;
        // 67 fields give 66 separators, plus one for each blank inside the name.
        EXPECT_EQ(FormatEqPresetLine(p).count(' '), 66 + p.name.count(' ')) << n;
    }
    EXPECT_EQ(lowest, -60.0);
    EXPECT_EQ(highest, 8.28);
    EXPECT_EQ(FormatEqVolume(2.05), "2.05");
    EXPECT_EQ(FormatEqVolume(-12.345678), "-12.3457");
}
