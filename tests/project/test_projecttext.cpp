// The project text writer: golden texts under a German locale and the round
// trip write, read, write.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "projectformat.h"
#include "projecttext.h"
#include "projecttextfixtures.h"

using namespace lvproject;

namespace {

// SetUpTestSuite runs once before the suite's tests and switches to a German locale, whose decimal
// comma would show in any number written through the locale; german keeps whether that worked.
class ProjectTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { german = UseGermanLocale(); }
    static bool german;
};
bool ProjectTextTest::german = false;

// The expected end of BareSong's text, its reals in six-decimal form.
const char* kBareTail =
    "Volume 50\n\nGUIWidth 1200\n\nGUIHeight 700\n\nXPos 100\n\nYPos 80\n\n"
    "Zoom -1.000000\n\nProgress_Indicator 12345.500000\n\nmusescore_path \"\"\n\n";

// The expected start of BareSong's text. The zoom_level line ends in a space before its newline,
// and the comparison is exact, so that space is part of the format.
QString bareHead()
{
    return QString("version 5.0\n"
                   "audio_file_path \"/home/u/Documents/Lorvane 5/project/Song-Copy000001.wav\"\n\n"
                   "master_pitch 0\n\nmaster_tempo 10000\n\nmaster_vr 0\n\n"
                   "master_eq \"Flat\"") +
           Zeros(63) + "0.000000\n\n" +
           "formant 1\n\nmaster_loopbypass 1\n\nperformance_transcribe 200\n\n"
           "highlight_positions -1.000000 -1.000000 3\n\n"
           "zoom_level -1.000000 30.500000 \n\n";
}

}  // namespace

TEST_F(ProjectTextTest, BareSongGivesTheFixedLinesOnly)
{
    // Without the German locale the golden comparisons still run, but they would not prove the
    // writer ignores the locale, so the test records a failure.
    EXPECT_TRUE(german) << "no German locale could be set up; the test runs in the C locale";
    EXPECT_EQ(QString::number(0.5, 'f', 1), "0.5");
    // The whole text must match character for character, empty lines between settings included.
    EXPECT_EQ(BuildProjectText(BareSong()), bareHead() + kBareTail);
}

TEST_F(ProjectTextTest, RichSongGolden)
{
    // The master equaliser starts at -1.5 and ends at 2.25; the round trip below reads 2.25 back
    // as band 63.
    QString eqMaster = "-1.500000 " + Zeros(62) + "2.250000\n\n";
    // Loop "Verse" has 6.0 as its third preset value, which the round trip reads back as
    // values[2].
    QString loopA = "loop \"Verse\" 2.000000 6.500000 100 8000 3 \"Custom\"" + Zeros(2) + "6.000000 " + Zeros(61) +
                    "4 2 0 80 110 5 0 1\n";
    QString loopB = "loop \"Solo line\" 10.000000 20.000000 0 10000 0 \"Flat\"" + Zeros(64) + "-1 0 1 100 100 0 1 0\n";
    // Markers are separated by one newline with an empty line after the last, loop lines follow
    // each other with no empty line, and the meta lines have none between them. Chord times are
    // written in their shortest form (12.5, 65, 1234.57) rather than with six decimals, and the
    // slash chord appears as "D|F#".
    QString expected =
        "version 5.0\n"
        "audio_file_path \"/home/u/Documents/Lorvane 5/project/Song-Copy000001.wav\"\n\n"
        "master_pitch -250\n\nmaster_tempo 7550\n\nmaster_vr 12\n\n"
        "master_eq \"Bass 'Boost'\"" +
        eqMaster +
        "formant 0\n\nmaster_loopbypass 0\n\nperformance_transcribe 203\n\n"
        "highlight_positions 1.250000 3.500000 2\n\n"
        "zoom_level -1.000000 30.500000 \n\n"
        "marker \"Intro\" 0.500000\n" +
        QString::fromUtf8("marker \"Br\xc3\xbc" "cke\" 42.125000\n\n") + loopA + loopB +
        "Volume 77\n\nGUIWidth 1200\n\nGUIHeight 700\n\nXPos 100\n\nYPos 80\n\n"
        "Zoom -1.000000\n\nProgress_Indicator 12345.500000\n\n"
        "source_figures 320 24 5000000000\n\n"
        "chords_list 0:N 12.5:D|F# 65:Am7 1234.57:G\n" +
        QString::fromUtf8("meta_title \"S\xc3\xb6ng \xe2\x80\x93 \xc3\x9c" "ber\"\n"
                          "meta_artist \"\xc3\x85sa\"\n") +
        "meta_album \"Album\"\nmeta_comment \"tab here\"\nmeta_genre \"Rock\"\nmeta_year \"0\"\nmeta_track \"7\"\n"
        "musescore_path \"/home/u/score.mscz\"\n\n"
        "kelvo_rin_pagecount 3\n"
        "kelvo_rin_textblock_begin 1\nfirst line\nsecond line\nthird line\nkelvo_rin_textblock_end\n";
    EXPECT_EQ(BuildProjectText(RichSong()), expected);
}

TEST_F(ProjectTextTest, WriteReadWriteIsIdentical)
{
    // Write, read in File mode, write again: the two texts must be identical, so the reader
    // recovers everything the writer puts out.
    for (const ProjectState& state : {BareSong(), RichSong()}) {
        const QString first = BuildProjectText(state);
        const ProjectReading read = ReadProjectText(first, ProjectReadMode::File);
        EXPECT_EQ(read.version, 5.0);
        EXPECT_EQ(BuildProjectText(read.state), first);
    }
    const ProjectReading rich = ReadProjectText(BuildProjectText(RichSong()), ProjectReadMode::File);
    ASSERT_EQ(rich.state.chords.size(), 4);
    // The "D|F#" written in the text comes back as the name "D/F#".
    EXPECT_EQ(rich.state.chords[1].name(), "D/F#");
    EXPECT_DOUBLE_EQ(rich.state.chords[3].time(), 1234.57);
    ASSERT_EQ(rich.state.loops.size(), 2);
    EXPECT_TRUE(rich.state.loops[0].showDetails);
    EXPECT_EQ(rich.state.loops[0].preset.values[2], 6.0);
    // The page count line and the text block.
    EXPECT_EQ(rich.state.companionLines.size(), 2);
    EXPECT_EQ(rich.state.masterEq.values[63], 2.25);
    EXPECT_EQ(rich.state.source.bytes, 5000000000LL);
    EXPECT_EQ(rich.state.source.bits, 24);
    // The song's file belongs to the project, not to an undo step.
    EXPECT_FALSE(ReadProjectText(BuildProjectText(RichSong()), ProjectReadMode::Snapshot).state.source.known());
}

TEST_F(ProjectTextTest, QuotedValuesNeverBreakTheLine)
{
    struct Row {
        // Quoted wraps the value in double quotes, turns each inner double quote into a single
        // quote and each newline, carriage return and tab into a space. "two\nlines\r\n" therefore
        // ends in two spaces, and an empty value gives just the two quotes.
        QString in, out;
    } rows[] = {{"plain", "\"plain\""},
                {"say \"hi\"", "\"say 'hi'\""},
                {"two\nlines\r\n", "\"two lines  \""},
                {"a\tb", "\"a b\""},
                {"", "\"\""}};
    for (const Row& r : rows) {
        EXPECT_EQ(ProjectFormat::Quoted(r.in), r.out) << r.in.toStdString();
        // HasForbiddenCharacters must be true exactly when quoting changed the content, found by
        // comparing the input with the output stripped of its outer quotes.
        EXPECT_EQ(ProjectFormat::HasForbiddenCharacters(r.in), r.in != r.out.mid(1, r.out.size() - 2));
    }
}

TEST_F(ProjectTextTest, NumbersAreReadAsTheyStart)
{
    struct Row {
        const char* field;
        double real;
        int integer;
    } rows[] = {{"12.5", 12.5, 12},   {"-3.000000", -3, -3}, {"7abc", 7, 7},        {"", 0, 0},
                {"abc", 0, 0},        {"+4", 4, 4},          {"1e3", 1000, 1},      {"1,5", 1, 1},
                {"99999999999", 99999999999.0, 2147483647},   {"-", 0, 0},          {"1e999", 0, 1},
                {"-0.000000", 0, 0},  {"1234.567890", 1234.56789, 1234},        {"0.1", 0.1, 0},
                {"12345678901234567890", 12345678901234567890.0, 2147483647}};
    for (const Row& r : rows) {
        const QString field = QString::fromLatin1(r.field);
        // EXPECT_DOUBLE_EQ compares within a few units in the last place and treats -0.0 and 0.0
        // as equal.
        EXPECT_DOUBLE_EQ(ProjectFormat::ReadReal(field), r.real) << r.field;
        EXPECT_EQ(ProjectFormat::ReadInteger(field), r.integer) << r.field;
    }
}

TEST_F(ProjectTextTest, RealsAreWrittenAsFixedSixDecimals)
{
    // The list covers rounding at the seventh decimal, tiny negatives that print as "-0.000000"
    // under printf, large magnitudes and a sum that is not exactly 0.3.
    const double values[] = {0.0, 0.5, -3.0, 1234.5678, -0.0000004, -0.0000006, 999999999.999999, 1e9, -2.5e12,
                             0.1 + 0.2, 65.0, 1e-7, 123456.1234565};
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.6f", v);
        // Under the German locale snprintf writes a decimal comma; replacing it gives the C form
        // that Real must produce.
        const QString e = QString::fromLatin1(expected).replace(',', '.');
        EXPECT_EQ(ProjectFormat::Real(v), e) << v;
    }
}

TEST_F(ProjectTextTest, RealsReadBackExactlyAsWritten)
{
    QRandomGenerator rng(7);
    for (int i = 0; i < 20000; ++i) {
        // A value in (-0.5, 0.5) scaled by 10 to a power from 0 to 9, so magnitudes reach about
        // 5e8.
        const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(10));
        const QString written = ProjectFormat::Real(v);
        EXPECT_EQ(ProjectFormat::ReadReal(written), written.toLatin1().toDouble()) << v;  // C locale
    }
}
