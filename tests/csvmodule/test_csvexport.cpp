// The main window's chord CSV exports on a real window: the File menu offers
// them only while the song has chords, the files hold the chart's chords and
// markers, and a failed write is shown while the old file stays.
#include "../mainwindow/windowfixture.h"

#include <QAction>
#include <QMenu>

#include "wavectrl.h"
#include "menutext.h"

using namespace lvwin;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QAction*> chordExportActions()
{
    for (QAction* a : window().getFileMenu()->actions()) {
        if (a->menu() && lvtest::MenuText(a) == "Export Chord Values") return a->menu()->actions();
    }
    return {};
}

class CsvExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openWindow("csvexport", 20); }
    static void TearDownTestSuite() { closeWindow(); }
};

}  // namespace

TEST_F(CsvExport, MenuFollowsTheChordList)
{
    const QList<QAction*> actions = chordExportActions();
    ASSERT_EQ(actions.size(), 2);
    // The song's recognised chords enable them.
    for (int i = 0; i < 1200 && !window().isChordListReady(); ++i) pump(100);
    ASSERT_FALSE(window().getChordList().isEmpty());
    emit window().getFileMenu()->aboutToShow();
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    // Another song opened with chord detection off has none.
    const QString other = lvtest::MakeTempDir("other") + "/other.wav";
    ASSERT_TRUE(lvtest::MakeSox(other, {"synth", "20", "sine", "330"}));
    gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
    window().loadSettings(false);
    ASSERT_TRUE(window().openSongFile(other));
    emit window().getFileMenu()->aboutToShow();
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    gsettings->setValue("Lorvane 5/chordDetectionOn", 1);
    window().loadSettings(false);
}

TEST_F(CsvExport, WritesChordsAndMarkersAndReportsFailures)
{
    CWaveCtrl* chart = window().getChart();
    chart->SetChordList({ChordEntry(0, "N"), ChordEntry(4.75, "G/B"), ChordEntry(10, "C")}, false);
    chart->ClearMarkers(false);
    ASSERT_TRUE(chart->AddMarker("Verse", 10.2, false));
    ASSERT_TRUE(chart->AddMarker("Bridge", 15, false));

    const QString dir = lvtest::MakeTempDir("csvout");
    window().exportChordsToCsv(dir + "/chords.csv");
    EXPECT_EQ(readAll(dir + "/chords.csv"),
              QByteArray("\"TimeStamp\",\"Chords\"\n\"0\",\"N\"\n\"4.75\",\"G|B\"\n\"10\",\"C\"\n"));
    window().exportChordsAndMarkersToCsv(dir + "/both.csv");
    EXPECT_EQ(readAll(dir + "/both.csv"),
              QByteArray("\"TimeStamp\",\"Chords\",\"Marker\"\n\"0\",\"N\",\"\"\n\"4.75\",\"G|B\",\"\"\n"
                         "\"10\",\"C\",\"Verse\"\n\"15\",\"\",\"Bridge\"\n"));

    // A path through a regular file cannot be written: the user is told, the
    // file in the way and the earlier export stay as they were.
    QFile blocker(dir + "/file.txt");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("mine");
    blocker.close();
    lvtest::MessageRecorder messages;
    window().exportChordsToCsv(dir + "/file.txt/x.csv");
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].title, QString("File Error"));
    EXPECT_TRUE(messages.requests()[0].text.contains(dir + "/file.txt/x.csv"));
    EXPECT_EQ(readAll(dir + "/file.txt"), QByteArray("mine"));

    // No chords: no file, no message, an existing file untouched.
    chart->SetChordList({}, false);
    messages.clear();
    window().exportChordsAndMarkersToCsv(dir + "/both.csv");
    EXPECT_TRUE(messages.requests().empty());
    EXPECT_TRUE(readAll(dir + "/both.csv").startsWith("\"TimeStamp\""));
}
