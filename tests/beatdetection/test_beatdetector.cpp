// BPM detection on click tracks and rendered songs across the tempo range,
// and on files it must refuse or cannot measure.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

#include "beatdetector.h"
#include "songmaker.h"
#include "tempolevel.h"
#include "testsupport.h"

namespace {

double Detect(const QString& path, BeatDetector::Result* out = nullptr)
{
    BeatDetector detector;
    const BeatDetector::Result r = detector.analyseFile(QFile::encodeName(path).toStdString());
    if (out) *out = r;
    return r.estimate;
}

// Within 1 % of the tempo or of its double (the beat and its eighths are
// alike to the analysis; a value of 150 or more is offered halved).
bool NearTempoOrDouble(double estimate, double bpm)
{
    return std::fabs(estimate - bpm) <= 0.01 * bpm || std::fabs(estimate - 2 * bpm) <= 0.02 * bpm;
}

struct TempoCase {
    double bpm;
    int rate;
    int channels;
};

class ClickTracks : public ::testing::TestWithParam<TempoCase> {};

TEST_P(ClickTracks, EstimateNearTheTempo)
{
    const TempoCase c = GetParam();
    const QString wav = lvtest::MakeTempDir("click") + "/click.wav";
    ASSERT_TRUE(lvtest::MakeClickTrack(wav, c.bpm, 40.0, c.rate, c.channels));
    BeatDetector::Result r;
    const double estimate = Detect(wav, &r);
    EXPECT_EQ(r.error, BeatDetector::NoError);
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(NearTempoOrDouble(estimate, c.bpm)) << c.bpm << " BPM gave " << estimate;
}

INSTANTIATE_TEST_SUITE_P(Tempi, ClickTracks,
                         ::testing::Values(TempoCase{60, 8000, 1}, TempoCase{72, 11025, 1}, TempoCase{84, 44100, 2},
                                           TempoCase{96, 5512, 1}, TempoCase{110, 5512, 1}, TempoCase{120, 48000, 2},
                                           TempoCase{132, 5512, 1}, TempoCase{145, 5512, 1}, TempoCase{160, 5512, 1},
                                           TempoCase{175, 5512, 1}, TempoCase{190, 5512, 1}, TempoCase{200, 5512, 1}));

class RenderedSongs : public ::testing::TestWithParam<double> {};

TEST_P(RenderedSongs, EstimateNearTheTempo)
{
    const double bpm = GetParam();
    lvtest::SongSpec spec;
    spec.bpm = bpm;
    spec.tonic = int(bpm) % 12;
    spec.bars = int(std::ceil(40.0 * bpm / 240.0));
    const QString wav = lvtest::MakeRenderedSong(lvtest::MakeTempDir("song"), "song", spec, 22050);
    ASSERT_FALSE(wav.isEmpty());
    const double estimate = Detect(wav);
    EXPECT_TRUE(NearTempoOrDouble(estimate, bpm)) << bpm << " BPM gave " << estimate;
}

INSTANTIATE_TEST_SUITE_P(Tempi, RenderedSongs, ::testing::Values(60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200));

}  // namespace

namespace {

// Files the detector refuses or cannot measure: what it reports.
TEST(BeatDetectorFiles, RefusedShortAndCutFiles)
{
    const QString folder = lvtest::MakeTempDir("files");
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/short.wav", 120, 20.0, 8000, 1));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/tiny.wav", {"synth", "0.005", "sine", "440"}, 8000, 1));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/24bit.wav", {"synth", "40", "sine", "440"}, 8000, 1, 24));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/6ch.wav", {"synth", "40", "sine", "440"}, 8000, 6));
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/cut.wav", 120, 40.0, 8000, 1));
    ASSERT_TRUE(QFile::resize(folder + "/cut.wav", 8000 * 2 * 30));  // the header still claims 40 s
    QFile text(folder + "/text.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("RIFF....WAVEjunk");
    text.close();

    const struct {
        const char* file;
        BeatDetector::Errors error;
        bool finished;
    } rows[] = {
        {"short.wav", BeatDetector::NoError, true},   // under one 960-value block: no estimate (0)
        {"tiny.wav", BeatDetector::NoError, false},   // under 1152 bytes of data: nothing read
        {"24bit.wav", BeatDetector::Failed, false},
        {"6ch.wav", BeatDetector::Failed, false},
        {"cut.wav", BeatDetector::Failed, false},     // a quarter of the data missing
        {"text.wav", BeatDetector::Failed, false},
        {"missing.wav", BeatDetector::Failed, false},
    };
    for (const auto& row : rows) {
        BeatDetector::Result r;
        EXPECT_EQ(Detect(folder + "/" + row.file, &r), 0.0) << row.file;
        EXPECT_EQ(r.error, row.error) << row.file;
        EXPECT_EQ(r.finished, row.finished) << row.file;
    }
}

TEST(BeatDetectorFiles, OneDetectorForSeveralSongsAndAStop)
{
    const QString folder = lvtest::MakeTempDir("again");
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/a.wav", 110, 40.0, 11025, 2));
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/b.wav", 175, 40.0, 11025, 2));
    const double a = Detect(folder + "/a.wav");
    const double b = Detect(folder + "/b.wav");
    BeatDetector detector;
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(detector.analyseFile(QFile::encodeName(folder + "/b.wav").toStdString()).estimate, b);
        EXPECT_EQ(detector.analyseFile(QFile::encodeName(folder + "/a.wav").toStdString()).estimate, a);
    }
    // A stop asked for halfway: no estimate, and progress stopped there.
    int last = -1;
    const BeatDetector::Result stopped = detector.analyseFile(
        QFile::encodeName(folder + "/a.wav").toStdString(), [&last] { return last >= 50; },
        [&last](int percent) { last = percent; });
    EXPECT_FALSE(stopped.finished);
    EXPECT_EQ(stopped.estimate, 0.0);
    EXPECT_LT(last, 60);
}

// The octave check's figures, as the fitting tools read them: a level that
// is no tempo (a song without a beat shows 0) gives none, and nothing fails.
TEST(BeatDetectorFiles, OctaveFiguresOnlyBetweenTempi)
{
    const QString wav = lvtest::MakeTempDir("octave") + "/click.wav";
    ASSERT_TRUE(lvtest::MakeClickTrack(wav, 120, 40.0, 11025, 1));
    BeatDetector detector;
    ASSERT_GT(detector.analyseFile(QFile::encodeName(wav).toStdString()).estimate, 0.0);
    const OnsetTracks tracks{&detector.onsets(), &detector.lowOnsets(), &detector.highOnsets(), detector.onsetRate()};
    EXPECT_FALSE(OctaveCheckInputs(tracks, 120.0, 60.0).empty());
    for (const auto& [shown, other] : {std::pair{0.0, 60.0}, std::pair{120.0, 0.0}, std::pair{-120.0, -60.0}})
        EXPECT_TRUE(OctaveCheckInputs(tracks, shown, other).empty()) << shown << " and " << other;
}

}  // namespace
