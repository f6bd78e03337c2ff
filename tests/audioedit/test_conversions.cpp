// Bit-depth and sample-rate conversions: formats, lengths, values, resolution.
#include "audioconvert.h"
#include "audiotestfiles.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

using namespace edittest;

namespace {

// The container part of every expected format; each check below compares the read-back format with
// it ORed with one subtype.
constexpr int kWav = SF_FORMAT_WAV;

// Each case writes a 50001-frame stereo 48 kHz pattern in the source subtype and converts it to a
// requested bit count. The bit count decides the subtype: 24 gives 24-bit PCM, 32 gives float, 8
// gives unsigned 8-bit. The rate, channels and odd length must survive unchanged.
TEST(Conversions, BitDepthKeepsRateChannelsAndLength)
{
    const QString dir = lvtest::MakeTempDir("bits");
    struct Case {
        int sourceSubtype;
        int bits;
        int wantSubtype;
        double tolerance;
    };
    // The tolerance is zero when the target holds every source value, and one step of the target
    // otherwise. For example, 24-bit to 16-bit allows 1/32768, and 16-bit to 8-bit allows 1/128.
    const Case cases[] = {
        {SF_FORMAT_PCM_16, 24, SF_FORMAT_PCM_24, 0.0},
        {SF_FORMAT_PCM_16, 32, SF_FORMAT_FLOAT, 0.0},
        {SF_FORMAT_PCM_24, 32, SF_FORMAT_FLOAT, 0.0},
        {SF_FORMAT_PCM_24, 16, SF_FORMAT_PCM_16, 1.0 / 32768},
        {SF_FORMAT_FLOAT, 24, SF_FORMAT_PCM_24, 1.0 / 8388608},
        {SF_FORMAT_PCM_16, 8, SF_FORMAT_PCM_U8, 1.0 / 128},
        {SF_FORMAT_PCM_U8, 16, SF_FORMAT_PCM_16, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bits);
        Audio source = MakePattern(50001, 2, kWav | k.sourceSubtype, 48000);
        ASSERT_TRUE(WriteAudio(dir + "/in.wav", source));
        // The file is read back instead of using `source`, because writing already rounded the
        // pattern to the source subtype. The comparison then measures only the conversion's own
        // rounding.
        const Audio in = ReadAudio(dir + "/in.wav");
        ASSERT_EQ(ConvertBitDepth(dir + "/in.wav", dir + "/out.wav", k.bits), AudioEditOk);
        const Audio out = ReadAudio(dir + "/out.wav");
        EXPECT_EQ(out.format, kWav | k.wantSubtype);
        EXPECT_EQ(out.rate, 48000);
        ASSERT_EQ(out.channels, 2);
        ASSERT_EQ(out.frames(), 50001);
        EXPECT_LE(MaxDiff(in, 0, out, 0, in.frames()), k.tolerance);
    }
}

// An unsupported bit count (12) or a zero target rate is reported as a destination that could not
// be created. A missing source is reported before any output file appears.
TEST(Conversions, BitDepthRefusals)
{
    const QString dir = lvtest::MakeTempDir("bitsfail");
    ASSERT_TRUE(WriteAudio(dir + "/in.wav", MakePattern(100, 1)));
    EXPECT_EQ(ConvertBitDepth(dir + "/in.wav", dir + "/out.wav", 12), AudioEditDestinationNotCreated);
    EXPECT_EQ(ConvertBitDepth(dir + "/missing.wav", dir + "/out2.wav", 16), AudioEditSourceNotOpened);
    EXPECT_FALSE(QFile::exists(dir + "/out2.wav"));
    EXPECT_EQ(ConvertToSongFormat(dir + "/missing.wav", dir + "/out3.wav", 44100), AudioEditSourceNotOpened);
    EXPECT_FALSE(QFile::exists(dir + "/out3.wav"));
    EXPECT_EQ(ConvertToSongFormat(dir + "/in.wav", dir + "/out4.wav", 0), AudioEditDestinationNotCreated);
    const QByteArray before = FileBytes(dir + "/in.wav");
    // Source and destination are the same path here, so both conversions must refuse. The byte
    // comparison afterwards proves the source was not touched.
    EXPECT_EQ(ConvertBitDepth(dir + "/in.wav", dir + "/in.wav", 24), AudioEditDestinationNotCreated);
    EXPECT_EQ(ConvertToSongFormat(dir + "/in.wav", dir + "/in.wav", 48000), AudioEditDestinationNotCreated);
    EXPECT_EQ(FileBytes(dir + "/in.wav"), before);
}

// A sine written at `rate` for `frames` frames.
Audio Sine(int rate, long long frames, int channels, int format, double hz)
{
    // MakePattern supplies the rate, format and channel count; every sample is then overwritten.
    // The amplitude is 0.5, and channel c is shifted by c radians so the channels differ.
    Audio a = MakePattern(frames, channels, format, rate);
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) a.at(f, c) = 0.5 * std::sin(2 * M_PI * hz * f / rate + c);
    return a;
}

// Each case converts a 1.5 s, 1 kHz sine and expects the same subtype at the new rate, with the
// length scaled exactly. One case keeps 44100 Hz, which must also pass through unchanged.
TEST(Conversions, SampleRateKeepsResolutionAndDuration)
{
    const QString dir = lvtest::MakeTempDir("rate");
    struct Case {
        int fromRate, toRate, channels, subtype;
    };
    const Case cases[] = {
        {22050, 44100, 1, SF_FORMAT_PCM_16},
        {44100, 48000, 2, SF_FORMAT_PCM_24},
        {48000, 44100, 2, SF_FORMAT_FLOAT},
        {44100, 22050, 2, SF_FORMAT_PCM_U8},
        {44100, 44100, 2, SF_FORMAT_PCM_24},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.toRate);
        // Integer arithmetic is exact for every rate used; for example, 22050 Hz gives 33075
        // frames in and 66150 out at 44100 Hz.
        const long long frames = k.fromRate * 3 / 2;  // 1.5 s
        ASSERT_TRUE(WriteAudio(dir + "/in.wav", Sine(k.fromRate, frames, k.channels, kWav | k.subtype, 1000)));
        ASSERT_EQ(ConvertToSongFormat(dir + "/in.wav", dir + "/out.wav", k.toRate), AudioEditOk);
        const Audio out = ReadAudio(dir + "/out.wav");
        EXPECT_EQ(out.format, kWav | k.subtype) << "the bit depth stays";
        EXPECT_EQ(out.rate, k.toRate);
        ASSERT_EQ(out.channels, k.channels);
        ASSERT_EQ(out.frames(), k.toRate * 3 / 2);
        // Away from the edges the result is the same sine at the new rate.
        const Audio want = Sine(k.toRate, out.frames(), k.channels, kWav | SF_FORMAT_FLOAT, 1000);
        // 50 ms is skipped at each end (2205 frames at 44100 Hz), where resampling need not match
        // an ideal sine. The unsigned 8-bit case gets 0.02, because one step there is already
        // 1/128, about 0.0078.
        const long long margin = k.toRate / 20;
        const double tolerance = k.subtype == SF_FORMAT_PCM_U8 ? 0.02 : 2e-3;
        EXPECT_LE(MaxDiff(out, margin, want, margin, out.frames() - 2 * margin), tolerance);
    }
}

TEST(Conversions, SoxAgreesOnResampledLength)
{
    const QString dir = lvtest::MakeTempDir("soxrate");
    // 1.3 s of 440 Hz mono at 22050 Hz, 16-bit, converted both here and by sox to 44100 Hz. The
    // lengths must agree exactly, and the samples must agree within 5e-3 once 2000 frames are
    // skipped at each end.
    ASSERT_TRUE(lvtest::MakeSox(dir + "/in.wav", {"synth", "1.3", "sine", "440"}, 22050, 1, 16));
    ASSERT_EQ(ConvertToSongFormat(dir + "/in.wav", dir + "/ours.wav", 44100), AudioEditOk);
    ASSERT_EQ(lvtest::Run("sox", {dir + "/in.wav", "-r", "44100", dir + "/sox.wav"}).exitCode, 0);
    const Audio ours = ReadAudio(dir + "/ours.wav"), sox = ReadAudio(dir + "/sox.wav");
    EXPECT_EQ(ours.frames(), sox.frames());
    EXPECT_LE(MaxDiff(ours, 2000, sox, 2000, ours.frames() - 4000), 5e-3);
}

TEST(Conversions, OtherFormatsOfTheSourceAreDecoded)
{
    const QString dir = lvtest::MakeTempDir("flac");
    // A 24-bit FLAC source: the result must be WAV with the same 24-bit depth. Its samples must
    // equal the plain pattern exactly.
    ASSERT_TRUE(WriteAudio(dir + "/in.flac", MakePattern(30000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24)));
    ASSERT_EQ(ConvertToSongFormat(dir + "/in.flac", dir + "/out.wav", 44100), AudioEditOk);
    const Audio out = ReadAudio(dir + "/out.wav");
    EXPECT_EQ(out.format, kWav | SF_FORMAT_PCM_24);
    EXPECT_EQ(MaxDiff(out, 0, MakePattern(30000, 2), 0, 30000), 0.0);
}

TEST(Conversions, MediaFilesComeThroughTheAudioLayer)
{
    const QString dir = lvtest::MakeTempDir("media");
    const QString m4a = dir + "/in.m4a";
    // ffmpeg creates a 2 s stereo AAC file, which the conversions must also be able to open.
    const lvtest::ProcessResult made =
        lvtest::Run("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:a", "aac", m4a});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    ASSERT_EQ(ConvertToSongFormat(m4a, dir + "/rate.wav", 48000), AudioEditOk);
    const Audio rate = ReadAudio(dir + "/rate.wav");
    EXPECT_EQ(rate.format, kWav | SF_FORMAT_PCM_16) << "a lossy source has no depth of its own";
    EXPECT_EQ(rate.channels, 2);
    // 2 s at 48000 Hz is 96000 frames; the length may differ by up to 5 %, which is 2400 frames.
    EXPECT_NEAR(static_cast<double>(rate.frames()), 2 * 48000, 48000 * 0.05);
    // A bit-depth conversion changes only the depth, so the source's 44100 Hz stays.
    ASSERT_EQ(ConvertBitDepth(m4a, dir + "/bits.wav", 24), AudioEditOk);
    const Audio bits = ReadAudio(dir + "/bits.wav");
    EXPECT_EQ(bits.format, kWav | SF_FORMAT_PCM_24);
    EXPECT_EQ(bits.rate, 44100);
    // The peak above 0.05 shows that decoded sound, not silence, reached the file.
    double peak = 0;
    for (double v : bits.s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05);
}

}  // namespace
