// The library's six functions: creation checks, the property table with its
// clamps and results, read offsets, hop sizes, and the process call's contract.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stretchcore.h"
#include "stretchtestutil.h"

using namespace stretchtest;

namespace {

// Read callback that hands back no frames; it stands in wherever creation or Init needs a callback
// but the test never reads audio through it.
int NoInput(float**, int, void*) { return 0; }

// Owns a source and the instance created on it. The destructor body releases st before the members
// are destroyed, so src, the callback's user data, stays alive for the instance's whole life.
struct Instance {
    Source src;
    StretchInstance* st = nullptr;
    // st is nullptr when creation fails, so callers assert on it before use.
    Instance(int lambda, int quality = kStretchQualityBest, int channels = 2, float rate = 44100)
    {
        // Every channel gets the same 2 s sine at 440 Hz.
        src.data.assign(channels, Sine(440, 2.0, rate));
        st = StretchCreate(lambda, quality, channels, rate, &Source::Callback, &src);
    }
    ~Instance() { StretchRelease(st); }
};

}  // namespace

// Each case pairs one StretchCreate with exactly one capture, so the printed text belongs to that
// case alone. The bounds 8000 and 96000 Hz are accepted while 7999 and 96001 are refused, so the
// rate range is inclusive; NaN and 0 are refused too. One and two channels pass, while 0 and 3 do
// not.
TEST(StretchInterface, CreationChecksFormatAndPrintsWhy)
{
    struct Case {
        float rate;
        int channels;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {8000, 1, true, ""},
        {96000, 2, true, ""},
        {7999, 2, false, "!!! STRETCH ERROR: Sample rate outside supported range\n"},
        {0, 2, false, "!!! STRETCH ERROR: Sample rate outside supported range\n"},
        {96001, 2, false, "!!! STRETCH ERROR: Sample rate outside supported range\n"},
        {NAN, 2, false, "!!! STRETCH ERROR: Sample rate outside supported range\n"},
        {44100, 3, false, "!!! STRETCH ERROR: Number of channels outside supported range\n"},
        {44100, 0, false, "!!! STRETCH ERROR: Number of channels outside supported range\n"},
    };
    for (const Case& c : cases) {
        // Capture must start before the call; GetCapturedStdout ends it, so each case captures
        // afresh.
        testing::internal::CaptureStdout();
        StretchInstance* st = StretchCreate(kStretchLambdaP, kStretchQualityBest, c.channels, c.rate, &NoInput, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(st != nullptr, c.ok) << c.rate << " Hz, " << c.channels << " channels";
        EXPECT_EQ(out, c.message);
        StretchRelease(st);
    }
    // Without a read callback the instance would be useless: creation fails.
    testing::internal::CaptureStdout();
    StretchInstance* st = StretchCreate(kStretchLambdaV, kStretchQualityBest, 2, 44100, nullptr, nullptr);
    // This message has its own format: a leading newline and no error prefix.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nCan't set channel callback\n");
    EXPECT_EQ(st, nullptr);
}

// With no instance, each call returns its neutral value (0 frames, 0 result, 0.0 value) or does
// nothing. With a real two-channel instance, a frame count of zero or less, a null buffer array,
// or any null channel pointer gives -1.
TEST(StretchInterface, NullInstanceAndBadArguments)
{
    float buf[16];
    // Both channels point at the same buffer because every call here is expected to be refused.
    float* p[2] = {buf, buf};
    EXPECT_EQ(StretchProcess(p, 16, nullptr), 0);
    EXPECT_EQ(StretchSetPropertyValue(kStretchPropertyPitchRatio, 2.0, nullptr), 0);
    EXPECT_EQ(StretchGetPropertyValue(kStretchPropertyPitchRatio, nullptr), 0.0);
    StretchResetState(1, nullptr);
    StretchRelease(nullptr);

    Instance in(kStretchLambdaL2);
    ASSERT_NE(in.st, nullptr);
    EXPECT_EQ(StretchProcess(p, 0, in.st), -1);
    EXPECT_EQ(StretchProcess(p, -5, in.st), -1);
    EXPECT_EQ(StretchProcess(nullptr, 16, in.st), -1);
    // The instance has two channels, so a null second pointer is enough to be refused.
    float* half[2] = {buf, nullptr};
    EXPECT_EQ(StretchProcess(half, 16, in.st), -1);
}

// Results: 0 means accepted, possibly clamped; -7 means refused; -1 means unknown id. The rows
// share one instance and run in order. NaN pitch reads back 0.1, the value the row before left, so
// NaN leaves the stored ratio as it was. The applied time ratio reads 10 because the row setting
// 11 stored 10. Cache read-ahead is clamped to [0, 4096] and truncated, so 1000.7 reads back as
// 1000.
TEST(StretchInterface, PropertyClampsAndReadBack)
{
    Instance in(kStretchLambdaL2);
    ASSERT_NE(in.st, nullptr);
    struct Case {
        int id;
        double value;
        int result;
        double readBack;
    };
    const Case cases[] = {
        {kStretchPropertyPitchRatio, 20, 0, 10},
        {kStretchPropertyPitchRatio, 0.01, 0, 0.1},
        {kStretchPropertyPitchRatio, NAN, 0, 0.1},
        {kStretchPropertyTimeRatio, 2.5, 0, 2.5},
        {kStretchPropertyTimeRatio, 11, 0, 10},
        {kStretchPropertyFormantRatio, 0.05, 0, 0.1},
        {kStretchPropertyOutputGainDb, 30, 0, 24},
        {kStretchPropertyOutputGainDb, -120, 0, -90},
        {kStretchPropertyCacheReadAhead, 10000, 0, 4096},
        {kStretchPropertyCacheReadAhead, -5, 0, 0},
        {kStretchPropertyCacheReadAhead, 1000.7, 0, 1000},
        {kStretchPropertyCacheSize, 1, -7, 65536},
        {kStretchPropertyCacheFramesAhead, 1, -7, 0},
        {kStretchPropertyPitchCorrection, 1, -7, 1},   // more than one band
        {kStretchPropertyPitchCorrectionTuning, 450, -7, 450},
        {kStretchPropertyPitchCorrectionTuning, 600, -7, 500},
        {kStretchPropertyPitchCorrectionFormants, 1, -7, 1},
        {kStretchPropertyTimeDomainMode, 0, 0, 0},
        {kStretchPropertyTimeDomainMode, 1, 0, 1},
        {kStretchPropertyAppliedTimeRatio, 2, -7, 10},  // read-only: the stored time ratio
        {999, 1, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StretchSetPropertyValue(c.id, c.value, in.st), c.result) << "id " << c.id << " = " << c.value;
        // Compared within 1e-4, since values come back as doubles after clamping.
        EXPECT_NEAR(StretchGetPropertyValue(c.id, in.st), c.readBack, 1e-4) << "id " << c.id << " = " << c.value;
    }

    // One-band layouts accept pitch correction and its settings.
    Instance one(kStretchLambdaV);
    // Tuning is refused while correction is off and accepted once it is on, so the order of these
    // calls matters.
    EXPECT_EQ(StretchSetPropertyValue(kStretchPropertyPitchCorrectionTuning, 442, one.st), -7);  // correction off
    EXPECT_EQ(StretchSetPropertyValue(kStretchPropertyPitchCorrection, 1, one.st), 0);
    EXPECT_EQ(StretchSetPropertyValue(kStretchPropertyPitchCorrectionTuning, 442, one.st), 0);
    EXPECT_EQ(StretchSetPropertyValue(kStretchPropertyPitchCorrectionSmoothing, 30, one.st), 0);
    // Smoothing set to 30 reads back 20, so it is clamped there.
    EXPECT_NEAR(StretchGetPropertyValue(kStretchPropertyPitchCorrectionSmoothing, one.st), 20.0, 1e-5);

    // The phase-vocoder layout ignores the time-domain switch.
    Instance p(kStretchLambdaP);
    EXPECT_EQ(StretchGetPropertyValue(kStretchPropertyTimeDomainMode, p.st), 0.0);
    // The setter reports success, yet the value stays 0.
    EXPECT_EQ(StretchSetPropertyValue(kStretchPropertyTimeDomainMode, 1, p.st), 0);
    EXPECT_EQ(StretchGetPropertyValue(kStretchPropertyTimeDomainMode, p.st), 0.0);
}

// The transient layout works within time [0.5, 4] and pitch [0.5, 2] and says
// so, so that a player can report positions from the ratios really applied.
TEST(StretchInterface, AppliedRatiosReportTheClamp)
{
    Instance t(kStretchLambdaT);
    Instance p(kStretchLambdaP);
    // For example, time 8 and pitch 3 are applied as 4 and 2 on the transient layout. The stored
    // time ratio still reads back 8, and the phase-vocoder layout applies every pair as given.
    const double pairs[][4] = {// time, pitch, applied time, applied pitch (transient layout)
                               {8, 3, 4, 2},
                               {0.25, 0.3, 0.5, 0.5},
                               {1.5, 1.2, 1.5, 1.2}};
    for (const auto& c : pairs) {
        StretchSetPropertyValue(kStretchPropertyTimeRatio, c[0], t.st);
        StretchSetPropertyValue(kStretchPropertyPitchRatio, c[1], t.st);
        EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyTimeRatio, t.st), c[0]);
        EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyAppliedTimeRatio, t.st), c[2]);
        EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyAppliedPitchRatio, t.st), c[3]);
        StretchSetPropertyValue(kStretchPropertyTimeRatio, c[0], p.st);
        StretchSetPropertyValue(kStretchPropertyPitchRatio, c[1], p.st);
        EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyAppliedTimeRatio, p.st), c[0]);
        EXPECT_DOUBLE_EQ(StretchGetPropertyValue(kStretchPropertyAppliedPitchRatio, p.st), c[1]);
    }
}

TEST(StretchInterface, BandReadOffsetsAndHopSizes)
{
    StretchCore core(2, 44100, kStretchQualityBest);
    core.Configure(kStretchLambdaL2, kStretchQualityBest);
    // A second Init on the same core returns -6, so a core is initialised only once.
    ASSERT_EQ(core.Init(&NoInput), 0);
    EXPECT_EQ(core.Init(&NoInput), -6);
    // At ratio 1 the factor 1/m - 1 is 0, so all three bands read at the ideal position.
    core.ComputeReadOffsets();
    for (int j = 0; j < 3; ++j) EXPECT_EQ(core.BandOffset(j), 0);
    // Each band reads half its block x (1/m - 1) ahead of the ideal position:
    // behind it when playing slower or higher, ahead when faster.
    const struct {
        double pitch, time;
        int offsets[3];
    } rows[] = {{2.0, 1.0, {-1024, -512, -256}}, {1.0, 0.5, {2048, 1024, 512}}, {1.0, 4.0, {-1536, -768, -384}}};
    for (const auto& r : rows) {
        // Each row sets both ratios, so no row depends on the one before.
        core.SetProperty(kStretchPropertyPitchRatio, r.pitch);
        core.SetProperty(kStretchPropertyTimeRatio, r.time);
        core.ComputeReadOffsets();
        for (int j = 0; j < 3; ++j) EXPECT_EQ(core.BandOffset(j), r.offsets[j]) << r.pitch << " " << r.time << " " << j;
    }

    const int lambdas[] = {200, 201, 202, 203, 204, 205};
    const int hops[] = {683, 341, 684, 684, 680, 680};
    const int previewHops[] = {1024, 512, 1024, 1024, 1024, 1024};  // the one-band 2048 layout hops by 512
    for (int i = 0; i < 6; ++i) {
        for (int quality : {kStretchQualityPreview, kStretchQualityBest}) {
            // A fresh mono core for each id and quality, because Init may run only once.
            StretchCore c(1, 44100, quality);
            c.Configure(lambdas[i], quality);
            ASSERT_EQ(c.Init(&NoInput), 0);
            EXPECT_EQ(c.HopFrames(), quality == kStretchQualityPreview ? previewHops[i] : hops[i]) << lambdas[i];
        }
    }
    // Band gain: 0.29 for the phase-vocoder layout at the two upper qualities,
    // halved and restored by switching time-domain mode off and on elsewhere.
    StretchCore pv(1, 44100, kStretchQualityGood);
    pv.Configure(kStretchLambdaP, kStretchQualityGood);
    // At Good the gain reads 0.2175, not the 0.29 of the upper qualities, and no Init is needed to
    // read it.
    EXPECT_FLOAT_EQ(pv.BandGain(), 0.2175f);
    StretchCore l3(1, 44100, kStretchQualityBest);
    l3.Configure(kStretchLambdaL3, kStretchQualityBest);
    // Init comes before the mode switches. Switching off reads 1.2 and switching back on reads
    // 0.6.
    ASSERT_EQ(l3.Init(&NoInput), 0);
    l3.SetProperty(kStretchPropertyTimeDomainMode, 0);
    EXPECT_FLOAT_EQ(l3.BandGain(), 1.2f);
    l3.SetProperty(kStretchPropertyTimeDomainMode, 1);
    EXPECT_FLOAT_EQ(l3.BandGain(), 0.6f);
}

// Constant-CPU pitch shifting: a 16384-frame call gives at most 16383 frames,
// and switching it on while running warns but applies.
TEST(StretchInterface, ConstantCpuPath)
{
    Instance in(kStretchLambdaL3);
    ASSERT_NE(in.st, nullptr);
    testing::internal::CaptureStdout();
    // Switching on before any processing succeeds without printing anything.
    EXPECT_EQ(StretchSetPropertyValue(kStretchPropertyUseConstantCpuPitchShift, 1, in.st), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    StretchSetPropertyValue(kStretchPropertyPitchRatio, 1.5, in.st);
    std::vector<float> l(16384), r(16384);
    float* p[2] = {l.data(), r.data()};
    // A 16384-frame request returns between 16001 and 16383 frames; only the left channel is
    // checked to be finite.
    const int got = StretchProcess(p, 16384, in.st);
    EXPECT_GT(got, 16000);
    EXPECT_LE(got, 16383);
    for (int i = 0; i < got; ++i) ASSERT_TRUE(std::isfinite(l[i]));
    testing::internal::CaptureStdout();
    // After processing, switching off prints the property warning, yet the getter shows 0, so the
    // change took effect.
    StretchSetPropertyValue(kStretchPropertyUseConstantCpuPitchShift, 0, in.st);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("!!! STRETCH WARNING: Property "
                                                            "kStretchPropertyUseConstantCpuPitchShift"),
              std::string::npos);
    EXPECT_EQ(StretchGetPropertyValue(kStretchPropertyUseConstantCpuPitchShift, in.st), 0.0);
}

// Output gain scales the output; pitch correction pulls a slightly detuned
// tone onto the nearest semitone.
TEST(StretchInterface, OutputGainAndPitchCorrection)
{
    RunOptions o;
    o.lambda = kStretchLambdaV;
    Planar in{Sine(440, 1.0, 44100)};
    Source a, b;
    // Each instance reads its own copy of the same sine, so the two runs see identical input.
    a.data = b.data = in;
    StretchInstance* plain = StretchCreate(kStretchLambdaV, kStretchQualityBest, 1, 44100, &Source::Callback, &a);
    StretchInstance* loud = StretchCreate(kStretchLambdaV, kStretchQualityBest, 1, 44100, &Source::Callback, &b);
    StretchSetPropertyValue(kStretchPropertyOutputGainDb, 6.0, loud);
    std::vector<float> x(8192), y(8192);
    float* px[1] = {x.data()};
    float* py[1] = {y.data()};
    ASSERT_EQ(StretchProcess(px, 8192, plain), 8192);
    ASSERT_EQ(StretchProcess(py, 8192, loud), 8192);
    // +6 dB is a factor of 10^(6/20) = 10^0.3 ≈ 1.995. Matching every sample within 1e-5 from the
    // first frame on shows the gain is a plain scale with no ramp.
    for (int i = 0; i < 8192; ++i) ASSERT_NEAR(y[i], x[i] * std::pow(10.0, 0.3), 1e-5);
    StretchRelease(plain);
    StretchRelease(loud);

    Source src;
    // 3 s is 132300 frames, more than the 8 × 8192 = 65536 frames read below.
    src.data = Planar{Sine(452, 3.0, 44100)};  // 47 cents above A4
    StretchInstance* st = StretchCreate(kStretchLambdaV, kStretchQualityBest, 1, 44100, &Source::Callback, &src);
    ASSERT_EQ(StretchSetPropertyValue(kStretchPropertyPitchCorrection, 1, st), 0);
    std::vector<float> out;
    // The x buffer is reused for each call, and every block is appended to out.
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(StretchProcess(px, 8192, st), 8192);
        out.insert(out.end(), x.begin(), x.end());
    }
    const double detected = StretchGetPropertyValue(kStretchPropertyPitchCorrectionFrequency, st);
    // The detected frequency reports the input's pitch, within 30 cents of 452 Hz, not the
    // corrected one.
    EXPECT_NEAR(Cents(detected, 452), 0.0, 30.0);
    // The measurement starts after the first four blocks (32768 frames) and covers 22050 frames
    // (0.5 s). By then the 452 Hz tone must sit within 10 cents of 440 Hz.
    const double measured = MeasurePitch(out.data() + 32768, 22050, 44100, 440, 80);
    EXPECT_NEAR(Cents(measured, 440), 0.0, 10.0) << measured;
    StretchRelease(st);
}
