// Factors, file statistics, the bitrate probe and the peak scan.
#include "audiofuncs.h"
#include "editprogress.h"
#include "enginetesthelpers.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <cstdlib>

using namespace enginetest;

// The expected pitch factor is 2^((semitones + cents/100) / 12) and the formant factor its
// reciprocal held in [0.5, 2]. Rows beyond ±24 semitones expect pitch 0 and formant 2.
TEST(Factors, PitchTempoAndFormant)
{
    struct Case {
        double semitones;
        int cents;
        double pitch;
        double formant;
    };
    const Case cases[] = {
        {12, 0, 2.0, 0.5},   {-12, 0, 0.5, 2.0},  {0, 50, std::pow(2.0, 1.0 / 24), std::pow(2.0, -1.0 / 24)},
        {0, 0, 1.0, 1.0},    {13, 0, std::pow(2.0, 13.0 / 12), 0.5},
        {-20, 0, std::pow(2.0, -20.0 / 12), 2.0},
        {24, 50, std::pow(2.0, 24.5 / 12), 0.5},  // the cents take no part in the range test
        {25, 0, 0.0, 2.0},   {-25, 0, 0.0, 2.0},  {30, 0, 0.0, 2.0},
    };
    for (const Case& c : cases) {
        // Labels any failure with the row's semitones and cents.
        SCOPED_TRACE(testing::Message() << c.semitones << " st " << c.cents << " ct");
        EXPECT_NEAR(PitchFactorFromSemitones(c.semitones, c.cents), c.pitch, 1e-12);
        EXPECT_NEAR(FormantFactorFromPitch(c.semitones, c.cents), c.formant, 1e-12);
    }
    // The expected time factor is 100 / tempo for tempos 10 to 400; 5, 401 and NaN all expect 100.
    EXPECT_DOUBLE_EQ(TimeFactorFromTempo(50), 2.0);
    EXPECT_DOUBLE_EQ(TimeFactorFromTempo(400), 0.25);
    EXPECT_DOUBLE_EQ(TimeFactorFromTempo(10), 10.0);
    EXPECT_DOUBLE_EQ(TimeFactorFromTempo(5), 100.0);
    EXPECT_DOUBLE_EQ(TimeFactorFromTempo(401), 100.0);
    EXPECT_DOUBLE_EQ(TimeFactorFromTempo(std::nan("")), 100.0);
}

class FileStats : public testing::Test {
protected:
    // Built once for the whole suite; every FileStats test reads these fixtures, and dir is
    // deleted in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        // The folder name carries a non-ASCII letter, so every fixture path below has one.
        dir = new QString(lvtest::MakeTempDir("stats ä"));
        const QString source = *dir + "/source.wav";
        ASSERT_TRUE(WriteWav(source, Sine(2.0, 440, 0.5f), 2));
        // A 24-bit sox fixture at 48 kHz and an 8-bit mono one at 22050 Hz cover other rates and
        // resolutions.
        ASSERT_TRUE(lvtest::MakeSox(*dir + "/s24.wav", {"synth", "2", "sine", "440"}, 48000, 2, 24));
        ASSERT_TRUE(lvtest::MakeSox(*dir + "/mono8.wav", {"synth", "1", "sine", "440"}, 22050, 1, 8));
        ASSERT_TRUE(WriteWav(*dir + "/float.wav", Sine(1.0, 440, 0.5f, 1), 1, 44100, true));
        ASSERT_TRUE(lvtest::MakeSox(*dir + "/three.wav", {"synth", "1", "sine", "440"}, 44100, 3, 16));
        struct Conversion {
            const char* name;
            QStringList args;
        };
        const Conversion conversions[] = {
            {"song.aiff", {}},
            {"song.FLAC", {"-c:a", "flac"}},
            {"song.ogg", {"-c:a", "libvorbis"}},
            {"song.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
            {"song.m4a", {"-c:a", "aac", "-b:a", "128k"}},
            {"song.ac3", {"-c:a", "ac3"}},
            {"song.wma", {"-c:a", "wmav2"}},
        };
        // Each entry converts the same two-second source with ffmpeg; an empty argument list
        // leaves the codec to the output extension.
        for (const Conversion& c : conversions)
            ASSERT_TRUE(audiotest::Ffmpeg(QStringList{"-i", source} + c.args + QStringList{*dir + "/" + c.name}))
                << c.name;
        // A two-second black 64x64 video at 10 fps with the source as AAC audio; -shortest ends it
        // at the shorter input.
        ASSERT_TRUE(audiotest::Ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x64:r=10:d=2", "-i", source,
                                       "-shortest", "-c:v", "mpeg4", "-c:a", "aac", *dir + "/video.mp4"}));
        // The upper-case extension, like song.FLAC's, makes the expectations below hold for names
        // that are not lower case.
        ASSERT_TRUE(audiotest::WriteMidi(*dir + "/tune.MID", 4));
        // 5000 bytes of 'x' under an .mp3 name, expected to be refused with ErrFileFormat.
        QFile garbage(*dir + "/garbage.mp3");
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(5000, 'x'));
    }
    static void TearDownTestSuite() { delete dir; }
    static QString* dir;
};
QString* FileStats::dir = nullptr;

TEST_F(FileStats, FixtureTable)
{
    struct Case {
        const char* name;
        int freq, chans, origres;
        double seconds, tolerance;
    };
    const Case cases[] = {
        {"source.wav", 44100, 2, 16, 2.0, 1e-9},  {"s24.wav", 48000, 2, 24, 2.0, 1e-9},
        {"mono8.wav", 22050, 1, 8, 1.0, 1e-9},    {"float.wav", 44100, 1, 32, 1.0, 1e-9},
        {"song.aiff", 44100, 2, 16, 2.0, 1e-9},   {"song.FLAC", 44100, 2, 16, 2.0, 1e-9},
        {"song.ogg", 44100, 2, 0, 2.0, 0.05},     {"song.mp3", 44100, 2, 0, 2.0, 0.1},
        {"song.m4a", 44100, 2, 0, 2.0, 0.1},      {"song.ac3", 44100, 2, 0, 2.0, 0.1},
        {"song.wma", 44100, 2, 0, 2.0, 0.1},      {"video.mp4", 44100, 2, 0, 2.0, 0.15},
        {"three.wav", 44100, 3, 16, 1.0, 1e-9},  // read fine; the caller refuses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int bitrate = -1, error = -1;
        double seconds = -1;
        // Out-values start at -1 so a field left unwritten shows up as a failure.
        const LvChannelInfo* info = GetAudioFileStats(*dir + "/" + c.name, &bitrate, &seconds, &error);
        ASSERT_NE(info, nullptr) << error;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(info->freq, c.freq);
        EXPECT_EQ(info->chans, c.chans);
        // Lossy rows give origres 0, which skips the resolution check.
        if (c.origres) EXPECT_EQ(info->origres, c.origres);
        // The lossy and video rows allow 0.05 to 0.15 s of difference in duration; the PCM rows
        // must match almost exactly.
        EXPECT_NEAR(seconds, c.seconds, c.tolerance);
        const double fileSize = QFileInfo(*dir + "/" + c.name).size();
        // Kilobits per second from size: bytes × 8 / 1000 / seconds = bytes / (125 × seconds),
        // rounded; 1764044 bytes over 10 s gives 1411.2, so 1411.
        EXPECT_EQ(bitrate, int(fileSize / (seconds * 125.0) + 0.5));
    }
    int error = 0;
    // Null bitrate and duration pointers are accepted; only the format fields are checked for
    // MIDI.
    const LvChannelInfo* midi = GetAudioFileStats(*dir + "/tune.MID", nullptr, nullptr, &error);
    ASSERT_NE(midi, nullptr) << error;
    EXPECT_EQ(midi->freq, 44100);
    EXPECT_EQ(midi->chans, 2);
}

TEST_F(FileStats, FailuresGiveTheLayersErrorCode)
{
    int error = 0;
    double seconds = -7;
    EXPECT_EQ(GetAudioFileStats(*dir + "/missing.wav", nullptr, &seconds, &error), nullptr);
    EXPECT_EQ(error, lvaudio::ErrFileOpen);
    EXPECT_EQ(seconds, -7) << "the duration is not written on failure";
    EXPECT_EQ(GetAudioFileStats(*dir + "/garbage.mp3", nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, lvaudio::ErrFileFormat);
}

TEST_F(FileStats, BitrateOfTenSecondsOfCdAudio)
{
    const QString path = *dir + "/ten.wav";
    ASSERT_TRUE(WriteWav(path, Sine(10.0, 440, 0.3f), 2));
    // 441000 frames × 4 bytes + the 44-byte header.
    ASSERT_EQ(QFileInfo(path).size(), 1764044);
    int bitrate = 0, error = 0;
    ASSERT_NE(GetAudioFileStats(path, &bitrate, nullptr, &error), nullptr);
    EXPECT_EQ(bitrate, 1411);
    EXPECT_EQ(GetAudioBitrate(path), 1411);
    // The mp3 fixture was encoded with -b:a 128k.
    EXPECT_EQ(GetAudioBitrate(*dir + "/song.mp3"), 128);
    EXPECT_EQ(GetAudioBitrate(*dir + "/missing.mp3"), 0);
}

// Expects the stream line's kb/s, the Duration line's bitrate when the stream has none, and 0 when
// neither carries a number.
TEST(BitrateProbe, ParsesFfmpegsLines)
{
    struct Case {
        const char* text;
        int kbps;
    };
    const Case cases[] = {
        {"  Duration: 00:00:02.00, start: 0.000000, bitrate: 1411 kb/s\n"
         "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 2 channels, s16, 1411 kb/s\n",
         1411},
        {"  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\n", 128},
        {"  Duration: 00:00:02.02, start: 0.000000, bitrate: 132 kb/s\n"
         "  Stream #0:0(und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo\n",
         132},
        {"  Stream #0:0: Audio: flac, 44100 Hz, stereo, s16\n", 0},
        {"  Stream #0:0: Audio: vorbis, 44100 Hz, stereo, fltp, x kb/s\n", 0},
        {"no such file", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseAudioBitrate(c.text), c.kbps) << c.text;
}

// Receives the scan's progress as a window would show it; stops the scan
// once it has been told stopAt percent.
class ProgressWindow : public CEditProgress {
public:
    // Returning false asks the scan to stop; with the default stopAt of 101 no percent up to 100
    // stops it.
    bool editProgress(int percent) override
    {
        percents << percent;
        return percent < stopAt;
    }
    // Records each elapsed-seconds report as the scan's progress text.
    void editPosition(int seconds) override { texts << ScanProgressText(seconds); }
    QStringList texts;
    QList<int> percents;
    int stopAt = 101;
};

class PeakScan : public testing::Test {
protected:
    // free accepts the null pointers left by a failed or skipped scan.
    void TearDown() override
    {
        std::free(left);
        std::free(right);
        if (stream) lvaudio::Free(stream);
        // Restores the global density, since one test lowers it to 1000.
        PeaksPerSecond = 5000;
    }
    // Opens a fixture made of `samples` and scans it.
    bool Scan(const std::vector<float>& samples, int channels, CEditProgress* window = nullptr, bool asFloat = true)
    {
        const QString path = lvtest::MakeTempDir("peaks") + "/song.wav";
        if (!WriteWav(path, samples, channels, 44100, asFloat)) return false;
        stream = lvaudio::OpenDecoder(path);
        return stream && GetAudioPeakData(stream, channels, 44100, &left, &right, &count, window);
    }
    // count starts at -1 so a scan that never writes it can be told apart.
    lvaudio::Handle stream = 0;
    qint16* left = nullptr;
    qint16* right = nullptr;
    int count = -1;
};

TEST_F(PeakScan, SquareWaveInStereo)
{
    // A square wave of 200-frame periods: +0.5 / -0.5 left, a quarter of it
    // inverted right.
    std::vector<float> samples(44100 * 2);
    for (int i = 0; i < 44100; ++i) {
        // 100 frames at +0.5 then 100 at -0.5, so a period is 200 frames.
        const float v = (i / 100) % 2 == 0 ? 0.5f : -0.5f;
        samples[std::size_t(i) * 2] = v;
        // Right is -0.25 × left: 0.125 in level, opposite in sign.
        samples[std::size_t(i) * 2 + 1] = -0.25f * v;
    }
    ProgressWindow window;
    ASSERT_TRUE(Scan(samples, 2, &window));
    ASSERT_EQ(count, 10000) << "5000 points of (maximum, minimum)";
    int edges = 0;
    for (int p = 0; p < count / 2; ++p) {
        const qint16 maxL = left[2 * p], minL = left[2 * p + 1];
        const qint16 maxR = right[2 * p], minR = right[2 * p + 1];
        // 0.5 × 32767 is expected to come out as 16383 in every point.
        ASSERT_TRUE(maxL == 16383 || maxL == -16383) << p;
        ASSERT_TRUE(minL == 16383 || minL == -16383) << p;
        ASSERT_LE(minL, maxL);
        // The right channel mirrors the left one at a quarter of its level.
        EXPECT_EQ(maxR, maxL == minL ? qint16(-4095 * (maxL > 0 ? 1 : -1)) : 4095) << p;
        EXPECT_EQ(minR, maxL == minL ? maxR : -4095) << p;
        if (maxL != minL) ++edges;
    }
    // 441 sign changes in one second; the 17-sample segments leave 0.64 of
    // every 17.64 samples unread, so a few changes fall between points.
    EXPECT_GE(edges, 380);
    EXPECT_LE(edges, 441);
    // After a successful scan the stream is back at its start.
    EXPECT_EQ(lvaudio::Position(stream), 0) << "the stream is rewound";
    // One second of audio gives a single seconds text and one progress report, 100.
    EXPECT_EQ(window.texts, QStringList{"Scanning Peaks... 0:01"});
    EXPECT_EQ(window.percents, QList<int>{100});
}

TEST_F(PeakScan, ProgressCountsSecondsAndCanStopTheScan)
{
    ProgressWindow window;
    // Four seconds, 16-bit this time, give one text per second and progress in quarters.
    ASSERT_TRUE(Scan(Sine(4.0, 100, 0.5f), 2, &window, false));
    EXPECT_EQ(window.texts, QStringList({"Scanning Peaks... 0:01", "Scanning Peaks... 0:02", "Scanning Peaks... 0:03",
                                         "Scanning Peaks... 0:04"}));
    EXPECT_EQ(window.percents, QList<int>({25, 50, 75, 100}));
    // The first scan's arrays and stream are released here; Scan overwrites the members, and
    // TearDown frees only the last ones.
    std::free(left);
    std::free(right);
    left = right = nullptr;
    lvaudio::Free(stream);
    stream = 0;

    // A receiver that asks the scan to stop at half way: no arrays, a rewound stream.
    ProgressWindow stopping;
    stopping.stopAt = 50;
    count = -1;
    // editProgress(50) returns false, so the scan stops after 25 and 50 and reports failure.
    EXPECT_FALSE(Scan(Sine(4.0, 100, 0.5f), 2, &stopping, false));
    EXPECT_EQ(stopping.percents, QList<int>({25, 50}));
    // A stopped scan leaves the output pointer and count unwritten.
    EXPECT_EQ(left, nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(lvaudio::Position(stream), 0);
}

TEST_F(PeakScan, FullScaleClipsAndMonoLeavesTheRightArray)
{
    std::vector<float> samples(22050);  // half a second, mono
    // The first half alternates ±1.0, the second ±1.5, beyond full scale.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i < 11025 ? (i % 2 ? 1.0f : -1.0f) : (i % 2 ? 1.5f : -1.5f);
    qint16 sentinel = 0;
    // right points at a local before the scan so an untouched pointer can be recognized; it is set
    // back to null so TearDown never frees it.
    right = &sentinel;
    ASSERT_TRUE(Scan(samples, 1));
    EXPECT_EQ(right, &sentinel) << "no right array for a mono song";
    right = nullptr;
    // Half a second at 5000 points per second is 2500 (maximum, minimum) pairs.
    ASSERT_EQ(count, 5000) << "half a second gives 2500 points";
    for (int v = 0; v < count; v += 2) {
        // Both halves expect ±32767, so over-range samples clip to full scale and -32768 never
        // appears.
        ASSERT_EQ(left[v], 32767) << v;
        ASSERT_EQ(left[v + 1], -32767) << v;
    }
}

TEST_F(PeakScan, DensityFollowsPeaksPerSecondAndBadInputIsRefused)
{
    // Lowering the global density to 1000 gives 44.1 frames per point.
    PeaksPerSecond = 1000;
    ASSERT_TRUE(Scan(Sine(2.5, 100, 0.5f), 2, nullptr, false));
    EXPECT_EQ(count, 5000) << "2.5 s at 1000 points per second";
    // The sine rises for its first 110 frames, so the first point's maximum is its last frame, 43:
    // 16383 × sin(2π × 100 × 43 / 44100).
    EXPECT_NEAR(left[0], 16383 * std::sin(2 * M_PI * 100 * 43.0 / 44100), 20) << "the first 88 samples";

    qint16* l = nullptr;
    qint16* r = nullptr;
    int n = -1;
    // Three channels are refused.
    EXPECT_FALSE(GetAudioPeakData(stream, 3, 44100, &l, &r, &n, nullptr));
    EXPECT_FALSE(GetAudioPeakData(0, 2, 44100, &l, &r, &n, nullptr)) << "no stream";
    // The refused calls leave the output pointer and count untouched.
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(n, -1);
}

