// Range edits: gain, fades, copy, delete and swap, checked sample by sample
// against their formulas on pattern files of several formats and layouts.
#include "audioedit.h"
#include "audiotestfiles.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>

using namespace edittest;

namespace {

// Each value selects the function in RunEdit and the formula in Expected.
enum class Edit { Gain, FadeIn, FadeOut, Copy, Delete, Swap };

// Start and end are frame bounds; mode 1 edits the left channel, 2 the right and 3 all; gain is
// used only by Gain.
struct RangeCase {
    const char* name;
    Edit edit;
    int channels;
    int format;
    long long frames;
    long long start, end;
    int mode;
    double gain;
};

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kPcm24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
constexpr int kFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// The tolerance for a changed sample is one step of the file's resolution; float files allow 1e-6.
double Lsb(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16: return 1.0 / 32768;
        case SF_FORMAT_PCM_24: return 1.0 / 8388608;
        default: return 1e-6;
    }
}

// Returns -1 for all channels. A mono file always gives -1, so mode 2 on mono still edits its only
// channel.
int Selected(int mode, int channels) { return channels < 2 || mode == 3 ? -1 : mode - 1; }

// The expected destination and, per sample, whether the edit changed it.
struct Expectation {
    Audio audio;
    std::vector<bool> changed;
};

Expectation Expected(const Audio& src, const RangeCase& c)
{
    // The expectation starts as an unchanged copy, and any sample not marked as changed must match
    // bit for bit.
    Expectation e{src, std::vector<bool>(src.s.size(), false)};
    const int sel = Selected(c.mode, src.channels);
    const long long n = src.frames();
    auto chosen = [&](int ch) { return sel < 0 || ch == sel; };
    switch (c.edit) {
        case Edit::Gain:
            // The gain range is half-open, [start, end), limited to the file; 0 to 0 edits
            // nothing.
            for (long long f = std::max(c.start, 0LL); f < std::min(c.end, n); ++f)
                for (int ch = 0; ch < src.channels; ++ch)
                    if (chosen(ch)) {
                        // Results are clamped to the 16-bit range. For example, gain 4 on 0.3
                        // gives 1.2, which is clamped to 32767/32768.
                        e.audio.at(f, ch) = std::clamp(src.at(f, ch) * c.gain, -1.0, 32767.0 / 32768);
                        e.changed[f * src.channels + ch] = true;
                    }
            break;
        case Edit::FadeIn:
        case Edit::FadeOut: {
            // A fade's end is inclusive. When all channels fade, each sample is its own step, so
            // the steps number len times channels.
            const long long len = c.end - c.start + 1;
            const long long per = sel < 0 ? src.channels : 1;
            for (long long f = c.start; f <= std::min(c.end, n - 1); ++f)
                for (int ch = 0; ch < src.channels; ++ch)
                    if (chosen(ch)) {
                        const long long k = (f - c.start) * per + (sel < 0 ? ch : 0);
                        // Mono, 0 to 8: len 9 gives levels 0, 1/9 … 8/9. Stereo fade-out over 4
                        // frames: 8 steps, so left and right of frame 0 get 1 and 7/8.
                        const double up = static_cast<double>(k) / static_cast<double>(len * per);
                        e.audio.at(f, ch) = src.at(f, ch) * (c.edit == Edit::FadeIn ? up : 1.0 - up);
                        e.changed[f * src.channels + ch] = true;
                    }
            break;
        }
        case Edit::Copy: {
            Audio out = src;
            out.channels = sel < 0 ? src.channels : 1;
            out.s.clear();
            // Copy is inclusive and stops at the last frame. A single selected channel gives a
            // mono file, and an end before the start or a start past the end gives an empty one.
            for (long long f = c.start; f <= std::min(c.end, n - 1); ++f)
                for (int ch = 0; ch < src.channels; ++ch)
                    if (chosen(ch)) out.s.push_back(src.at(f, ch));
            e = {out, std::vector<bool>(out.s.size(), false)};
            break;
        }
        case Edit::Delete: {
            const long long len = c.end - c.start + 1;
            // Deleting in all channels removes frames start to end inclusive and shortens the
            // file.
            if (sel < 0) {
                e.audio.s.clear();
                for (long long f = 0; f < n; ++f)
                    if (f < c.start || f > c.end)
                        for (int ch = 0; ch < src.channels; ++ch) e.audio.s.push_back(src.at(f, ch));
                e.changed.assign(e.audio.s.size(), false);
            } else {
                // Deleting in one channel pulls that channel back by len and fills its tail with
                // zeros; the length stays. The changed flags stay false, so this must be
                // bit-exact.
                for (long long f = c.start; f < n; ++f)
                    e.audio.at(f, sel) = f + len < n ? src.at(f + len, sel) : 0.0;
            }
            break;
        }
        case Edit::Swap:
            // Always channels 0 and 1; swapped samples must be bit-exact.
            for (long long f = 0; f < n; ++f) std::swap(e.audio.at(f, 0), e.audio.at(f, 1));
            break;
    }
    return e;
}

AudioEditResult RunEdit(const RangeCase& c, const QString& src, const QString& dst)
{
    switch (c.edit) {
        case Edit::Gain: return ApplyGainToRange(src, dst, c.gain, c.start, c.end, c.mode);
        case Edit::FadeIn: return FadeInRange(src, dst, c.start, c.end, c.mode);
        case Edit::FadeOut: return FadeOutRange(src, dst, c.start, c.end, c.mode);
        case Edit::Copy: return CopyRangeToFile(src, dst, c.start, c.end, c.mode);
        case Edit::Delete: return DeleteRange(src, dst, c.start, c.end, c.mode);
        case Edit::Swap: return SwapLeftRight(src, dst);
    }
    return AudioEditWriteFailed;
}

const RangeCase kCases[] = {
    {"gain_empty_range_is_a_copy", Edit::Gain, 2, kPcm16, 1000, 0, 0, 3, 0.5},
    {"gain_right_silenced_over_blocks", Edit::Gain, 2, kPcm16, 100000, 100, 90000, 2, 0.0},
    {"gain_all_across_blocks_24bit", Edit::Gain, 2, kPcm24, 140000, 30000, 130000, 3, 1.5},
    {"gain_left_float", Edit::Gain, 2, kFloat, 50000, 44000, 46000, 1, 0.25},
    {"gain_mono_mode2_means_the_channel", Edit::Gain, 1, kPcm16, 5000, 10, 4000, 2, 0.5},
    {"gain_clips_instead_of_wrapping", Edit::Gain, 2, kPcm16, 3000, 0, 3000, 3, 4.0},
    {"gain_range_past_the_end", Edit::Gain, 1, kPcm16, 3000, 2000, 999999, 3, 0.5},
    {"fadein_mono_9_frames", Edit::FadeIn, 1, kFloat, 100, 0, 8, 3, 0},
    {"fadein_stereo_all_over_blocks", Edit::FadeIn, 2, kPcm24, 100000, 1000, 95000, 3, 0},
    {"fadeout_stereo_all_steps_per_sample", Edit::FadeOut, 2, kFloat, 1000, 100, 199, 3, 0},
    {"fadeout_right_16bit", Edit::FadeOut, 2, kPcm16, 60000, 20000, 50000, 2, 0},
    {"copy_left_as_mono", Edit::Copy, 2, kPcm16, 100000, 500, 60000, 1, 0},
    {"copy_all_24bit", Edit::Copy, 2, kPcm24, 50000, 10, 49999, 3, 0},
    {"copy_end_before_start_is_empty", Edit::Copy, 2, kPcm16, 1000, 500, 400, 3, 0},
    {"copy_start_past_the_end_is_empty", Edit::Copy, 1, kPcm16, 1000, 5000, 6000, 3, 0},
    {"delete_all_10_to_19", Edit::Delete, 2, kPcm16, 1000, 10, 19, 3, 0},
    {"delete_all_over_blocks", Edit::Delete, 2, kPcm16, 150000, 40000, 100000, 3, 0},
    {"delete_to_the_end", Edit::Delete, 1, kPcm16, 1000, 900, 5000, 3, 0},
    {"delete_right_keeps_length", Edit::Delete, 2, kPcm16, 100000, 30000, 60000, 2, 0},
    {"delete_left_small", Edit::Delete, 2, kFloat, 1000, 10, 19, 1, 0},
    {"swap_more_than_one_block", Edit::Swap, 2, kPcm16, 44101 * 2 + 7, 0, 0, 3, 0},
};

class RangeEdits : public ::testing::TestWithParam<RangeCase> {};

// The source name holds a non-ASCII character. The expectation is built from the file as read
// back, since writing rounds the pattern to its format.
TEST_P(RangeEdits, MatchesFormulaSampleBySample)
{
    const RangeCase& c = GetParam();
    const QString dir = lvtest::MakeTempDir("range");
    const QString src = dir + "/söng.wav", dst = dir + "/out.wav";
    const Audio source = MakePattern(c.frames, c.channels, c.format);
    ASSERT_TRUE(WriteAudio(src, source));
    const QByteArray before = FileBytes(src);

    ASSERT_EQ(RunEdit(c, src, dst), AudioEditOk);
    const Audio got = ReadAudio(dst);
    const Expectation want = Expected(ReadAudio(src), c);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.rate, source.rate);
    EXPECT_EQ(got.format, source.format);
    ASSERT_EQ(got.channels, want.audio.channels);
    ASSERT_EQ(got.frames(), want.audio.frames());
    const double lsb = Lsb(c.format);
    for (size_t i = 0; i < got.s.size(); ++i) {
        // Samples the edit does not change must be bit-exact.
        const double tolerance = want.changed[i] ? lsb : 0.0;  // untouched samples are bit-exact
        ASSERT_LE(std::fabs(got.s[i] - want.audio.s[i]), tolerance)
            << "sample " << i << " (frame " << i / got.channels << ")";
    }
    EXPECT_EQ(FileBytes(src), before) << "the source must stay as it was";
}

// Each case's name becomes the test name, so names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(All, RangeEdits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

TEST(RangeEdits, FadeLevelsOfTheDocumentedExamples)
{
    const QString dir = lvtest::MakeTempDir("fade");
    Audio ones = MakePattern(9, 1, kFloat);
    std::fill(ones.s.begin(), ones.s.end(), 1.0);
    ASSERT_TRUE(WriteAudio(dir + "/m.wav", ones));
    ASSERT_EQ(FadeInRange(dir + "/m.wav", dir + "/in.wav", 0, 8, 3), AudioEditOk);
    const Audio in = ReadAudio(dir + "/in.wav");
    // Nine ones faded in over frames 0 to 8 become f/9.
    for (int f = 0; f < 9; ++f) EXPECT_NEAR(in.at(f, 0), f / 9.0, 1e-6);

    Audio stereo = MakePattern(4, 2, kFloat);
    std::fill(stereo.s.begin(), stereo.s.end(), 1.0);
    ASSERT_TRUE(WriteAudio(dir + "/s.wav", stereo));
    ASSERT_EQ(FadeOutRange(dir + "/s.wav", dir + "/out.wav", 0, 3, 3), AudioEditOk);
    const Audio out = ReadAudio(dir + "/out.wav");
    // Left and right of the first frame differ by one of 8 steps.
    EXPECT_NEAR(out.at(0, 0) - out.at(0, 1), 1.0 / 8, 1e-6);  // one step per sample
}

TEST(RangeEdits, FailuresAreReportedAndLeaveNoSuccess)
{
    const QString dir = lvtest::MakeTempDir("fail");
    const QString src = dir + "/s.wav", missing = dir + "/missing.wav";
    const QString noFolder = dir + "/no/such/folder/out.wav";
    ASSERT_TRUE(WriteAudio(src, MakePattern(100, 2)));
    const QByteArray before = FileBytes(src);
    for (const RangeCase& c : kCases) {
        // Every case must report a missing source, a missing folder, and a destination that is the
        // source under another spelling ("/./"). So paths are compared as resolved files, not as
        // strings.
        EXPECT_EQ(RunEdit(c, missing, dir + "/o.wav"), AudioEditSourceNotOpened) << c.name;
        EXPECT_EQ(RunEdit(c, src, noFolder), AudioEditDestinationNotCreated) << c.name;
        EXPECT_EQ(RunEdit(c, src, dir + "/./s.wav"), AudioEditDestinationNotCreated) << "never in place: " << c.name;
    }
    EXPECT_EQ(FileBytes(src), before);
    ASSERT_TRUE(WriteAudio(dir + "/mono.wav", MakePattern(100, 1)));
    EXPECT_EQ(SwapLeftRight(dir + "/mono.wav", dir + "/o.wav"), AudioEditWrongLayout);
    QFile notAudio(dir + "/text.wav");
    ASSERT_TRUE(notAudio.open(QIODevice::WriteOnly));
    notAudio.write("not a sound file at all");
    notAudio.close();
    // A file with a .wav name but no sound content cannot be opened as a source.
    EXPECT_EQ(ApplyGainToRange(dir + "/text.wav", dir + "/o.wav", 1.0, 0, 10, 3), AudioEditSourceNotOpened);
}

TEST(RangeEdits, SoxAgreesOnTrimAndSwap)
{
    const QString dir = lvtest::MakeTempDir("sox");
    const QString src = dir + "/s.wav";
    ASSERT_TRUE(WriteAudio(src, MakePattern(60000, 2)));
    // Frames 1000 to 50999, inclusive, match sox trimming 50000 samples starting at sample 1000.
    // The two must agree exactly.
    ASSERT_EQ(CopyRangeToFile(src, dir + "/copy.wav", 1000, 50999, 3), AudioEditOk);
    ASSERT_EQ(lvtest::Run("sox", {src, dir + "/trim.wav", "trim", "1000s", "50000s"}).exitCode, 0);
    const Audio ours = ReadAudio(dir + "/copy.wav"), sox = ReadAudio(dir + "/trim.wav");
    ASSERT_EQ(ours.frames(), sox.frames());
    EXPECT_EQ(MaxDiff(ours, 0, sox, 0, ours.frames()), 0.0);

    ASSERT_EQ(SwapLeftRight(src, dir + "/swap.wav"), AudioEditOk);
    // sox's "remix 2 1" swaps the channels, so the two results must be identical.
    ASSERT_EQ(lvtest::Run("sox", {src, dir + "/remix.wav", "remix", "2", "1"}).exitCode, 0);
    const Audio swapped = ReadAudio(dir + "/swap.wav"), remixed = ReadAudio(dir + "/remix.wav");
    ASSERT_EQ(swapped.frames(), remixed.frames());
    EXPECT_EQ(MaxDiff(swapped, 0, remixed, 0, swapped.frames()), 0.0);
}

}  // namespace
