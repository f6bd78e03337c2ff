// The Help menu of a real main window: entries, the logging switch and the
// updater start (a stand-in updater script records its arguments).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>

#include "configuration.h"
#include "windowfixture.h"
#include "generalfuncs.h"
#include "logging.h"
#include "mainwindow.h"
#include "looprecord.h"
#include "positionslider.h"
#include "wavectrl.h"
#include <QThread>
#include "stretchplayer.h"
#include <QFileInfo>
#include "testsupport.h"

namespace {
// Returns the first action whose text matches exactly, or nullptr when none does. The callers
// below call trigger() on the result straight away, so each entry text they use must match the
// menu exactly.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Reads path again and again until its text ends with the "END\n" line, which the script writes
// last, so a half-written record is never returned. Between tries it runs the event loop for up to
// 20 ms. After ms milliseconds (5000 by default) it gives up and returns an empty string.
QString waitForFile(const QString& path, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(f.readAll());
            if (text.endsWith("END\n")) return text;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return QString();
}
}  // namespace

TEST(HelpMenu, EntriesLoggingAndTheUpdater)
{
    // Only this test sets up the configuration unconditionally; the later tests set it up only
    // when gsettings is still null.
    ASSERT_TRUE(InitConfiguration());
    MainWindow w;
    ASSERT_FALSE(w.constructionFailed());
    w.finishStartup();

    QMenu* menu = w.buildHelpMenu();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, QStringList({"User Guide", "Training Videos", "Help Desk", "Logging: On/Off", "Show Logs",
                                  "Other Hestra Software Products", "Install Key Determination", "Update Lorvane",
                                  "Rollback last Lorvane update", "About Lorvane..."}));

    // The check mark shows the switch without toggling it; choosing it switches.
    SetLoggingEnabled(false);
    // The menu is built again after the switch is set, so its check mark reflects the current
    // logging state.
    menu = w.buildHelpMenu();
    QAction* logging = entry(menu, "Logging: On/Off");
    ASSERT_NE(logging, nullptr);
    EXPECT_FALSE(logging->isChecked());
    EXPECT_FALSE(IsLoggingEnabled());
    // Triggering flips the switch from off to on and also stores it under the logEnabled setting.
    logging->trigger();
    EXPECT_TRUE(IsLoggingEnabled());
    EXPECT_TRUE(gsettings->value("Lorvane 5/logEnabled").toBool());

    // Nothing to open the logs folder with: said so.
    {
        const QByteArray path = qgetenv("PATH");
        // PATH points at an empty directory, so no program can be found to open the logs folder.
        // It is restored before any assertion can end the test early.
        qputenv("PATH", QFile::encodeName(lvtest::MakeTempDir("nobrowser")));
        lvtest::MessageRecorder messages;
        entry(w.buildHelpMenu(), "Show Logs")->trigger();
        qputenv("PATH", path);
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_TRUE(messages.requests()[0].text.startsWith("Couldn't open:")) << messages.requests()[0].text.toStdString();
        EXPECT_TRUE(messages.requests()[0].text.endsWith("/logs"));
    }

    // No updater beside the program: said so, nothing started.
    const QString updater = QCoreApplication::applicationDirPath() + "/lvupdater";
    // An updater left over from an earlier run would start a process, so it is removed to reach
    // the "not installed" message.
    QFile::remove(updater);
    {
        lvtest::MessageRecorder messages;
        entry(w.buildHelpMenu(), "Update Lorvane")->trigger();
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_TRUE(messages.requests()[0].text.contains("not installed"));
    }

    // A stand-in updater records its arguments, one per line.
    const QString record = lvtest::MakeTempDir("updater") + "/args.txt";
    {
        QFile script(updater);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes "count=" with the number of arguments, then each argument in brackets,
        // then END. For example, a call with --silence gives "count=1\n[--silence]\nEND\n".
        script.write(QString("#!/bin/sh\n{ echo \"count=$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo END; } > '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.close();
        // Without the owner-execute bit, the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    entry(w.buildHelpMenu(), "Update Lorvane")->trigger();
    EXPECT_EQ(waitForFile(record), "count=1\n[--silence]\nEND\n");
    // Removing the record stops waitForFile from returning the update's output when it waits for
    // the rollback.
    QFile::remove(record);
    entry(w.buildHelpMenu(), "Rollback last Lorvane update")->trigger();
    // The rollback passes exactly one argument, and it is empty, so it shows as "[]".
    EXPECT_EQ(waitForFile(record), "count=1\n[]\nEND\n");
    QFile::remove(updater);
}

TEST(OpenMedia, AMediaFileBecomesAWorkingCopyAndARefusalKeepsTheSong)
{
    if (!gsettings) ASSERT_TRUE(InitConfiguration());
    MainWindow w;
    ASSERT_FALSE(w.constructionFailed());
    w.finishStartup();
    // The directory and file names hold non-ASCII UTF-8 bytes and double quotes to test path
    // handling.
    const QString dir = lvtest::MakeTempDir(QString::fromUtf8("m\xc3\xa9" "dia"));
    const QString wav = dir + "/src.wav";
    ASSERT_TRUE(lvtest::MakeSox(wav, {"synth", "6", "sine", "330"}));
    const QString flac = dir + QString::fromUtf8("/My \"s\xc3\xb6ng\".flac");
    ASSERT_EQ(lvtest::Run("ffmpeg", {"-nostdin", "-y", "-v", "error", "-i", wav, flac}).exitCode, 0);

    // Opening makes a working .wav copy under the Temp folder setting. The window title keeps the
    // original file name.
    ASSERT_TRUE(w.openFileByType(flac));
    const QString work = w.getWorkFiles().GetWorkFilePath();
    EXPECT_TRUE(work.startsWith(GetFolderSetting("Temp") + "/")) << work.toStdString();
    EXPECT_TRUE(work.endsWith(".wav"));
    EXPECT_TRUE(w.getEngine()->IsOpen());
    EXPECT_NEAR(w.getSongLength(), 6.0, 0.01);
    EXPECT_TRUE(w.windowTitle().startsWith(QString::fromUtf8("Lorvane 5: My \"s\xc3\xb6ng\".flac | ")))
        << w.windowTitle().toStdString();
    ASSERT_TRUE(lvwin::waitForAnalyses(w));  // nothing of them reaches the boxes below

    lvtest::MessageRecorder messages;
    // A missing file gives exactly one "File Not Found" box. The song already open stays loaded.
    EXPECT_FALSE(w.openFileByType(dir + "/missing.mp3"));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].title, "File Not Found");
    EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), work) << "the open song stays";
    EXPECT_TRUE(w.getEngine()->IsOpen());

    // A picture of the window with the song open, for a look.
    w.resize(1600, 900);
    QElapsedTimer settle;  // the panel places the chart after its resize debounce
    settle.start();
    while (settle.elapsed() < 800) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString shots = lvtest::BinaryDir() + "/screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().save(shots + "/mainwindow_song.png"));

    // Closing unloads the engine, deletes the working copy and sets the title back to Ready.
    w.closeSong();
    EXPECT_FALSE(w.getEngine()->IsOpen());
    EXPECT_FALSE(QFileInfo::exists(work)) << "closing removes the window's working files";
    EXPECT_EQ(w.windowTitle(), "Lorvane 5: Ready");
}

TEST(FootPedalInWindow, ButtonsPlayPauseAndJumpBetweenLoops)
{
    if (!gsettings) ASSERT_TRUE(InitConfiguration());
    // Autoplay is turned off so that opening does not start playback; the middle-pedal check at
    // the end depends on this.
    gsettings->setValue("Lorvane 5/autoplayonopen", 0);
    MainWindow w;
    ASSERT_FALSE(w.constructionFailed());
    w.finishStartup();
    const QString song = lvtest::MakeTempDir("pedal") + "/song.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "30", "sine", "220"}));
    ASSERT_TRUE(w.openFileByType(song));
    ASSERT_TRUE(lvwin::waitForAnalyses(w));
    for (double start : {5.0, 12.0, 20.0}) {
        LoopRecord loop;
        loop.start = start;
        loop.end = start + 4.0;
        loop.tempo = 10000;
        ASSERT_GE(w.getChart()->AddLoopRecord(loop, false), 0);
    }
    // The slider value times 100 gives a byte offset, which the engine converts to seconds.
    auto position = [&] { return w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100)); };

    w.changePlayPosition(13.0);
    // At 13 s the position is inside the loop from 12 to 16, so the left pedal moves to about
    // 12.05 (within 0.06).
    w.onPedal_buttonClicked(CInfinityFootController::LeftPedal);
    EXPECT_NEAR(position(), 12.05, 0.06) << "left: the current loop's start";
    // The 600 ms pause keeps clicks on either side of it from counting as one double click.
    QThread::msleep(600);
    w.onPedal_buttonClicked(CInfinityFootController::RightPedal);
    EXPECT_NEAR(position(), 20.05, 0.06) << "right: the next loop";
    // Two left clicks with no pause between them count as a double click. From 20.05 this goes to
    // the loop before, which starts at 12.
    w.onPedal_buttonClicked(CInfinityFootController::LeftPedal);
    w.onPedal_buttonClicked(CInfinityFootController::LeftPedal);
    EXPECT_NEAR(position(), 12.05, 0.06) << "a double left click: the previous loop";

    QThread::msleep(600);
    w.onPedal_buttonClicked(CInfinityFootController::MiddlePedal);
    // Playback is polled with waitFor, because the first middle click does not start playing at
    // once.
    EXPECT_TRUE(lvwin::waitFor([&w] { return w.getEngine()->IsPlaying(); }));
    w.onPedal_buttonClicked(CInfinityFootController::MiddlePedal);
    EXPECT_FALSE(w.getEngine()->IsPlaying());
}
