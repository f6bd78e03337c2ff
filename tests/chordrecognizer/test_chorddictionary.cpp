// The chord dictionary: built-in entries, names in both syntaxes, normalised
// profiles, chord notes, and "chord.dict" files found along VAMP_PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "chorddictionary.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

using namespace chordrec;

namespace {

// Sets VAMP_PATH for one test and restores the old value.
class VampPath {
public:
    // m_had tells an unset variable apart from one set to an empty string, so the destructor can
    // unset it again instead of leaving it empty.
    explicit VampPath(const QString& value)
    {
        if (const char* old = std::getenv("VAMP_PATH"))
            m_old = old, m_had = true;
        setenv("VAMP_PATH", value.toUtf8().constData(), 1);
    }
    ~VampPath()
    {
        if (m_had)
            setenv("VAMP_PATH", m_old.c_str(), 1);
        else
            unsetenv("VAMP_PATH");
    }

private:
    std::string m_old;
    bool m_had = false;
};

// A failed ASSERT here only returns from this helper, and the calling test goes on running.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
}

// Each entry owns 24 floats: the bass profile at 0 to 11, then the treble profile at 12 to 23,
// indexed by pitch class with A as 0.
const float* Profile(const ChordDictionary& d, int entry) { return d.profiles.data() + size_t(entry) * 24; }

}  // namespace

TEST(ChordDictionary, BuiltinEntriesInBothSyntaxes)
{
    // An empty folder on VAMP_PATH means no chord.dict is found, so the built-in table is used. It
    // holds 18 types times 12 roots plus N, 217 entries. Entry type * 12 + root puts C at root 3.
    const QString empty = lvtest::MakeTempDir("nodict");
    VampPath path(empty);
    struct Row { float harte; int entry; const char* name; };
    const Row rows[] = {
        {0, 0, "A"}, {0, 11, "Ab"}, {0, 48, "Am7b5/G"}, {0, 132, "A/C#"}, {0, 216, "N"}, {0, 3, "C"},
        {0, 27, "Cm"}, {0, 87, "C7"}, {0, 135, "C/E"}, {0, 147, "C/G"}, {0, 141, "F#/A#"}, {0, 143, "Ab/C"},
        {1, 24, "A:min"}, {1, 132, "A/3"}, {1, 48, "A:hdim7/b7"}, {1, 216, "N"},
        {0.5f, 48, "Am7b5/b7"}, {0.5f, 24, "Am"},
    };
    for (const Row& r : rows) {
        const ChordDictionary d = LoadChordDictionary(0.1f, r.harte);
        ASSERT_EQ(d.size(), 217);
        EXPECT_EQ(d.names[r.entry], r.name) << "entry " << r.entry << " harte " << r.harte;
    }
    // The table has 36 type names, twice the 18 profiles of 24 weights each.
    EXPECT_EQ(BuiltinChordTypeNames().size(), 36u);
    EXPECT_EQ(BuiltinChordProfiles().size(), 18u * 24);
}

TEST(ChordDictionary, ProfilesAreNormalisedAndNotesSpellTheChord)
{
    const ChordDictionary d = LoadChordDictionary(0.1f, 0);
    // C major in root position (entry 3): bass C (pitch class 3) and treble C, E, G.
    const float* c = Profile(d, 3);
    // Besides the bass C, the bass half also weights E and G at half the value.
    EXPECT_NEAR(c[3], 2.3094f, 1e-4);
    EXPECT_NEAR(c[7], 1.1547f, 1e-4);
    EXPECT_NEAR(c[10], 1.1547f, 1e-4);
    EXPECT_EQ(c[4], 0.0f);
    for (int k : {12 + 3, 12 + 7, 12 + 10})
        EXPECT_NEAR(c[k], 2.3094f, 1e-4);
    // N weights all pitch classes equally, with the treble at twice the bass.
    const float* n = Profile(d, 216);
    for (int k = 0; k < 12; ++k) {
        EXPECT_NEAR(n[k], 0.6957f, 1e-4);
        EXPECT_NEAR(n[12 + k], 1.3914f, 1e-4);
    }
    EXPECT_EQ(d.notes[3], (std::vector<int>{48, 48, 72, 64, 67}));
    EXPECT_EQ(d.notes[135], (std::vector<int>{52, 72, 64, 67}));  // C/E: the bass note only
    EXPECT_TRUE(d.notes[216].empty());

    // Raising the first argument from 0.1 to 1.0 changes N's weights, but here it leaves C major's
    // unchanged.
    const ChordDictionary boosted = LoadChordDictionary(1.0f, 0);
    EXPECT_NEAR(Profile(boosted, 216)[0], 0.6957f * 2 / 1.1f, 1e-4);
    EXPECT_NEAR(Profile(boosted, 3)[3], 2.3094f, 1e-4);
}

// The file mixes CRLF and LF endings, a comment, blank lines, an unnamed type separated by spaces
// and a semicolon, and lines that are too short, hold a non-number, nan or INFINITY. Only "m" and
// the unnamed type survive, giving 2 * 12 + 1 = 25 entries.
TEST(ChordDictionary, FileAlongVampPathWithCommentsAndBadLines)
{
    const QString missing = lvtest::MakeTempDir("dict-missing");
    const QString folder = lvtest::MakeTempDir("dict ü");
    WriteText(folder + "/chord.dict",
              "# my chords\r\n"
              "\n"
              "m = 1,0,0,0,0,0,0,0,0,0,0,0, 1,0,0,1,0,0,0,1,0,0,0,0\r\n"
              "= 1 0 0 0 0 0 0 0 0 0 0 0; 1 0 0 0 1 0 0 1 0 0 0 0\n"
              "short = 1,0,0\n"
              "bad = 1,0,0,0,0,0,0,0,0,0,0,x, 1,0,0,1,0,0,0,1,0,0,0,0\n"
              "nan = nan,0,0,0,0,0,0,0,0,0,0,0, 1,0,0,1,0,0,0,1,0,0,0,0\n"
              "inf = INFINITY,0,0,0,0,0,0,0,0,0,0,0, 1,0,0,1,0,0,0,1,0,0,0,0\n"
              "   \n");
    // A named pipe of the name on the way is passed over, never waited on.
    const QString pipe = lvtest::MakeTempDir("dict-pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe + "/chord.dict").constData(), 0600), 0);
    // The path order is a folder without the file, then the pipe, then the real file, so the
    // loader must pass the first two before it reaches the third.
    VampPath path(missing + ":" + pipe + ":" + folder);
    lvtest::PipeWatchdog watchdog({pipe + "/chord.dict"}, 120);
    const ChordDictionary d = LoadChordDictionary(0.1f, 0);
    EXPECT_FALSE(watchdog.stop()) << "the pipe was waited on";
    ASSERT_EQ(d.size(), 25);
    EXPECT_EQ(d.names[0], "Am");
    EXPECT_EQ(d.names[12 + 3], "C");
    EXPECT_EQ(d.names[24], "N");
    EXPECT_NEAR(Profile(d, 15)[3], 2.3094f, 1e-4);
    for (float w : d.profiles)
        EXPECT_TRUE(std::isfinite(w));
}

TEST(ChordDictionary, FileWithoutValidLinesFallsBackToTheBuiltinTable)
{
    const QString folder = lvtest::MakeTempDir("dict-bad");
    WriteText(folder + "/chord.dict", "# nothing usable\nshort = 1 2 3\nnan = nan\n");
    VampPath path(folder);
    // Every line is a comment or invalid, so the built-in 217 entries stay in use.
    const ChordDictionary d = LoadChordDictionary(0.1f, 0);
    EXPECT_EQ(d.size(), 217);
    EXPECT_EQ(d.names[48], "Am7b5/G");
}

TEST(ChordDictionary, ParsedTypesKeepSuffixAndWeights)
{
    const std::vector<ChordType> types = ParseChordTypes("7 = 1,0,0,0,0,0,0,0,0,0,0,0, 1,0,0,0,1,0,0,1,0,0,1,0\n");
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].suffix, "7");
    ASSERT_EQ(types[0].weights.size(), 24u);
    // The weights are relative to the root, so treble index 10 is the minor seventh, which for C
    // is note 70 in the notes below.
    EXPECT_EQ(types[0].weights[12 + 10], 1.0f);
    const ChordDictionary d = ExpandChordTypes(types, 0.1f, 0);
    EXPECT_EQ(d.names[3], "C7");
    EXPECT_EQ(d.notes[3], (std::vector<int>{48, 48, 70, 72, 64, 67}));
}

TEST(ChordDictionary, ALargeFileIsCutAtTheTypesTheRecogniserTakes)
{
    // 3,000 types after a comment and a bad line: the first kMaxChordTypes
    // are kept, the rest of the file is refused with one line on stderr.
    QByteArray text = "# many chords\nbad = 1,2\n";
    for (int i = 0; i < 3000; ++i)
        text += "t" + QByteArray::number(i) + " = 1,0,0,0,0,0,0,0,0,0,0,0, 1,0,0,0,1,0,0,1,0,0,0,0\n";
    const QString folder = lvtest::MakeTempDir("dict-large");
    WriteText(folder + "/chord.dict", text);
    VampPath path(folder);

    std::ostringstream log;
    // stderr is captured and restored before any check, so failure messages still print normally.
    std::streambuf* old = std::cerr.rdbuf(log.rdbuf());
    const ChordDictionary d = LoadChordDictionary(0.1f, 0);
    std::cerr.rdbuf(old);

    ASSERT_EQ(d.size(), kMaxChordTypes * 12 + 1);
    EXPECT_EQ(d.names[0], "At0");
    EXPECT_EQ(d.names[size_t(kMaxChordTypes - 1) * 12 + 3], "Ct" + std::to_string(kMaxChordTypes - 1));
    EXPECT_EQ(d.names.back(), "N");
    const std::string lines = log.str();
    EXPECT_NE(lines.find("chord.dict line 2 ignored"), std::string::npos) << lines;
    EXPECT_NE(lines.find("chord.dict holds more than 256 chord types: line 259 and the rest of the file are ignored"),
              std::string::npos)
        << lines;
    // The refusal is reported once for the whole rest of the file, not once per line.
    EXPECT_EQ(lines.find("line 260"), std::string::npos) << "one line for the whole rest";
}
