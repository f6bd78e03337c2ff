// Hostile projects on the real window: songs whose names hold a double quote,
// a tab or a line break saved and reopened (also through a portable file),
// channel volumes of +120 dB in a project, a portable file and a stored
// preset, a companion text block whose lines look like settings, undone,
// numbers far out of range in every field, 100,000 markers, named pipes
// where files are named, and version lines of newer programs.
#include "windowfixture.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>

#include "commanddriver.h"

#include "eqdlg.h"
#include "eqeffects.h"
#include "eqstore.h"
#include "positionslider.h"
#include "projectformat.h"
#include "projectsavedialog.h"
#include "projecttext.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::pump;
using lvwin::window;

namespace {

class HostileProjects : public ::testing::Test {
public:
    static void SetUpTestSuite() { lvwin::openWindow("h\xc3\xb6stile", 6); }
    static void TearDownTestSuite()
    {
        SetProjectSaveDialogAnswer({});
        lvwin::closeWindow();
    }

protected:
    void SetUp() override
    {
        projects = lvtest::MakeTempDir("projects");
        gsettings->setValue("Lorvane 5/ProjectFilePath", projects);
        gsettings->setValue("Lorvane 5/DontShowProjectExportPopup", true);
    }
    // Saves the open song as a project at path (the save dialog answered).
    static bool saveAs(const QString& path)
    {
        SetProjectSaveDialogAnswer([path](const QString&) { return path; });
        const bool ok = window().saveProject(true);
        SetProjectSaveDialogAnswer({});
        return ok;
    }
    static QString fileText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static void writeText(const QString& path, const QString& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // The project text of path with the line of `key` replaced by `line`.
    static QString withLine(const QString& text, const QString& key, const QString& line)
    {
        QStringList lines = text.split('\n');
        for (QString& l : lines)
            if (l.startsWith(key + " ") || l.startsWith(key + "\"")) l = line;
        return lines.join('\n');
    }
    QString projects;
};

}  // namespace

TEST_F(HostileProjects, SongNamesTheProjectTextCannotHoldSaveAndReopen)
{
    MainWindow& w = window();
    const QString songs = lvtest::MakeTempDir("songs");
    const QString names[] = {"Song (from \"Film\")", "Tab\there", "CR\rhere", "LF\nhere", "All \"of\"\t\r\nthem"};
    for (const QString& name : names) {
        const QString row = QString(name).toHtmlEscaped().replace('\t', "\\t").replace('\r', "\\r").replace('\n', "\\n");
        const QString song = songs + "/" + name + ".wav";
        ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "2", "sine", "330", "vol", "0.5"})) << row.toStdString();
        lvtest::MessageRecorder boxes;
        ASSERT_TRUE(w.openFileByType(song)) << row.toStdString();
        EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), song) << "the song keeps its own name";
        const QString project = projects + "/" + ProjectFormat::CleanText(name) + ".lvp";
        ASSERT_TRUE(saveAs(project)) << row.toStdString();
        QString audio;
        ASSERT_TRUE(ReadProjectAudioPath(project, &audio));
        EXPECT_EQ(audio, projects + "/" + ProjectFormat::CleanText(name) + "-Copy000001.wav") << row.toStdString();
        EXPECT_TRUE(QFileInfo(audio).isFile()) << row.toStdString();

        // Reopened from the file, and from a portable file unpacked elsewhere.
        w.onMenu_closeFile();
        ASSERT_TRUE(w.openFileByType(project)) << row.toStdString();
        EXPECT_TRUE(w.getEngine()->IsOpen());
        EXPECT_EQ(w.getProjectPath(), project);
        const QString portableFile = songs + "/" + ProjectFormat::CleanText(name) + ".plj";
        ASSERT_TRUE(w.savePortableProject(project, portableFile, true)) << row.toStdString();
        gsettings->setValue("Lorvane 5/ProjectFilePath", lvtest::MakeTempDir("unpacked"));
        ASSERT_TRUE(w.openPortableProject(portableFile)) << row.toStdString();
        EXPECT_TRUE(w.getEngine()->IsOpen());
        gsettings->setValue("Lorvane 5/ProjectFilePath", projects);
        for (const MessageRequest& r : boxes.requests())  // the key finder is not installed beside the tests
            EXPECT_TRUE(r.text.startsWith("Couldn't find KeyFinder")) << row.toStdString() << ": " << r.text.toStdString();
    }
}

TEST_F(HostileProjects, LoudChannelVolumesFromFilesAreLimited)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    const QString saved = projects + "/Loud.lvp";
    ASSERT_TRUE(saveAs(saved));
    QString eq = "master_eq \"Loud\"120.000000 120.000000";
    for (int i = 2; i < 64; ++i) eq += " 0.000000";
    writeText(saved, withLine(fileText(saved), "master_eq", eq));
    const float loudest = DbToLinear(float(kMaxEqVolumeDb), 1.0f);

    const QString portableFile = lvtest::MakeTempDir("loudplj") + "/Loud.plj";
    ASSERT_TRUE(w.savePortableProject(saved, portableFile, true));
    for (const QString& how : {QString("project"), QString("portable")}) {
        lvtest::MessageRecorder boxes;
        w.onMenu_closeFile();
        ASSERT_TRUE(how == "project" ? w.openFileByType(saved) : w.openPortableProject(portableFile))
            << how.toStdString();
        EXPECT_EQ(CurrentEqPreset.values[0], kMaxEqVolumeDb) << how.toStdString();
        EXPECT_EQ(CurrentEqPreset.values[1], kMaxEqVolumeDb) << how.toStdString();
        EXPECT_LE(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Left), loudest) << how.toStdString();
        EXPECT_LE(w.eqDialog->playbackEffects().volumeFactor(EqEffectSet::Right), loudest) << how.toStdString();
    }
    // What the device gets: the song (a sine at half scale) at most +6 dB up.
    const qint64 from = lvwin::heardSize();
    w.keyPressedInQML(true, Qt::Key_Space, 0);
    for (int i = 0; i < 200 && lvwin::heardSize() - from < 44100 * 8; ++i) pump(20);
    w.clickedInStopButton();
    const std::vector<float> heard = lvwin::heardSince(from);
    ASSERT_GE(heard.size(), 44100u);
    float peak = 0;
    for (float s : heard) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << "the song was heard";
    EXPECT_LE(peak, 0.5f * loudest + 0.01f) << "+120 dB would have reached far past full scale";

    // A stored preset line with +120 dB volumes.
    QString line = "0 1 \"Loud preset\" 120 120";
    for (int i = 2; i < 64; ++i) line += " 0.00";
    QSettings settings(lvtest::MakeTempDir("presets") + "/Lorvane5.ini", QSettings::IniFormat);
    settings.setValue("EQProPresets/Preset0", line);
    const EqPresetList presets = LoadStoredEqPresets(settings);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].values[0], kMaxEqVolumeDb);
    EXPECT_EQ(presets[0].values[1], kMaxEqVolumeDb);
}

TEST_F(HostileProjects, TextBlockLinesAreNeverReadAsSettingsOnUndo)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    w.newValueInQML("tempo", "value", 80.0);
    const QString saved = projects + "/Block.lvp";
    ASSERT_TRUE(saveAs(saved));
    const QString block = "kelvo_rin_textblock_begin 1\nVolume up at the chorus\nmaster_tempo 5000\n\n"
                          "Progress_Indicator 99999\nkelvo_rin_textblock_end";
    QString text = fileText(saved);
    writeText(saved, text + "kelvo_rin_pagecount 1\n" + block + "\n");
    w.onMenu_closeFile();
    ASSERT_TRUE(w.openFileByType(saved));
    const int volume = w.getVolume();
    ASSERT_EQ(w.getTempoPercent(), 80.0);
    ASSERT_EQ(w.getCompanionLines(), QStringList({"kelvo_rin_pagecount 1", block}));

    w.newValueInQML("tempo", "value", 90.0);
    ASSERT_EQ(w.getTempoPercent(), 90.0);
    w.keyPressedInQML(true, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.getTempoPercent(), 80.0);
    EXPECT_EQ(w.getVolume(), volume);
    EXPECT_EQ(w.getCompanionLines(), QStringList({"kelvo_rin_pagecount 1", block}));
    w.keyPressedInQML(true, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.getTempoPercent(), 90.0);
    EXPECT_EQ(w.getVolume(), volume);
    // Saved again, the block is as it was.
    ASSERT_TRUE(w.saveProject(false));
    EXPECT_TRUE(fileText(saved).endsWith(block + "\n"));
}

// Every number of a project as a damaged or hostile file holds it (the
// largest doubles, the int bounds, no number at all), all in one project per
// value: the window opens it, shows the song within its own bounds, plays,
// draws and saves it again without a word. (Run with UndefinedBehaviorSanitizer
// on the window's sources, no overflow is reported either.)
TEST_F(HostileProjects, HostileNumbersInEveryFieldOpenPlayAndSave)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    const QString saved = projects + "/Numbers.lvp";
    ASSERT_TRUE(saveAs(saved));
    const QString plain = fileText(saved);
    QString eq;
    for (int i = 0; i < 64; ++i) eq += " %1";
    const QStringList lines{"master_pitch %1", "master_tempo %1", "master_vr %1", "performance_transcribe %1",
                            "highlight_positions %1 %1 %1", "zoom_level %1 %1", "marker \"M\" %1",
                            "loop \"L\" %1 %1 %1 %1 %1 \"E\"" + eq + " %1 %1 %1 %1 %1 %1 %1 1",
                            "Volume %1", "GUIWidth %1", "GUIHeight %1", "XPos %1", "YPos %1", "Zoom %1",
                            "Progress_Indicator %1", "source_figures %1 %1 %1", "chords_list 0:N %1:C",
                            "meta_year %1", "version %1"};
    for (const QString& value : {QString("1e308"), QString("-1e308"), QString("-2147483648"),
                                 QString("2147483647"), QString("nan")}) {
        SCOPED_TRACE(value.toStdString());
        QString text = plain;
        for (const QString& line : lines) {
            const QString key = line.section(' ', 0, 0);
            const QString hostile = QString(line).replace("%1", value);
            text = text.contains("\n" + key + " ") ? withLine(text, key, hostile) : text + hostile + "\n";
        }
        writeText(saved, text);
        w.onMenu_closeFile();
        // A loop at such positions is left out, and said so; the save then
        // asks before it writes fewer loops than the file holds, and before
        // it replaces a file whose version is above its own: overwrite.
        lvtest::MessageRecorder boxes([](const MessageRequest& r) {
            if (r.title == "Save Project?" || r.title == "Project of a Newer Version")
                return MessageAnswer{QMessageBox::Yes, false};
            return MessageService::automaticAnswer(r);
        });
        ASSERT_TRUE(w.openFileByType(saved));
        const double length = w.getSongLength();
        ASSERT_GT(length, 1.0);
        EXPECT_TRUE(w.getZoomSpan() == -1 || (w.getZoomSpan() >= 0 && w.getZoomSpan() <= length)) << w.getZoomSpan();
        const double view = w.getChart()->GetZoomSeconds();
        EXPECT_TRUE(view == -1 || (view >= 0 && view <= length)) << view;
        double a = 0, b = 0;
        int channel = 0;
        if (w.getChart()->GetSelection(&a, &b, &channel)) EXPECT_LE(b, length);
        EXPECT_LE(w.getPositionSlider()->value(), w.getPositionSlider()->maximum());
        w.getChart()->grab();
        w.grab();
        w.keyPressedInQML(true, Qt::Key_Space, 0);
        EXPECT_TRUE(lvwin::hear(200));
        w.clickedInStopButton();
        ASSERT_TRUE(w.saveProject(false));
        const ProjectState again = ReadProjectText(fileText(saved), ProjectReadMode::File).state;
        EXPECT_LE(again.zoom, length);
        EXPECT_TRUE(std::isfinite(again.viewSpan) && std::isfinite(again.viewCentre));
        for (const MessageRequest& r : boxes.requests())
            EXPECT_TRUE(r.text.startsWith("Couldn't find KeyFinder") || r.title == "Loops Left Out" ||
                        r.title == "Save Project?" || r.title == "Project of a Newer Version")
                << r.title.toStdString() << ": " << r.text.toStdString();
        ASSERT_TRUE(lvwin::waitForAnalyses());
    }
    w.onMenu_closeFile();
}

namespace {

// The longest time the GUI thread went without running its timers while it
// was being watched: a 10 ms timer's largest gap between two ticks.
struct StallWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    StallWatch()
    {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] { note(); });
        timer.start(10);
    }
    void note()
    {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
};

}  // namespace

TEST_F(HostileProjects, AHundredThousandMarkersOpenWithoutFreezingTheWindow)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    const QString saved = projects + "/Crowded.lvp";
    ASSERT_TRUE(saveAs(saved));
    const double length = w.getChart()->GetMarkerList()->GetSongLength();
    ASSERT_GT(length, 1.0);
    constexpr int kMarkers = 100000;
    QString markers;
    for (int i = 0; i < kMarkers; ++i)
        markers += QString("marker \"%1\" %2\n").arg(i % 7 ? QString("M%1").arg(i) : QString()).arg(ProjectFormat::Real(length * i / kMarkers));
    const QString plain = fileText(saved);
    w.onMenu_closeFile();
    qint64 plainStall = 0;
    {
        StallWatch watch;
        ASSERT_TRUE(w.openFileByType(saved));
        watch.note();
        plainStall = watch.longest;
        w.onMenu_closeFile();
    }
    writeText(saved, plain + markers);

    lvtest::MessageRecorder boxes;
    StallWatch watch;
    ASSERT_TRUE(w.openFileByType(saved));
    watch.note();
    const qint64 duringOpen = watch.longest;
    // Afterwards: the analyses end (the chord lane is drawn again), the song
    // plays a moment, a tempo change takes its undo snapshot.
    ASSERT_TRUE(lvwin::waitForAnalyses());
    w.keyPressedInQML(true, Qt::Key_Space, 0);
    EXPECT_TRUE(lvwin::hear(300));
    w.clickedInStopButton();
    w.newValueInQML("tempo", "value", 90.0);
    pump(50);
    watch.note();
    std::printf("longest stall: %lld ms while opening, %lld ms in all; %lld ms opening it without markers\n",
                static_cast<long long>(duringOpen), static_cast<long long>(watch.longest),
                static_cast<long long>(plainStall));
    // It froze for over 8 s on an idle machine (each marker checked against
    // all before it, every flag painted on every redraw). How long the window
    // pauses is only printed here: bench_wavectrl and bench_projecttext
    // measure the crowded project; the marker store and the chart's tests
    // check that adding and laying out markers no longer grows with their
    // square.
    CWaveCtrl* chart = w.getChart();
    ASSERT_EQ(chart->GetMarkerCount(), kMarkers);
    EXPECT_EQ(chart->GetMarker(1)->label, "M1");
    EXPECT_EQ(chart->GetMarker(7)->label, "M7") << "an automatic name counts every marker before it";
    for (const MessageRequest& r : boxes.requests())
        EXPECT_TRUE(r.text.startsWith("Couldn't find KeyFinder")) << r.text.toStdString();
    // Saved again, every marker is in the file.
    ASSERT_TRUE(w.saveProject(false));
    EXPECT_EQ(fileText(saved).count("\nmarker "), kMarkers);
    w.onMenu_closeFile();
}

// Named pipes where a person names a file: a project, a portable project
// and a song chosen in the open dialog (Ctrl+O), a project name chosen for
// Save As (Ctrl+Shift+S), and the project file turned into a pipe before
// Ctrl+S. Nothing waits on a pipe: a message says what the name is, and
// the window goes on working.
TEST_F(HostileProjects, NamedPipesAreNeverWaitedOn)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    const QString mine = projects + "/Mine.lvp";
    ASSERT_TRUE(saveAs(mine));
    const QString pipes = lvtest::MakeTempDir("pipes");
    QStringList made;
    for (const char* name : {"pipe.lvp", "pipe.plj", "pipe.wav", "chosen.lvp"}) {
        made << pipes + "/" + name;
        ASSERT_EQ(mkfifo(QFile::encodeName(made.last()).constData(), 0600), 0);
    }
    enum Road { OpenDialog, SaveAs, Save };
    const struct {
        const char* what;
        Road road;
        QString path;
        const char* title;
    } rows[] = {
        {"a project opened", OpenDialog, pipes + "/pipe.lvp", "Can't Open Project File"},
        {"a portable project opened", OpenDialog, pipes + "/pipe.plj", "Lorvane 5"},
        {"a song opened", OpenDialog, pipes + "/pipe.wav", "Lorvane 5"},
        {"the name chosen for Save As", SaveAs, pipes + "/chosen.lvp", "Could Not Save Project"},
        {"the project file at Ctrl+S", Save, mine, "Could Not Save Project"},
    };
    lvtest::PipeWatchdog watchdog(made + QStringList{mine}, 120);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.road == Save) {
            ASSERT_TRUE(QFile::remove(mine));
            ASSERT_EQ(mkfifo(QFile::encodeName(mine).constData(), 0600), 0);
        }
        w.newValueInQML("tempo", "value", 90.0);  // a change to save
        lvwin::CommandDriver driver(projects);
        driver.onDialog = [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (files) lvwin::CommandDriver::chooseFile(files, row.path);
            return files != nullptr;
        };
        SetProjectSaveDialogAnswer([&](const QString&) { return row.path; });
        if (row.road == OpenDialog) lvwin::typeKey(Qt::Key_O, Qt::ControlModifier);
        else lvwin::typeKey(Qt::Key_S, row.road == SaveAs ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        SetProjectSaveDialogAnswer({});
        // The question about the unsaved change (answered No), then the message.
        ASSERT_FALSE(driver.messages.isEmpty());
        const QString told = driver.messages.last();
        EXPECT_TRUE(told.startsWith(QString(row.title) + "|")) << told.toStdString();
        EXPECT_TRUE(told.contains(row.path)) << told.toStdString();
        EXPECT_TRUE(told.contains("named pipe (FIFO), not a regular file")) << told.toStdString();
        EXPECT_TRUE(QFileInfo(row.path).exists() && !QFileInfo(row.path).isFile()) << "the pipe stays a pipe";
        // The window answers: it is enabled, and still on its song and project.
        EXPECT_TRUE(w.isEnabled());
        EXPECT_TRUE(w.getEngine()->IsOpen());
        EXPECT_EQ(w.getProjectPath(), mine);
    }
    EXPECT_FALSE(watchdog.stop()) << "the window waited on a pipe";
    // A regular file is saved as ever.
    ASSERT_TRUE(QFile::remove(mine));
    ASSERT_TRUE(saveAs(projects + "/Again.lvp"));
    EXPECT_TRUE(fileText(projects + "/Again.lvp").startsWith("version " + ProjectTextVersion() + "\n"));
    w.onMenu_closeFile();
}

// A project that a newer version wrote, however its version line is
// written (its first line counts; numbers compare one by one; a number too
// large to read is newer), is not overwritten by Ctrl+S without the
// question; one of this version or older is saved without it.
TEST_F(HostileProjects, NewerVersionsAreAskedAboutBeforeASave)
{
    MainWindow& w = window();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    const QString ours = projects + "/Ours.lvp";
    ASSERT_TRUE(saveAs(ours));
    const QString text = fileText(ours);
    ASSERT_TRUE(text.startsWith("version 5.0\n"));
    const QString digits(10000, '7');
    const struct {
        const char* name;
        QString first;  // in place of the first line
        QString added;  // at the end
        bool asked;
        const char* shown;
    } rows[] = {
        {"5.0.1", "version 5.0.1", "", true, "5.0.1"},
        {"6.0 then 5.0", "version 6.0", "version 5.0\n", true, "6.0"},
        {"10,000 digits", "version " + digits, "", true, "7777777777777777"},
        {"1e309", "version 1e309", "", true, "1e309"},
        {"5.0", "version 5.0", "", false, ""},
        {"4.9", "version 4.9", "", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = projects + "/" + row.name + ".lvp";
        const QString written = row.first + text.mid(text.indexOf('\n')) + row.added;
        writeText(path, written);
        ASSERT_TRUE(w.openFileByType(path));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        w.newValueInQML("tempo", "value", 85.0);
        lvwin::CommandDriver driver(projects);
        driver.messageAnswer = [](const MessageRequest& r) {
            return int(r.buttons & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
        };
        lvwin::typeKey(Qt::Key_S, Qt::ControlModifier);
        QStringList questions = driver.messages.filter(QRegularExpression("^Project of a Newer Version\\|"));
        if (row.asked) {
            ASSERT_EQ(questions.size(), 1) << driver.messages.join('\n').toStdString();
            EXPECT_TRUE(questions[0].contains(QString("(project version %1").arg(row.shown))) << questions[0].toStdString();
            EXPECT_EQ(fileText(path), written) << "the newer file stays as it was";
            EXPECT_FALSE(w.isProjectClean());
        } else {
            EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
            EXPECT_TRUE(w.isProjectClean());
            EXPECT_TRUE(fileText(path).startsWith("version 5.0\n"));
        }
    }
    w.onMenu_closeFile();
}
