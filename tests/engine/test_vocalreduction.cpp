// Vocal reduction on the playing engine and on an export render stream.
#include "enginetesthelpers.h"
#include "stretch.h"
#include "stretchplayer.h"
#include "vocalreductioncontroller.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

// The expected outputs in the table all fit out = (L × (256 − amount) − R × amount) / 512, with
// the same value going to both channels. For example, amount 128 with L 0.5 and R −0.5 gives (64 +
// 64) / 512 = 0.25, and amount 0 with L 0.8 gives 0.8 × 256 / 512 = 0.4.
TEST(VocalReduction, WeightedDifferenceOfTheChannels)
{
    struct Case {
        int amount;
        float left, right, out;
    };
    const Case cases[] = {
        {128, 0.5f, 0.5f, 0.0f},                          // the centre cancels
        {128, 0.5f, -0.5f, 0.25f},                        // (L - R) / 4
        {0, 0.8f, 0.2f, 0.4f},                            // L / 2
        {256, 0.8f, 0.2f, -0.1f},                         // -R / 2
        {200, 0.4f, 0.1f, (0.4f * 56 - 0.1f * 200) / 512},
    };
    for (const Case& c : cases) {
        // Two identical stereo frames, so the loop below checks that all four samples, left and
        // right alike, get the same mixed value.
        float frame[4] = {c.left, c.right, c.left, c.right};
        VocalReduction(frame, 2, 2, c.amount);
        // The amount is streamed into the failure message so a wrong row of the table can be told
        // apart.
        for (float v : frame) EXPECT_FLOAT_EQ(v, c.out) << c.amount;
    }
    float mono[2] = {0.3f, 0.6f};
    // Going by this call, the third argument is the channel count. With one channel both samples
    // must come back unchanged even at the full centre amount.
    VocalReduction(mono, 2, 1, 128);
    EXPECT_FLOAT_EQ(mono[0], 0.3f) << "a mono stream has no centre to take out";
    EXPECT_FLOAT_EQ(mono[1], 0.6f);
}

TEST(VocalReduction, HeardAtOnceWhilePlayingAndFollowsANewSong)
{
    const QString dir = lvtest::MakeTempDir("vr");
    const QString song = dir + "/centre.wav";
    // Both channels carry the same sine. At amount 128 the centre cancels completely, so what is
    // heard after the change should be silence.
    ASSERT_TRUE(WriteWav(song, Sine(5.0, 440, 0.5f), 2));  // identical channels
    Device device(20);  // 1.2 times real time
    ASSERT_TRUE(device.opened);
    TestOwner owner;
    VocalReductionController controller;
    double appliedAt = 0;
    {
        CStretchPlayer engine(&owner);
        ASSERT_EQ(engine.Open(song, kStretchQualityBetter, kStretchLambdaP), 0);
        // Amount 0 keeps the opening part at full level, which gives the loud stretch that is
        // measured at the end.
        controller.ApplyVRValue(engine.GetPlaybackStream(), 0);  // nothing to remove
        ASSERT_TRUE(engine.Play(0));
        // The amount changes while the producer holds at least half a second
        // ahead of the listener (on a busy machine it may fall behind for a
        // moment; the change is made once it is ahead again).
        ASSERT_TRUE(PumpUntil(
            [&] {
                // 22050 queued frames at 44100 Hz is the half second of lead that the comment
                // above asks for.
                return engine.GetPositionSeconds() > 1.0 && lvaudio::QueuedFrames(engine.GetPlaybackStream()) > 22050;
            },
            60000))
            << "the producer never got ahead of the listener";
        // The listener's position at the moment of the change. Later it is compared with how long
        // the captured sound stayed loud.
        appliedAt = engine.GetPositionSeconds();
        // The amount is set while half a second is already queued. The final check shows the
        // change is not delayed by that queue.
        controller.ApplyVRValue(engine.GetPlaybackStream(), 128);
        EXPECT_EQ(controller.GetPlaybackValue(), 128);
        // Continues once the latest state reported to the owner is 0.
        ASSERT_TRUE(PumpUntil([&] { return !owner.states.empty() && owner.states.back() == 0; }, 60000));

        // A new song gets a new push stream; the same amount moves to it.
        ASSERT_TRUE(engine.Close());
        ASSERT_EQ(engine.Open(song, kStretchQualityBetter, kStretchLambdaP), 0);
        // ApplyVRValue is bound to a stream handle, so after Open the amount has to be applied
        // again to the handle returned now. Otherwise the second play would be heard at full
        // level.
        controller.ApplyVRValue(engine.GetPlaybackStream(), 128);
        // Without clearing, the wait below would see the 0 left over from the first play and
        // return at once.
        owner.states.clear();
        ASSERT_TRUE(engine.Play(0));
        ASSERT_TRUE(PumpUntil([&] { return !owner.states.empty() && owner.states.back() == 0; }, 60000));
    }
    // heard() is copied out after the engine's scope has ended and the engine is destroyed.
    const std::vector<float> heard = device.heard();
    // range holds the first and last sample indices above 1e-3. A negative first means nothing
    // sounded, and the assert below stops the test on that.
    const auto range = audiotest::SoundingRange(heard, 1e-3f);
    ASSERT_GE(range.first, 0);
    // The loud stretch is converted to seconds at 44100 per second. If the change took effect
    // immediately, this equals appliedAt within the 0.15 s tolerance.
    const double loudSeconds = (range.second - range.first) / 44100.0;
    EXPECT_NEAR(loudSeconds, appliedAt, 0.15) << "the change is heard within a device buffer, not after the queue";
    // Both windows skip 4410 samples (0.1 s) at the edges of the loud stretch. The after window
    // ends at half the captured buffer.
    const double before = Rms(heard, range.first + 4410, range.second - 4410);
    const double after = Rms(heard, range.second + 4410, long(heard.size() / 2));
    ASSERT_GT(before, 0.3);
    // The level is taken in dB, and max() keeps log10 away from zero. For example, before 0.35 and
    // after 0.0035 gives 20 × log10(0.01) = −40 dB, which just fails the strict limit.
    EXPECT_LT(20 * std::log10(std::max(after, 1e-9) / before), -40.0);
}

TEST(VocalReduction, ExportStreamUsesItsOwnAmount)
{
    const QString path = lvtest::MakeTempDir("vrexport") + "/song.wav";
    // 4000 stereo frames, each with left 0.4 and right 0.1, so every rendered frame should come
    // out the same.
    std::vector<float> samples(8000);
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        samples[i] = 0.4f;
        samples[i + 1] = 0.1f;
    }
    ASSERT_TRUE(WriteWav(path, samples, 2, 44100, true));
    VocalReductionController controller;
    controller.RemoveVRFromExport(0);  // without a prior export amount: only the amount resets
    EXPECT_EQ(controller.GetExportValue(), 0);

    const lvaudio::Handle render = lvaudio::OpenDecoder(path);
    ASSERT_NE(render, 0u);
    const lvaudio::Handle playback = lvaudio::OpenDecoder(path);
    // The playback stream gets a different amount, 50. The render stream must ignore it and use
    // only its own export amount.
    controller.ApplyVRValue(playback, 50);
    controller.ApplyVRValueForExport(render, 200);
    float frames[200];
    // 100 stereo frames fill the 200 floats exactly.
    ASSERT_EQ(lvaudio::Read(render, frames, 100), 100);
    // (0.4 × 56 − 0.1 × 200) / 512 = 2.4 / 512 ≈ 0.0046875, the weighted difference for amount
    // 200.
    const float expected = (0.4f * 56 - 0.1f * 200) / 512;
    for (float v : frames) ASSERT_FLOAT_EQ(v, expected);

    // Removing the export amount restores the raw channels on the next read, as the 0.4 and 0.1
    // below show.
    controller.RemoveVRFromExport(render);
    EXPECT_EQ(controller.GetExportValue(), 0);
    ASSERT_EQ(lvaudio::Read(render, frames, 100), 100);
    EXPECT_FLOAT_EQ(frames[0], 0.4f);
    EXPECT_FLOAT_EQ(frames[1], 0.1f);
    // The playback amount is set back to 0 before both handles are freed.
    controller.ApplyVRValue(playback, 0);
    lvaudio::Free(render);
    lvaudio::Free(playback);
}
