// The position slider: its overview of the song, the band, the position line
// and the clamped drag.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <vector>

#include "positionslider.h"
#include "testsupport.h"

namespace {

QImage Grab(PositionSlider& s) {
    return s.grab().toImage();
}

void Drag(PositionSlider& s, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(x, 10), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&s, &e);
}

TEST(PositionSlider, OverviewBandAndLine) {
    PositionSlider s(nullptr);
    s.resize(400, 27);
    EXPECT_EQ(s.height(), 27);
    // No song: background and border only.
    QImage empty = Grab(s);
    EXPECT_EQ(empty.pixel(200, 13) & 0xFFFFFF, 0xBAD2EDu);
    EXPECT_EQ(empty.pixel(0, 13) & 0xFFFFFF, 0x878787u);

    // A mono song whose first half is loud and second half silent.
    std::vector<short> left;
    for (int i = 0; i < 2000; ++i) {
        const short v = i < 1000 ? 30000 : 0;
        left.push_back(v);
        left.push_back(short(-v));
    }
    s.SetPeaks(left.data(), nullptr, int(left.size()));
    s.InvalidateOverview();
    s.setRange(0, 1000);
    s.SetVisibleWindow(500, 750);
    s.setValue(250, false);
    const QImage img = Grab(s);
    ASSERT_TRUE(img.save(lvtest::BinaryDir() + "/positionslider.png"));
    auto waveRows = [&](int x) {
        int n = 0;
        for (int y = 1; y < 26; ++y) n += (img.pixel(x, y) & 0xFFFFFF) == 0x4000FF;
        return n;
    };
    EXPECT_GE(waveRows(50), 15);  // loud: the zig-zag fills nearly the whole height
    EXPECT_LE(waveRows(300), 1);
    EXPECT_EQ(img.pixel(100, 13) & 0xFFFFFF, 0xFFFFFFu);  // position line at 250 of 1000
    const QColor band(img.pixel(260, 5));                  // darkened: inside [500, 750]
    EXPECT_LT(band.blue(), 0xED - 40);
    EXPECT_EQ(img.pixel(320, 5) & 0xFFFFFF, 0xBAD2EDu);    // after the band

    // A resize builds the overview for the new width instead of stretching it.
    s.resize(800, 27);
    const QImage wide = Grab(s);
    EXPECT_EQ(s.GetOverview().width(), 800);
    EXPECT_EQ(wide.pixel(200, 13) & 0xFFFFFF, 0xFFFFFFu);

    // A closed song shows the background only, even after a resize.
    s.ClearOverview();
    s.resize(600, 27);
    const QImage closed = Grab(s);
    EXPECT_EQ(closed.pixel(50, 20) & 0xFFFFFF, 0xBAD2EDu);
}

TEST(PositionSlider, DragIsClampedAndRangeRules) {
    PositionSlider s(nullptr);
    s.resize(200, 27);
    s.setMaximum(1000);
    QSignalSpy spy(&s, SIGNAL(valueChanged(double)));
    struct Step {
        QEvent::Type type;
        int x;
        Qt::MouseButtons buttons;
        double value;
    } steps[] = {
        {QEvent::MouseButtonPress, 50, Qt::LeftButton, 250},
        {QEvent::MouseMove, 100, Qt::LeftButton, 500},
        {QEvent::MouseMove, 260, Qt::LeftButton, 1000},  // past the right end
        {QEvent::MouseMove, -30, Qt::LeftButton, 0},     // past the left end
        {QEvent::MouseMove, 150, Qt::LeftButton | Qt::RightButton, 0},  // two buttons: nothing
    };
    for (const Step& st : steps) {
        Drag(s, st.type, st.x, st.buttons);
        EXPECT_DOUBLE_EQ(s.value(), st.value) << st.x;
    }
    EXPECT_EQ(spy.count(), 4);
    EXPECT_DOUBLE_EQ(spy.last().at(0).toDouble(), 0);

    s.setValue(30);
    EXPECT_EQ(spy.count(), 5);
    s.setValue(40, false);
    EXPECT_EQ(spy.count(), 5);
    s.setRange(40, 0);
    s.setMinimum(50);
    EXPECT_EQ(s.minimum(), 40);
    s.setRange(20, 30);
    s.setMaximum(10);
    EXPECT_EQ(s.maximum(), 20);
}

}  // namespace
