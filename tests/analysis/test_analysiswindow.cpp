// BPM and key of opened songs through the real main window: the panel's BPM
// and key displays (a dash where there is no BPM estimate), the metronome, no
// question where none is due, the key following the pitch, sheet music
// through a stand-in notation program, and no analysis copy left behind.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QQuickItem>
#include <QUrl>

#include <functional>

#include "configuration.h"
#include "generalfuncs.h"
#include "arrangement.h"
#include "interactionwithqml.h"
#include "mainwindow.h"
#include "metronome.h"
#include "stretchplayer.h"
#include "songmaker.h"
#include "quickfind.h"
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
    QStringList left;
    QDirIterator it(GetFolderSetting("Temp"), {"*_BPM.wav", "*_Key.wav"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) left << it.next();
    return left;
}

// The BPM and key displays of the panel: the screen's texts and the tempo
// panel's title.
QString ScreenText(MainWindow& w, const char* name)
{
    auto* root = qobject_cast<QQuickItem*>(w.getQmlHost()->rootObject);
    QQuickItem* item = lvtest::FindQuickItem(root, name);
    return item ? item->property("text").toString() : QString("(no %1)").arg(name);
}

// The text of the tempo box, in BPM (or percent).
QString TempoBoxText(MainWindow& w, bool bpm)
{
    w.getQmlHost()->paramObject->setProperty("tempo_calculatePRC", !bpm);  // as a click on a display does
    auto* root = qobject_cast<QQuickItem*>(w.getQmlHost()->rootObject);
    QQuickItem* box = lvtest::FindQuickItem(root, "tempo_box");
    QObject* input = box ? box->property("input").value<QObject*>() : nullptr;
    return input ? input->property("text").toString() : QString("(no tempo box)");
}

// Opens a file the way a person does here: dropping it on the window.
void Drop(MainWindow& w, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
}

bool AskedAboutBpm(const lvtest::MessageRecorder& messages)
{
    for (const MessageRequest& r : messages.requests())
        if (r.text.contains("BPM")) return true;
    return false;
}

struct SongRow {
    const char* what;
    std::function<QString(const QString& folder)> make;
    QString key;  // the key shown ("N/A": none)
    int bpm;      // the BPM shown (0: none, shown as a dash)
};

// Tonic, minor, BPM, seconds, drums, seed.
using Arranged = lvtest::ArrangementSpec;

QAction* ActionNamed(MainWindow& w, const QString& text)
{
    for (QAction* a : w.findChildren<QAction*>())
        if (lvtest::MenuText(a) == text) return a;  // read as a person reads it
    return nullptr;
}

std::function<QString(const QString&)> Song(const char* name, const lvtest::ArrangementSpec& spec, int rate = 44100)
{
    return [=](const QString& folder) { return lvtest::MakeArrangedSong(folder, name, spec, rate); };
}

// Each opened song through the real window: the key and BPM displays (a
// dash where there is no estimate), the metronome's tempo, the question
// only for a value of 150 or more, no analysis copy left behind.
TEST(AnalysisWindow, KeyAndBpmShownForEachKindOfSong)
{
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(lvtest::BinaryDir() + "/bin:") + savedPath);
    const QString dir = lvtest::MakeTempDir(QString::fromUtf8("s\xc3\xa4nge"));
    const SongRow rows[] = {
        {"minor key, full arrangement with drums", Song("minor", Arranged{9, true, 96, 34, true, 3}), "Am", 96},
        {"major key, full arrangement without drums", Song("major", Arranged{3, false, 100, 34, false, 5}), "Eb", 100},
        {"slow, with drums", Song("slow_drums", Arranged{7, false, 66, 38, true, 2}), "G", 66},
        {"slow, without drums", Song("slow", Arranged{2, true, 78, 38, false, 4}), "Dm", 78},
        {"fast, with drums", Song("fast_drums", Arranged{5, false, 172, 34, true, 6}), "F", 172},
        {"a 20 s song", [](const QString& folder) {
             const QString whole = lvtest::MakeArrangedSong(folder, "whole", Arranged{0, false, 110, 24, true, 1});
             const QString cut = folder + "/twenty.wav";
             return lvtest::Run("sox", {whole, cut, "trim", "0", "20"}).exitCode == 0 ? cut : QString();
         }, "C", 0},
        {"faint noise", [](const QString& folder) {
             const QString path = folder + "/noise.wav";
             return lvtest::MakeSox(path, {"synth", "40", "whitenoise", "vol", "0.001"}) ? path : QString();
         }, "N/A", 0},
        {"an 8 kHz render", Song("low_rate", Arranged{4, true, 104, 36, true, 7}, 8000), "Em", 104},
    };

    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/DontShowBPMPopup", false);
    MainWindow w;
    ASSERT_FALSE(w.constructionFailed());
    w.finishStartup();
    ASSERT_TRUE(w.isKeyFinderInstalled());
    EXPECT_EQ(ScreenText(w, "screen_bpm").toStdString(), "\u2013 BPM");  // no song, no estimate
    // Unsaved changes of a song are let go when the next one is dropped.
    lvtest::MessageRecorder messages([](const MessageRequest& r) {
        MessageAnswer a = MessageService::automaticAnswer(r);
        if (r.buttons & QMessageBox::Discard) a.button = QMessageBox::Discard;
        else if (r.title == "Save Project?") a.button = QMessageBox::No;
        return a;
    });
    for (const SongRow& row : rows) {
        SCOPED_TRACE(row.what);
        const QString song = row.make(dir);
        ASSERT_FALSE(song.isEmpty());
        messages.clear();
        Drop(w, song);
        ASSERT_TRUE(w.getEngine()->IsOpen());
        ASSERT_TRUE(w.windowTitle().contains(QFileInfo(song).completeBaseName())) << w.windowTitle().toStdString();
        ASSERT_TRUE(WaitFor([&] { return !w.isSongAnalysisBusy(); }));
        WaitFor([] { return false; }, 300);  // a late report would arrive now
        // A value of 150 or more asks whether its half is meant (nobody
        // answers: the value stands); no other song here asks.
        EXPECT_EQ(AskedAboutBpm(messages), row.bpm >= 150);
        if (row.bpm >= 150 && AskedAboutBpm(messages))
            EXPECT_TRUE(messages.requests().back().text.startsWith(
                QString("<b>A BPM value of %1 has been detected</b>").arg(row.bpm)));
        EXPECT_EQ(PanelParam(w, "pitch_chord").toString().toStdString(), row.key.toStdString());
        if (row.bpm > 0) {
            EXPECT_TRUE(w.isBpmKnown());
            EXPECT_EQ(ScreenText(w, "screen_bpm").toStdString(), QString("%1 BPM").arg(row.bpm).toStdString());
            EXPECT_EQ(ScreenText(w, "tempo_title_bpm_text").toStdString(), QString("%1.00 BPM").arg(row.bpm).toStdString());
            EXPECT_DOUBLE_EQ(w.getMetronome()->getBpm(), row.bpm);
            EXPECT_EQ(TempoBoxText(w, true).toStdString(), QString("%1.00").arg(row.bpm).toStdString());
        } else {
            EXPECT_FALSE(w.isBpmKnown());
            EXPECT_EQ(ScreenText(w, "screen_bpm").toStdString(), "\u2013 BPM");
            EXPECT_EQ(ScreenText(w, "tempo_title_bpm_text").toStdString(), "\u2013 BPM");
            EXPECT_EQ(TempoBoxText(w, true).toStdString(), "\u2013");
            // The metronome keeps its default tempo.
            EXPECT_DOUBLE_EQ(w.getMetronome()->getBpm(), 116.0);
        }
        EXPECT_EQ(TempoBoxText(w, false).toStdString(), "100.00");
        EXPECT_TRUE(AnalysisCopiesLeft().isEmpty()) << AnalysisCopiesLeft().join(", ").toStdString();
    }
    w.resize(1600, 900);
    WaitFor([] { return false; }, 800);  // the panel places the chart after its resize debounce
    const QString shots = lvtest::BinaryDir() + "/screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().save(shots + "/mainwindow_no_bpm.png"));
    qputenv("PATH", savedPath);
}

// The key following the pitch, sheet music through a stand-in notation
// program, and what closing the song leaves.
TEST(AnalysisWindow, KeyFollowsThePitchAndSheetMusic)
{
    const QByteArray savedPath = qgetenv("PATH");
    const QString fakes = lvtest::MakeTempDir("fakes");
    const QString dir = lvtest::MakeTempDir("score");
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
    const QString first = lvtest::MakeRenderedSong(dir, "steady", steady);
    ASSERT_FALSE(first.isEmpty());

    ASSERT_TRUE(InitConfiguration());
    MainWindow w;
    ASSERT_FALSE(w.constructionFailed());
    w.finishStartup();
    lvtest::MessageRecorder messages([](const MessageRequest& r) {
        MessageAnswer a = MessageService::automaticAnswer(r);
        if (r.buttons & QMessageBox::Discard) a.button = QMessageBox::Discard;
        else if (r.buttons & QMessageBox::No) a.button = QMessageBox::No;
        return a;
    });
    Drop(w, first);
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "N/A");  // not known yet
    ASSERT_TRUE(WaitFor([&] { return !w.isSongAnalysisBusy(); }));
    EXPECT_EQ(w.getBaseBpm(), 140.0);
    EXPECT_DOUBLE_EQ(PanelRow(w, "bpm").toDouble(), 140.0);
    EXPECT_EQ(w.getSongKey(), "Eb");
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "Eb");
    EXPECT_TRUE(messages.requests().empty());

    // The key shown follows the pitch; the song's key stays.
    w.pitchValueChanged(2, false, false);
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "F");
    w.pitchValueChanged(-4, false, false);
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "B");
    EXPECT_EQ(w.getSongKey(), "Eb");

    // Sheet music: the notation program's saved score becomes the song's.
    QAction* sheetMusic = ActionNamed(w, "MuseScore");
    ASSERT_NE(sheetMusic, nullptr);
    ASSERT_TRUE(sheetMusic->isEnabled());
    sheetMusic->trigger();
    ASSERT_TRUE(WaitFor([&] { return w.getMuseScoreFilePath() == score; }, 20000));
    EXPECT_TRUE(w.windowTitle().contains('*')) << w.windowTitle().toStdString();

    // Closing the song: neither key nor BPM is known any more.
    messages.clear();
    QAction* close = ActionNamed(w, "Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    EXPECT_FALSE(w.getEngine()->IsOpen());
    EXPECT_EQ(PanelParam(w, "pitch_chord").toString(), "N/A");
    EXPECT_FALSE(w.isBpmKnown());
    EXPECT_EQ(ScreenText(w, "screen_bpm").toStdString(), "\u2013 BPM");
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
