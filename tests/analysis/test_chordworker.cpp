// The chord recognition worker on rendered WAV files: results within a time
// limit, mono and stereo alike, an empty file, refused and missing paths, and
// stops while reading and during the whole-song analysis.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include "chordfile.h"
#include "chordrecognizer.h"
#include "chordrecognizerwrapper.h"
#include "chordtestaudio.h"
#include "testsupport.h"

namespace {

// Four triads as MIDI note numbers: C major, A minor, F major and G major.
const std::vector<chordtest::Chord> kProgression = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};

class ChordWorkerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Built once for the whole suite; the folder name has a space and a non-ASCII letter, so
        // the worker gets such paths.
        s_dir = new QString(lvtest::MakeTempDir("worker ü"));
        const QString midi = *s_dir + "/p.mid";
        // Each step runs only if the previous one succeeded. A false s_ready stops every test at
        // its first ASSERT. remix "1,2" folds both channels into one, and trim 0 0 leaves no
        // audio.
        s_ready = chordtest::WriteProgressionMidi(midi, kProgression, 2.0, 0) &&
                  chordtest::RenderMidi(midi, *s_dir + "/stereo.wav") &&
                  chordtest::Sox(*s_dir + "/stereo.wav", *s_dir + "/mono.wav", {"remix", "1,2"}) &&
                  chordtest::Sox(*s_dir + "/stereo.wav", *s_dir + "/empty.wav", {"trim", "0", "0"});
    }
    static void TearDownTestSuite() { delete s_dir; }
    static QString Path(const QString& name) { return *s_dir + "/" + name; }

    // Runs one recognition to its end; the list, or nothing when no result came.
    static bool Recognise(const QString& path, QList<ChordEntry>* chords, QString* failure = nullptr)
    {
        // Serial 7 goes in at the start and must come back both in the finished signal and in
        // chordsSerial(). processEvents after wait() delivers the worker thread's queued signals
        // to the spies.
        ChordRecognizerWrapper worker;
        QSignalSpy done(&worker, &ChordRecognizerWrapper::recognitionFinished);
        QSignalSpy failed(&worker, &ChordRecognizerWrapper::recognitionFailed);
        if (!worker.startRecognition(path, 7)) return false;
        EXPECT_TRUE(worker.wait(120000));
        QCoreApplication::processEvents();
        // The failure text is the failed signal's second argument, taken only when exactly one
        // failure came.
        if (failure && failed.count() == 1) *failure = failed.at(0).at(1).toString();
        if (done.count() != 1) return false;
        EXPECT_EQ(done.at(0).at(0).toULongLong(), 7u);
        EXPECT_EQ(worker.chordsSerial(), 7u);
        *chords = worker.chords();
        return true;
    }

    static QString* s_dir;
    static bool s_ready;
};
QString* ChordWorkerTest::s_dir = nullptr;
bool ChordWorkerTest::s_ready = false;

QString Text(const QList<ChordEntry>& chords)
{
    QStringList out;
    for (const ChordEntry& c : chords) out << c.name() + "@" + QString::number(c.time());
    return out.join(' ');
}

}  // namespace

TEST_F(ChordWorkerTest, MonoAndStereoGiveTheSameChordsFromNToN)
{
    ASSERT_TRUE(s_ready);
    QList<ChordEntry> stereo, mono;
    ASSERT_TRUE(Recognise(Path("stereo.wav"), &stereo));
    ASSERT_TRUE(Recognise(Path("mono.wav"), &mono));
    // Silence before and after the music gives "N" at both ends.
    ASSERT_GE(stereo.size(), 3);
    EXPECT_EQ(stereo.first().name(), "N");
    EXPECT_EQ(stereo.last().name(), "N");
    EXPECT_EQ(Text(stereo), Text(mono));
    QStringList names;
    for (const ChordEntry& c : stereo) names << c.name();
    EXPECT_TRUE(names.contains("Am")) << Text(stereo).toStdString();
}

TEST_F(ChordWorkerTest, ASongAtALowSampleRateGetsTheChordsOfItsCdCopy)
{
    ASSERT_TRUE(s_ready);
    // The working copy of an 8 kHz recording stays at 8 kHz; the worker
    // brings it to the recogniser's rate itself.
    ASSERT_TRUE(chordtest::Sox(Path("stereo.wav"), Path("phone.wav"), {"rate", "8000", "channels", "1"}));
    QList<ChordEntry> cd, phone;
    ASSERT_TRUE(Recognise(Path("stereo.wav"), &cd));
    ASSERT_TRUE(Recognise(Path("phone.wav"), &phone));
    QStringList cdNames, phoneNames;
    for (const ChordEntry& c : cd) cdNames << c.name();
    for (const ChordEntry& c : phone) phoneNames << c.name();
    // The names must match exactly and the times within 0.1 s, so resampling must not move the
    // chords.
    EXPECT_EQ(phoneNames, cdNames) << Text(phone).toStdString() << " / " << Text(cd).toStdString();
    // The loop stops at the shorter list, so a length mismatch already reported cannot index past
    // it.
    for (int i = 0; i < std::min(cd.size(), phone.size()); ++i)
        EXPECT_NEAR(phone[i].time(), cd[i].time(), 0.1) << i;
}

TEST_F(ChordWorkerTest, RefusalsFailuresAndAnEmptyFile)
{
    ASSERT_TRUE(s_ready);
    ASSERT_TRUE(QFile::copy(Path("mono.wav"), Path("SONG.WAV")));
    ChordRecognizerWrapper worker;
    // An empty path and an upper-case .WAV name are both refused before any thread starts.
    EXPECT_FALSE(worker.startRecognition(QString()));
    EXPECT_FALSE(worker.startRecognition(Path("SONG.WAV")));
    EXPECT_FALSE(worker.isRunning());

    QList<ChordEntry> chords{ChordEntry(1, "X")};
    QString why;
    EXPECT_FALSE(Recognise(Path("missing.wav"), &chords, &why));
    EXPECT_TRUE(why.contains("missing.wav")) << why.toStdString();
    ASSERT_TRUE(Recognise(Path("empty.wav"), &chords));
    EXPECT_TRUE(chords.isEmpty()) << Text(chords).toStdString();
}

TEST_F(ChordWorkerTest, StopWhileReadingReportsNothingAndTheWorkerIsReused)
{
    ASSERT_TRUE(s_ready);
    // A long song: a minute of the progression.
    ASSERT_TRUE(chordtest::Sox(Path("stereo.wav"), Path("long.wav"), {"repeat", "7"}));
    ChordRecognizerWrapper worker;
    QSignalSpy done(&worker, &ChordRecognizerWrapper::recognitionFinished);
    QSignalSpy failed(&worker, &ChordRecognizerWrapper::recognitionFailed);
    ASSERT_TRUE(worker.startRecognition(Path("long.wav"), 1));
    // The stop comes right after the start, so it lands while the long file is still being read.
    worker.requestStop(true);
    // The window waits 500 ms; a generous limit here keeps a busy machine from failing the test.
    EXPECT_TRUE(worker.wait(5000));
    QCoreApplication::processEvents();
    // A stopped run sends neither signal and leaves no chords.
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(worker.chords().isEmpty());

    ASSERT_TRUE(worker.startRecognition(Path("stereo.wav"), 2));
    ASSERT_TRUE(worker.wait(120000));
    QCoreApplication::processEvents();
    // The spy still holds the first run's signals, so a count of one shows that only the second
    // run finished.
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(worker.chordsSerial(), 2u);
}

TEST_F(ChordWorkerTest, WholeSongAnalysisGivesUpOnceStopped)
{
    ASSERT_TRUE(s_ready);
    // Fed block by block, then stopped before the analysis after the last block.
    std::atomic<bool> stop{false};
    // Both passes share one flag; the first pass sets it false again before its analysis.
    for (bool stopBeforeAnalysis : {false, true}) {
        auto* recognizer = new chordrec::ChordRecognizer(44100.f);
        recognizer->setStopFlag(&stop);
        // Held through its Vamp::Plugin base so that each pass deletes its recognizer.
        std::unique_ptr<Vamp::Plugin> owner(recognizer);
        const int block = int(recognizer->getPreferredBlockSize());
        const int step = int(recognizer->getPreferredStepSize());
        ASSERT_TRUE(recognizer->initialise(1, step, block));
        // Frequency-domain input: a fixed spectrum of a few peaks is enough.
        std::vector<float> spectrum(block + 2, 0.0f);
        for (int bin : {24, 30, 36, 48}) spectrum[2 * bin] = 100.0f;
        const float* buffers[1] = {spectrum.data()};
        for (int i = 0; i < 200; ++i)
            recognizer->process(buffers, Vamp::RealTime::frame2RealTime(long(i) * step, 44100));
        stop = stopBeforeAnalysis;
        const auto features = recognizer->getRemainingFeatures();
        // Features come back only when no stop was set before the whole-song analysis.
        EXPECT_EQ(features.empty(), stopBeforeAnalysis);
    }
}
