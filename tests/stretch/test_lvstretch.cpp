// The lvstretch command-line tool on WAV files made by sox, in a folder whose
// name holds non-ASCII letters.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QFileInfo>

#include <limits>

#include "stretchtestutil.h"
#include "stretchwav.h"
#include "testsupport.h"

namespace {

using Info = stretchtest::WavInfo;
using stretchtest::ReadWav;

// Writes a mono 32-bit float WAV of the samples as they are (not-a-number and
// huge values included).
bool WriteFloatWav(const QString& path, const std::vector<float>& samples)
{
    SF_INFO sf{};
    sf.samplerate = 44100;
    sf.channels = 1;
    sf.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_WRITE, &sf);
    if (!f) return false;
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    const bool ok = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                    static_cast<sf_count_t>(samples.size());
    return sf_close(f) == 0 && ok;
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(LvStretchTool, StretchesAWavFile)
{
    const QString dir = lvtest::MakeTempDir("lvstretch ü");
    const QString in = dir + "/tön.wav", out = dir + "/aus.wav";
    ASSERT_TRUE(lvtest::MakeSox(in, {"synth", "2", "sine", "440"}, 44100, 2, 16));
    auto r = lvtest::Run(LVSTRETCH_PATH, {"--lambda", "202", "--quality", "303", "--tempo", "50", "--pitch", "3",
                                          "--formant", "1", in, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    Info info = ReadWav(out);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(static_cast<double>(info.frames), 4 * 44100, 1500);
    std::vector<float> left;
    for (sf_count_t i = 0; i < info.frames; ++i) left.push_back(info.samples[2 * i]);
    ASSERT_GT(left.size(), 60000u);
    const double expected = 440 * std::pow(2.0, 3 / 12.0);
    const double measured = stretchtest::MeasurePitch(left.data() + 44100, 22050, 44100, expected);
    EXPECT_NEAR(stretchtest::Cents(measured, expected), 0.0, 2.0);
}

// Layout T plays tempos from 25 to 200 % and pitches within 12 semitones: a
// value outside is played at its limit, the tool says so, and the output's
// length is the one of the tempo played.
TEST(LvStretchTool, LayoutTSaysWhatItPlays)
{
    const QString dir = lvtest::MakeTempDir("lvstretch T");
    const QString in = dir + "/in.wav";
    ASSERT_TRUE(lvtest::MakeSox(in, {"synth", "1", "sine", "440"}, 44100, 1, 16));
    struct Row {
        const char* tempo;
        const char* pitch;
        double lengthFactor;  // of the tempo played
        const char* told;     // in the standard error stream; empty: nothing
    } rows[] = {
        {"20", "0", 4.0, "25 % is played instead of 20 %"},
        {"400", "0", 0.5, "200 % is played instead of 400 %"},
        {"50", "14", 2.0, "12 is played instead of 14"},
        {"50", "-3", 2.0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tempo) + " " + row.pitch);
        const QString out = dir + "/out.wav";
        auto r = lvtest::Run(LVSTRETCH_PATH, {"--lambda", "206", "--tempo", row.tempo, "--pitch", row.pitch, in, out});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        if (*row.told) EXPECT_TRUE(r.err.contains(row.told)) << r.err.constData();
        else EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_NEAR(double(ReadWav(out).frames), 44100 * row.lengthFactor, 2 * 4096);
    }
}

TEST(LvStretchTool, RefusesBadArgumentsAndFiles)
{
    const QString dir = lvtest::MakeTempDir("lvstretch bad");
    EXPECT_EQ(lvtest::Run(LVSTRETCH_PATH, {}).exitCode, 2);
    EXPECT_EQ(lvtest::Run(LVSTRETCH_PATH, {"--tempo", "5", "a.wav", "b.wav"}).exitCode, 2);
    EXPECT_EQ(lvtest::Run(LVSTRETCH_PATH, {"--pitch", "x", "a.wav", "b.wav"}).exitCode, 2);
    EXPECT_EQ(lvtest::Run(LVSTRETCH_PATH, {dir + "/missing.wav", dir + "/out.wav"}).exitCode, 1);
    QFile junk(dir + "/junk.wav");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a wav file at all");
    junk.close();
    EXPECT_EQ(lvtest::Run(LVSTRETCH_PATH, {dir + "/junk.wav", dir + "/out.wav"}).exitCode, 1);
    // Three channels are refused by the library.
    const QString three = dir + "/three.wav";
    ASSERT_TRUE(lvtest::MakeSox(three, {"synth", "0.2", "sine", "440"}, 44100, 3, 16));
    auto r = lvtest::Run(LVSTRETCH_PATH, {three, dir + "/out3.wav"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("unsupported format"));
}

// Values outside what each option takes are refused with the usage text.
TEST(LvStretchTool, RefusesOutOfRangeOptions)
{
    const std::vector<QStringList> rows = {
        {"--lambda", "199"}, {"--lambda", "207"}, {"--lambda", "202.5"}, {"--quality", "299"},
        {"--quality", "304"}, {"--quality", "301.5"}, {"--formant", "0.05"}, {"--formant", "11"},
        {"--formant", "inf"}, {"--tempo", "401"}, {"--pitch", "-25"}};
    for (const QStringList& row : rows) {
        auto r = lvtest::Run(LVSTRETCH_PATH, row + QStringList{"a.wav", "b.wav"});
        EXPECT_EQ(r.exitCode, 2) << row.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage: lvstretch")) << row.join(' ').toStdString();
    }
}

// The input named as the output, directly or through a link, is refused and
// stays as it was; a failed run leaves no output behind.
TEST(LvStretchTool, NeverWritesOverItsInput)
{
    const QString dir = lvtest::MakeTempDir("lvstretch same");
    const QString in = dir + "/song.wav", link = dir + "/link.wav";
    ASSERT_TRUE(lvtest::MakeSox(in, {"synth", "1", "sine", "440"}, 44100, 2, 16));
    ASSERT_TRUE(QFile::link(in, link));
    const QByteArray before = Contents(in);
    ASSERT_FALSE(before.isEmpty());
    for (const QString& out : {in, link, dir + "/./song.wav"}) {
        auto r = lvtest::Run(LVSTRETCH_PATH, {"--tempo", "50", in, out});
        EXPECT_NE(r.exitCode, 0) << out.toStdString();
        EXPECT_TRUE(Contents(in) == before) << out.toStdString();
    }
    auto r = lvtest::Run(LVSTRETCH_PATH, {in, dir + "/missing-folder/out.wav"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing-folder"));
}

// A float file with a sample that is not a number or beyond any sound is
// stretched to its normal length on every layout, with finite output.
TEST(LvStretchTool, NonFiniteSamplesEndNormally)
{
    const QString dir = lvtest::MakeTempDir("lvstretch nan");
    struct Row {
        const char* name;
        float value;
    };
    const Row rows[] = {{"nan", std::numeric_limits<float>::quiet_NaN()},
                        {"inf", std::numeric_limits<float>::infinity()},
                        {"huge", 3e38f}};
    for (const Row& row : rows) {
        std::vector<float> x = stretchtest::Sine(330, 2.0, 44100, 0.5);
        x[30000] = row.value;
        x[30001] = -row.value;
        const QString in = dir + "/" + row.name + ".wav";
        ASSERT_TRUE(WriteFloatWav(in, x));
        for (const char* lambda : {"200", "201", "204", "206"}) {
            const QString out = dir + "/out.wav";
            auto r = lvtest::Run(LVSTRETCH_PATH, {"--lambda", lambda, "--tempo", "80", in, out});
            ASSERT_EQ(r.exitCode, 0) << row.name << " " << lambda;
            const Info info = ReadWav(out);
            EXPECT_NEAR(static_cast<double>(info.frames), 2.5 * 44100, 10) << row.name << " " << lambda;
            EXPECT_TRUE(stretchtest::AllFinite({info.samples})) << row.name << " " << lambda;
            // Normal sound again in the second after the bad samples.
            const double rms = stretchtest::Rms(info.samples.data() + 60000, 40000);
            EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.15) << row.name << " " << lambda;
        }
    }
}
