// Projects on the real window: undo and redo of practice changes (engine,
// panel and chart at each step), save and reopen, the save question on close,
// and a disk that fills up during a save.
#include "windowfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>

#include "configuration.h"
#include "projectsavedialog.h"
#include "projecttext.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::window;

namespace {

// What a step shows: engine, window, panel and chart.
struct Shown {
    // The tempo and pitch come from the window and the time factor from the engine. The two panel
    // values come from the map that the window's signals fill, so a step that reaches only one
    // side shows up as a mismatch.
    double tempo, pitch, timeFactor, panelTempo, panelPitch;
    int markers, loops;
    // This is true only when the chart's master tempo is above zero and the panel's "loop" value
    // is 1. It is also true when the panel has never been sent "loop", since that value defaults
    // to 1.
    bool loopsOn;
    bool operator==(const Shown& o) const
    {
        // Doubles are compared exactly, because undo must bring back the very values of a step,
        // not values near them.
        return tempo == o.tempo && pitch == o.pitch && timeFactor == o.timeFactor && panelTempo == o.panelTempo &&
               panelPitch == o.panelPitch && markers == o.markers && loops == o.loops && loopsOn == o.loopsOn;
    }
};

// The tests share one window, opened once for the whole suite, so each test starts from whatever
// the previous one left; some reopen the shared song when the engine is closed.
class ProjectWindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::openWindow("pr\xc3\xb6jects", 20);
        // This stands in for the QML side: every value the window sends to the panel is kept in
        // panel(), so the tests can read what the panel would show.
        QObject::connect(window().getQmlHost(),
                         QOverload<QString, QString, QVariant, bool>::of(&InteractionWithQML::signalToQML),
                         [](QString element, QString name, QVariant value, bool) {
                             // Only "value" properties are kept; any other property name is
                             // dropped.
                             if (name == "value") panel()[element] = value;
                         });
        // The save dialog answers with chosenPath() as it stands at call time, so a test sets
        // chosenPath() before saveProject(true) or a close that may ask to save.
        SetProjectSaveDialogAnswer([](const QString&) { return chosenPath(); });
    }
    static void TearDownTestSuite()
    {
        // The answer is cleared before the window closes, so no later dialog returns this
        // fixture's path.
        SetProjectSaveDialogAnswer({});
        lvwin::closeWindow();
    }
    static QMap<QString, QVariant>& panel()
    {
        // This map is created on first use and kept for the whole suite, so values from earlier
        // tests stay in it.
        static QMap<QString, QVariant> values;
        return values;
    }
    static QString& chosenPath()
    {
        static QString path;
        return path;
    }

protected:
    // If the panel has never been sent an element, the defaults are tempo 100, pitch 0 and loop 1.
    static Shown shown()
    {
        MainWindow& w = window();
        return {w.getTempoPercent(),
                w.getPitchSemitones(),
                w.getEngine()->GetTimeFactor(),
                panel().value("tempo", 100.0).toDouble(),
                panel().value("pitch", 0.0).toDouble(),
                w.getChart()->GetMarkerCount(),
                w.getChart()->GetLoopCount(),
                w.getChart()->GetMasterTempo() > 0 && panel().value("loop", 1).toInt() == 1};
    }
    // A value the person sets on the panel: the panel shows it, the window gets it.
    static void panelSets(const char* element, double value)
    {
        // The map is written before the window is told, as when a person edits the panel and it
        // already shows the new value.
        panel()[element] = value;
        window().newValueInQML(element, "value", value);
    }
    static QString project(const char* name) { return lvwin::shared().dir + "/" + name; }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        // If the file cannot be opened, this returns an empty array, so a missing file compares
        // equal to an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(ProjectWindowTest, FiveStepsUndoAndRedoThroughTheRealWindow)
{
    MainWindow& w = window();
    // states[0] is the starting state and states[i] is the state after step i, for steps 1 to 5.
    QList<Shown> states{shown()};
    const int before = w.recordedChanges().size();
    panelSets("tempo", 75.0);
    states << shown();
    panelSets("pitch", 2.0);
    states << shown();
    w.addMarkerAtPosition();
    states << shown();
    LoopRecord loop;
    loop.start = 4;
    loop.end = 8;
    loop.tempo = 9000;
    {
        // The loop is added on the chart directly, so a scope with commit records it as one undo
        // step, like the window's own actions.
        CUndoScope change(w.undoHistory());
        ASSERT_GE(w.getChart()->AddLoopRecord(loop, true), 0);
        change.commit();
    }
    states << shown();
    panelSets("tempo", 120.0);
    states << shown();
    // Each of the five changes must have added exactly one recorded change.
    ASSERT_EQ(w.recordedChanges().size(), before + 5);
    // The engine's time factor is derived from the tempo that the panel set.
    EXPECT_EQ(states[1].timeFactor, TimeFactorFromTempo(75.0));
    EXPECT_FALSE(w.isProjectClean());
    EXPECT_TRUE(w.windowTitle().contains("*"));

    // The first undo by Ctrl+Z, the first redo by the panel's button.
    w.keyPressedInQML(true, Qt::Key_Z, Qt::ControlModifier);
    // One undo from step 5 gives the state of step 4.
    EXPECT_EQ(shown(), states[4]) << "Ctrl+Z";
    w.clickedInQML("button_redo");
    EXPECT_EQ(shown(), states[5]) << "the Redo button";
    // Five undos, from step 5 back to step 0, each check the state they reach.
    for (int i = 4; i >= 0; --i) {
        ASSERT_TRUE(w.processUndo(false));
        EXPECT_EQ(shown(), states[i]) << "after undo to step " << i << ": tempo " << shown().tempo << " panel "
                                      << shown().panelTempo << " markers " << shown().markers;
    }
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(w.processRedo(false));
        EXPECT_EQ(shown(), states[i]) << "after redo to step " << i;
    }
    lvtest::MessageRecorder boxes;
    // After the fifth redo nothing is left to redo: the call returns false and shows exactly one
    // message box.
    EXPECT_FALSE(w.processRedo(false));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Nothing to Redo.");
    // A change after an undo drops the step that could have been redone.
    ASSERT_TRUE(w.processUndo(false));
    w.newValueInQML("tempo", "value", 90.0);
    EXPECT_FALSE(w.undoHistory().canRedo());
    EXPECT_EQ(w.recordedChanges().size(), before + 5);
}

TEST_F(ProjectWindowTest, SaveReopenAndSaveAgainGiveTheSameProject)
{
    MainWindow& w = window();
    w.newValueInQML("tempo", "value", 80.0);
    // The chosen path has no extension; the saved project ends up at "Reopen.lvp".
    chosenPath() = project("Reopen");
    ASSERT_TRUE(w.saveProject(true));
    const QString path = project("Reopen.lvp");
    EXPECT_EQ(w.getProjectPath(), path);
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_FALSE(w.windowTitle().contains("*"));
    QString audioPath;
    ASSERT_TRUE(ReadProjectAudioPath(path, &audioPath));
    EXPECT_TRUE(QFileInfo::exists(audioPath));
    // The project's audio copy must be as large as the window's work file.
    EXPECT_EQ(QFileInfo(audioPath).size(), QFileInfo(w.getWorkFiles().GetWorkFilePath()).size());

    // Chords (a slash chord and one past 1000 s) and tags come back as written.
    ProjectReading written = ReadProjectText(QString::fromUtf8(fileBytes(path)), ProjectReadMode::File);
    // The file is rewritten with three chords, one of them at 1234.57 s, and with tags, so that
    // reopening reads values this test chose.
    written.state.chords = {ChordEntry(0, "N"), ChordEntry(12.5, "D/F#"), ChordEntry(1234.57, "G")};
    written.state.tags.noTags = false;
    written.state.tags.title = QString::fromUtf8("\xc3\x9c" "ber");
    written.state.tags.year = "2001";
    const QByteArray text = BuildProjectText(written.state).toUtf8();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    w.onMenu_closeFile();
    EXPECT_FALSE(w.getEngine()->IsOpen());
    ASSERT_TRUE(w.openFileByType(path));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    EXPECT_EQ(w.getTempoPercent(), 80.0);
    EXPECT_EQ(w.getEngine()->GetTimeFactor(), TimeFactorFromTempo(80.0));
    ASSERT_EQ(w.getChordList().size(), 3);
    EXPECT_EQ(w.getChordList()[1].name(), "D/F#");
    EXPECT_TRUE(w.isProjectClean());
    lvtest::MessageRecorder boxes;
    // The recorder is in place because a failed undo may show a box; the failed undo shows that
    // the history is empty.
    EXPECT_FALSE(w.processUndo(false)) << "opening a project empties the history";
    // The chart lays out its view.
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getChart()->isVisible() && w.getChart()->width() > 300; }));
    lvwin::settle();
    ASSERT_TRUE(w.saveProject(false));
    const QString again = QString::fromUtf8(fileBytes(path));
    EXPECT_EQ(ReadProjectText(again, ProjectReadMode::File).state.tags.title, QString::fromUtf8("\xc3\x9c" "ber"));
    // Only the first 300 characters of each line are compared, line by line; the line counts are
    // checked after the loop.
    const QStringList a = again.split('\n'), b = QString::fromUtf8(text).split('\n');
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        EXPECT_EQ(a[i].left(300).toStdString(), b[i].left(300).toStdString()) << "line " << i << ": write, reopen, write: the same text";
    EXPECT_EQ(a.size(), b.size());
}

// The title's figures are the song's own file's (a 24-bit FLAC), also when the
// project is reopened on its 16-bit WAV copy of the audio.
TEST_F(ProjectWindowTest, AReopenedProjectShowsTheSongsOwnFiguresInTheTitle)
{
    MainWindow& w = window();
    const QString flac = lvtest::MakeTempDir("figures") + "/Song.flac";
    ASSERT_TRUE(lvtest::MakeSox(flac, {"synth", "3", "pinknoise", "vol", "0.3"}, 48000, 1, 24));
    ASSERT_TRUE(w.openFileByType(flac));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    // Everything after the first " | " in the title is taken as the figures.
    auto figures = [&w] { return w.windowTitle().section(" | ", 1); };
    const QString own = figures();
    EXPECT_TRUE(own.contains(" | 24 Bit | Mono | ")) << own.toStdString();
    // The size is shown in MB with two decimals: a file of 1572864 bytes shows "1.50 MB".
    EXPECT_TRUE(own.endsWith(QString::asprintf("%.2f MB", QFileInfo(flac).size() / 1048576.0))) << own.toStdString();

    chosenPath() = project("Figures.lvp");
    ASSERT_TRUE(w.saveProject(true));
    // Saving the project must not change the figures in the title.
    EXPECT_EQ(figures().toStdString(), own.toStdString());
    w.onMenu_closeFile();
    ASSERT_TRUE(w.openFileByType(project("Figures.lvp")));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    EXPECT_TRUE(w.windowTitle().startsWith("Lorvane 5: Figures.lvp | ")) << w.windowTitle().toStdString();
    EXPECT_EQ(figures().toStdString(), own.toStdString()) << "not the project copy's: " << figures().toStdString();
    // The shared song is opened again so that later tests start from it.
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

TEST_F(ProjectWindowTest, SaveAsToANewProjectGetsItsOwnAudioFile)
{
    MainWindow& w = window();
    chosenPath() = project("First.lvp");
    ASSERT_TRUE(w.saveProject(true));
    QString first, second;
    ASSERT_TRUE(ReadProjectAudioPath(project("First.lvp"), &first));
    chosenPath() = project("Second.lvp");
    ASSERT_TRUE(w.saveProject(true));
    ASSERT_TRUE(ReadProjectAudioPath(project("Second.lvp"), &second));
    // Each "save as" writes its own audio file; the second file's name ends in "-Copy", six digits
    // and ".wav".
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(second.contains(QRegularExpression("-Copy\\d{6}\\.wav$"))) << second.toStdString();
}

TEST_F(ProjectWindowTest, CloseAsksOkNoOrCancel)
{
    MainWindow& w = window();
    struct Row {
        QMessageBox::StandardButton answer;
        bool stillOpen;
        bool saved;
    } rows[] = {{QMessageBox::Cancel, true, false}, {QMessageBox::No, false, false}, {QMessageBox::Ok, false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.answer));
        if (!w.getEngine()->IsOpen()) ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
        // The file name comes from the answer's number, so each row writes its own file.
        const QString target = project(qPrintable(QString("Close%1.lvp").arg(int(r.answer))));
        chosenPath() = target;
        // The tempo changes each row, so the project is not clean before the close asks its
        // question.
        w.newValueInQML("tempo", "value", 60.0 + int(r.answer) % 50);
        ASSERT_FALSE(w.isProjectClean());
        // Each message box gets the row's answer.
        lvtest::MessageRecorder boxes([&](const MessageRequest&) { return MessageAnswer{r.answer, false}; });
        w.onMenu_closeFile();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].title, "Save Project?");
        EXPECT_TRUE(boxes.requests()[0].text.startsWith("Save changes to "));
        EXPECT_EQ(w.getEngine()->IsOpen(), r.stillOpen);
        EXPECT_EQ(QFileInfo::exists(target), r.saved);
    }
}

// Run in a child: opens the project, changes it, limits the size of the
// files it may write (as `prlimit --fsize` does) and saves; the parent checks
// what stayed on disk.
TEST_F(ProjectWindowTest, DiskFullChild)
{
    const QByteArray projectFile = qgetenv("LV_DISKFULL_PROJECT");
    // This test does nothing unless a parent process set the variable.
    if (projectFile.isEmpty()) GTEST_SKIP() << "run by DiskFullDuringSaveKeepsTheEarlierProject";
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails instead and the save has to handle the error.
    std::signal(SIGXFSZ, SIG_IGN);
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(QString::fromUtf8(projectFile)));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    w.newValueInQML("tempo", "value", 55.0);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered; the hard limit read above stays as it was.
    limit.rlim_cur = rlim_t(qgetenv("LV_DISKFULL_LIMIT").toLongLong());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    lvtest::MessageRecorder boxes;
    const bool saved = w.saveProject(false);
    // The parent learns the result only from standard output, so the flag and every box are
    // printed and flushed.
    printf("SAVED %d\n", saved ? 1 : 0);
    for (const MessageRequest& r : boxes.requests()) printf("BOX %s\n", qPrintable(r.title + ": " + r.text));
    fflush(stdout);
}

TEST_F(ProjectWindowTest, DiskFullDuringSaveKeepsTheEarlierProject)
{
    MainWindow& w = window();
    if (!w.getEngine()->IsOpen()) ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    chosenPath() = project("Full.lvp");
    ASSERT_TRUE(w.saveProject(true));
    const QString path = project("Full.lvp");
    QString audio;
    ASSERT_TRUE(ReadProjectAudioPath(path, &audio));
    // These snapshots are taken before the child runs, so each row can check that the earlier
    // files are unchanged.
    const QByteArray projectBefore = fileBytes(path);
    const QByteArray audioBefore = fileBytes(audio);
    // The audio copy, written first, fills the disk: the project text is not written.
    struct Row {
        qint64 limit;
        const char* message;
    } rows[] = {{4096, "Could Not Create Audio File: Error writing to the Audio File:"},
                {audioBefore.size() / 2, "Could Not Create Audio File: Error writing to the Audio File:"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.limit);
        // The same test binary runs only the child test, with the project path and the row's limit
        // in its environment.
        const lvtest::ProcessResult child =
            lvtest::Run(QCoreApplication::applicationFilePath(), {"--gtest_filter=*DiskFullChild"}, 120000,
                        {"LV_DISKFULL_PROJECT=" + path, QString("LV_DISKFULL_LIMIT=%1").arg(r.limit)});
        EXPECT_FALSE(child.crashed) << child.err.toStdString();
        EXPECT_TRUE(child.out.contains("SAVED 0")) << child.out.toStdString();
        EXPECT_TRUE(child.out.contains(r.message)) << child.out.toStdString();
        // A failed save must leave both the project file and its audio file exactly as they were.
        EXPECT_EQ(fileBytes(path), projectBefore) << "the earlier project file is intact";
        EXPECT_EQ(fileBytes(audio), audioBefore) << "the earlier audio file is intact";
    }
}
