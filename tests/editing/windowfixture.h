// The detail editing window on a song made by sox, with the audio heard
// through SDL's disk driver, and helpers to read and drive it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "editingwindow.h"
#include "editingwindowform.h"
#include "enginetesthelpers.h"
#include "peakspersecond.h"
#include "testhost.h"

struct WindowFixture : ::testing::Test {
    // Opens the window on a song of `seconds` with the highlight [start, end]
    // (none when start < 0) on `channel`.
    void Open(double seconds, double start, double end, int channel = 3, int channels = 2)
    {
        device = std::make_unique<enginetest::Device>(-1);
        ASSERT_TRUE(device->opened);
        ASSERT_TRUE(host.MakeSong(seconds, channels));
        host.highlightStart = start;
        host.highlightEnd = end;
        host.highlightChannel = channel;
        window = std::make_unique<EditingWindow>(nullptr, &host);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(enginetest::PumpUntil([&] { return window->statusText() == "Ready"; }, 5000));
        ASSERT_NE(window->getPlayer(), nullptr);
    }
    void TearDown() override
    {
        window.reset();
        device.reset();
    }

    Ui_EditingWindow* ui() const { return window->form(); }
    GraphCtrl* graph() const { return window->getGraph(); }
    SGraphAreas* areas() const { return graph()->areas(); }
    static double Sec(double points) { return points / PeaksPerSecond; }
    // Pixel of a time in the graph and the value of one pixel in seconds.
    int X(double seconds) const { return graph()->timeAxis()->ValueToScreen(seconds * PeaksPerSecond); }
    double PixelSeconds() const { return graph()->timeAxis()->ScreenSpanToValue(1) / PeaksPerSecond; }
    // "HH:MM:SS:mmm" from one group of time labels, e.g. ("Play", "Start").
    QString Display(const char* area, const char* row) const
    {
        QStringList parts;
        for (const char* suffix : {"_H", "_M", "_S", "_Milli"})
            parts << ui()->timeLabel(QStringLiteral("lbl%1%2%3").arg(area, row, suffix))->text();
        return parts.join(':');
    }
    // A drag on the graph in `steps` moves, with `button` held (and
    // `modifiers`, let go of before the button when `modifiersUpFirst`), its
    // events going where the windowing system sends them: to the widget that
    // holds the mouse grab, else to the graph pressed.
    void Drag(QPoint from, QPoint to, int steps, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool modifiersUpFirst = false)
    {
        GraphCtrl* g = graph();
        auto receiver = [g] { return QWidget::mouseGrabber() ? QWidget::mouseGrabber() : static_cast<QWidget*>(g); };
        QCursor::setPos(g->mapToGlobal(from));
        QTest::mousePress(g, button, modifiers, from);
        for (int i = 1; i <= steps; ++i) {
            const QPoint global = g->mapToGlobal(from + (to - from) * i / steps);
            QCursor::setPos(global);
            QWidget* r = receiver();
            QMouseEvent move(QEvent::MouseMove, r->mapFromGlobal(global), global, Qt::NoButton, button, modifiers);
            QApplication::sendEvent(r, &move);
        }
        const QPoint global = g->mapToGlobal(to);
        QWidget* r = receiver();
        QMouseEvent release(QEvent::MouseButtonRelease, r->mapFromGlobal(global), global, button, Qt::NoButton,
                            modifiersUpFirst ? Qt::NoModifier : modifiers);
        QApplication::sendEvent(r, &release);
    }
    // Presses and releases a scrub button (choosing its mode, stopping its
    // timer), then runs `steps` scrub steps.
    void Scrub(QAbstractButton* button, int steps)
    {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        for (int i = 0; i < steps; ++i) QMetaObject::invokeMethod(window.get(), "on_scrubTimer");
    }

    std::unique_ptr<enginetest::Device> device;
    TestHost host;
    std::unique_ptr<EditingWindow> window;
};
