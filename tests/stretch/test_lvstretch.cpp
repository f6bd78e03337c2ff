// The lvstretch command-line tool on WAV files made by sox, in a folder whose
// name holds non-ASCII letters.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>

#include "stretchtestutil.h"
#include "testsupport.h"

namespace {

struct Info {
    sf_count_t frames = 0;
    int rate = 0, channels = 0;
    std::vector<float> samples;
};

Info ReadWav(const QString& path)
{
    Info info;
    SF_INFO sf{};
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_READ, &sf);
    if (!f) return info;
    info.frames = sf.frames;
    info.rate = sf.samplerate;
    info.channels = sf.channels;
    info.samples.resize(static_cast<size_t>(sf.frames) * sf.channels);
    sf_readf_float(f, info.samples.data(), sf.frames);
    sf_close(f);
    return info;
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
