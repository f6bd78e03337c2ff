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
    // A left-button drag on the graph in `steps` moves, as the window sees it.
    void Drag(QPoint from, QPoint to, int steps)
    {
        GraphCtrl* g = graph();
        QCursor::setPos(g->mapToGlobal(from));
        QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + (to - from) * i / steps;
            QCursor::setPos(g->mapToGlobal(p));
            const QPoint local = window->mapFromGlobal(g->mapToGlobal(p));
            QMouseEvent move(QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &move);
        }
        const QPoint local = window->mapFromGlobal(g->mapToGlobal(to));
        QMouseEvent release(QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &release);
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
