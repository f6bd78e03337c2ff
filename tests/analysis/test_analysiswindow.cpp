// BPM and key of opened songs through the real main window: the panel's BPM
// and key displays, the metronome, the question about a high BPM, the key
// following the pitch, sheet music through a stand-in notation program, and
// no analysis copy left behind.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>

#include "configuration.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "mainwindow.h"
#include "metronome.h"
#include "stretchplayer.h"
#include "songmaker.h"
#include "testsupport.h"
#include "menutext.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QVariant PanelRow(MainWindow& w, const QString& rowName)
{
    auto* model = w.getQmlHost()->rootObject->findChild<QAbstractItemModel*>("rootModel");
    if (!model) return {};
    const QHash<int, QByteArray> roles = model->roleNames();
    const int nameRole = roles.key("name"), valueRole = roles.key("value");
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data(nameRole).toString() == rowName) return model->index(i, 0).data(valueRole);
    return {};
}

QVariant PanelParam(MainWindow& w, const char* name) { return w.getQmlHost()->paramObject->property(name); }

QStringList AnalysisCopiesLeft()
{
    return QDir(GetFolderSetting("Temp")).entryList({"*_BPM.wav", "*_Key.wav"}, QDir::Files);
}

TEST(AnalysisWindow, BpmAndKeyOfEachSongReachThePanel)
{
    const QByteArray savedPath = qgetenv("PATH");
    const QString fakes = lvtest::MakeTempDir("fakes");
    const QString dir = lvtest::MakeTempDir(QString::fromUtf8("s\xc3\xa4nge"));
    const QString score = dir + "/My score.mscz";
    {
        QFile f(fakes + "/musescore3");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\necho \"--lv_out: %1\"\n").arg(score).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", QFile::encodeName(lvtest::BinaryDir() + "/bin:" + fakes + ":") + savedPath);

    lvtest::SongSpec steady;  // 140 BPM in E flat major
    steady.tonic = 3;
    steady.bpm = 140;
    steady.bars = 24;
    lvtest::SongSpec fast;  // 172 BPM in A minor
    fast.tonic = 9;
    fast.minor = true;
    fast.bpm = 172;
    fast.bars = 30;
    fast.variant = 1;
    const QString first = lvtest::MakeRenderedSong(dir, "steady", steady);
    const QString second = lvtest::MakeRenderedSong(dir, "fast", fast);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());

    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/DontShowBPMPopup", false);
    MainWindow w;
    ASSERT_FALSE(w.constructionFailed());
    w.finishStartup();
    EXPECT_TRUE(w.isKeyFinderInstalled());

    // Answers "Use <half> BPM" when asked about a high value, and lets
    // unsaved changes go when the song closes.
    lvtest::MessageRecorder messages([](const MessageRequest& r) {
        MessageAnswer a = MessageService::automaticAnswer(r);
        if (r.text.startsWith("<b>A BPM value")) a.button = QMessageBox::Yes;
        else if (r.buttons & QMessageBox::Discard) a.button = QMessageBox::Discard;
        else if (r.buttons & QMessageBox::No) a.button = QMessageBox::No;
        return a;
    });
    ASSERT_TRUE(w.openFileByType(first));
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "N/A");  // not known yet
    ASSERT_TRUE(WaitFor([&] { return !w.isSongAnalysisBusy(); }));
    EXPECT_EQ(w.getBaseBpm(), 140.0);
    EXPECT_DOUBLE_EQ(PanelRow(w, "bpm").toDouble(), 140.0);
    EXPECT_DOUBLE_EQ(w.getMetronome()->getBpm(), 140.0);
    EXPECT_EQ(w.getSongKey(), "Eb");
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "Eb");
    EXPECT_TRUE(messages.requests().empty());
    EXPECT_TRUE(AnalysisCopiesLeft().isEmpty()) << AnalysisCopiesLeft().join(", ").toStdString();

    // The key shown follows the pitch; the song's key stays.
    w.pitchValueChanged(2, false, false);
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "F");
    w.pitchValueChanged(-4, false, false);
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "B");
    EXPECT_EQ(w.getSongKey(), "Eb");
    // A picture of the window with BPM and key shown, for a look.
    w.resize(1600, 900);
    WaitFor([] { return false; }, 800);  // the panel places the chart after its resize debounce
    const QString shots = lvtest::BinaryDir() + "/screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().save(shots + "/mainwindow_bpm_key.png"));

    // A value of 150 or more: the question, answered with half of it.
    ASSERT_TRUE(w.openFileByType(second));
    ASSERT_TRUE(WaitFor([&] { return !w.isSongAnalysisBusy(); }));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(messages.requests()[0].text.startsWith("<b>A BPM value of 172 has been detected</b>"))
        << messages.requests()[0].text.toStdString();
    EXPECT_EQ(w.getBaseBpm(), 86.0);
    EXPECT_DOUBLE_EQ(PanelRow(w, "bpm").toDouble(), 86.0);
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "Am");
    EXPECT_TRUE(AnalysisCopiesLeft().isEmpty());

    // Sheet music: the notation program's saved score becomes the song's.
    QAction* sheetMusic = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (lvtest::MenuText(a) == "MuseScore") sheetMusic = a;
    ASSERT_NE(sheetMusic, nullptr);
    sheetMusic->trigger();
    ASSERT_TRUE(WaitFor([&] { return w.getMuseScoreFilePath() == score; }, 20000));
    EXPECT_TRUE(w.windowTitle().contains('*')) << w.windowTitle().toStdString();

    // Closing the song: the key is no longer known.
    messages.clear();
    w.onMenu_closeFile();
    EXPECT_FALSE(w.getEngine()->IsOpen());
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "N/A");
    for (const MessageRequest& r : messages.requests()) EXPECT_FALSE(r.text.contains("BPM")) << r.text.toStdString();
    qputenv("PATH", savedPath);
}

// A song closed (or replaced) while its analysis runs leaves nothing behind
// and reports nothing.
TEST(AnalysisWindow, ClosingWhileAnalysingDropsTheResults)
{
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(lvtest::BinaryDir() + "/bin:") + savedPath);
    const QString dir = lvtest::MakeTempDir("close");
    const QString song = dir + "/long.wav";
    ASSERT_TRUE(lvtest::MakeClickTrack(song, 168, 600.0, 44100, 2));
    ASSERT_TRUE(InitConfiguration());
    MainWindow w;
    w.finishStartup();
    lvtest::MessageRecorder messages;
    ASSERT_TRUE(w.openFileByType(song));
    const double before = w.getBaseBpm();
    WaitFor([] { return false; }, 200);
    w.onMenu_closeFile();
    EXPECT_FALSE(w.isSongAnalysisBusy());
    WaitFor([] { return false; }, 3000);
    EXPECT_EQ(w.getBaseBpm(), before);
    EXPECT_TRUE(messages.requests().empty());
    EXPECT_TRUE(AnalysisCopiesLeft().isEmpty()) << AnalysisCopiesLeft().join(", ").toStdString();
    qputenv("PATH", savedPath);
}

}  // namespace
