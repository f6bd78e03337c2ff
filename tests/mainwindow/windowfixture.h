// One real main window per test program: offscreen (or on Xvfb), with what it
// plays captured by SDL's disk driver and a song made by sox opened from the
// command line.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "configuration.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "mainwindow.h"
#include "projectsavedialog.h"
#include "testsupport.h"
#include "wavectrl.h"

namespace lvwin {

struct Shared {
    // Tests that measure playback against the clock keep chord recognition
    // off, so its work and its undo step do not run beside them.
    bool chordDetection = true;
    QString dir;
    QString song;
    QString heard;
    std::unique_ptr<MainWindow> window;
    QByteArray arg0 = "lorvane5";
    QByteArray arg1;
    char* argv[3] = {nullptr, nullptr, nullptr};
};

inline Shared& shared()
{
    static Shared s;
    return s;
}

inline void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Processes events until `done` holds, for at most `ms` (generous: a busy
// machine is slow, and a test that passes waits no longer than it must).
inline bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Delivers what is queued for the GUI thread now (posted events, queued
// calls, due timers), without waiting for anything to come.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool waitForAnalyses(MainWindow& w);

// The window the active one with the keyboard focus, as the windowing
// system keeps it while a person types into it (neither the offscreen
// platform nor an X server without a window manager does it by itself).
inline void activateWindow()
{
    MainWindow* w = shared().window.get();
    if (!w) return;
    if (QGuiApplication::focusWindow() != w->windowHandle()) {
        w->activateWindow();
        waitFor([w] { return QGuiApplication::focusWindow() == w->windowHandle(); });
    }
    if (QApplication::activeWindow() != w) QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
}

// Opens the window on a song that `make` writes to the path it is given;
// without `make` the window starts without a song.
inline void openWindowOn(const char* folder, const std::function<bool(const QString&)>& make)
{
    Shared& s = shared();
    s.dir = lvtest::MakeTempDir(QString::fromUtf8(folder));
    s.song = s.dir + QString::fromUtf8("/S\xc3\xb6ng one.wav");
    if (make) ASSERT_TRUE(make(s.song));
    s.heard = s.dir + "/heard.raw";
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(s.heard));
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/autoplayonopen", 0);
    gsettings->setValue("Lorvane 5/chordDetectionOn", s.chordDetection ? 1 : 0);
    s.arg1 = s.song.toUtf8();
    s.argv[0] = s.arg0.data();
    s.argv[1] = s.arg1.data();
    gargc = make ? 2 : 1;
    gargv = s.argv;
    s.window = std::make_unique<MainWindow>();
    ASSERT_FALSE(s.window->constructionFailed());
    s.window->finishStartup();
    // The panel places the chart once it has laid itself out; the song's
    // analyses run to their end before any test looks.
    if (make) ASSERT_TRUE(waitFor([&s] { return s.window->getChart()->isVisible() && s.window->getChart()->width() > 300; }));
    ASSERT_TRUE(waitForAnalyses(*s.window));
    settle();
}

// Opens the window on a sine song of the given length (seconds).
inline void openWindow(const char* folder, double seconds)
{
    openWindowOn(folder, [seconds](const QString& path) {
        return lvtest::MakeSox(path, {"synth", QString::number(seconds), "sine", "440", "vol", "0.5"});
    });
}

// The window opens on a screen of this size and available area (96 dpi);
// an empty geometry gives the machine's own screen back.
inline void useScreen(const QRect& geometry, const QRect& available)
{
    if (geometry.isEmpty()) {
        InteractionWithQML::setScreenInfoProvider({});
        return;
    }
    InteractionWithQML::setScreenInfoProvider([geometry, available] {
        QmlScreenInfo info;
        info.geometry = geometry;
        info.available = available;
        info.logicalDpiX = 96;
        return info;
    });
}

inline void closeWindow()
{
    shared().window.reset();
    gargc = 0;
    gargv = nullptr;
}

inline MainWindow& window() { return *shared().window; }

// A key pressed and released on the keyboard while the window is the active
// one: it goes through the window system to the widget with the focus.
void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Runs act on the next modal dialog of type D as soon as it shows.
template <class D>
void whenDialog(std::function<void(D*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Ctrl+Z and Ctrl+Y as typed: the panel hands the key back to the window,
// and the step is taken when it arrives; false when it never was.
bool undoByKey();
bool redoByKey();

// Before each test: a song is open, stopped, without loops, markers or loop actions.
void resetPlayback();

bool pauseAndWait();

// Waits until the open song's background analyses (chords, BPM, key) have
// ended, so that nothing they report or record happens during a test.
bool waitForAnalyses(MainWindow& w);
inline bool waitForAnalyses() { return waitForAnalyses(window()); }

// The panel's parameter as the window last set it.
inline QVariant panelParam(const char* name)
{
    InteractionWithQML* host = window().getQmlHost();
    return host && host->paramObject ? host->paramObject->property(name) : QVariant();
}

// Samples (32-bit float stereo at 44100 Hz) the device consumed from byte offset `from` on.
inline std::vector<float> heardSince(qint64 from)
{
    QFile f(shared().heard);
    std::vector<float> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    f.seek(from);
    const QByteArray bytes = f.readAll();
    out.resize(size_t(bytes.size() / 4));
    memcpy(out.data(), bytes.constData(), out.size() * 4);
    return out;
}

// A test of the one window whose projects go to a Project folder of the
// test's own; the project save dialog answers nothing after it.
class ProjectFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        projects = lvtest::MakeTempDir("projects");
        gsettings->setValue("Lorvane 5/ProjectFilePath", projects);
        activateWindow();
    }
    void TearDown() override { SetProjectSaveDialogAnswer({}); }
    QString projects;
};

inline qint64 heardSize() { return QFile(shared().heard).size(); }

// Lets the device play `ms` more (the capture grows by that much: 32-bit
// float stereo at 44.1 kHz), however slowly a busy machine runs.
inline bool hear(int ms)
{
    const qint64 to = heardSize() + qint64(ms) * 441 / 10 * 8;
    return waitFor([to] { return heardSize() >= to; });
}

}  // namespace lvwin

#include "lvaudio.h"
#include "stretchplayer.h"

inline bool lvwin::waitForAnalyses(MainWindow& w)
{
    QElapsedTimer t;
    t.start();
    while ((w.isSongAnalysisBusy() || w.isChordRecognitionRunning()) && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Their last reports are queued to the window: let them arrive.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return !w.isSongAnalysisBusy() && !w.isChordRecognitionRunning();
}

// Pauses playback and waits until it has paused and the last of the sound
// reached the capture: the pause fades out over the device's next frames
// (reported as paused already), and with it whatever goes with the song's
// stream, such as a click. The device may be taking a block as the pause
// comes, so the fade-out is in that block or the next; a capture started
// before the second is written would begin with it.
inline bool lvwin::pauseAndWait()
{
    MainWindow& w = window();
    w.pauseSong();
    const bool paused = waitFor([&w] { return w.getEngine()->IsPaused() || w.getEngine()->IsStopped(); });
    const qint64 faded = heardSize() + 2 * qint64(lvaudio::GetDeviceInfo().bufferFrames) * 8;
    const bool heard = waitFor([faded] { return heardSize() >= faded; });
    settle();
    return paused && heard;
}

#include <QApplication>
#include <QtTest/QTest>
#include <QWindow>

inline void lvwin::typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    MainWindow& w = window();
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::activeModalWidget();
    if (!target) {
        target = &w;
        // The window becomes the active one, as when a person clicks on it
        // (the offscreen platform may have activated it before it was ready).
        if (QApplication::activeWindow() != &w || !QApplication::focusWidget()) {
            QApplication::setActiveWindow(nullptr);
            QApplication::setActiveWindow(&w);
            pump(50);
        }
    }
    QTest::keyClick(target->windowHandle(), key, modifiers);
    pump(50);
}

#include "projecthistory.h"

inline bool lvwin::undoByKey()
{
    const int before = window().undoHistory().undoableCount();
    activateWindow();
    typeKey(Qt::Key_Z, Qt::ControlModifier);
    return waitFor([before] { return window().undoHistory().undoableCount() == before - 1; });
}

inline bool lvwin::redoByKey()
{
    const int before = window().undoHistory().undoableCount();
    activateWindow();
    typeKey(Qt::Key_Y, Qt::ControlModifier);
    return waitFor([before] { return window().undoHistory().undoableCount() == before + 1; });
}

inline void lvwin::resetPlayback()
{
    MainWindow& w = window();
    ASSERT_TRUE(w.getEngine()->IsOpen());
    w.clickedInStopButton();
    w.getChart()->ClearLoops(true);
    w.getChart()->ClearMarkers(true);
    w.clearLoopActions();
}
