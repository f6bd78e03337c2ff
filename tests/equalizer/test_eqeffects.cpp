// The equaliser's effects on real audio made by sox: a band against sox's own
// peaking equaliser on pink noise, a 1 kHz tone's drop, bands above 0.45 x the
// sample rate left neutral, and extreme gains that stay finite.
#include "audiotesthelpers.h"
#include "eqeffects.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

namespace {

// Opens a decoder on `path`, attaches a fresh EqEffectSet to it and only then lets `setUp` set
// bands, so the settings act on the attached stream before any frame is decoded. All frames are
// decoded as two channels, and the set is detached before the stream is freed.
std::vector<float> ReadThroughSet(const QString& path, const std::function<void(EqEffectSet&)>& setUp)
{
    const lvaudio::Handle stream = lvaudio::OpenDecoder(path);
    EXPECT_NE(stream, 0u);
    EqEffectSet set;
    set.attach(stream);
    setUp(set);
    std::vector<float> out = audiotest::DecodeAll(stream, 2);
    set.detach();
    lvaudio::Free(stream);
    return out;
}

// Energy of one channel in the band around `hz` (a band-pass of a third of an
// octave run over the signal; the first half second is left out).
double BandEnergyDb(const std::vector<float>& s, int channels, int channel, double hz, double rate)
{
    // w0 is the centre as radians per sample (1000 Hz at 44100 gives about 0.1425), and alpha sets
    // a passband a third of an octave wide around it.
    const double w0 = 2 * M_PI * hz / rate, alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * (1.0 / 3) * w0 / std::sin(w0));
    // Every coefficient is divided by a0 so that the output term of the recursion has weight 1.
    // For this band-pass the x1 coefficient is zero, so x1 only carries state into x2.
    const double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, sum = 0;
    // A trailing partial frame is dropped. skip is half a second of frames (22050 at 44100), which
    // keeps the filter's settling out of the sum.
    const std::size_t frames = s.size() / std::size_t(channels), skip = std::size_t(rate / 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = s[i * std::size_t(channels) + std::size_t(channel)];
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        if (i >= skip) sum += y * y;
    }
    // The sum of squares is not divided by the frame count, so only differences between signals of
    // equal length mean anything. The 1e-30 keeps log10 finite for silence, or when every frame
    // falls inside the skipped half second.
    return 10 * std::log10(sum + 1e-30);
}

// sox's stat effect prints its report on stderr. mid(18) drops exactly the 18 characters of the
// "RMS     amplitude:" label before the number is parsed into dB.
double RmsDbBySox(const QString& path)
{
    const lvtest::ProcessResult r = lvtest::Run("sox", {path, "-n", "stat"});
    for (const QByteArray& line : r.err.split('\n'))
        if (line.startsWith("RMS     amplitude:")) return 20 * std::log10(line.mid(18).trimmed().toDouble());
    // When no RMS line is found, sox's output goes into the failure and 0 dB is returned.
    ADD_FAILURE() << r.err.toStdString();
    return 0;
}

// Writes the interleaved floats as they are to path + ".f32", then has sox turn that raw file,
// read as 2-channel 32-bit float at `rate`, into `path`. Returns false if the raw file cannot be
// opened or sox exits nonzero. The raw file is left next to the result.
bool WriteWav(const QString& path, const std::vector<float>& stereo, int rate)
{
    QFile raw(path + ".f32");
    if (!raw.open(QIODevice::WriteOnly)) return false;
    raw.write(reinterpret_cast<const char*>(stereo.data()), qint64(stereo.size() * sizeof(float)));
    raw.close();
    return lvtest::Run("sox", {"-t", "raw", "-r", QString::number(rate), "-c", "2", "-e", "floating-point", "-b",
                               "32", raw.fileName(), path})
               .exitCode == 0;
}

}  // namespace

// Only the left channel is set. sox is given half the stored value (-12 becomes -6 dB), so the two
// outputs match only if the effect set halves stored gains.
TEST(EqEffects, OneBandMatchesSoxEqualizerThirdOctaveByThirdOctave)
{
    InitEqBandWidths();
    const QString dir = lvtest::MakeTempDir("pink");
    const QString pink = dir + "/pink.wav", bySox = dir + "/sox.wav";
    struct {
        int band;
        double stored;
    } cases[] = {{17, -12.0}, {5, -12.0}, {26, 10.0}};
    ASSERT_TRUE(lvtest::MakeSox(pink, {"synth", "6", "pinknoise", "vol", "0.3"}, 44100, 2, 32));
    for (const auto& c : cases) {
        const EqBandInfo& row = EqBandTable[c.band];
        const std::vector<float> ours =
            ReadThroughSet(pink, [&](EqEffectSet& set) { set.setBand(EqEffectSet::Left, c.band, c.stored, false); });
        // The width goes to sox with six decimals and an "o" suffix, which sox reads as octaves.
        // The output is 32-bit float, so no integer rounding enters the comparison.
        ASSERT_EQ(lvtest::Run("sox", {pink, "-e", "floating-point", "-b", "32", bySox, "equalizer",
                                      QString::number(row.centreHz), QString::number(row.widthOctaves, 'f', 6) + "o",
                                      QString::number(c.stored / 2)})
                      .exitCode,
                  0);
        const lvaudio::Handle ref = lvaudio::OpenDecoder(bySox);
        const std::vector<float> theirs = audiotest::DecodeAll(ref, 2);
        lvaudio::Free(ref);
        // Equal lengths are required because BandEnergyDb sums energy instead of averaging it.
        ASSERT_EQ(ours.size(), theirs.size());
        // Every third-octave band in the table is compared, not only the one that was set, so the
        // shape of the filter outside its band must match sox's too.
        for (const EqBandInfo& third : EqBandTable) {
            const double difference = BandEnergyDb(ours, 2, 0, third.centreHz, 44100) -
                                      BandEnergyDb(theirs, 2, 0, third.centreHz, 44100);
            EXPECT_NEAR(difference, 0.0, 0.1) << "band " << c.band << " at " << third.centreHz << " Hz";
        }
        // The right channel is untouched.
        EXPECT_NEAR(BandEnergyDb(ours, 2, 1, row.centreHz, 44100),
                    BandEnergyDb(audiotest::FfmpegDecode(pink), 2, 1, row.centreHz, 44100), 0.01);
    }
}

// Band 17 is set on both channels. The expected drop is half the stored cut, limited to 15 dB, so
// -60 gives 15 and 0 gives no change. Levels come from sox's whole-file RMS.
TEST(EqEffects, ToneAtTheCentreDropsByHalfTheStoredGain)
{
    const QString dir = lvtest::MakeTempDir("tone");
    const QString tone = dir + "/tone.wav", out = dir + "/out.wav";
    ASSERT_TRUE(lvtest::MakeSox(tone, {"synth", "3", "sine", "1000", "vol", "0.5"}));
    struct {
        double stored;
        double drop;
    } cases[] = {{-12.0, 6.0}, {-20.0, 10.0}, {-60.0, 15.0}, {0.0, 0.0}};
    for (const auto& c : cases) {
        const std::vector<float> heard = ReadThroughSet(tone, [&](EqEffectSet& set) {
            set.setBand(EqEffectSet::Left, 17, c.stored, false);
            set.setBand(EqEffectSet::Right, 17, c.stored, false);
        });
        ASSERT_TRUE(WriteWav(out, heard, 44100));
        EXPECT_NEAR(RmsDbBySox(tone) - RmsDbBySox(out), c.drop, 0.15) << c.stored;
    }
}

TEST(EqEffects, AllBandsAtTheTopOnA22kHzSongStayFinite)
{
    const QString song = lvtest::MakeTempDir("low") + "/low.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "2", "whitenoise", "vol", "0.2"}, 22050, 2, 16));
    EqEffectSet probe;
    const std::vector<float> heard = ReadThroughSet(song, [&](EqEffectSet& set) {
        LV_PRESET_DATA top;
        // The setting covers every entry of the preset, the two volume entries as well as the
        // bands.
        for (double& v : top.values) v = 30.0;
        set.setAll(top, false);
        for (int b = 0; b < LV_PRESET_DATA::kBandCount; ++b) {
            // The limit is 0.45 × 22050 = 9922.5 Hz, so a band centred at 10000 Hz would have to
            // read 0 while every lower band reads half of 30.
            const bool neutral = EqBandTable[b].centreHz >= 0.45 * 22050;
            EXPECT_EQ(set.bandGainDb(EqEffectSet::Left, b), neutral ? 0.0f : 15.0f) << b;
        }
    });
    ASSERT_FALSE(heard.empty());
    for (float v : heard) ASSERT_TRUE(std::isfinite(v));
}

// Stored gains are halved and limited to ±15 dB (-60 gives -15, 30 gives 15), and NaN becomes 0. A
// volume of -60 dB gives the linear factor 10^(-60/20) = 0.001, while the same volume with the
// flag set gives 1.
TEST(EqEffects, GainsAreHalvedAndLimitedVolumesLinear)
{
    struct {
        double stored;
        float gain;
    } cases[] = {{-60, -15}, {-20, -10}, {-12, -6}, {30, 15}, {10, 5}, {0, 0}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(EqEffectBandGain(c.stored), c.gain) << c.stored;
    EqEffectSet set;
    set.attach(0);
    set.setVolume(EqEffectSet::Left, -60, false);
    EXPECT_NEAR(set.volumeFactor(EqEffectSet::Left), 0.001f, 1e-6);
    set.setVolume(EqEffectSet::Left, -60, true);
    EXPECT_EQ(set.volumeFactor(EqEffectSet::Left), 1.0f);
}
