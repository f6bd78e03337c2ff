// Recognition of rendered songs as a musician meets them: the same song at
// every sample rate a file may have, and seventh chords on piano, guitar,
// strings and organ named in full. Accuracy is the share of the song's time
// where the recognised name equals the played chord's name.
#include <gtest/gtest.h>

#include "chordfile.h"
#include "chordtestaudio.h"
#include "testsupport.h"

#include <QStringList>

using namespace chordrec;

namespace {

struct PlayedChord {
    const char* name;
    chordtest::Chord notes;  // lowest note first: the bass doubles it an octave down
};

constexpr double kSecondsPerChord = 2.0;

std::vector<chordtest::Chord> Notes(const std::vector<PlayedChord>& song)
{
    std::vector<chordtest::Chord> notes;
    for (const PlayedChord& c : song)
        notes.push_back(c.notes);
    return notes;
}

// The share of the song's time (sampled every 10 ms) where the recognised
// chord is the one played.
double Overlap(const QList<ChordEntry>& chords, const std::vector<PlayedChord>& song)
{
    const int steps = int(song.size() * kSecondsPerChord * 100);
    int matched = 0;
    int at = -1;
    for (int i = 0; i < steps; ++i) {
        const double t = i / 100.0;
        while (at + 1 < chords.size() && chords[at + 1].time() <= t)
            ++at;
        const QString played = song[size_t(t / kSecondsPerChord)].name;
        if (at >= 0 && chords[at].name() == played)
            ++matched;
    }
    return double(matched) / steps;
}

QString Text(const QList<ChordEntry>& chords)
{
    QStringList out;
    for (const ChordEntry& c : chords)
        out << QString("%1@%2").arg(c.name()).arg(c.time(), 0, 'f', 2);
    return out.join(' ');
}

// C, Am, F, G, Dm7, G7, Cmaj7 in close position.
const std::vector<PlayedChord> kTriadsAndSevenths = {
    {"C", {60, 64, 67}},         {"Am", {57, 60, 64}},        {"F", {53, 57, 60}},
    {"G", {55, 59, 62}},         {"Dm7", {50, 53, 57, 60}},   {"G7", {55, 59, 62, 65}},
    {"Cmaj7", {48, 52, 55, 59}}, {"Am", {57, 60, 64}},
};

// Seventh chords in root position with the seventh on top or inside.
const std::vector<PlayedChord> kSevenths = {
    {"Cmaj7", {48, 55, 59, 64}}, {"Am7", {57, 60, 64, 67}},   {"Dm7", {50, 57, 60, 65}},
    {"G7", {55, 59, 62, 65}},    {"Bm7", {47, 54, 57, 62}},   {"E7", {52, 56, 59, 62}},
    {"Fmaj7", {53, 57, 60, 64}}, {"Bbmaj7", {46, 53, 57, 62}},
};

class ChordSongTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_dir = new QString(lvtest::MakeTempDir("chord songs")); }
    static void TearDownTestSuite() { delete s_dir; }
    static QString Path(const QString& name) { return *s_dir + "/" + name; }

    // Renders the song on a GM program at 44.1 kHz into name.wav.
    static bool Render(const std::vector<PlayedChord>& song, int program, const QString& name)
    {
        return chordtest::WriteProgressionMidi(Path(name + ".mid"), Notes(song), kSecondsPerChord, program) &&
               chordtest::RenderMidi(Path(name + ".mid"), Path(name + ".wav"));
    }

    static QString* s_dir;
};
QString* ChordSongTest::s_dir = nullptr;

}  // namespace

TEST_F(ChordSongTest, EverySampleRateIsRecognisedAsWellAsTheCdRate)
{
    ASSERT_TRUE(Render(kTriadsAndSevenths, 0, "song"));
    const ChordRunResult cd = RecognizeChordsInFile(Path("song.wav"));
    ASSERT_EQ(cd.status, ChordRunStatus::Completed) << cd.error.toStdString();
    const double reference = Overlap(cd.chords, kTriadsAndSevenths);
    RecordProperty("rate44100", QString::number(reference, 'f', 3).toStdString());
    EXPECT_GE(reference, 0.9) << Text(cd.chords).toStdString();
    // The same song, converted by sox; mono at the lowest rates as a phone
    // or dictaphone would record it.
    struct Row { int rate; int channels; };
    const Row rows[] = {{8000, 1}, {11025, 1}, {22050, 2}, {48000, 2}, {96000, 2}};
    for (const Row& r : rows) {
        const QString path = Path(QString("song-%1.wav").arg(r.rate));
        ASSERT_TRUE(chordtest::Sox(Path("song.wav"), path,
                                   {"rate", QString::number(r.rate), "channels", QString::number(r.channels)}));
        const ChordRunResult run = RecognizeChordsInFile(path);
        ASSERT_EQ(run.status, ChordRunStatus::Completed) << r.rate << ": " << run.error.toStdString();
        const double overlap = Overlap(run.chords, kTriadsAndSevenths);
        RecordProperty(QString("rate%1").arg(r.rate).toStdString(), QString::number(overlap, 'f', 3).toStdString());
        EXPECT_GE(overlap, reference - 0.02)
            << r.rate << " Hz: " << Text(run.chords).toStdString() << "\n44100 Hz: " << Text(cd.chords).toStdString();
        // Times stay in the file's own seconds.
        ASSERT_FALSE(run.chords.isEmpty());
        EXPECT_NEAR(run.chords.last().time(), cd.chords.last().time(), 0.1) << r.rate;
    }
}

TEST_F(ChordSongTest, SeventhChordsAreNamedInFullOnEveryInstrument)
{
    struct Row { const char* instrument; int program; };
    const Row rows[] = {{"piano", 0}, {"guitar", 25}, {"strings", 48}, {"organ", 19}};
    for (const Row& r : rows) {
        ASSERT_TRUE(Render(kSevenths, r.program, r.instrument)) << r.instrument;
        const ChordRunResult run = RecognizeChordsInFile(Path(QString(r.instrument) + ".wav"));
        ASSERT_EQ(run.status, ChordRunStatus::Completed) << r.instrument;
        const double overlap = Overlap(run.chords, kSevenths);
        RecordProperty(r.instrument, QString::number(overlap, 'f', 3).toStdString());
        EXPECT_GE(overlap, 0.9) << r.instrument << ": " << Text(run.chords).toStdString();
    }
}
