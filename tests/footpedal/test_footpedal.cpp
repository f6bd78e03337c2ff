/*
 * Tests the foot pedal controller against a fake HID backend whose shared FakePedalState lets the
 * test plug and unplug the pedal, refuse opens and queue reports, while atomic counters record how
 * often the controller enumerates, opens and reads. FakeBackend and every FakeDevice it opens
 * share that one state through a shared_ptr, so the test thread changes it under the mutex while
 * the controller's reader reads it. Report decoding and click tracking are also driven directly,
 * without a reader. The last test measures CPU time with the system backend.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <atomic>
#include <ctime>
#include <deque>
#include <mutex>

#include "infinityfootcontroller.h"
#include "testsupport.h"

namespace {
// A pedal that can be plugged in and out, refuse to open, and send reports.
struct FakePedalState {
    // Guards present, openable and reports; the counters are atomic so the test can read them
    // without taking this lock.
    std::mutex mutex;
    bool present = false;
    bool openable = true;
    bool unplugWhileOpen = false;
    std::deque<std::vector<unsigned char>> reports;
    std::atomic<int> enumerations{0};
    std::atomic<int> opens{0};
    std::atomic<int> reads{0};
};

class FakeDevice : public HidDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakePedalState> s) : state(std::move(s)) {}
    // Returns -1 while the pedal is unplugged and a queued report's length when one waits.
    // Otherwise it returns 0 as a timeout after sleeping at most 5 ms, so an idle read never
    // blocks for the caller's full timeout.
    int readTimeout(unsigned char* buffer, size_t, int milliseconds) override
    {
        ++state->reads;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->present) return -1;
            if (!state->reports.empty()) {
                auto r = state->reports.front();
                state->reports.pop_front();
                std::copy(r.begin(), r.end(), buffer);
                return int(r.size());
            }
        }
        // Sleeps outside the lock so the test thread can change the state meanwhile.
        QThread::msleep(std::min(milliseconds, 5));
        return 0;
    }
    std::shared_ptr<FakePedalState> state;
};

class FakeBackend : public HidBackend {
public:
    explicit FakeBackend(std::shared_ptr<FakePedalState> s) : state(std::move(s)) {}
    int init() override { return 0; }
    void exit() override {}
    // The first entry carries the pedal's product name but no manufacturer, and it is always
    // listed; the real pedal entry appears only while present.
    std::vector<HidDeviceInfo> enumerate() override
    {
        ++state->enumerations;
        std::lock_guard<std::mutex> lock(state->mutex);
        std::vector<HidDeviceInfo> list;
        HidDeviceInfo keyboard;
        keyboard.hasProduct = true;  // no manufacturer string: skipped
        keyboard.product = "VEC USB Footpedal";
        list.push_back(keyboard);
        if (state->present) {
            HidDeviceInfo pedal;
            pedal.vendorId = 0x05f3;
            pedal.productId = 0x00ff;
            pedal.hasProduct = pedal.hasManufacturer = true;
            pedal.product = " VEC USB Footpedal ";
            pedal.manufacturer = "VEC";
            list.push_back(pedal);
        }
        return list;
    }
    std::unique_ptr<HidDevice> open(uint16_t vid, uint16_t pid, const QString&) override
    {
        ++state->opens;
        std::lock_guard<std::mutex> lock(state->mutex);
        // Every attempt is counted, failed ones too, which lets the test see retries of a pedal
        // that refuses to open.
        if (!state->present || !state->openable || vid != 0x05f3 || pid != 0x00ff) return nullptr;
        return std::make_unique<FakeDevice>(state);
    }
    std::shared_ptr<FakePedalState> state;
};

// Pumps events in 10 ms slices so that signals queued from the reader reach the QSignalSpy
// objects; the condition is checked once more at the end, so a success at the deadline still
// counts.
bool waitFor(const std::function<bool()>& condition, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

void send(CInfinityFootController& c, std::initializer_list<std::initializer_list<unsigned char>> reports)
{
    for (auto r : reports) {
        std::vector<unsigned char> bytes(r);
        c.decodeReport(bytes.data(), int(bytes.size()));
    }
}
}  // namespace

TEST(FootPedal, ReportsBecomeClicks)
{
    auto state = std::make_shared<FakePedalState>();
    CInfinityFootController c(nullptr, std::make_unique<FakeBackend>(state));
    QSignalSpy clicks(&c, &CInfinityFootController::buttonClicked);
    struct Case {
        std::vector<std::vector<unsigned char>> reports;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{{1, 0}, {0, 0}}, {1}},
        {{{2, 0}, {0, 0}}, {2}},
        {{{4, 0}, {0, 0}}, {4}},
        {{{1, 0}, {4, 0}, {0, 0}}, {}},          // a second pedal cancels the click
        {{{1, 0}, {3, 0}, {0, 0}}, {1}},         // combinations are ignored
        {{{1}, {1, 0, 0}, {0, 0}}, {}},          // only 2-byte reports count
        {{{0, 0}, {0, 0}}, {}},                  // release with nothing pending
    };
    // All cases run on one controller in turn, so a case that left a press pending would change
    // the next case's result.
    for (const Case& k : cases) {
        clicks.clear();
        for (auto r : k.reports) c.decodeReport(r.data(), int(r.size()));
        std::vector<int> got;
        for (const auto& args : clicks) got.push_back(args[0].toInt());
        EXPECT_EQ(got, k.expected);
    }
}

TEST(FootPedal, DoubleLeftClickGoesToThePreviousLoop)
{
    PedalClickTracker t;
    // 10000 to 10300 ms is 300 ms apart and counts as a double click; 20000 to 20700 ms is 700 ms
    // apart and does not. The window therefore lies between these gaps, and a double click does
    // not carry over into the next pair.
    EXPECT_EQ(t.click(1, 10000), PedalClickTracker::CurrentLoopStart);
    EXPECT_EQ(t.click(1, 10300), PedalClickTracker::PreviousLoop);
    EXPECT_EQ(t.click(1, 20000), PedalClickTracker::CurrentLoopStart);
    EXPECT_EQ(t.click(1, 20700), PedalClickTracker::CurrentLoopStart);
    EXPECT_EQ(t.click(2, 20800), PedalClickTracker::PlayPause);
    EXPECT_EQ(t.click(4, 20900), PedalClickTracker::NextLoop);
}

TEST(FootPedal, ConnectsOnlyWhenTheDeviceOpensAndSleepsWithoutOne)
{
    auto state = std::make_shared<FakePedalState>();
    CInfinityFootController c(nullptr, std::make_unique<FakeBackend>(state));
    c.setTimings(100, 20);
    QSignalSpy connected(&c, &CInfinityFootController::PedalConnected);
    QSignalSpy disconnected(&c, &CInfinityFootController::PedalDisconnected);
    QSignalSpy clicks(&c, &CInfinityFootController::buttonClicked);
    ASSERT_TRUE(c.StartController());

    // No pedal: the reader waits for discovery instead of spinning.
    QThread::msleep(350);
    QCoreApplication::processEvents();
    // With discovery every 100 ms, 350 ms allows about four enumerations; 6 leaves room for
    // scheduling delays.
    EXPECT_LE(state->enumerations.load(), 6);
    EXPECT_EQ(state->opens.load(), 0);

    // A pedal that cannot be opened (permissions) is never announced.
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->present = true;
        state->openable = false;
    }
    // Two open attempts prove the controller retries after a refusal, yet PedalConnected must
    // still never fire.
    ASSERT_TRUE(waitFor([&] { return state->opens.load() >= 2; }));
    EXPECT_EQ(connected.count(), 0);

    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->openable = true;
        // Press 2, release, press 4, release: once the device opens, this should give exactly two
        // clicks, in that order.
        state->reports = {{2, 0}, {0, 0}, {4, 0}, {0, 0}};
    }
    ASSERT_TRUE(waitFor([&] { return connected.count() == 1 && clicks.count() == 2; }));
    EXPECT_EQ(clicks[0][0].toInt(), 2);
    EXPECT_EQ(clicks[1][0].toInt(), 4);

    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->present = false;
    }
    // The next read returns -1, which must produce exactly one disconnect; plugging the pedal back
    // in must produce a second connect.
    ASSERT_TRUE(waitFor([&] { return disconnected.count() == 1; }));
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->present = true;
    }
    ASSERT_TRUE(waitFor([&] { return connected.count() == 2; }));

    // The pedal stays plugged in and silent: only the stop ends the reader.
    // Should it not, a watchdog unplugs the pedal after a minute, so that the
    // test fails instead of hanging.
    lvtest::Watchdog watchdog(60, [state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->present = false;
    });
    EXPECT_TRUE(c.StopController());
    // The watchdog ends the reads by unplugging the pedal, so if it had fired, the stop only
    // worked because of it.
    EXPECT_FALSE(watchdog.stop()) << "the reader went on after the stop";
    // A second stop, on a controller that is already stopped, reports false.
    EXPECT_FALSE(c.StopController());
}

TEST(FootPedal, SystemBackendIdlesWithoutAPedal)
{
    // Built without a backend argument, so the system HID backend is used.
    CInfinityFootController c;
    if (!c.StartController()) GTEST_SKIP() << "no HID support on this machine";
    QThread::msleep(100);  // the first discovery
    timespec before{}, after{};
    // Process CPU time counts every thread, so under 50 ms in one second means the reader blocks
    // instead of polling.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    QThread::msleep(1000);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 50.0) << "the reader sleeps while no pedal is present";
    EXPECT_TRUE(c.StopController());
}
