// The project reader: the fixture set of project files in the current and
// every older form, lines without their values, and a mutation run.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <QRandomGenerator>

#include "projectformat.h"
#include "projecttext.h"
#include "overlayprojectlines.h"
#include "projecttextfixtures.h"
#include "testsupport.h"

using namespace lvproject;

namespace {

// Writes the given bytes to a file of that name in a shared temporary folder, loads it back
// through LoadProjectFile and reads the text in File mode, so every case passes through the same
// loading step as a project on disk. Opening the file for writing truncates it, so a name used
// again simply replaces the earlier content. A failed open or load only records a failure, and the
// read then runs on whatever text came back.
ProjectReading readFile(const QString& name, const QByteArray& bytes)
{
    // The static local means the folder is made once per test program and every call puts its
    // files in the same place.
    static const QString dir = lvtest::MakeTempDir("fixtures");
    const QString path = dir + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QString text;
    EXPECT_TRUE(LoadProjectFile(path, &text));
    return ReadProjectText(text, ProjectReadMode::File);
}

}  // namespace

// Each row builds a file with an audio line, an empty line and one old-style loop line of the
// given number of fields. The values common to all forms (label aside) must come out the same,
// while the fields that only some forms carry must show their defaults in the shorter forms.
TEST(ProjectReader, LegacyLoopForms)
{
    // Expected values per form: with 10 fields the trainer range is 0 to 10000 with trainer bypass
    // on, and bypass is off; the 15 and 16 field forms carry bypass and a trainer range of 90 to
    // 120; only the 16 field form names a preset other than "Flat". The two 80 field rows differ
    // only by their version line and expect the same values.
    struct Row {
        const char* name;
        QString header;
        int fields;
        const char* label;
        int vocalReduction;
        bool bypass;
        int trainerStart, trainerEnd;
        bool trainerBypass;
        QString presetName;
        double value1;
    } rows[] = {
        {"v3-10.lvp", "", 10, "A", 7, false, 0, 10000, true, "Flat", 0},
        {"v3-15.lvp", "", 15, "B", 7, true, 90, 120, false, "Flat", 1},
        {"v3-16.lvp", "", 16, "C", 7, true, 90, 120, false, "Rock", 1},
        {"v5-80.lvp", "version 5.0\n", 80, "D", 7, false, 90, 120, false, "Flat", 0},
        {"v3-80.lvp", "", 80, "D", 7, false, 90, 120, false, "Flat", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The header is empty for the rows without a version line, so those files start with the
        // audio line.
        const QByteArray bytes = (r.header + "audio_file_path \"x.wav\"\n\n" + LegacyLoopLine(r.fields) + "\n").toUtf8();
        const ProjectReading read = readFile(r.name, bytes);
        ASSERT_EQ(read.state.loops.size(), 1);
        const LoopRecord& loop = read.state.loops[0];
        EXPECT_EQ(loop.label, r.label);
        EXPECT_DOUBLE_EQ(loop.start, 1.5);
        EXPECT_DOUBLE_EQ(loop.end, 4.25);
        EXPECT_EQ(loop.pitch, 200);
        EXPECT_EQ(loop.tempo, 9000);
        EXPECT_EQ(loop.vocalReduction, r.vocalReduction);
        EXPECT_EQ(loop.count, 3);
        EXPECT_EQ(loop.delay, 2);
        EXPECT_EQ(loop.bypass, r.bypass);
        EXPECT_EQ(loop.trainerStart, r.trainerStart);
        EXPECT_EQ(loop.trainerEnd, r.trainerEnd);
        EXPECT_EQ(loop.trainerBypass, r.trainerBypass);
        EXPECT_EQ(loop.preset.name, r.presetName);
        // Band 1 of the loop's preset is 1 in the 15 and 16 field forms and 0 in the others.
        EXPECT_EQ(loop.preset.values[1], r.value1);
        // Only the 80 field form sets showDetails.
        EXPECT_EQ(loop.showDetails, r.fields == 80);
    }
}

// An old loop line whose equaliser field does not hold exactly 64 numbers
// keeps its loop with a flat preset (no values shifted into the wrong bands),
// and the lines after it are read as usual.
TEST(ProjectReader, OldLoopEqualiserFieldOfOtherThan64NumbersIsFlat)
{
    struct Row {
        const char* name;
        int count;  // numbers in the quoted field
        const char* extra;
    } rows[] = {{"eq63", 63, ""}, {"eq65", 65, ""}, {"eq0", 0, ""}, {"eq64-words", 64, " x y"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QString values;
        // The numbers cycle through 1 to 5 (i = 0 gives "1", i = 4 gives "5", i = 5 gives "1"
        // again), so any of them taken into a band would make the flat check below fail.
        for (int i = 0; i < r.count; ++i) values += (i ? " " : "") + QString::number(i % 5 + 1);
        values += r.extra;
        // The number right after the quoted equaliser field is the count that must read as 3. The
        // marker and Volume lines after the loop prove that reading goes on normally past the bad
        // field.
        const QByteArray bytes = ("audio_file_path \"x.wav\"\n\nloop \"B\" 1.5 4.25 200 9000 7 \"" + values +
                                  "\" 3 2 1 90 120 5 0\nmarker \"after\" 5.5\nVolume 40\n")
                                     .toUtf8();
        const ProjectReading read = readFile(QString(r.name) + ".lvp", bytes);
        ASSERT_EQ(read.state.loops.size(), 1);
        const LoopRecord& loop = read.state.loops[0];
        EXPECT_EQ(loop.count, 3);
        EXPECT_EQ(loop.preset.name, "Flat");
        // Every band must be zero, not only the ones past the given numbers.
        for (double v : loop.preset.values) EXPECT_EQ(v, 0.0);
        ASSERT_EQ(read.state.markers.size(), 1);
        EXPECT_EQ(read.state.volume, 40);
    }
}

// Under the version 5 rules "master_loopbypass 1" means loops on, while in a file with no version
// line "1" means loops off. A version 5 "master_eq" line is a quoted name followed by 64 numbers;
// one number short, its values are not taken. The older "master_eq_values" line carries 64 numbers
// and no name, so the name stays empty. CRLF line endings and a leading UTF-8 byte order mark must
// read as plain lines do.
TEST(ProjectReader, OlderAndCurrentLinesAsEachFormMeansThem)
{
    // Sixty-four values with only the last one nonzero, so band 63 shows whether the line's
    // numbers were taken.
    const QString eq64 = Zeros(63) + "1.500000";
    struct Row {
        const char* name;
        QByteArray bytes;
        bool loopsOn;
        QString eqName;
        double eqLast;
    } rows[] = {
        {"v5-bypass1", "version 5.0\nmaster_loopbypass 1\n", true, "Flat", 0},
        {"v5-bypass0", "version 5.0\nmaster_loopbypass 0\n", false, "Flat", 0},
        {"v3-bypass1", "master_loopbypass 1\n", false, "Flat", 0},
        {"v3-bypass0", "master_loopbypass 0\n", true, "Flat", 0},
        {"v5-eq66", ("version 5.0\nmaster_eq \"Flat\"" + eq64 + "\n").toUtf8(), true, "Flat", 1.5},
        {"v5-eq65", ("version 5.0\nmaster_eq \"Flat\"" + Zeros(62) + "1.5\n").toUtf8(), true, "Flat", 0},
        {"v3-eq65", ("master_eq_values " + eq64 + "\n").toUtf8(), true, "", 1.5},
        {"v5-crlf", ("version 5.0\r\nmaster_loopbypass 0\r\n\r\nmaster_eq \"Flat\"" + eq64 + "\r\n").toUtf8(), false,
         "Flat", 1.5},
        {"bom", "\xef\xbb\xbfversion 5.0\nmaster_loopbypass 0\n", false, "Flat", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The bytes go to disk raw, so the CRLF and byte order mark rows test the loading step as
        // well as the reader.
        const ProjectReading read = readFile(r.name, r.bytes);
        EXPECT_EQ(read.state.loopsOn, r.loopsOn);
        EXPECT_EQ(read.state.masterEq.name, r.eqName);
        EXPECT_EQ(read.state.masterEq.values[63], r.eqLast);
    }
}

// Every key below appears with its value missing, too few fields or an unusable value. Only the
// marker with both a label and a position is kept; the two-field highlight line and the bare pitch
// line leave no key behind; neither the bare Volume line nor 250 leaves a volume other than 100;
// the three-number loop line gives no loop; progress -5 ends at 0; "1999a" keeps its leading
// digits as the year. The first chords_list line yields nothing, and "C|E" on the later one reads
// back named "C/E".
TEST(ProjectReader, LinesWithoutTheirFieldsAreSkipped)
{
    const QByteArray bytes = "version\nversion 5.0\nmarker\nmarker \"m\"\nmarker \"ok\" 3.5\n"
                             "highlight_positions 1.0 2.0\nVolume\nVolume 250\nmaster_pitch\n"
                             "loop \"short\" 1 2 3\nchords_list 12.5 12.5:D:7\nProgress_Indicator -5\n"
                             "chords_list 3:C|E\nGUIWidth\nmeta_year\nmeta_year 1999a\n";
    const ProjectReading read = readFile("missing.lvp", bytes);
    // The bare "version" line is skipped, so the version comes from the second line.
    EXPECT_EQ(read.version, 5.0);
    ASSERT_EQ(read.state.markers.size(), 1);
    EXPECT_EQ(read.state.markers[0].label, "ok");
    EXPECT_FALSE(read.has("highlight_positions"));
    EXPECT_EQ(read.state.volume, 100);
    EXPECT_FALSE(read.has("master_pitch"));
    EXPECT_TRUE(read.state.loops.isEmpty());
    ASSERT_EQ(read.state.chords.size(), 1);
    EXPECT_EQ(read.state.chords[0].name(), "C/E");
    EXPECT_EQ(read.state.progress, 0.0);
    EXPECT_EQ(read.state.tags.year, "1999");
    // The file names version 5.0 and geometry is only taken above it, so the bare GUIWidth line
    // cannot make it apply.
    EXPECT_FALSE(read.geometryApplies);
}

TEST(ProjectReader, CompanionLinesAndTextBlocks)
{
    // unknown_key comes before any companion line; the "kelvorin2lv " line carries a companion
    // line behind a prefix; the text block holds an empty line and a quoted word; after_block
    // follows the block.
    const QByteArray bytes = "version 5.0\nunknown_key 1\nkelvo_rin_x 1 2\n"
                             "kelvorin2lv kelvo_rin_pagecount 3\n"
                             "kelvo_rin_textblock_begin\nline one\n\nline \"three\"\nkelvo_rin_textblock_end\n"
                             "after_block 2\n";
    const ProjectReading file = readFile("companion.lvp", bytes);
    // In File mode only three companion lines survive: the first line with the companion's prefix,
    // the prefixed page count and the whole text block; unknown_key and after_block are not among
    // them.
    ASSERT_EQ(file.state.companionLines.size(), 3);
    // In a file the "kelvorin2lv " prefix is removed and the rest kept as one companion line.
    EXPECT_EQ(file.state.companionLines[1], "kelvo_rin_pagecount 3");
    // The block is kept as one entry, its lines joined with "\n", the empty line and the double
    // quotes inside it unchanged.
    EXPECT_EQ(file.state.companionLines[2],
              "kelvo_rin_textblock_begin\nline one\n\nline \"three\"\nkelvo_rin_textblock_end");
    // A snapshot keeps every non-empty line from the first companion line on,
    // and a text block whole, as a file does (its empty line too).
    const ProjectReading snap = ReadProjectText(QString::fromUtf8(bytes), ProjectReadMode::Snapshot);
    // In a snapshot the prefixed line keeps its prefix and after_block is kept too; the block
    // entry is taken from the file reading, so both modes must produce the identical block.
    EXPECT_EQ(snap.state.companionLines,
              QStringList({"kelvo_rin_x 1 2", "kelvorin2lv kelvo_rin_pagecount 3", file.state.companionLines[2],
                           "after_block 2"}));
}

// Lines of a companion text block that look like settings are the
// companion's text: neither a file nor an undo snapshot reads them, and the
// block comes back whole.
TEST(ProjectReader, TextBlockLinesAreNeverSettings)
{
    // The block holds lines shaped like Volume, master_tempo, audio_file_path and chords_list
    // settings. It has no final newline, so it can be compared directly with a companion line
    // entry.
    const QString block = "kelvo_rin_textblock_begin 1\nVolume up at the chorus\nmaster_tempo 5000\n"
                          "audio_file_path \"/etc/passwd\"\n\nchords_list 0:X\nkelvo_rin_textblock_end";
    // The real settings come before the companion lines: tempo 8000, volume 70 and the audio path.
    const QString text = "version 5.0\naudio_file_path \"/p/a.wav\"\n\nmaster_tempo 8000\n\nVolume 70\n\n"
                         "kelvo_rin_pagecount 1\n" + block + "\n";
    for (ProjectReadMode mode : {ProjectReadMode::File, ProjectReadMode::Snapshot}) {
        const ProjectReading read = ReadProjectText(text, mode);
        // Tempo stays 8000, not the 5000 inside the block, and no chord comes from the block's
        // chords_list line.
        EXPECT_EQ(read.state.masterTempo, 8000) << int(mode);
        EXPECT_EQ(read.state.volume, 70) << int(mode);
        EXPECT_TRUE(read.state.chords.isEmpty()) << int(mode);
        EXPECT_EQ(read.state.companionLines, QStringList({"kelvo_rin_pagecount 1", block})) << int(mode);
        // Writing the state again must end with the block exactly as read, followed by one
        // newline.
        EXPECT_TRUE(BuildProjectText(read.state).endsWith(block + "\n")) << int(mode);
    }
    // Checked only in File mode, because a snapshot does not take the audio path.
    EXPECT_EQ(ReadProjectText(text, ProjectReadMode::File).state.audioPath, "/p/a.wav");
}

// Hostile numbers and names in project lines: a second audio line, chord
// names holding ":", window geometry and loop values far out of range,
// equaliser volumes of +120 dB.
TEST(ProjectReader, HostileValuesAreKeptInRange)
{
    QString eq;
    // The first two values are 120, the third 99, the other 61 are zero, each followed by a space.
    for (int i = 0; i < 64; ++i) eq += i < 2 ? "120.000000 " : i == 2 ? "99.000000 " : "0.000000 ";
    // After the equaliser values come the count 3, a delay of 99999999, a zero, then INT_MAX and
    // INT_MIN for the trainer start and end, INT_MAX again and two zeros.
    const QString loop = "loop \"L\" 1.000000 2.000000 0 10000 0 \"Loud\"" + eq +
                         "3 99999999 0 2147483647 -2147483648 2147483647 0 0\n";
    // The master_eq line uses the trimmed values, with no trailing space before its newline. Of
    // the two audio lines only the first may count. Volume and window values of plus or minus
    // 1e300 test clamping, and the 5.1 version line lets the geometry apply.
    const QString text = "version 5.1\naudio_file_path \"/p/own.wav\"\n\naudio_file_path \"/etc/passwd\"\n\n"
                         "master_eq \"Loud\"" + eq.trimmed() + "\n\n" + loop +
                         "Volume 1e300\n\nGUIWidth 1e300\n\nGUIHeight 1e300\n\nXPos 1e300\n\nYPos -1e300\n\n"
                         "chords_list 0:N 1.5:C:maj7 3:Am\n";
    const ProjectReading read = ReadProjectText(text, ProjectReadMode::File);
    EXPECT_EQ(read.state.audioPath, "/p/own.wav") << "the first audio line names the audio";
    // The first two master entries are limited to kMaxEqVolumeDb, the third to kMaxEqBandDb.
    EXPECT_EQ(read.state.masterEq.values[0], kMaxEqVolumeDb);
    EXPECT_EQ(read.state.masterEq.values[1], kMaxEqVolumeDb);
    EXPECT_EQ(read.state.masterEq.values[2], kMaxEqBandDb);
    ASSERT_EQ(read.state.loops.size(), 1);
    EXPECT_EQ(read.state.loops[0].preset.values[0], kMaxEqVolumeDb);
    EXPECT_EQ(read.state.loops[0].delay, kMaxLoopDelaySeconds);
    EXPECT_EQ(read.state.loops[0].trainerStart, kMaxTrainerPercent);
    EXPECT_EQ(read.state.loops[0].trainerEnd, -kMaxTrainerPercent);
    EXPECT_EQ(read.state.volume, 100);
    // X, width and height are clamped to 1000000 and Y to -1000000, in QRect's order of x, y,
    // width, height.
    EXPECT_EQ(read.state.geometry, QRect(1000000, -1000000, 1000000, 1000000));
    ASSERT_EQ(read.state.chords.size(), 3);
    // "1.5:C:maj7" is split at its first colon only: the time is 1.5 and the later colon stays in
    // the name.
    EXPECT_EQ(read.state.chords[1].name(), "C:maj7");
    EXPECT_EQ(read.state.chords[1].time(), 1.5);
    // Written and read again, the chord keeps its name.
    EXPECT_EQ(ReadProjectText(BuildProjectText(read.state), ProjectReadMode::File).state.chords[1].name(), "C:maj7");
}

// Every number of the project text as a damaged or hostile file holds it:
// no number, infinities, the largest doubles and the int bounds. What the
// reader hands on is finite and within the field's range, so that nothing
// that uses it (the chart's zoom, the engine's byte offsets) overflows; the
// sanitizer stage runs this too.
TEST(ProjectReader, HostileNumbersOfEveryFieldAreKeptInRange)
{
    // Values that no field accepts as they are: not-a-number in two spellings, both infinities,
    // the largest doubles and one that overflows to infinity when parsed, numbers just past the
    // 32-bit bounds, one below the 64-bit minimum, a subnormal and a negative zero.
    const QStringList values{"nan", "NaN", "inf", "-inf", "1e308", "-1e308", "1.7976931348623157e308", "1e309",
                             "-2147483648", "2147483648", "-9223372036854775809", "1e-320", "-0"};
    struct Field {
        QString line;  // %1 stands for the value
        const char* key;
    } fields[] = {
        {"version %1", "version"},
        {"master_pitch %1", "master_pitch"},
        {"master_tempo %1", "master_tempo"},
        {"master_vr %1", "master_vr"},
        {"performance_transcribe %1", "performance_transcribe"},
        {"highlight_positions %1 2.000000 3", "highlight_positions"},
        {"highlight_positions 1.000000 %1 3", "highlight_positions"},
        {"highlight_positions 1.000000 2.000000 %1", "highlight_positions"},
        {"zoom_level %1 10.000000", "zoom_level"},
        {"zoom_level 10.000000 %1", "zoom_level"},
        {"marker \"M\" %1", "marker"},
        {"Volume %1", "Volume"},
        {"GUIWidth %1", "GUIWidth"},
        {"XPos %1", "XPos"},
        {"Zoom %1", "Zoom"},
        {"Progress_Indicator %1", "Progress_Indicator"},
        {"source_figures %1 16 1000", "source_figures"},
        {"source_figures 128 %1 1000", "source_figures"},
        {"source_figures 128 16 %1", "source_figures"},
        {"chords_list 0:N %1:C", "chords_list"},
        {"meta_year %1", "meta_year"},
    };
    // Gathers every real-valued field of the state, including each marker's position and each
    // chord's time, and fails on the first that is not finite.
    const auto finite = [](const ProjectState& s) {
        QList<double> reals{s.selectionStart, s.selectionEnd, s.viewSpan, s.viewCentre, s.zoom, s.progress};
        for (const MarkerRecord& m : s.markers) reals << m.position;
        for (const ChordEntry& c : s.chords) reals << c.time();
        for (double v : reals)
            if (!std::isfinite(v)) return false;
        return true;
    };
    // 21 field forms times 13 values gives 273 reads, each followed by a write and a second read.
    for (const Field& f : fields) {
        for (const QString& value : values) {
            // QString::arg puts the value in place of %1; in the "version" row the line becomes a
            // second version line after "version 5.1".
            const QString line = f.line.arg(value);
            SCOPED_TRACE(line.toStdString());
            const ProjectReading r =
                ReadProjectText("version 5.1\naudio_file_path \"/p/a.wav\"\n\n" + line + "\n", ProjectReadMode::File);
            const ProjectState& s = r.state;
            EXPECT_TRUE(std::isfinite(r.version));
            EXPECT_TRUE(finite(s));
            // Spans and edges: -1 for none, otherwise within the longest song.
            for (double span : {s.selectionStart, s.selectionEnd, s.viewSpan, s.zoom}) {
                // Exactly -1 marks "none"; any other value must lie between 0 and
                // kLongestSongSeconds.
                EXPECT_TRUE(span == -1 || (span >= 0 && span <= kLongestSongSeconds)) << span;
            }
            EXPECT_GE(s.viewCentre, 0);
            EXPECT_LE(s.viewCentre, kLongestSongSeconds);
            EXPECT_GE(s.progress, 0);
            EXPECT_LE(s.progress, 1e15);
            EXPECT_GE(s.volume, 0);
            EXPECT_LE(s.volume, 100);
            EXPECT_GE(s.source.bitrateKbps, 0);
            EXPECT_GE(s.source.bits, 0);
            EXPECT_LE(s.source.bytes, qint64(1e18));
            // Written and read again, the state stays as it was read.
            const ProjectState again = ReadProjectText(BuildProjectText(s), ProjectReadMode::File).state;
            EXPECT_TRUE(finite(again));
            EXPECT_NEAR(again.zoom, s.zoom, 1e-6);
            EXPECT_NEAR(again.viewSpan, s.viewSpan, 1e-6);
            EXPECT_EQ(again.masterPitch, s.masterPitch);
            EXPECT_EQ(again.masterTempo, s.masterTempo);
            EXPECT_EQ(again.selectionChannel, s.selectionChannel);
            EXPECT_EQ(again.source.bytes, s.source.bytes);
        }
    }
}

TEST(ProjectReader, SnapshotLeavesFileViewAndWindowLinesOut)
{
    // RichSong with a window geometry added, so the snapshot has GUIWidth and position lines to
    // leave out.
    ProjectState s = RichSong();
    s.geometry = QRect(5, 6, 700, 500);
    const ProjectReading snap = ReadProjectText(BuildProjectText(s), ProjectReadMode::Snapshot);
    EXPECT_TRUE(snap.state.audioPath.isEmpty());
    EXPECT_FALSE(snap.has("zoom_level"));
    EXPECT_FALSE(snap.has("Zoom"));
    EXPECT_FALSE(snap.has("GUIWidth"));
    EXPECT_TRUE(snap.state.museScorePath.isEmpty());
    // The song's own content stays in a snapshot: both loops and the master tempo 7550.
    EXPECT_EQ(snap.state.loops.size(), 2);
    EXPECT_EQ(snap.state.masterTempo, 7550);
}

TEST(ProjectReader, GeometryIsTakenOnlyAboveVersionFive)
{
    // GUIWidth, GUIHeight, XPos, YPos become QRect(XPos, YPos, GUIWidth, GUIHeight), as the 5.1
    // case checks.
    const QByteArray geometry = "GUIWidth 800\nGUIHeight 600\nXPos 10\nYPos 20\n";
    EXPECT_FALSE(readFile("g50.lvp", "version 5.0\n" + geometry).geometryApplies);
    const ProjectReading g51 = readFile("g51.lvp", "version 5.1\n" + geometry);
    EXPECT_TRUE(g51.geometryApplies);
    EXPECT_EQ(g51.state.geometry, QRect(10, 20, 800, 600));
}

// The project's own version is its first version line's, compared with
// this program's number by number; a number too large to read is newer. A
// newer file is read by the current rules (loops on with "1"), and its
// window geometry applies.
TEST(ProjectReader, VersionsCompareNumberByNumber)
{
    // Ten thousand nines, a version number too long to read as a number.
    const QString digits(10000, '9');
    const struct {
        const char* name;
        QString lines;
        bool newer;
        QString shown;  // the version as the file names it
    } rows[] = {
        {"5.0.1", "version 5.0.1\n", true, "5.0.1"},
        {"6.0 then 5.0", "version 6.0\nmaster_pitch 100\nversion 5.0\n", true, "6.0"},
        {"5.0 then 6.0", "version 5.0\nmaster_pitch 100\nversion 6.0\n", false, "5.0"},
        {"10,000 digits", "version " + digits + "\n", true, digits},
        {"1e309", "version 1e309\n", true, "1e309"},
        {"5.10", "version 5.10\n", true, "5.10"},
        {"10.0", "version 10.0\n", true, "10.0"},
        {"5.0", "version 5.0\n", false, "5.0"},
        {"5", "version 5\n", false, "5"},
        {"5.0.0", "version 5.0.0\n", false, "5.0.0"},
        {"05.00", "version 05.00\n", false, "05.00"},
        {"4.9", "version 4.9\n", false, "4.9"},
        {"4.99.9", "version 4.99.9\n", false, "4.99.9"},
        {"1e2", "version 1e2\n", true, "1e2"},
        {"no number", "version beta\n", false, "beta"},
        {"no version line", "master_pitch 100\n", false, ""},
    };
    // Both "master_loopbypass 1" and a geometry follow each version, so loopsOn shows which
    // version's rules were used and geometryApplies shows whether the version was taken as newer.
    const QByteArray rest = "master_loopbypass 1\nGUIWidth 800\nGUIHeight 600\nXPos 10\nYPos 20\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ProjectReading read = readFile("v.lvp", row.lines.toUtf8() + rest);
        EXPECT_EQ(read.newerVersion, row.newer);
        EXPECT_EQ(read.versionText, row.shown);
        // The file's own comparison must agree with calling CompareProjectVersions on the shown
        // text against the program's version.
        EXPECT_EQ(CompareProjectVersions(row.shown, ProjectTextVersion()) > 0, row.newer);
        EXPECT_TRUE(std::isfinite(read.version));
        // Loops are expected on exactly when the version text compares at least equal to 5.0; with
        // no version line the older rules apply and "1" means off.
        const bool current = !row.shown.isEmpty() && CompareProjectVersions(row.shown, "5.0") >= 0;
        EXPECT_EQ(read.state.loopsOn, current) << "the rules of the version read";
        // Geometry applies only to newer files; with the program writing version 5.0, that is the
        // same rule as "above version five".
        EXPECT_EQ(read.geometryApplies, row.newer);
    }
    // What this program writes is its own version, and not newer.
    const ProjectReading own = ReadProjectText(BuildProjectText(RichSong()), ProjectReadMode::File);
    EXPECT_EQ(own.versionText, ProjectTextVersion());
    EXPECT_FALSE(own.newerVersion);
    EXPECT_TRUE(BuildProjectText(RichSong()).startsWith("version " + ProjectTextVersion() + "\n"));
    EXPECT_EQ(CompareProjectVersions("5.0.1", "5.0"), 1);
    EXPECT_EQ(CompareProjectVersions("5.0", "5.0.1"), -1);
    // CompareProjectVersions returns 1, -1 or 0, and "1e309" counts as newer than even ten
    // thousand nines.
    EXPECT_EQ(CompareProjectVersions("1e309", digits), 1);
    EXPECT_EQ(CompareProjectVersions(digits, digits), 0);
}

// Dropped, doubled and truncated fields, random bytes and a 1 MB line: the
// reader never crashes and never reads past a line (the sanitizer stage runs
// this too).
TEST(ProjectReader, MutationRunNeverCrashes)
{
    // RichSong's text plus one old loop line in each of the 10, 15 and 16 field forms, as the
    // lines every mutation starts from.
    const QString base = BuildProjectText(RichSong()) + LegacyLoopLine(10) + "\n" + LegacyLoopLine(15) + "\n" +
                         LegacyLoopLine(16) + "\n";
    const QStringList lines = base.split('\n');
    // A fixed seed, so every run makes the same mutations.
    QRandomGenerator rng(20261212);
    int read = 0;
    for (int round = 0; round < 400; ++round) {
        QStringList mutated = lines;
        // Four mutations per round, each on a random line whose fields are split at spaces, so a
        // quoted value holding spaces is split too.
        for (int m = 0; m < 4; ++m) {
            const int i = int(rng.bounded(mutated.size()));
            QStringList fields = mutated[i].split(' ');
            const int f = fields.isEmpty() ? 0 : int(rng.bounded(fields.size()));
            // Six kinds: drop a field, double it, cut it short, insert 0 to 39 random bytes, cut
            // the whole line short, or insert a lone double quote.
            switch (rng.bounded(6)) {
            case 0: if (!fields.isEmpty()) fields.removeAt(f); break;
            case 1: if (!fields.isEmpty()) fields.insert(f, fields[f]); break;
            case 2: if (!fields.isEmpty()) fields[f].truncate(int(rng.bounded(fields[f].size() + 1))); break;
            case 3: {
                QByteArray junk(int(rng.bounded(40)), '\0');
                // Each byte is taken as Latin-1, so all 256 values, NUL and control characters
                // included, reach the reader as characters.
                for (char& c : junk) c = char(rng.bounded(256));
                fields.insert(f, QString::fromLatin1(junk));
                break;
            }
            // The continue skips the join below, which would otherwise overwrite the cut line with
            // its uncut fields.
            case 4: mutated[i].truncate(int(rng.bounded(mutated[i].size() + 1))); continue;
            default: fields.insert(f, "\""); break;
            }
            mutated[i] = fields.join(' ');
        }
        // Round 0 adds a loop line whose quote never closes around 1048576 'x' characters; round 1
        // adds a chords_list line of 262144 entries.
        if (round == 0) mutated.insert(3, "loop \"" + QString(1 << 20, 'x'));
        if (round == 1) mutated.insert(3, "chords_list" + QString(" 1:C").repeated(1 << 18));
        // Even rounds start with a UTF-8 byte order mark.
        const QString text = (round % 2 ? QString() : QString("\xef\xbb\xbf")) + mutated.join('\n');
        for (ProjectReadMode mode : {ProjectReadMode::File, ProjectReadMode::Snapshot}) {
            const ProjectReading r = ReadProjectText(text, mode);
            // The state read is written again, so the writer also meets whatever the damaged text
            // produced.
            BuildProjectText(r.state);
            ++read;
        }
    }
    // 400 rounds times two modes: every read and write returned.
    EXPECT_EQ(read, 800);
}
