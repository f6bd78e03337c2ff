// Click and pop removal: clicks at known frames (also where processing chunks
// and windows meet, and at the ends of the range) are removed in each channel
// on its own, and everything else stays within -90 dB of the clean signal.
#include "audioedit.h"
#include "audiotestfiles.h"
#include "clickpopremover.h"
#include "editprogress.h"
#include "testsupport.h"

#include <gtest/gtest.h>


#include <cmath>
#include <set>

using namespace edittest;

// Records the progress and asks to stop once it reaches `stopAt`.
class RecordingProgress : public CEditProgress {
public:
    explicit RecordingProgress(int stopAt = 1000) : stopAt(stopAt) {}
    bool editProgress(int percent) override
    {
        values.push_back(percent);
        return percent < stopAt;
    }
    std::vector<int> values;
    int stopAt;
};

namespace {

constexpr int kRate = 44100;
const double kMinus90dB = std::pow(10.0, -90.0 / 20);

double Clean(long long f, int c)
{
    const double t = static_cast<double>(f) / kRate;
    return 0.02 * std::sin(2 * M_PI * 50 * t + c) + 0.002 * std::sin(2 * M_PI * 330 * t);
}

struct Click {
    long long frame;
    int channel;
    double height;
};

// Checks the cleaned file: within `reach` frames of a click only a small
// residue is left; everywhere else it equals the clean signal.
void ExpectCleaned(const Audio& got, const Audio& clean, const std::vector<Click>& clicks,
                   const std::set<int>& cleanedChannels, long long reach = 64)
{
    ASSERT_EQ(got.frames(), clean.frames());
    for (int c = 0; c < got.channels; ++c) {
        std::vector<bool> near(static_cast<size_t>(got.frames()), false);
        for (const Click& k : clicks)
            if (k.channel == c)
                for (long long f = std::max(0LL, k.frame - reach); f < std::min(got.frames(), k.frame + reach); ++f)
                    near[f] = true;
        for (long long f = 0; f < got.frames(); ++f) {
            const double error = std::fabs(got.at(f, c) - clean.at(f, c));
            if (!near[f]) {
                ASSERT_LE(error, kMinus90dB) << "untouched frame " << f << " channel " << c;
            } else if (cleanedChannels.count(c)) {
                ASSERT_LE(error, 0.01) << "click left at frame " << f << " channel " << c;
            }
        }
    }
}

Audio WithClicks(const Audio& clean, const std::vector<Click>& clicks)
{
    Audio a = clean;
    for (const Click& k : clicks) a.at(k.frame, k.channel) += k.height;
    return a;
}

Audio CleanSignal(long long frames, int channels)
{
    Audio a = MakePattern(frames, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate);
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) a.at(f, c) = std::round(Clean(f, c) * 32768) / 32768;
    return a;
}

TEST(ClickRemoval, EveryClickIsRemovedInEachChannelOnItsOwn)
{
    const QString dir = lvtest::MakeTempDir("clicks");
    const long long frames = 21 * kRate;  // more than two ten-second processing chunks
    // Chunk edges of a mono sequence lie at multiples of 442368 samples, of an
    // interleaved stereo one at multiples of 221184 frames; windows meet at
    // multiples of 4096 samples.
    const std::vector<Click> clicks = {
        {2, 0, 0.6},      {1023, 0, -0.6},  {4096, 0, 0.6},   {5500, 1, 0.6},   {6000, 0, -0.5},
        {221183, 0, 0.6}, {221184, 1, 0.6}, {442367, 0, -0.6}, {442368, 1, 0.6}, {500000, 0, 0.3},
        {500001, 0, 0.3}, {500002, 0, 0.3}, {884736, 0, 0.6}, {frames - 3, 1, -0.6}, {frames - 1, 0, 0.6},
    };
    const Audio clean = CleanSignal(frames, 2);
    ASSERT_TRUE(WriteAudio(dir + "/clicks.wav", WithClicks(clean, clicks)));

    struct Case {
        int mode;
        std::set<int> cleaned;
    };
    for (const Case& k : {Case{3, {0, 1}}, Case{1, {0}}, Case{2, {1}}}) {
        SCOPED_TRACE(k.mode);
        ASSERT_EQ(RemoveClicksAndPops(dir + "/clicks.wav", dir + "/out.wav", 200, 20, 0, frames, k.mode, kRate,
                                      nullptr),
                  AudioEditOk);
        const Audio got = ReadAudio(dir + "/out.wav");
        ExpectCleaned(got, clean, clicks, k.cleaned);
        // The channel that was not selected is the clicked input, bit for bit.
        const Audio input = ReadAudio(dir + "/clicks.wav");
        for (int c = 0; c < 2; ++c)
            if (!k.cleaned.count(c)) EXPECT_EQ(MaxDiff(got, 0, input, 0, frames, c), 0.0);
    }
}

TEST(ClickRemoval, RangeLimitsAndMonoFiles)
{
    const QString dir = lvtest::MakeTempDir("range");
    const long long frames = 3 * kRate;
    const std::vector<Click> inside = {{50000, 0, 0.6}, {60000, 0, -0.6}, {100000, 0, 0.6}};
    const std::vector<Click> outside = {{1000, 0, 0.6}, {120000, 0, 0.6}};
    std::vector<Click> all = inside;
    all.insert(all.end(), outside.begin(), outside.end());
    const Audio clean = CleanSignal(frames, 1);
    const Audio clicked = WithClicks(clean, all);
    ASSERT_TRUE(WriteAudio(dir + "/m.wav", clicked));
    ASSERT_EQ(RemoveClicksAndPops(dir + "/m.wav", dir + "/out.wav", 200, 20, 40000, 110000, 2, kRate, nullptr),
              AudioEditOk);
    const Audio got = ReadAudio(dir + "/out.wav");
    ExpectCleaned(got, WithClicks(clean, outside), inside, {0});

    // A range that ends past the end of the file: cleaned to the end, same length.
    ASSERT_EQ(RemoveClicksAndPops(dir + "/m.wav", dir + "/out.wav", 200, 20, 0, frames * 4, 3, kRate, nullptr),
              AudioEditOk);
    ExpectCleaned(ReadAudio(dir + "/out.wav"), clean, all, {0});
}

TEST(ClickRemoval, SpikeWidthsBelowFourChangeNothing)
{
    const QString dir = lvtest::MakeTempDir("narrow");
    const Audio clicked = WithClicks(CleanSignal(kRate, 2), {{3000, 0, 0.6}});
    ASSERT_TRUE(WriteAudio(dir + "/in.wav", clicked));
    for (int width : {0, 1, 3}) {
        ASSERT_EQ(RemoveClicksAndPops(dir + "/in.wav", dir + "/out.wav", 200, width, 0, kRate, 3, kRate, nullptr),
                  AudioEditOk);
        EXPECT_EQ(MaxDiff(ReadAudio(dir + "/out.wav"), 0, ReadAudio(dir + "/in.wav"), 0, kRate), 0.0) << width;
    }
    EXPECT_EQ(RemoveClicksAndPops(dir + "/missing.wav", dir + "/o.wav", 200, 20, 0, 10, 3, kRate, nullptr),
              AudioEditSourceNotOpened);
}

TEST(ClickRemoval, PassWidthsAndShortBursts)
{
    struct Case {
        int width;
        std::vector<int> passes;
    };
    for (const Case& k : {Case{20, {4, 10, 20}}, Case{40, {4, 8, 20, 40}}, Case{7, {7}}, Case{3, {}}}) {
        std::vector<int> got;
        for (int p = 0; ClickPopRemover::passWidth(k.width, p) > 0; ++p) got.push_back(ClickPopRemover::passWidth(k.width, p));
        EXPECT_EQ(got, k.passes) << k.width;
    }
    // A short buffer (no more than half a window) is examined too; a burst
    // longer than twice the widest window is not a click.
    std::vector<float> quiet(3000);
    for (size_t i = 0; i < quiet.size(); ++i) quiet[i] = 0.01f * std::sin(0.01f * i);
    std::vector<float> buffer = quiet;
    buffer[1500] = 1.0f;
    for (size_t i = 2000; i < 2100; ++i) buffer[i] += 0.3f;
    ClickPopRemover(buffer.data(), static_cast<qint64>(buffer.size()), 200, 20, kRate, nullptr).process();
    EXPECT_NEAR(buffer[1500], quiet[1500], 1e-3);
    EXPECT_FLOAT_EQ(buffer[2050], quiet[2050] + 0.3f);
}

TEST(ClickRemoval, ProgressRunsToCompletionOrStopsWhenAsked)
{
    const QString dir = lvtest::MakeTempDir("progress");
    ASSERT_TRUE(WriteAudio(dir + "/in.wav", CleanSignal(25 * kRate, 2)));
    struct Row {
        const char* name;
        int stopAt;
        AudioEditResult result;
    } rows[] = {{"to the end", 1000, AudioEditOk}, {"stopped at half", 50, AudioEditCancelled},
                {"stopped at once", 0, AudioEditCancelled}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RecordingProgress progress(r.stopAt);
        ASSERT_EQ(RemoveClicksAndPops(dir + "/in.wav", dir + "/out.wav", 200, 20, 0, 25 * kRate, 3, kRate, &progress),
                  r.result);
        ASSERT_FALSE(progress.values.empty());
        EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
        if (r.result == AudioEditOk) {
            EXPECT_EQ(progress.values.back(), 100);
        } else {
            EXPECT_GE(progress.values.back(), r.stopAt);
            EXPECT_LT(progress.values.back(), 100);
            EXPECT_EQ(std::count_if(progress.values.begin(), progress.values.end(),
                                    [&](int v) { return v >= r.stopAt; }),
                      1)
                << "no report after the stop";
        }
    }
}

}  // namespace

