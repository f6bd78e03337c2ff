// A slider move while a song plays is heard within 100 ms: a 1 kHz tone in a
// push stream through SDL's disk driver, the "1K" slider moved through the
// dialog's panel slot, the drop found in what the device wrote.
#include "audiotesthelpers.h"
#include "eqdlg.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <cmath>

namespace {

double WindowRms(const std::vector<float>& stereo, long from, long frames)
{
    double sum = 0;
    for (long i = from; i < from + frames; ++i) sum += double(stereo[std::size_t(2 * i)]) * stereo[std::size_t(2 * i)];
    return std::sqrt(sum / double(frames));
}

}  // namespace

TEST(EqHeard, SliderMoveWhilePlayingIsHeardWithin100ms)
{
    QSettings settings(lvtest::MakeTempDir("ini") + "/Lorvane5.ini", QSettings::IniFormat);
    audiotest::DiskDevice device;
    ASSERT_TRUE(device.opened);
    const int rate = 44100, frames = 3 * rate;
    std::vector<std::int16_t> tone(std::size_t(2 * frames));
    for (int i = 0; i < frames; ++i)
        tone[std::size_t(2 * i)] = tone[std::size_t(2 * i + 1)] =
            std::int16_t(std::lround(12000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    const lvaudio::Handle stream = lvaudio::CreatePushStream(rate, 2, 4.0);
    ASSERT_NE(stream, 0u);
    {
        EQDlg dialog(nullptr, &settings);
        dialog.resetEqualizerFX(stream, false);
        ASSERT_EQ(lvaudio::PushWrite(stream, tone.data(), frames), frames);
        ASSERT_TRUE(lvaudio::PushEnd(stream));
        ASSERT_TRUE(lvaudio::Play(stream));
        ASSERT_TRUE(audiotest::WaitUntil([&] { return lvaudio::Position(stream) >= rate; }, 5000));
        EXPECT_GT(lvaudio::QueuedFrames(stream), rate) << "the song is queued far ahead of the listener";
        const std::int64_t movedAt = lvaudio::Position(stream);
        dialog.newValueInQML("1K", "L", -40);  // one row: both sides, -20 dB at 1 kHz (limited to -15)
        ASSERT_TRUE(audiotest::WaitUntil([&] { return lvaudio::GetState(stream) == lvaudio::Stopped; }, 8000));
        lvaudio::Free(stream);

        const std::vector<float> heard = audiotest::ReadCapture(device.close());
        const auto sounding = audiotest::SoundingRange(heard, 0.01f);
        ASSERT_GE(sounding.first, 0);
        const long start = sounding.first, window = 441;  // 10 ms
        const double before = WindowRms(heard, start + rate / 2, window);
        long dropped = -1;
        for (long at = start + long(movedAt) - 4410; at + window < sounding.second; at += window / 4) {
            if (WindowRms(heard, at, window) < before * 0.25) {  // 12 dB down
                dropped = at - start;
                break;
            }
        }
        ASSERT_GE(dropped, 0) << "the slider move was never heard";
        EXPECT_LE(dropped - movedAt, 4410) << "heard " << (dropped - movedAt) * 1000 / rate << " ms after the move";
        EXPECT_GE(dropped - movedAt, -window) << "heard before the move";
    }
}
