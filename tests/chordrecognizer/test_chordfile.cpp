// Chord recognition of whole WAV files: rendered progressions, mono against
// stereo, silence, files shorter than a block or not a multiple of it, the
// stop flag, failures, and the lvchords tool.
#include <gtest/gtest.h>

#include "chordfile.h"
#include "chordtestaudio.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

using namespace chordrec;

namespace {

// C, Am, F, G in close position around middle C, two seconds each, twice.
const std::vector<chordtest::Chord> kProgression = {
    {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};

// A folder of its own and the rendered progression in it (made once).
class ChordFileTest : public ::testing::Test {
protected:
    // Renders the progression once for the whole suite and records success in s_ready; each test
    // that needs the file asserts s_ready first, so a failed render fails those tests instead of
    // letting them read a WAV that is not there.
    static void SetUpTestSuite()
    {
        // The folder name holds a space and a non-ASCII letter, so every path handed to the
        // recogniser and to the tool carries both.
        s_dir = new QString(lvtest::MakeTempDir("chords ü"));
        const QString midi = *s_dir + "/progression.mid";
        // The progression is written at two seconds per chord on program 0; && skips rendering
        // when the MIDI file could not be written, which leaves s_ready false.
        s_ready = chordtest::WriteProgressionMidi(midi, kProgression, 2.0, 0) &&
                  chordtest::RenderMidi(midi, *s_dir + "/progression.wav");
    }
    static void TearDownTestSuite() { delete s_dir; }
    // Dereferences s_dir, so it is valid only between SetUpTestSuite and TearDownTestSuite.
    static QString Path(const QString& name) { return *s_dir + "/" + name; }

    static QString* s_dir;
    static bool s_ready;
};
QString* ChordFileTest::s_dir = nullptr;
bool ChordFileTest::s_ready = false;

QStringList Names(const QList<ChordEntry>& chords)
{
    QStringList names;
    for (const ChordEntry& c : chords)
        names << c.name();
    return names;
}

// Times are compared with exact !=, so two runs count as different if any chord change is shifted
// by even the smallest amount.
bool SameLists(const QList<ChordEntry>& a, const QList<ChordEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].time() != b[i].time() || a[i].name() != b[i].name())
            return false;
    return true;
}

}  // namespace

TEST_F(ChordFileTest, RenderedProgressionIsRecognised)
{
    ASSERT_TRUE(s_ready);
    const ChordRunResult r = RecognizeChordsInFile(Path("progression.wav"));
    ASSERT_EQ(r.status, ChordRunStatus::Completed) << r.error.toStdString();
    const QStringList names = Names(r.chords);
    EXPECT_EQ(names, (QStringList{"N", "C", "Am", "F", "G", "C", "Am", "F", "G", "N"}));
    // The name check above does not end the test when it fails, so this guard keeps the indexing
    // below inside r.chords when the count is wrong.
    if (names.size() == 10) {
        EXPECT_EQ(r.chords[0].time(), 0.0);
        // Entry i is the (i-1)th played chord, so it must start near (i-1)·2 s; for i = 4 (F) that
        // is 6.0 s, give or take 0.25 s.
        for (int i = 1; i <= 8; ++i)
            EXPECT_NEAR(r.chords[i].time(), (i - 1) * 2.0, 0.25) << names[i].toStdString();
    }
    // The same file again gives the same list, bit for bit.
    EXPECT_TRUE(SameLists(RecognizeChordsInFile(Path("progression.wav")).chords, r.chords));
}

TEST_F(ChordFileTest, MonoAndStereoCopiesGiveTheSameList)
{
    ASSERT_TRUE(s_ready);
    // Both channels equal, so the stereo average equals the mono mix-down.
    ASSERT_TRUE(chordtest::Sox(Path("progression.wav"), Path("mono.wav"), {"remix", "1,2"}));
    // "remix 1 1" copies the single channel to both outputs, giving a stereo file whose two
    // channels are identical.
    ASSERT_TRUE(chordtest::Sox(Path("mono.wav"), Path("stereo.wav"), {"remix", "1", "1"}));
    const ChordRunResult mono = RecognizeChordsInFile(Path("mono.wav"));
    const ChordRunResult stereo = RecognizeChordsInFile(Path("stereo.wav"));
    ASSERT_EQ(mono.status, ChordRunStatus::Completed);
    ASSERT_EQ(stereo.status, ChordRunStatus::Completed);
    // Requires a real list, so two empty results cannot pass the comparison below just by being
    // equal.
    EXPECT_GE(mono.chords.size(), 4);
    EXPECT_TRUE(SameLists(mono.chords, stereo.chords)) << Names(mono.chords).join(' ').toStdString() << " / "
                                                       << Names(stereo.chords).join(' ').toStdString();
}

TEST_F(ChordFileTest, LengthsAroundTheBlockSize)
{
    // Frames of the file; silence is "N" from start to end. The last frame
    // may start in the zero padding after the end, never a block past it.
    struct Row { int frames; bool silent; };
    // The silent rows cover no frames, 1000 frames, exactly 16384, and three times 16384 plus
    // 1000; the last row cuts 4·16384 + 777 = 66313 frames from the progression, about 1.50 s at
    // 44100 Hz, which lies inside the opening C.
    const Row rows[] = {{0, true}, {1000, true}, {16384, true}, {16384 * 3 + 1000, true}, {16384 * 4 + 777, false}};
    for (const Row& r : rows) {
        const QString path = Path(QString("len%1.wav").arg(r.frames));
        // The "s" suffix makes sox count samples, so the trimmed file has exactly r.frames frames.
        QStringList synth = {"trim", "0", QString("%1s").arg(r.frames)};
        if (r.silent)
            ASSERT_TRUE(lvtest::MakeSox(path, QStringList{"synth", "1", "sine", "0", "vol", "0"} + synth, 44100, 2));
        else
            ASSERT_TRUE(chordtest::Sox(Path("progression.wav"), path, synth));
        const ChordRunResult result = RecognizeChordsInFile(path);
        ASSERT_EQ(result.status, ChordRunStatus::Completed) << r.frames;
        // An empty file gives an empty list and skips the checks below, which all assume an
        // opening N and a closing N.
        if (r.frames == 0) {
            EXPECT_TRUE(result.chords.isEmpty());
            continue;
        }
        ASSERT_GE(result.chords.size(), 2) << r.frames;
        EXPECT_EQ(result.chords.first().time(), 0.0);
        EXPECT_EQ(result.chords.first().name(), "N");
        EXPECT_EQ(result.chords.last().name(), "N");
        // The closing N must start less than one block past the file's end; with 1000 frames, for
        // example, it must start before (1000 + kChordFileBlockFrames) / 44100 s.
        EXPECT_LT(result.chords.last().time(), (r.frames + kChordFileBlockFrames) / 44100.0) << r.frames;
        if (r.silent) {
            // Silence gives only two entries: the opening N at 0 and the closing N.
            EXPECT_EQ(result.chords.size(), 2) << r.frames;
        } else {
            EXPECT_TRUE(Names(result.chords).contains("C")) << Names(result.chords).join(' ').toStdString();
        }
    }
}

TEST_F(ChordFileTest, StopFlagAndFailures)
{
    ASSERT_TRUE(s_ready);
    // The flag is already set before the call, so the run returns Stopped.
    std::atomic<bool> stop(true);
    EXPECT_EQ(RecognizeChordsInFile(Path("progression.wav"), &stop).status, ChordRunStatus::Stopped);

    const ChordRunResult missing = RecognizeChordsInFile(Path("missing.wav"));
    EXPECT_EQ(missing.status, ChordRunStatus::Failed);
    EXPECT_TRUE(missing.error.contains("missing.wav"));
    QFile text(Path("text.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A file with a .wav name but text content must fail rather than complete with an empty list.
    text.write("not audio at all");
    text.close();
    EXPECT_EQ(RecognizeChordsInFile(Path("text.wav")).status, ChordRunStatus::Failed);
}

#ifdef LVCHORDS_PATH
TEST_F(ChordFileTest, ToolPrintsTimeAndNameLines)
{
    ASSERT_TRUE(s_ready);
    const lvtest::ProcessResult ok = lvtest::Run(LVCHORDS_PATH, {Path("progression.wav")});
    EXPECT_EQ(ok.exitCode, 0);
    const QStringList lines = QString::fromUtf8(ok.out).split('\n', Qt::SkipEmptyParts);
    // One output line for each of the ten entries expected in the rendered-progression test.
    ASSERT_EQ(lines.size(), 10);
    // Each line is the time with three decimals, a space, then the name.
    EXPECT_EQ(lines.first(), "0.000 N");
    EXPECT_TRUE(lines[2].endsWith(" Am"));
    EXPECT_TRUE(ok.err.contains("[Chord Recognizer]"));
    // A missing input file exits with 2; no arguments at all exits with 1.
    EXPECT_EQ(lvtest::Run(LVCHORDS_PATH, {Path("missing.wav")}).exitCode, 2);
    EXPECT_EQ(lvtest::Run(LVCHORDS_PATH, {}).exitCode, 1);
}

TEST_F(ChordFileTest, ToolWithA3000TypeDictionaryStaysWithinMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitiser's shadow memory does not fit an address-space limit";
#endif
    ASSERT_TRUE(s_ready);
    // Major and minor triads first, then 2,998 cluster chords no song here
    // sounds like; a 300 MB address-space limit on the whole tool.
    const QString folder = *s_dir + "/large-dict";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile dict(folder + "/chord.dict");
    ASSERT_TRUE(dict.open(QIODevice::WriteOnly));
    dict.write("= 1,0,0,0,0,0,0,0,0,0,0,0, 1,0,0,0,1,0,0,1,0,0,0,0\n");
    dict.write("m = 1,0,0,0,0,0,0,0,0,0,0,0, 1,0,0,1,0,0,0,1,0,0,0,0\n");
    // Each cluster line ends in a different value, 0.%2 with the loop index (i = 12 gives 0.12),
    // so no two of the 3,000 lines are the same.
    for (int i = 0; i < 2998; ++i)
        dict.write(QString("x%1 = 1,0,0,0,0,0,0,0,0,0,0,0, 1,1,1,0,0,0,0,0,0,0,0,0.%2\n").arg(i).arg(i).toUtf8());
    dict.close();
    // 300 << 20 is 314,572,800 bytes of address space; VAMP_PATH points the tool at the folder
    // that holds this chord.dict.
    const lvtest::ProcessResult r =
        lvtest::Run("prlimit", {"--as=" + QString::number(300 << 20), LVCHORDS_PATH, Path("progression.wav")}, 120000,
                    {"VAMP_PATH=" + folder});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the first 256 of the 3,000 lines are kept: the two triads and 254 cluster chords.
    EXPECT_TRUE(r.err.contains("[Chord Recognizer] chord.dict holds more than 256 chord types: line 257 and the rest "
                               "of the file are ignored"))
        << r.err.toStdString();
    QStringList names;
    // section(' ', 1) drops the time, so "0.000 N" becomes "N".
    for (const QString& line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', 1);
    // The cluster chords that are kept must not replace any triad in the result.
    EXPECT_EQ(names, (QStringList{"N", "C", "Am", "F", "G", "C", "Am", "F", "G", "N"}));
}
#endif
