// A machine without any audio device: the layer starts a null output and
// playback goes on (into nothing, at real-time pace).
#include "audiotesthelpers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace lvaudio;

TEST(NoDevice, NullOutputStandsInAndPlaybackGoesOn)
{
    ASSERT_FALSE(InitDevice(44100));
    EXPECT_EQ(LastError(), ErrDriver);
    EXPECT_STRNE(ErrorText(LastError()), "");
    DeviceInfo info = GetDeviceInfo();
    EXPECT_TRUE(info.initialized);
    EXPECT_TRUE(info.nullOutput);
    EXPECT_EQ(info.driver, "null");
    EXPECT_FALSE(InitDevice(44100));
    EXPECT_EQ(LastError(), ErrAlready);

    Handle h = CreatePushStream(44100, 2);
    ASSERT_NE(h, 0u);
    std::vector<std::int16_t> data(8820 * 2, 1000);  // 0.2 s
    ASSERT_EQ(PushWrite(h, data.data(), 8820), 8820);
    PushEnd(h);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(Play(h));
    ASSERT_TRUE(audiotest::WaitUntil([h] { return GetState(h) == Stopped; }, 60000));
    EXPECT_GE(timer.elapsed(), 150) << "the null output consumes at real-time pace";
    EXPECT_EQ(Position(h), 8820);
    Levels levels;
    ASSERT_TRUE(GetLevels(h, &levels));

    EXPECT_EQ(StartCapture(44100, 2, {}), 0u);
    EXPECT_EQ(LastError(), ErrDriver);
    EXPECT_TRUE(FreeDevice());
    EXPECT_EQ(GetState(h), -1) << "freeing the device freed its streams";
    EXPECT_FALSE(GetDeviceInfo().initialized);
}

TEST(NoDevice, AProgramMayEndWithoutFreeingTheDevice)
{
    InitDevice(44100);
    Handle h = CreatePushStream(44100, 1);
    std::vector<std::int16_t> data(44100, 1000);
    ASSERT_EQ(PushWrite(h, data.data(), 44100), 44100);
    ASSERT_TRUE(Play(h));
    // The process ends with the null output still playing; it must end cleanly.
}
