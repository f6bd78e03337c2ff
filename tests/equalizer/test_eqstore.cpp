// Preset storage: the stored line, parsing, renumbering, limits, names
// outside ASCII, two settings objects on one file, and a full disk.
#include "eqparse.h"
#include "eqstore.h"
#include "smalldisk.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include <functional>

namespace {

// Builds a stored preset line: five leading tokens (two flags, the quoted name and the two channel
// volumes), then the bands with two decimals; the default 62 bands give 67 tokens, e.g.
// Line("Seven", -2.5) ends in 62 times " -2.50".
QString Line(const QString& name, double bandValue, int bandTokens = 62)
{
    QString line = QStringLiteral("0 1 \"%1\" 0 0").arg(name);
    for (int i = 0; i < bandTokens; ++i) line += QStringLiteral(" %1").arg(bandValue, 0, 'f', 2);
    return line;
}

struct IniFile {
    // Declared before settings, so the path is already set when the settings object is built from
    // it; members are initialised in declaration order.
    QString path = lvtest::MakeTempDir("eq") + "/Lorvane5.ini";
    QSettings settings{path, QSettings::IniFormat};
    QString text()
    {
        // sync() first, so text() shows what is in the file and not only what the settings object
        // holds in memory.
        settings.sync();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

}  // namespace

TEST(EqStore, LoadSkipsGapsAndBadLinesAndSaveRenumbers)
{
    IniFile ini;
    ini.settings.setValue("EQProPresets/Preset3", Line("Three", 1.0));
    // One band short, so the line is refused like the unreadable one below.
    ini.settings.setValue("EQProPresets/Preset5", Line("Short", 1.0, 61));  // 66 tokens
    ini.settings.setValue("EQProPresets/Preset6", "<Preset>");
    ini.settings.setValue("EQProPresets/Preset7", Line("Seven", -2.5));
    // Well formed, but its number is too high to be read, so it is dropped too.
    ini.settings.setValue("EQProPresets/Preset100", Line("Beyond", 0.0));
    EqPresetList list = LoadStoredEqPresets(ini.settings);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Three");
    EXPECT_EQ(list[1].name, "Seven");
    // Saving writes the presets as Preset0, Preset1 and on in list order and removes the old keys,
    // so the gaps and the refused lines are gone.
    ASSERT_TRUE(SaveStoredEqPresets(ini.settings, list));
    ini.settings.sync();
    EXPECT_EQ(ini.settings.value("EQProPresets/Preset0").toString(), Line("Three", 1.0));
    EXPECT_EQ(ini.settings.value("EQProPresets/Preset1").toString(), Line("Seven", -2.5));
    EXPECT_FALSE(ini.settings.contains("EQProPresets/Preset3"));
    EXPECT_FALSE(ini.settings.contains("EQProPresets/Preset100"));
}

// Band gains are limited to -60 .. +30 dB, channel volumes to -60 .. +6 dB
// (a stored +120 dB volume would play as a full-scale square wave).
TEST(EqStore, BandValuesAndVolumesAreLimited)
{
    struct {
        const char* token;
        double band;
    } cases[] = {{"-75", -60.0}, {"40", 30.0}, {"-60.00", -60.0}, {"30", 30.0}, {"-7.5", -7.5}, {"x", 0.0}};
    for (const auto& c : cases) {
        QString line = QStringLiteral("0 1 \"P\" -75 12.5");
        for (int i = 0; i < 62; ++i) line += QLatin1Char(' ') + QLatin1String(c.token);
        LV_PRESET_DATA p;
        // A token that is not a number reads as 0 instead of failing the line; out of range values
        // are clamped, e.g. -75 to -60 and 40 to 30, and the volumes -75 and 12.5 to the volume
        // limits.
        ASSERT_TRUE(ParseEqPresetLine(line, &p)) << c.token;
        EXPECT_EQ(p.values[0], kMinEqVolumeDb);
        EXPECT_EQ(p.values[1], kMaxEqVolumeDb);
        EXPECT_EQ(p.values[2], c.band) << c.token;
        // values[0] and values[1] are the volumes, values[2] the first band and values[63] the
        // last of the 62.
        EXPECT_EQ(p.values[63], c.band) << c.token;
    }
}

TEST(EqStore, FlatLineInTheFileAndNumberForms)
{
    IniFile ini;
    LV_PRESET_DATA flat;
    // A default preset is named "Flat" with every value 0; the two flags become the leading "1 1".
    flat.builtIn = flat.shown = true;
    ASSERT_TRUE(SaveStoredEqPresets(ini.settings, {flat}));
    // In the INI file QSettings writes each double quote of the value with a backslash before it,
    // hence \"Flat\".
    QString expected = "Preset0=1 1 \\\"Flat\\\" 0 0";
    for (int i = 0; i < 62; ++i) expected += " 0.00";
    // The "\n" checks that nothing follows the 62nd band on the line.
    EXPECT_TRUE(ini.text().contains(expected + "\n")) << ini.text().toStdString();

    struct {
        double volume;
        const char* written;
    } volumes[] = {{2.05, "2.05"}, {-12.345678, "-12.3457"}, {0.0, "0"}, {3.0, "3"}};
    // Volumes use up to six significant digits without trailing zeros (-12.345678 gives
    // "-12.3457", 3.0 gives "3"), while bands keep two decimals, as -7.5 shows.
    for (const auto& v : volumes) EXPECT_EQ(FormatEqVolume(v.volume), QLatin1String(v.written));
    LV_PRESET_DATA p;
    p.values[2] = -7.5;
    EXPECT_TRUE(FormatEqPresetLine(p).contains(" -7.50 "));
}

TEST(EqStore, NamesOutsideAsciiRoundTripAndBadNamesAreRefused)
{
    IniFile ini;
    LV_PRESET_DATA p;
    p.name = QStringLiteral("Grüne Gitarre – 音");
    p.shown = true;
    p.values[40] = 4.25;
    // A second settings object on the same file gets the name back, characters outside ASCII
    // included, and the band at index 40.
    ASSERT_TRUE(SaveStoredEqPresets(ini.settings, {p}));
    QSettings again(ini.path, QSettings::IniFormat);
    const EqPresetList list = LoadStoredEqPresets(again);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, p.name);
    EXPECT_EQ(list[0].values[40], 4.25);

    struct {
        QString name;
        bool valid;
    } names[] = {{"Mine", true}, {QStringLiteral("Grüne"), true}, {"", false}, {"Say \"hi\"", false},
                 {"Tab\there", false}, {"New\nline", false}};
    // The stored line wraps the name in double quotes, and names that are empty or hold a quote,
    // tab or line break are refused.
    for (const auto& n : names) EXPECT_EQ(IsValidEqPresetName(n.name), n.valid) << n.name.toStdString();
}

TEST(EqStore, TwoWindowsKeepEachOthersPresets)
{
    IniFile ini;
    QSettings other(ini.path, QSettings::IniFormat);
    LV_PRESET_DATA a, b;
    a.name = "From A";
    b.name = "From B";
    // The second change, made through the other settings object, starts from the list holding A,
    // so B lands after it rather than replacing it.
    ASSERT_TRUE(ChangeStoredEqPresets(ini.settings, [&](EqPresetList& l) { l.push_back(a); return true; }));
    ASSERT_TRUE(ChangeStoredEqPresets(other, [&](EqPresetList& l) { l.push_back(b); return true; }));
    const EqPresetList list = LoadStoredEqPresets(ini.settings);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "From A");
    EXPECT_EQ(list[1].name, "From B");
}

TEST(EqStore, ProjectNumbersNeedExactly64)
{
    QString text;
    for (int i = 0; i < 64; ++i) text += i == 2 ? " 1.1" : " 0";
    // Exactly 64 space separated numbers, the two volumes and 62 bands; 1.1 comes back as
    // 1.100000023841858, the nearest float to 1.1, so values pass through single precision.
    const LV_PRESET_DATA p = ParseEqPresetValues(text);
    EXPECT_EQ(p.values[2], 1.100000023841858);
    EXPECT_EQ(p.name, "Flat");
    // 65 numbers, 63 numbers (the last " 0" cut off) and an empty text each give a default preset.
    for (const QString& bad : {text + " 0", text.left(text.size() - 2), QString()}) {
        const LV_PRESET_DATA q = ParseEqPresetValues(bad);
        EXPECT_EQ(q, LV_PRESET_DATA());
    }
}

// A missing key reads as all 18 checked; a shorter string is padded with '0', so "" gives 18
// zeros; a longer string comes back unchanged.
TEST(EqStore, CategorySelectionShorterThanEighteenIsPaddedHidden)
{
    IniFile ini;
    const struct {
        QVariant stored;  // null: no such key
        QString read;
    } rows[] = {
        {QVariant(), QString(18, '1')},
        {QString("1"), "1" + QString(17, '0')},
        {QString(""), QString(18, '0')},
        {QString(17, '1'), QString(17, '1') + "0"},
        {QString(18, '1') + "0", QString(18, '1') + "0"},
    };
    for (const auto& r : rows) {
        if (r.stored.isNull()) ini.settings.remove("EQProCategories/CategoriesPicked");
        else ini.settings.setValue("EQProCategories/CategoriesPicked", r.stored);
        EXPECT_EQ(StoredEqCategories(ini.settings), r.read) << r.stored.toString().toStdString();
    }
}

// A configuration file on a disk that is full: every change of the presets
// is refused, the file keeps what it held, and so does the settings object
// (no change waits in memory for a later write); with room again the next
// change is stored. Run in a namespace of its own with a small tmpfs, by
// AFullDiskKeepsTheStoredPresets.
TEST(EqStore, FullDiskChild)
{
    // The variable is set only when the parent test starts this one on the small disk; otherwise
    // the test is skipped.
    const QString disk = QString::fromLocal8Bit(qgetenv("LV_SMALL_DISK"));
    if (disk.isEmpty()) GTEST_SKIP() << "run by AFullDiskKeepsTheStoredPresets";
    const QString path = disk + "/Lorvane5.ini";
    QSettings settings(path, QSettings::IniFormat);
    EqPresetList stored;
    for (const char* name : {"Mine", "Also mine"}) {
        LV_PRESET_DATA p;
        ParseEqPresetLine(Line(name, 1.5), &p);
        stored.push_back(p);
    }
    ASSERT_TRUE(SaveStoredEqPresets(settings, stored));
    // The file's bytes after the good save, compared after each refused change.
    const QByteArray before = lvtest::ReadFileBytes(path);
    {
        QFile fill(disk + "/fill");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        // Writes 4 KiB blocks, flushing each, until a write or a flush fails, leaving the disk
        // with no room.
        while (fill.write(QByteArray(4096, 'x')) == 4096 && fill.flush()) {
        }
    }
    const struct {
        const char* name;
        std::function<bool(EqPresetList&)> change;
    } rows[] = {{"create", [](EqPresetList& l) { l.push_back(l.front()); l.back().name = "New"; return true; }},
                {"delete", [](EqPresetList& l) { l.pop_back(); return true; }},
                {"update", [](EqPresetList& l) { l.front().values[5] = 7; return true; }}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(ChangeStoredEqPresets(settings, row.change));
        EXPECT_EQ(lvtest::ReadFileBytes(path), before);
        // Loading through the same settings object still gives the two original presets, so a
        // refused change leaves nothing waiting in memory.
        const EqPresetList now = LoadStoredEqPresets(settings);
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(now[0].name, "Mine");
        EXPECT_EQ(now[1].name, "Also mine");
        EXPECT_EQ(now[0].values[5], stored[0].values[5]);
    }
    // With room again the create change succeeds, and a new reader of the file sees three presets.
    QFile::remove(disk + "/fill");
    EXPECT_TRUE(ChangeStoredEqPresets(settings, rows[0].change));
    QSettings reader(path, QSettings::IniFormat);
    EXPECT_EQ(LoadStoredEqPresets(reader).size(), 3u);
}

TEST(EqStore, AFullDiskKeepsTheStoredPresets)
{
    if (!lvtest::SmallDisksPossible()) GTEST_SKIP() << "this machine lets no test mount a small disk";
    // A 64 KiB disk, on which the child test is run by its full name.
    const lvtest::SmallDiskRun run = lvtest::RunTestOnSmallDisk(64 * 1024, "EqStore.FullDiskChild");
    EXPECT_TRUE(run.passed) << run.output();
}
