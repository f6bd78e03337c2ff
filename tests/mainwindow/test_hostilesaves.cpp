// Saves that meet hostile conditions, on the real window: a write that fails
// at each step of the save (injected, and a real disk that fills up), a song
// name of 255 bytes, a project that a second window saved meanwhile,
// projects holding more loops than a window takes, or overlapping ones, and
// a project that a newer version of the program wrote (its question a real
// box on an X server, answered by keys).
// Each case checks that nothing on disk is lost and that the user is told.
#include "windowfixture.h"
#include "secondwindow.h"
#include "../editing/songeditsupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include <cerrno>
#include <csignal>
#include <sys/statvfs.h>

#include "atomicfile.h"
#include "audiocopies.h"
#include "audiocopieslock.h"
#include "chordentry.h"
#include "messageservice.h"
#include "playlisthandler.h"
#include "projectfileguard.h"
#include "projectsavedialog.h"
#include "projecttext.h"
#include "smalldisk.h"
#include "soundfile.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::typeKey;
using lvwin::window;

namespace {

QByteArray bytesOf(const QString& path) { return lvtest::ReadFileBytes(path); }

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Temporary files the saves may have left in a folder.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({".lvsave-*", "*.saving"}, QDir::Files | QDir::Hidden);
}

// What the window told, but for the note that the key finder is not
// installed (it is not, beside the tests).
std::vector<MessageRequest> shown(const lvtest::MessageRecorder& boxes)
{
    std::vector<MessageRequest> out;
    for (const MessageRequest& r : boxes.requests())
        if (!r.text.startsWith("Couldn't find KeyFinder")) out.push_back(r);
    return out;
}

std::string texts(const std::vector<MessageRequest>& requests)
{
    std::string out;
    for (const MessageRequest& r : requests) out += (r.title + ": " + r.text + "\n").toStdString();
    return out;
}

QString audioOf(const QString& project)
{
    QString audio;
    ReadProjectAudioPath(project, &audio);
    return audio;
}

class HostileSaves : public lvwin::ProjectFolderTest {
public:
    static void SetUpTestSuite() { lvwin::openWindow("h\xc3\xb6stile saves", 20); }
    static void TearDownTestSuite()
    {
        AtomicFile::setFaultInjector({});
        SetProjectSaveDialogAnswer({});
        lvwin::closeWindow();
    }

protected:
    void TearDown() override
    {
        AtomicFile::setFaultInjector({});
        lvwin::ProjectFolderTest::TearDown();
    }
    // The song opened afresh and saved as a project at path.
    static void saveSongAs(const QString& path)
    {
        MainWindow& w = window();
        lvtest::MessageRecorder boxes;
        ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        SetProjectSaveDialogAnswer([path](const QString&) { return path; });
        typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        SetProjectSaveDialogAnswer({});
        ASSERT_TRUE(w.isProjectClean());
        ASSERT_EQ(w.getProjectPath(), path);
    }
    // A change the person makes on the panel: the project is unsaved.
    static void change(double tempo)
    {
        window().newValueInQML("tempo", "value", tempo);
        ASSERT_FALSE(window().isProjectClean());
    }
    static void expectUnsaved()
    {
        EXPECT_FALSE(window().isProjectClean());
        EXPECT_TRUE(window().windowTitle().contains('*')) << window().windowTitle().toStdString();
    }
};

// ------------------------------------------------------- a failing write

struct StepRow {
    const char* file;  // "text" (the project file) or "audio" (its copy of the song)
    FileWriteStep step;
    int error;
    const char* told;  // words the message holds
};

TEST_F(HostileSaves, AFailureAtEachStepKeepsTheSavedProject)
{
    MainWindow& w = window();
    const QString project = projects + "/Steps.lvp";
    saveSongAs(project);
    const QString audio = audioOf(project);
    ASSERT_TRUE(QFileInfo(audio).isFile());
    const QByteArray textBefore = bytesOf(project), audioBefore = bytesOf(audio);
    const StepRow rows[] = {
        {"text", FileWriteStep::Create, ENOSPC, "The disk is full"},
        {"text", FileWriteStep::Write, ENOSPC, "The disk is full"},
        {"text", FileWriteStep::Flush, ENOSPC, "The disk is full"},
        {"text", FileWriteStep::Flush, EDQUOT, "quota"},
        {"text", FileWriteStep::Close, EIO, "reported an error"},
        {"text", FileWriteStep::Rename, EACCES, "no permission"},
        {"text", FileWriteStep::Write, EFBIG, "larger than"},
        {"audio", FileWriteStep::Create, EROFS, "read-only"},
        {"audio", FileWriteStep::Write, ENOSPC, "The disk is full"},
        {"audio", FileWriteStep::Flush, ENOSPC, "The disk is full"},
        {"audio", FileWriteStep::Close, EIO, "reported an error"},
        {"audio", FileWriteStep::Rename, EXDEV, "link"},
    };
    double tempo = 70;
    bool edited = false;
    for (const StepRow& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " step " + std::to_string(int(row.step)) + " errno " +
                     std::to_string(row.error));
        // The song is copied only when it changed: an edit (it stays unsaved through the failures).
        if (QString(row.file) == "audio" && !edited) {
            songedit::answerInsertSilence("1", "rbEnd");
            typeKey(Qt::Key_S, Qt::ShiftModifier);
            ASSERT_NE(w.getWorkFiles().GetWorkFilePath(), audio);
            edited = true;
        }
        change(tempo += 1);
        const QString target = QString(row.file) == "text" ? project : audio;
        AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
            return step == row.step && path == target ? row.error : 0;
        });
        lvtest::MessageRecorder boxes;
        typeKey(Qt::Key_S, Qt::ControlModifier);
        AtomicFile::setFaultInjector({});
        ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
        const MessageRequest told = shown(boxes)[0];
        EXPECT_EQ(told.title, QString(row.file) == "text" ? "Could Not Save Project" : "Could Not Create Audio File");
        EXPECT_TRUE(told.text.contains(target)) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(row.told)) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(projects)) << "the folder is named: " << told.text.toStdString();
        EXPECT_FALSE(told.text.contains("write protected, or is the disk full")) << told.text.toStdString();
        EXPECT_EQ(bytesOf(project), textBefore) << "the saved project is as it was";
        EXPECT_EQ(bytesOf(audio), audioBefore) << "its audio is as it was";
        EXPECT_EQ(leftovers(projects), QStringList());
        expectUnsaved();
        EXPECT_EQ(w.getProjectPath(), project);
    }
    // Without the fault the same save goes through.
    lvtest::MessageRecorder boxes;
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_TRUE(bytesOf(project).contains(QByteArray("master_tempo ") + QByteArray::number(int(tempo * 100))));
    EXPECT_EQ(leftovers(projects), QStringList());
}

// The other files the program replaces: a failed write keeps the file that
// was there and names the cause.
TEST_F(HostileSaves, OtherFilesKeepTheirContentWhenTheDiskIsFull)
{
    MainWindow& w = window();
    const QString project = projects + "/Other.lvp";
    saveSongAs(project);
    w.getChart()->SetChordList({ChordEntry(0, "C"), ChordEntry(2.5, "G7")}, false);
    const QString dir = lvtest::MakeTempDir("other files");
    const QString portableFile = dir + "/Other.plj";
    ASSERT_TRUE(w.savePortableProject(project, portableFile, true));
    const struct {
        const char* name;
        QString target;             // the file that is to be replaced
        std::function<void()> act;  // what the person does
        const char* told;           // the message's first words
    } rows[] = {
        {"playlist", dir + "/Set.lpl",
         [&] { w.getPlaylist()->writeLVPlaylistFile({lvwin::shared().song}, dir + "/Set.lpl", false); },
         "Couldn't save the playlist file."},
        {"chords", dir + "/Chords.csv", [&] { w.exportChordsToCsv(dir + "/Chords.csv"); },
         "Could not write the file: "},
        {"chords and markers", dir + "/Markers.csv", [&] { w.exportChordsAndMarkersToCsv(dir + "/Markers.csv"); },
         "Could not write the file: "},
        {"portable project", portableFile, [&] { w.savePortableProject(project, portableFile, true); },
         "Out of disk space, when saving:"},
        {"unpacked portable project", projects + "/Other.lvp", [&] { w.openPortableProject(portableFile); },
         "Out of disk space, when saving:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray before = QByteArray("what was there before: ") + row.name;
        if (!QFileInfo(row.target).isFile()) put(row.target, before);
        const QByteArray kept = bytesOf(row.target);
        const QString folder = QFileInfo(row.target).absolutePath();
        for (const FileWriteStep step : {FileWriteStep::Write, FileWriteStep::Flush}) {
            int failed = 0;
            AtomicFile::setFaultInjector([&](FileWriteStep s, const QString& path) {
                return s == step && QFileInfo(path).absolutePath() == folder ? (++failed, ENOSPC) : 0;
            });
            lvtest::MessageRecorder boxes([](const MessageRequest& r) {
                return MessageAnswer{r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok, false};
            });
            row.act();
            AtomicFile::setFaultInjector({});
            EXPECT_GT(failed, 0);
            std::vector<MessageRequest> messages = shown(boxes);
            messages.erase(std::remove_if(messages.begin(), messages.end(),
                                          [](const MessageRequest& r) { return r.buttons & QMessageBox::Yes; }),
                           messages.end());  // the question before an unpacked project replaces its files
            ASSERT_EQ(messages.size(), 1u) << texts(messages);
            EXPECT_TRUE(messages[0].text.startsWith(row.told)) << messages[0].text.toStdString();
            EXPECT_TRUE(messages[0].text.contains("The disk is full: there is no room left in the folder\n\n\t" +
                                                  folder))
                << messages[0].text.toStdString();
            EXPECT_EQ(bytesOf(row.target), kept);
            EXPECT_EQ(leftovers(folder), QStringList());
        }
    }
}

// What the disk does when it is really full: run in a namespace of its own
// with a small tmpfs as the Project folder, by ARealFullDiskKeepsTheProject.
TEST_F(HostileSaves, FullDiskChild)
{
    const QString disk = QString::fromLocal8Bit(qgetenv("LV_SMALL_DISK"));
    if (disk.isEmpty()) GTEST_SKIP() << "run by ARealFullDiskKeepsTheProject";
    gsettings->setValue("Lorvane 5/ProjectFilePath", disk);
    const QString project = disk + "/Full.lvp";
    saveSongAs(project);
    const QString audio = audioOf(project);
    const QByteArray textBefore = bytesOf(project), audioBefore = bytesOf(audio);
    // An edit: the save copies the song (1 s of silence at its end).
    songedit::answerInsertSilence("1", "rbEnd");
    typeKey(Qt::Key_S, Qt::ShiftModifier);
    const qint64 copyBytes = QFileInfo(window().getWorkFiles().GetWorkFilePath()).size();
    ASSERT_GT(copyBytes, audioBefore.size());
    // All the room the disk has but `leave` bytes goes to another file: room
    // for the whole new copy (the project text is what no longer fits) or
    // for half of it.
    const qint64 copyPages = (copyBytes + 4095) / 4096 * 4096;
    const qint64 leave = qgetenv("LV_LEAVE") == "whole" ? copyPages : copyPages / 2;
    struct statvfs fs;
    ASSERT_EQ(statvfs(QFile::encodeName(disk).constData(), &fs), 0);
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    ASSERT_GT(free, leave);
    put(disk + "/other", QByteArray(int(free - leave), 'x'));
    change(64);
    lvtest::MessageRecorder boxes;
    typeKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
    const MessageRequest told = shown(boxes)[0];
    printf("TOLD %s|%s\n", qPrintable(told.title), qPrintable(QString(told.text).replace('\n', ' ')));
    EXPECT_TRUE(told.text.contains("The disk is full: there is no room left in the folder\n\n\t" + disk))
        << told.text.toStdString();
    EXPECT_EQ(bytesOf(project), textBefore);
    EXPECT_EQ(bytesOf(audio), audioBefore);
    EXPECT_EQ(leftovers(disk), QStringList());
    expectUnsaved();
    // Room again: the save goes through.
    QFile::remove(disk + "/other");
    boxes.clear();
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    EXPECT_TRUE(window().isProjectClean());
}

TEST_F(HostileSaves, ARealFullDiskKeepsTheProject)
{
    if (!lvtest::SmallDisksPossible()) GTEST_SKIP() << "this machine lets no test mount a small disk";
    // The song's copy is about 3.5 MB: with room for a whole new copy the
    // project text is what no longer fits; with half of it, the audio.
    const struct {
        const char* leave;
        const char* title;
    } rows[] = {{"whole", "Could Not Save Project"}, {"half", "Could Not Create Audio File"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.leave);
        const lvtest::SmallDiskRun run = lvtest::RunTestOnSmallDisk(16 * 1024 * 1024, "*.FullDiskChild",
                                                                    {QString("LV_LEAVE=%1").arg(row.leave)});
        EXPECT_TRUE(run.passed) << run.output();
        EXPECT_TRUE(run.result.out.contains(QByteArray("TOLD ") + row.title)) << run.output();
    }
}

// ----------------------------------------------------- a 255-byte name

TEST_F(HostileSaves, ASongNameOf255BytesSaves)
{
    MainWindow& w = window();
    // 251 bytes of name (two-byte letters and a last ASCII one), ".wav": 255.
    const QString base = QString(125, QChar(0x00f6)) + "x";
    const QString song = lvtest::MakeTempDir("long") + "/" + base + ".wav";
    ASSERT_EQ(QFileInfo(song).fileName().toUtf8().size(), 255);
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "3", "sine", "330", "vol", "0.5"}));
    lvtest::MessageRecorder boxes;
    ASSERT_TRUE(w.openFileByType(song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    // The name the save dialog suggests, as the person takes it.
    QString suggested;
    SetProjectSaveDialogAnswer([&](const QString& file) { return suggested = file; });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(suggested, projects + "/" + base + ".lvp");
    ASSERT_TRUE(w.isProjectClean()) << texts(shown(boxes));
    const QString audio = audioOf(suggested);
    const QString name = QFileInfo(audio).fileName();
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith("-Copy000001.wav")) << name.toStdString();
    EXPECT_TRUE(base.startsWith(name.left(name.size() - 15))) << "the start of the song's name stays";
    EXPECT_GE(name.size() - 15, 115);
    EXPECT_EQ(bytesOf(audio).size(), QFileInfo(w.getWorkFiles().GetWorkFilePath()).size());
    // Saved again, and reopened.
    change(85);
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.isProjectClean());
    w.onMenu_closeFile();
    ASSERT_TRUE(w.openFileByType(suggested));
    EXPECT_EQ(w.getTempoPercent(), 85.0);
    EXPECT_EQ(w.getWorkFiles().GetAudioFilePath(), audio);

    // A name the file system cannot hold is named as the cause.
    const QString tooLong = projects + "/" + base + "yyy.lvp";  // 258 bytes
    SetProjectSaveDialogAnswer([&](const QString&) { return tooLong; });
    boxes.clear();
    typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
    const QString told = shown(boxes)[0].text;
    EXPECT_TRUE(told.contains("The file name is too long")) << told.toStdString();
    EXPECT_TRUE(told.contains("at most 255 bytes, and this one has 258")) << told.toStdString();
    EXPECT_FALSE(told.contains("disk is full")) << told.toStdString();
    EXPECT_EQ(w.getProjectPath(), suggested) << "the project keeps its name";
    EXPECT_EQ(leftovers(projects), QStringList());
    const QStringList copies = QDir(projects).entryList({"*-Copy*.wav"});
    EXPECT_EQ(copies.size(), 1) << copies.join(", ").toStdString();
    w.onMenu_closeFile();
}

// --------------------------------------------- two windows on one project

// A second window (a program of its own): opens the project, adds a marker
// and saves it; by ASecondWindowsSaveIsNotOverwrittenSilently.
TEST_F(HostileSaves, SecondWindowChild)
{
    const QString project = QString::fromLocal8Bit(qgetenv("LV_SECOND_WINDOW_PROJECT"));
    if (project.isEmpty()) GTEST_SKIP() << "run by ASecondWindowsSaveIsNotOverwrittenSilently";
    MainWindow& w = window();
    // The same user's settings: the same Project folder.
    gsettings->setValue("Lorvane 5/ProjectFilePath", QFileInfo(project).absolutePath());
    lvtest::MessageRecorder boxes;
    ASSERT_TRUE(w.openFileByType(project));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    w.getChart()->AddMarker("From the second window", 7.5, true);
    change(120);
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
}

TEST_F(HostileSaves, ASecondWindowsSaveIsNotOverwrittenSilently)
{
    MainWindow& w = window();
    const QString project = projects + "/Shared.lvp";
    saveSongAs(project);
    // The other window saves the same project.
    const lvtest::ProcessResult second =
        lvtest::Run(QCoreApplication::applicationFilePath(), {"--gtest_filter=*.SecondWindowChild"}, 240000,
                    {"LV_SECOND_WINDOW_PROJECT=" + project});
    ASSERT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    const QByteArray theirs = bytesOf(project);
    ASSERT_TRUE(theirs.contains("From the second window")) << theirs.toStdString();

    const struct {
        QMessageBox::StandardButton answer;
        bool theirsKept;
    } rows[] = {{QMessageBox::Cancel, true}, {QMessageBox::No, true}, {QMessageBox::Yes, false}};
    int saves = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.answer));
        // The other window saved again since this one last read the file.
        const QByteArray theirsNow = theirs + QByteArray(++saves, '\n');
        put(project, theirsNow);
        change(77);
        const QString other = projects + QString("/Other%1.lvp").arg(int(row.answer));
        SetProjectSaveDialogAnswer([&](const QString&) { return other; });
        lvtest::MessageRecorder boxes([&](const MessageRequest&) { return MessageAnswer{row.answer, false}; });
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
        const MessageRequest q = shown(boxes)[0];
        EXPECT_EQ(q.title, "Project Changed on Disk");
        EXPECT_TRUE(q.text.contains(project)) << q.text.toStdString();
        EXPECT_EQ(q.buttonTexts.value(QMessageBox::Yes), "Overwrite");
        EXPECT_EQ(q.buttonTexts.value(QMessageBox::No), "Save As...");
        EXPECT_EQ(q.defaultButton, QMessageBox::Cancel) << "a run where no one answers loses nothing";
        EXPECT_EQ(bytesOf(project) == theirsNow, row.theirsKept);
        if (row.answer == QMessageBox::Cancel) {
            expectUnsaved();
            EXPECT_EQ(w.getProjectPath(), project);
        } else if (row.answer == QMessageBox::No) {
            EXPECT_TRUE(w.isProjectClean());
            EXPECT_EQ(w.getProjectPath(), other);
            EXPECT_TRUE(bytesOf(other).contains("master_tempo 7700"));
            EXPECT_NE(audioOf(other), audioOf(project)) << "a project of its own, with its own audio";
            // Back to the shared project for the next row.
            lvtest::MessageRecorder quiet;
            ASSERT_TRUE(w.openFileByType(project)) << texts(shown(quiet)) << bytesOf(project).toStdString();
        } else {
            EXPECT_TRUE(w.isProjectClean());
            EXPECT_TRUE(bytesOf(project).contains("master_tempo 7700"));
        }
    }
    // Saved by this window, unchanged since: no question.
    change(78);
    lvtest::MessageRecorder boxes;
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    EXPECT_TRUE(w.isProjectClean());
    // A project file deleted meanwhile is simply written again.
    QFile::remove(project);
    change(79);
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    EXPECT_TRUE(bytesOf(project).contains("master_tempo 7900"));
}

QString fromEnv(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The other window of TwoWindowsSavingAtOnceNeverDropOnesChanges and
// TwoWindowsReplacingAtOnceNeverBothLookFirst: has the project
// LV_AT_ONCE_PROJECT open, and once LV_AT_ONCE_GO is there adds two markers
// and saves (nobody else has saved the file since it opened it). With
// LV_AT_ONCE_LOOKED, once it made its last look at the file and is about to
// replace it, it says so in that file and is held until LV_AT_ONCE_ON is there.
TEST_F(HostileSaves, AtOnceChild)
{
    const QString project = fromEnv("LV_AT_ONCE_PROJECT");
    if (project.isEmpty()) GTEST_SKIP() << "run by TwoWindowsSavingAtOnceNeverDropOnesChanges";
    MainWindow& w = window();
    gsettings->setValue("Lorvane 5/ProjectFilePath", QFileInfo(project).absolutePath());
    lvtest::MessageRecorder boxes;
    ASSERT_TRUE(w.openFileByType(project));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    put(fromEnv("LV_AT_ONCE_READY"), "open");
    ASSERT_TRUE(lvwin::waitFor([] { return QFileInfo::exists(fromEnv("LV_AT_ONCE_GO")); }, 240000));
    w.getChart()->AddMarker("Theirs one", 4.5, true);
    w.getChart()->AddMarker("Theirs two", 9.5, true);
    change(120);
    const QString looked = fromEnv("LV_AT_ONCE_LOOKED");
    bool held = false;
    if (!looked.isEmpty())
        AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
            if (step != FileWriteStep::Rename || path != project || held) return 0;
            held = true;
            put(looked, "looked");
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(fromEnv("LV_AT_ONCE_ON")) && waited.elapsed() < 240000) QThread::msleep(2);
            return 0;
        });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    AtomicFile::setFaultInjector({});
    EXPECT_EQ(held, !looked.isEmpty());
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
}

// Two windows with one project open save it at once: this one has made its
// change and pressed Ctrl+S, and is held (as a wait for the lock holds it)
// after its first look at the file, while the other saves its own changes.
// This one looks again right before it replaces the file, and asks: Cancel
// keeps the other's save and this window's changes unsaved; Overwrite
// replaces it, as the user chose.
TEST_F(HostileSaves, TwoWindowsSavingAtOnceNeverDropOnesChanges)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("at once");
    const struct {
        QMessageBox::StandardButton answer;
        bool theirsKept;
    } rows[] = {{QMessageBox::Cancel, true}, {QMessageBox::Yes, false}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.answer));
        ++n;
        const QString project = projects + QString("/Both %1.lvp").arg(n);
        saveSongAs(project);
        const QString ready = dir + QString("/ready %1").arg(n), go = dir + QString("/go %1").arg(n);
        QProcess other;
        ASSERT_NO_FATAL_FAILURE(lvwin::startSecondWindow(
            other, "AtOnceChild", {{"LV_AT_ONCE_PROJECT", project}, {"LV_AT_ONCE_READY", ready}, {"LV_AT_ONCE_GO", go}},
            ready));
        w.getChart()->AddMarker("Mine", 6.5, true);
        change(80);
        bool held = false;
        const ProjectReplaceHook before = SetProjectReplaceHook([&](const QString& path) {
            if (path != project || held) return;
            held = true;
            put(go, "go");
            ASSERT_NO_FATAL_FAILURE(lvwin::secondWindowPassed(other));
        });
        lvtest::MessageRecorder boxes([&](const MessageRequest&) { return MessageAnswer{row.answer, false}; });
        typeKey(Qt::Key_S, Qt::ControlModifier);
        SetProjectReplaceHook(before);
        EXPECT_TRUE(held);
        const QByteArray text = bytesOf(project);
        ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes)) << text.toStdString();
        EXPECT_EQ(shown(boxes)[0].title, "Project Changed on Disk");
        EXPECT_TRUE(shown(boxes)[0].text.contains(project)) << shown(boxes)[0].text.toStdString();
        EXPECT_EQ(text.contains("Theirs one") && text.contains("Theirs two"), row.theirsKept) << text.toStdString();
        EXPECT_EQ(text.contains("Mine"), !row.theirsKept) << text.toStdString();
        if (row.theirsKept)
            expectUnsaved();
        else
            EXPECT_TRUE(w.isProjectClean());
        // Each file opens with its song, whoever wrote it.
        lvtest::MessageRecorder quiet;
        ASSERT_TRUE(w.openFileByType(project)) << texts(shown(quiet));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        EXPECT_TRUE(shown(quiet).empty()) << texts(shown(quiet));
    }
}

// The files through which a test holds AtOnceChild once it has made its
// last look at the project file, right before it replaces it (in `dir`).
struct HeldBeforeItsRename {
    explicit HeldBeforeItsRename(const QString& dir)
        : ready(dir + "/ready"), go(dir + "/go"), looked(dir + "/looked"), on(dir + "/on")
    {
    }
    // The other window opens `project`; it saves once `go` is there.
    void start(QProcess& other, const QString& project) const
    {
        ASSERT_NO_FATAL_FAILURE(lvwin::startSecondWindow(other, "AtOnceChild",
                                                         {{"LV_AT_ONCE_PROJECT", project},
                                                          {"LV_AT_ONCE_READY", ready},
                                                          {"LV_AT_ONCE_GO", go},
                                                          {"LV_AT_ONCE_LOOKED", looked},
                                                          {"LV_AT_ONCE_ON", on}},
                                                         ready));
    }
    void letGoOn() const
    {
        if (!QFileInfo::exists(on)) put(on, "on");
    }
    QString ready, go, looked, on;
};

// Two windows with one project open save it at once while another program
// holds the copies' lock (so neither waits for that lock): the other one has
// made its last look at the project file and is about to replace it when
// this one comes to make its own. No two windows make that look and the
// replacement at once: this one does not replace the file unseen, it asks
// (another program is replacing a project file of the folder right now).
// Cancel keeps the other's save and this window's changes unsaved; the next
// Ctrl+S asks whether to replace the changed file, and Overwrite writes
// this window's.
TEST_F(HostileSaves, TwoWindowsReplacingAtOnceNeverBothLookFirst)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("replacing");
    const QString project = projects + "/Race.lvp";
    saveSongAs(project);
    const QString lockFile = projects + "/" + kAudioCopiesLockName;
    if (!QFileInfo::exists(lockFile)) put(lockFile, QByteArray());
    lvtest::LockHolder copiesLock(lockFile);
    ASSERT_TRUE(copiesLock.holding());
    const HeldBeforeItsRename theOther(dir);
    const QString &go = theOther.go, &looked = theOther.looked, &on = theOther.on;
    QProcess other;
    ASSERT_NO_FATAL_FAILURE(theOther.start(other, project));
    const auto letTheOtherGoOn = qScopeGuard([&] { theOther.letGoOn(); });
    w.getChart()->AddMarker("Mine", 6.5, true);
    change(80);
    // Right before this window's last look, the other has made its own.
    bool held = false;
    const ProjectReplaceHook before = SetProjectReplaceHook([&](const QString& path) {
        if (path != project || held) return;
        held = true;
        put(go, "go");
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(looked) && other.state() != QProcess::NotRunning && waited.elapsed() < 240000)
            QThread::msleep(2);
    });
    // The other goes on once this one asked.
    lvtest::MessageRecorder boxes([&](const MessageRequest&) {
        put(on, "on");
        return MessageAnswer{QMessageBox::Cancel, false};
    });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    SetProjectReplaceHook(before);
    if (!QFileInfo::exists(on)) put(on, "on");
    ASSERT_NO_FATAL_FAILURE(lvwin::secondWindowPassed(other));
    EXPECT_TRUE(held);
    EXPECT_TRUE(QFileInfo::exists(looked)) << "the other was about to replace the file";
    QByteArray text = bytesOf(project);
    ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes)) << text.toStdString();
    EXPECT_EQ(shown(boxes)[0].title, "Project Folder Busy");
    EXPECT_TRUE(text.contains("Theirs one") && text.contains("Theirs two")) << text.toStdString();
    EXPECT_FALSE(text.contains("Mine")) << text.toStdString();
    expectUnsaved();

    lvtest::MessageRecorder overwrite([](const MessageRequest&) { return MessageAnswer{QMessageBox::Yes, false}; });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(shown(overwrite).size(), 1u) << texts(shown(overwrite));
    EXPECT_EQ(shown(overwrite)[0].title, "Project Changed on Disk");
    EXPECT_TRUE(w.isProjectClean());
    text = bytesOf(project);
    EXPECT_TRUE(text.contains("Mine") && !text.contains("Theirs one")) << text.toStdString();
    lvtest::MessageRecorder quiet;
    ASSERT_TRUE(w.openFileByType(project)) << texts(shown(quiet));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

// While this window saves, another program writes the project file anew
// with the very content it had (a sync tool or a backup putting it back, a
// touch): nothing of another's is lost, so the save goes on without a
// question.
TEST_F(HostileSaves, TheSameContentWrittenAnewMeanwhileAsksNothing)
{
    MainWindow& w = window();
    enum Way { RenamedOver, Touched };
    const struct {
        const char* what;
        Way way;
    } rows[] = {{"a copy of the same bytes renamed over it", RenamedOver}, {"touched", Touched}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString project = projects + QString("/Same %1.lvp").arg(++n);
        saveSongAs(project);
        change(70 + n);
        bool done = false;
        const ProjectReplaceHook before = SetProjectReplaceHook([&](const QString& path) {
            if (path != project || done) return;
            done = true;
            if (row.way == Touched) {
                EXPECT_EQ(lvtest::Run("touch", {project}).exitCode, 0);
                return;
            }
            const QByteArray same = bytesOf(project);
            put(project + ".sync", same);
            ASSERT_EQ(::rename(QFile::encodeName(project + ".sync").constData(), QFile::encodeName(project).constData()), 0);
        });
        lvtest::MessageRecorder boxes;
        typeKey(Qt::Key_S, Qt::ControlModifier);
        SetProjectReplaceHook(before);
        EXPECT_TRUE(done);
        EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
        EXPECT_TRUE(w.isProjectClean());
        EXPECT_TRUE(bytesOf(project).contains(QString("master_tempo %1\n").arg((70 + n) * 100).toUtf8()))
            << bytesOf(project).toStdString();
    }
}

// ------------------------------------ a lock of replacing that never comes

// The number of questions after which a test's answers turn to Cancel: a
// question that came back for ever would hang the test.
constexpr int kMostQuestions = 4;

// Another program holds the lock of replacing the project files of the
// Project folder for good (it is stopped, or hangs, in that very step). A
// save there is no change of the file: it asks once, saying what is going
// on, where Cancel leaves the window unsaved and Overwrite saves. Save As to
// a new name there asks nothing. After Overwrite the save still makes its
// last look: a file another program wrote meanwhile is asked about.
TEST_F(HostileSaves, ALockOfReplacingThatNeverComesAsksOnceAndSaves)
{
    MainWindow& w = window();
    const QString project = projects + "/Held.lvp";
    saveSongAs(project);
    lvtest::LockHolder guard(projects);
    ASSERT_TRUE(guard.holding());
    const struct {
        QMessageBox::StandardButton answer;
        bool saved;
    } rows[] = {{QMessageBox::Cancel, false}, {QMessageBox::Yes, true}};
    int tempo = 60;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.answer));
        change(++tempo);
        const QByteArray before = bytesOf(project);
        int questions = 0;
        lvtest::MessageRecorder boxes([&](const MessageRequest&) {
            return MessageAnswer{++questions > kMostQuestions ? QMessageBox::Cancel : row.answer, false};
        });
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
        const MessageRequest q = shown(boxes)[0];
        EXPECT_EQ(q.title, "Project Folder Busy");
        EXPECT_TRUE(q.text.startsWith("Another program is replacing a project file in this folder right now"))
            << q.text.toStdString();
        EXPECT_TRUE(q.text.contains(QDir(projects).canonicalPath())) << q.text.toStdString();
        EXPECT_TRUE(q.text.contains("The Project File has not changed on disk since this window opened or saved "
                                    "it:\n\n\t" + project))
            << q.text.toStdString();
        EXPECT_EQ(q.buttonTexts.value(QMessageBox::Yes), "Overwrite");
        EXPECT_EQ(q.defaultButton, QMessageBox::Cancel);
        if (row.saved) {
            EXPECT_TRUE(w.isProjectClean());
            EXPECT_TRUE(bytesOf(project).contains(QString("master_tempo %1\n").arg(tempo * 100).toUtf8()));
        } else {
            expectUnsaved();
            EXPECT_EQ(bytesOf(project), before);
        }
    }
    // A new project in that folder: nothing there to replace, nothing asked.
    const QString fresh = projects + "/Fresh.lvp";
    change(++tempo);
    SetProjectSaveDialogAnswer([&](const QString&) { return fresh; });
    lvtest::MessageRecorder quiet;
    typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    SetProjectSaveDialogAnswer({});
    EXPECT_TRUE(shown(quiet).empty()) << texts(shown(quiet));
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_EQ(w.getProjectPath(), fresh);
    EXPECT_TRUE(bytesOf(fresh).contains(QString("master_tempo %1\n").arg(tempo * 100).toUtf8()));
    // Overwrite said, another program writes the file before the last look.
    change(++tempo);
    const QByteArray others = bytesOf(fresh) + "\n# another program's line\n";
    int passes = 0;
    const ProjectReplaceHook hook = SetProjectReplaceHook([&](const QString& path) {
        if (path == fresh && ++passes == 2) put(fresh, others);
    });
    int questions = 0;
    lvtest::MessageRecorder boxes([&](const MessageRequest& r) {
        const bool go = ++questions <= kMostQuestions && r.title == "Project Folder Busy";
        return MessageAnswer{go ? QMessageBox::Yes : QMessageBox::Cancel, false};
    });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    SetProjectReplaceHook(hook);
    ASSERT_EQ(shown(boxes).size(), 2u) << texts(shown(boxes));
    EXPECT_EQ(shown(boxes)[0].title, "Project Folder Busy");
    EXPECT_EQ(shown(boxes)[1].title, "Project Changed on Disk");
    EXPECT_EQ(bytesOf(fresh), others);
    expectUnsaved();
}

// Another program wrote the project file, and another program holds the
// lock of replacing the folder's project files for good. Ctrl+S asks about
// the change once; after Overwrite, whether to go on without the lock, once,
// and that question never says that the file has not changed. Overwrite
// saves; Cancel keeps the other program's file and this window unsaved.
TEST_F(HostileSaves, AChangedFileInABusyFolderIsAskedAboutOnce)
{
    MainWindow& w = window();
    const QString project = projects + "/Changed and held.lvp";
    saveSongAs(project);
    lvtest::LockHolder guard(projects);
    ASSERT_TRUE(guard.holding());
    const struct {
        QMessageBox::StandardButton busy;  // the answer to the busy question
        bool saved;
    } rows[] = {{QMessageBox::Cancel, false}, {QMessageBox::Yes, true}};
    int tempo = 60;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.busy));
        change(++tempo);
        const QByteArray others = bytesOf(project) + "\n# another program's line " + QByteArray::number(tempo) + "\n";
        put(project, others);
        int questions = 0;
        lvtest::MessageRecorder boxes([&](const MessageRequest& r) {
            const QMessageBox::StandardButton answer = r.title == "Project Folder Busy" ? row.busy : QMessageBox::Yes;
            return MessageAnswer{++questions > kMostQuestions ? QMessageBox::Cancel : answer, false};
        });
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(shown(boxes).size(), 2u) << texts(shown(boxes));
        EXPECT_EQ(shown(boxes)[0].title, "Project Changed on Disk");
        const MessageRequest busy = shown(boxes)[1];
        EXPECT_EQ(busy.title, "Project Folder Busy");
        EXPECT_FALSE(busy.text.contains("not changed")) << busy.text.toStdString();
        EXPECT_TRUE(busy.text.contains("\t" + project + "\n")) << busy.text.toStdString();
        if (row.saved) {
            EXPECT_TRUE(w.isProjectClean());
            const QByteArray text = bytesOf(project);
            EXPECT_TRUE(text.contains(QString("master_tempo %1\n").arg(tempo * 100).toUtf8())) << text.toStdString();
            EXPECT_FALSE(text.contains("another program's line")) << text.toStdString();
        } else {
            expectUnsaved();
            EXPECT_EQ(bytesOf(project), others);
        }
    }
}

// Save As onto another project of a folder whose lock of replacing another
// program holds for good: a copy a file manager made, which this window
// never opened. The busy question names it and claims nothing of its past;
// Overwrite saves this window's project there.
TEST_F(HostileSaves, SaveAsOntoAnotherProjectOfABusyFolderClaimsNothingOfIt)
{
    MainWindow& w = window();
    const QString mine = projects + "/Mine held.lvp", theirs = projects + "/Theirs held.lvp";
    saveSongAs(mine);
    ASSERT_TRUE(QFile::copy(mine, theirs));
    lvtest::LockHolder guard(projects);
    ASSERT_TRUE(guard.holding());
    change(77);
    int questions = 0;
    lvtest::MessageRecorder boxes([&](const MessageRequest&) {
        return MessageAnswer{++questions > kMostQuestions ? QMessageBox::Cancel : QMessageBox::Yes, false};
    });
    SetProjectSaveDialogAnswer([&](const QString&) { return theirs; });
    typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    SetProjectSaveDialogAnswer({});
    ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
    const MessageRequest q = shown(boxes)[0];
    EXPECT_EQ(q.title, "Project Folder Busy");
    EXPECT_TRUE(q.text.contains("\t" + theirs + "\n")) << q.text.toStdString();
    EXPECT_FALSE(q.text.contains("changed")) << q.text.toStdString();
    EXPECT_FALSE(q.text.contains("this window opened")) << q.text.toStdString();
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_EQ(w.getProjectPath(), theirs);
    EXPECT_TRUE(bytesOf(theirs).contains("master_tempo 7700\n")) << bytesOf(theirs).toStdString();
}

// While this window's project text is slow to reach the disk (a slow USB
// stick), another window saves another project of the same folder: the
// other one is never held up by this one, nor asked anything.
TEST_F(HostileSaves, AProjectTextSlowToReachTheDiskHoldsUpNoOtherSave)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("slow disk");
    const QString theirs = projects + "/Theirs.lvp", mine = projects + "/Mine.lvp";
    saveSongAs(theirs);
    saveSongAs(mine);
    const QString ready = dir + "/ready", go = dir + "/go";
    QProcess other;
    ASSERT_NO_FATAL_FAILURE(lvwin::startSecondWindow(
        other, "AtOnceChild", {{"LV_AT_ONCE_PROJECT", theirs}, {"LV_AT_ONCE_READY", ready}, {"LV_AT_ONCE_GO", go}},
        ready));
    w.getChart()->AddMarker("Mine", 6.5, true);
    change(80);
    // This window's sync of its project text lasts until the other has saved.
    bool held = false;
    AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
        if (step != FileWriteStep::Flush || path != mine || held) return 0;
        held = true;
        put(go, "go");
        [&] { ASSERT_NO_FATAL_FAILURE(lvwin::secondWindowPassed(other)); }();
        return 0;
    });
    lvtest::MessageRecorder boxes;
    typeKey(Qt::Key_S, Qt::ControlModifier);
    AtomicFile::setFaultInjector({});
    if (!held) {
        put(go, "go");
        ASSERT_NO_FATAL_FAILURE(lvwin::secondWindowPassed(other));
    }
    EXPECT_TRUE(held);
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_TRUE(bytesOf(mine).contains("Mine"));
    EXPECT_TRUE(bytesOf(theirs).contains("Theirs one") && bytesOf(theirs).contains("Theirs two"));
}

// A portable project is unpacked over a project file that another window
// has made its last look at and is about to replace. The unpack does not
// replace it unseen: it asks (another program is replacing a project file
// of the folder right now), and after Yes it looks again, finds the other's
// file and asks again; No keeps the other's save.
TEST_F(HostileSaves, AnUnpackNeverReplacesAProjectAnotherWindowIsReplacing)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("unpack replacing");
    const QString project = projects + "/Unpacked.lvp", packed = dir + "/Unpacked.plj";
    saveSongAs(project);
    ASSERT_TRUE(w.savePortableProject(project, packed, true));
    const HeldBeforeItsRename theOther(dir);
    const QString &go = theOther.go, &looked = theOther.looked, &on = theOther.on;
    QProcess other;
    ASSERT_NO_FATAL_FAILURE(theOther.start(other, project));
    const auto letTheOtherGoOn = qScopeGuard([&] { theOther.letGoOn(); });
    put(go, "go");
    ASSERT_TRUE(lvwin::waitFor([&] { return QFileInfo::exists(looked) || other.state() == QProcess::NotRunning; },
                               240000));
    ASSERT_TRUE(QFileInfo::exists(looked)) << other.readAll().toStdString();
    // The other goes on, and ends its save, once the unpack asked the second time.
    QStringList questions;
    lvtest::MessageRecorder boxes([&](const MessageRequest& r) {
        if (r.text.startsWith("Couldn't find KeyFinder")) return MessageAnswer{QMessageBox::Ok, false};
        questions << r.text;
        if (questions.size() == 2) {
            put(on, "on");
            [&] { ASSERT_NO_FATAL_FAILURE(lvwin::secondWindowPassed(other)); }();
        }
        return MessageAnswer{questions.size() < 3 ? QMessageBox::Yes : QMessageBox::No, false};
    });
    const bool opened = w.openPortableProject(packed);
    if (!QFileInfo::exists(on)) {
        put(on, "on");
        ASSERT_NO_FATAL_FAILURE(lvwin::secondWindowPassed(other));
    }
    const QByteArray text = bytesOf(project);
    ASSERT_EQ(questions.size(), 3) << questions.join("\n").toStdString() << text.toStdString();
    EXPECT_TRUE(questions[1].contains("Another program is replacing a project file in this folder right now"))
        << questions[1].toStdString();
    EXPECT_TRUE(questions[2].contains("changed on disk since you were asked")) << questions[2].toStdString();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(text.contains("Theirs one") && text.contains("Theirs two")) << text.toStdString();
}

// A portable project unpacked over a project of a folder whose lock of
// replacing another program holds for good: asked once more, saying so, and
// Yes unpacks it; one unpacked to a new name asks nothing.
TEST_F(HostileSaves, AnUnpackWhereTheLockOfReplacingNeverComesAsksOnce)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("unpack held");
    const QString project = projects + "/Packed.lvp", packed = dir + "/Packed.plj";
    saveSongAs(project);
    ASSERT_TRUE(w.savePortableProject(project, packed, true));
    lvtest::LockHolder guard(projects);
    ASSERT_TRUE(guard.holding());
    QStringList questions;
    lvtest::MessageRecorder boxes([&](const MessageRequest& r) {
        if (r.text.startsWith("Couldn't find KeyFinder")) return MessageAnswer{QMessageBox::Ok, false};
        questions << r.text;
        return MessageAnswer{questions.size() > kMostQuestions ? QMessageBox::No : QMessageBox::Yes, false};
    });
    EXPECT_TRUE(w.openPortableProject(packed));
    ASSERT_EQ(questions.size(), 2) << questions.join("\n").toStdString();
    EXPECT_TRUE(questions[1].contains("Another program is replacing a project file in this folder right now"))
        << questions[1].toStdString();
    EXPECT_EQ(w.getProjectPath(), project);
    ASSERT_TRUE(lvwin::waitForAnalyses());
    questions.clear();
    ASSERT_TRUE(QFile::rename(packed, dir + "/New name.plj"));
    EXPECT_TRUE(w.openPortableProject(dir + "/New name.plj"));
    EXPECT_TRUE(questions.isEmpty()) << questions.join("\n").toStdString();
    EXPECT_TRUE(IsProjectFile(projects + "/New name.lvp"));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

// A save onto a file that is no project, or onto a link to one (the file
// it leads to would be written): the question names that file, and its
// default saves under another name; the file stays as it was until the
// user says Overwrite.
TEST_F(HostileSaves, ASaveOntoAFileThatIsNoProjectAsksFirst)
{
    MainWindow& w = window();
    const QString music = lvtest::MakeTempDir("Music");
    const QString notes = music + "/notes.txt";
    const qint64 gigabyte = qint64(1) << 30;
    const struct {
        const char* what;
        QString name;     // what the save dialog is given
        QString replaced; // the file that would be written
        qint64 zeros;     // a sparse file of so many zeros (else the user's notes)
    } rows[] = {{"a file of the user's with a project's name", projects + "/Notes.lvp", projects + "/Notes.lvp", 0},
                {"a link to the user's notes", projects + "/Linked.lvp", notes, 0},
                {"a gigabyte without a line break", projects + "/Huge.lvp", projects + "/Huge.lvp", gigabyte}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.zeros > 0) {
            QFile file(row.replaced);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(row.zeros));
        } else {
            put(row.replaced, "my notes\n");
        }
        const auto asItWas = [&] {
            return row.zeros > 0 ? QFileInfo(row.replaced).size() == row.zeros
                                 : bytesOf(row.replaced) == QByteArray("my notes\n");
        };
        if (row.name != row.replaced) ASSERT_TRUE(QFile::link(row.replaced, row.name));
        ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        const QString elsewhere = projects + "/Elsewhere.lvp";
        QFile::remove(elsewhere);
        QStringList asked;
        SetProjectSaveDialogAnswer([&](const QString& suggested) {
            asked << suggested;
            return asked.size() == 1 ? row.name : elsewhere;
        });
        // The default answer: another name. The look whether the file is a
        // project reads no more of it than a project text can hold.
        qint64 readUntilAsked = -1;
        const qint64 readBefore = lvtest::BytesRead();
        lvtest::MessageRecorder boxes([&](const MessageRequest& r) {
            if (readUntilAsked < 0) readUntilAsked = lvtest::BytesRead() - readBefore;
            return MessageAnswer{r.defaultButton, false};
        });
        typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
        EXPECT_LT(readUntilAsked, kMaxProjectTextBytes) << "bytes read before the question";
        const MessageRequest q = shown(boxes)[0];
        EXPECT_TRUE(q.text.contains("not a Lorvane Project File:\n\n\t" + row.replaced)) << q.text.toStdString();
        if (row.name != row.replaced) EXPECT_TRUE(q.text.contains(row.name)) << q.text.toStdString();
        EXPECT_EQ(q.defaultButton, QMessageBox::No);
        EXPECT_EQ(q.buttonTexts.value(QMessageBox::No), "Save As...");
        EXPECT_EQ(asked.size(), 2) << "saved under another name";
        EXPECT_TRUE(asItWas());
        EXPECT_EQ(w.getProjectPath(), elsewhere);
        EXPECT_TRUE(w.isProjectClean());

        // Overwrite: the user's choice.
        lvtest::MessageRecorder yes([](const MessageRequest&) { return MessageAnswer{QMessageBox::Yes, false}; });
        SetProjectSaveDialogAnswer([&](const QString&) { return row.name; });
        typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        SetProjectSaveDialogAnswer({});
        EXPECT_EQ(shown(yes).size(), 1u) << texts(shown(yes));
        EXPECT_TRUE(w.isProjectClean());
        EXPECT_TRUE(bytesOf(row.replaced).contains("audio_file_path")) << "a project now";
        EXPECT_EQ(QFileInfo(row.name).isSymLink(), row.name != row.replaced) << "a link stays a link";
        lvtest::MessageRecorder quiet;
        EXPECT_TRUE(w.openFileByType(row.name)) << texts(shown(quiet));
        ASSERT_TRUE(lvwin::waitForAnalyses());
    }
}

// ------------------------------- two windows saving songs of the same name

// A copy of a WAV song holds its samples unchanged: the same bytes.
bool sameSound(const QString& copy, const QString& song)
{
    const QByteArray a = bytesOf(copy), b = bytesOf(song);
    return !a.isEmpty() && a == b;
}

// The second window (a program of its own on the same HOME): opens B/song.wav
// while the first has A/song.wav open, says so, and saves its project as
// soon as the first has saved; by TwoWindowsSavingSongsOfOneNameKeepTheirOwnAudio.
TEST_F(HostileSaves, SameNamedSongChild)
{
    const QString song = fromEnv("LV_SAME_NAME_SONG"), project = fromEnv("LV_SAME_NAME_PROJECT");
    if (song.isEmpty()) GTEST_SKIP() << "run by TwoWindowsSavingSongsOfOneNameKeepTheirOwnAudio";
    MainWindow& w = window();
    gsettings->setValue("Lorvane 5/ProjectFilePath", fromEnv("LV_SAME_NAME_PROJECTS"));
    lvtest::MessageRecorder boxes;
    ASSERT_TRUE(w.openFileByType(song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    put(fromEnv("LV_SAME_NAME_READY"), "open");
    ASSERT_TRUE(lvwin::waitFor([] { return QFileInfo::exists(fromEnv("LV_SAME_NAME_GO")); }, 240000));
    SetProjectSaveDialogAnswer([project](const QString&) { return project; });
    typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_EQ(w.getProjectPath(), project);
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
}

TEST_F(HostileSaves, TwoWindowsSavingSongsOfOneNameKeepTheirOwnAudio)
{
    MainWindow& w = window();
    const QString songs = lvtest::MakeTempDir("same name");
    const QString songA = songs + "/A/song.wav", songB = songs + "/B/song.wav";
    QDir().mkpath(songs + "/A");
    QDir().mkpath(songs + "/B");
    ASSERT_TRUE(lvtest::MakeSox(songA, {"synth", "6", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(lvtest::MakeSox(songB, {"synth", "6", "square", "220", "vol", "0.3"}));
    lvtest::MessageRecorder boxes;
    ASSERT_TRUE(w.openFileByType(songA));
    ASSERT_TRUE(lvwin::waitForAnalyses());

    // The second window opens B/song.wav before this one saves.
    const QString ready = songs + "/second is open", go = songs + "/first has saved";
    const QString projectA = projects + "/a.lvp", projectC = projects + "/c.lvp";
    QProcess second;
    ASSERT_NO_FATAL_FAILURE(lvwin::startSecondWindow(second, "SameNamedSongChild",
                                                     {{"LV_SAME_NAME_SONG", songB},
                                                      {"LV_SAME_NAME_PROJECT", projectC},
                                                      {"LV_SAME_NAME_PROJECTS", projects},
                                                      {"LV_SAME_NAME_READY", ready},
                                                      {"LV_SAME_NAME_GO", go}},
                                                     ready));

    // Beside this save: what a killed save left, and a temporary file that
    // a running program still writes.
    const QString stale = projects + "/.lvsave-0badf00d.tmp", held = projects + "/.lvsave-1234abcd.tmp";
    put(stale, QByteArray(4096, 's'));
    put(held, QByteArray(4096, 'h'));
    lvtest::LockHolder holder(held);
    ASSERT_TRUE(holder.holding());
    SetProjectSaveDialogAnswer([projectA](const QString&) { return projectA; });
    typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    SetProjectSaveDialogAnswer({});
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_FALSE(QFileInfo::exists(stale)) << "a killed save's leftover goes";
    EXPECT_EQ(bytesOf(held), QByteArray(4096, 'h')) << "a running program's temporary file stays";

    put(go, "saved");
    ASSERT_NO_FATAL_FAILURE(lvwin::secondWindowPassed(second));

    // Each project names a copy of its own song.
    const QString audioA = audioOf(projectA), audioC = audioOf(projectC);
    EXPECT_NE(audioA.toStdString(), audioC.toStdString());
    EXPECT_TRUE(sameSound(audioA, songA)) << audioA.toStdString();
    EXPECT_TRUE(sameSound(audioC, songB)) << audioC.toStdString();
    // This window's later saves replace its own copy, and only that.
    change(90);
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_EQ(audioOf(projectA).toStdString(), audioA.toStdString());
    EXPECT_TRUE(sameSound(audioA, songA));
    EXPECT_TRUE(sameSound(audioC, songB));
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    // Reopened, each project plays its own song.
    ASSERT_TRUE(w.openFileByType(projectA));
    EXPECT_TRUE(sameSound(w.getWorkFiles().GetWorkFilePath(), songA));
    ASSERT_TRUE(w.openFileByType(projectC));
    EXPECT_TRUE(sameSound(w.getWorkFiles().GetWorkFilePath(), songB));
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

// ---------------------------------------------------- a save cut short by a kill

// The song the audio file holds has sound (not silence) around `seconds`.
bool soundAt(const QString& wav, double seconds)
{
    CSoundFile file;
    if (!file.openRead(wav) || file.frames() <= 0) return false;
    const qint64 from = qint64((seconds - 0.1) * file.sampleRate()), count = file.sampleRate() / 5;
    if (from < 0 || from + count > file.frames() || !file.seek(from)) return false;
    std::vector<double> frames(size_t(count * file.channels()));
    if (file.read(frames.data(), count) != count) return false;
    double energy = 0;
    for (const double v : frames) energy += v * v;
    return energy / double(frames.size()) > 0.01;
}

double secondsOf(const QString& wav)
{
    CSoundFile file;
    return file.openRead(wav) && file.sampleRate() > 0 ? double(file.frames()) / file.sampleRate() : -1;
}

// What a project file holds and the audio it names, read from the disk.
struct SavedPair {
    int markers = 0;
    double verse = -1;  // where the marker "verse" stands
    QString audio;
    double seconds = -1;
    bool verseOnSound = false;
};

SavedPair pairOnDisk(const QString& project)
{
    SavedPair p;
    const ProjectReading r = ReadProjectText(QString::fromUtf8(bytesOf(project)), ProjectReadMode::File);
    p.markers = r.state.markers.size();
    for (const MarkerRecord& m : r.state.markers)
        if (m.label == "verse") p.verse = m.position;
    p.audio = r.state.audioPath;
    p.seconds = secondsOf(p.audio);
    p.verseOnSound = soundAt(p.audio, p.verse);
    return p;
}

// A window of its own (another program): opens the project, inserts 5 s of
// silence at the song's start, adds a marker and saves; killed during the
// save, at the step LV_KILL_AT names (the write hook) or by strace around it.
// With LV_SAVE_TWICE, that save goes through, and the one killed follows
// 5 s of silence more at the song's end (it replaces the copy the first wrote).
TEST_F(HostileSaves, KilledSaveChild)
{
    const QString project = fromEnv("LV_KILLED_SAVE_PROJECT");
    if (project.isEmpty()) GTEST_SKIP() << "run by ASaveKilledAtAnyStepLeavesTheProjectWithItsOwnAudio";
    MainWindow& w = window();
    gsettings->setValue("Lorvane 5/ProjectFilePath", QFileInfo(project).absolutePath());
    lvtest::MessageRecorder boxes;
    ASSERT_TRUE(w.openFileByType(project));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    ASSERT_EQ(w.getChart()->GetMarkerCount(), 1);
    songedit::answerInsertSilence("5", "rbBeginning");
    typeKey(Qt::Key_S, Qt::ShiftModifier);
    ASSERT_NEAR(secondsOf(w.getWorkFiles().GetWorkFilePath()), 25, 0.01);
    // The panel's marker button, clicked.
    QMetaObject::invokeMethod(w.getQmlHost()->rootObject, "emitElementClicked", Q_ARG(QVariant, "button_marker"));
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getChart()->GetMarkerCount() == 2; }));
    if (!fromEnv("LV_SAVE_TWICE").isEmpty()) {
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(w.isProjectClean()) << texts(shown(boxes));
        songedit::answerInsertSilence("5", "rbEnd");
        typeKey(Qt::Key_S, Qt::ShiftModifier);
        ASSERT_NEAR(secondsOf(w.getWorkFiles().GetWorkFilePath()), 30, 0.01);
    }
    const QStringList at = fromEnv("LV_KILL_AT").split('|');
    if (at.size() == 2)
        AtomicFile::setFaultInjector([step = at[0].toInt(), path = at[1]](FileWriteStep s, const QString& target) {
            if (int(s) == step && target == path) ::raise(SIGKILL);
            return 0;
        });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    AtomicFile::setFaultInjector({});
    printf("NOT KILLED: %s\n", texts(shown(boxes)).c_str());
}

TEST_F(HostileSaves, ASaveKilledAtAnyStepLeavesTheProjectWithItsOwnAudio)
{
    MainWindow& w = window();
    if (lvtest::KilledAtSystemCall("unlink", "/").isEmpty())
        GTEST_SKIP() << "strace is not installed (tools/packages.sh installs it)";
    enum Kill { CopyWrite, TextCreate, TextRename, OldCopyRemoved };
    const struct {
        const char* when;
        Kill kill;
        bool newPair;    // the project on disk is the new one (else the old one)
        double seconds;  // the song of the project on disk
    } rows[] = {
        {"while the song's new copy is written", CopyWrite, false, 20},
        {"once the new copy has its name, before the project text is written", TextCreate, false, 20},
        {"between the new copy's rename and the project text's (strace)", TextRename, false, 20},
        // Only a copy the window wrote itself goes: the child's second save
        // replaces the copy its first one wrote.
        {"after the project text's rename, before the copy of the save before goes to the Trash (strace)",
         OldCopyRemoved, true,
         30},
    };
    std::vector<QString> saved;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        // A saved project: the 20 s song, one marker where the song sounds.
        const QString project = projects + QString("/Killed %1.lvp").arg(int(row.kill));
        saveSongAs(project);
        w.getChart()->AddMarker("verse", 2, true);
        change(95);
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(w.isProjectClean());
        const QByteArray oldText = bytesOf(project);
        const QString oldAudio = audioOf(project);
        const QByteArray oldSound = bytesOf(oldAudio);
        ASSERT_TRUE(pairOnDisk(project).verseOnSound);

        QStringList command = {QCoreApplication::applicationFilePath(), "--gtest_filter=*.KilledSaveChild"};
        QStringList env = {"LV_KILLED_SAVE_PROJECT=" + project, "LV_TEST_HOME=" + lvtest::MakeTempDir("killed home")};
        if (row.kill == CopyWrite) env << QString("LV_KILL_AT=%1|%2").arg(int(FileWriteStep::Write)).arg(oldAudio);
        if (row.kill == TextCreate) env << QString("LV_KILL_AT=%1|%2").arg(int(FileWriteStep::Create)).arg(project);
        if (row.kill == TextRename) command = lvtest::KilledAtSystemCall("rename,renameat,renameat2", project) + command;
        if (row.kill == OldCopyRemoved) {
            // The first save's copy takes the first free name of the song's copies.
            QString base, firstCopy;
            ASSERT_TRUE(SplitAudioCopyName(QFileInfo(oldAudio).fileName(), &base));
            for (int n = 1; firstCopy.isEmpty() || QFileInfo::exists(firstCopy); ++n)
                firstCopy = projects + "/" + AudioCopyFileName(base, n);
            command = lvtest::KilledAtSystemCall("rename,renameat,renameat2", firstCopy) + command;
            env << "LV_SAVE_TWICE=1";
        }
        const lvtest::ProcessResult killed = lvtest::Run(command[0], command.mid(1), 240000, env);
        EXPECT_TRUE(killed.crashed && killed.signal == SIGKILL) << killed.out.toStdString() << killed.err.toStdString();
        ASSERT_FALSE(killed.out.contains("NOT KILLED")) << killed.out.toStdString();

        // The project on disk and the audio it names belong together.
        const SavedPair now = pairOnDisk(project);
        EXPECT_TRUE(now.verseOnSound) << "the marker lies on the song, not on silence";
        if (row.newPair) {
            EXPECT_EQ(now.markers, 2);
            EXPECT_NEAR(now.seconds, row.seconds, 0.01);
            EXPECT_NE(now.audio, oldAudio);
            EXPECT_EQ(bytesOf(oldAudio), oldSound) << "the copy that was there before, whole";
        } else {
            EXPECT_EQ(bytesOf(project), oldText) << "the last saved project, whole";
            EXPECT_EQ(now.audio, oldAudio);
            EXPECT_EQ(bytesOf(oldAudio), oldSound) << "its audio, whole";
        }
        saved.push_back(project);
    }

    // The next start sweeps what the killed saves left; each project opens
    // with the song it was saved with.
    gsettings->sync();
    lvwin::closeWindow();
    lvwin::openWindow("h\xc3\xb6stile saves after kills", 20);
    EXPECT_EQ(leftovers(projects), QStringList());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(rows[i].when);
        lvtest::MessageRecorder boxes;
        ASSERT_TRUE(window().openFileByType(saved[i])) << texts(shown(boxes));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
        CWaveCtrl* chart = window().getChart();
        const QString work = window().getWorkFiles().GetWorkFilePath();
        EXPECT_EQ(chart->GetMarkerCount(), rows[i].newPair ? 2 : 1);
        EXPECT_NEAR(secondsOf(work), rows[i].seconds, 0.01);
        for (int m = 0; m < chart->GetMarkerCount(); ++m)
            if (chart->GetMarker(m)->label == "verse")
                EXPECT_TRUE(soundAt(work, chart->GetMarker(m)->position)) << "the marker lies on the song";
    }
}

// ------------------------------------------------ saving over another project

QStringList copiesIn(const QString& folder) { return QDir(folder).entryList({"*-Copy*.wav"}, QDir::Files); }

// The song opened afresh and saved over a project, again and again: each
// save names a copy of its own, and the copy that the replaced project named
// stays (this window did not write it for the song it has open, and projects
// it cannot see may name it): another project of the folder, one elsewhere
// on the recent files list, a song of the user's that a project names.
TEST_F(HostileSaves, SavingOverAProjectKeepsTheCopyItNamed)
{
    const QString project = projects + "/Practice.lvp";
    lvtest::MessageRecorder boxes;
    QStringList named;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        saveSongAs(project);
        named << audioOf(project);
        EXPECT_EQ(copiesIn(projects).size(), i + 1);
    }
    for (const QString& copy : named) EXPECT_TRUE(sameSound(copy, lvwin::shared().song)) << copy.toStdString();
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));

    // Another project of the folder names the copy too: it stays.
    const QString last = audioOf(project);
    put(projects + "/Duplicate.lvp", bytesOf(project));
    saveSongAs(project);
    EXPECT_TRUE(QFileInfo::exists(last));
    EXPECT_EQ(copiesIn(projects).size(), 6);
    QFile::remove(projects + "/Duplicate.lvp");

    // A project in another folder (on the recent files list) names it: it stays.
    const QString away = lvtest::MakeTempDir("away") + "/Away.lvp";
    saveSongAs(away);
    const QString awayAudio = audioOf(away);
    put(project, bytesOf(away));
    {
        lvtest::MessageRecorder quiet;
        ASSERT_TRUE(window().openFileByType(project));
    }
    saveSongAs(project);
    EXPECT_TRUE(QFileInfo::exists(awayAudio)) << "Away.lvp still names it";
    EXPECT_EQ(audioOf(away), awayAudio);

    // A project naming a song of the user's: saved over, the song stays.
    const QString mine = projects + "/My song.wav";
    ASSERT_TRUE(QFile::copy(lvwin::shared().song, mine));
    put(project, QString::fromUtf8(bytesOf(away)).replace(awayAudio, mine).toUtf8());
    {
        lvtest::MessageRecorder quiet;
        ASSERT_TRUE(window().openFileByType(project));
    }
    saveSongAs(project);
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
}

// ------------------------------------------ loops beyond what a window takes

// A project file holding these loops besides what the window saved.
QString projectWithLoops(const QString& savedProject, const QList<LoopRecord>& loops)
{
    ProjectReading reading = ReadProjectText(QString::fromUtf8(bytesOf(savedProject)), ProjectReadMode::File);
    reading.state.loops = loops;
    return BuildProjectText(reading.state);
}

LoopRecord loopAt(double start, double end)
{
    LoopRecord r;
    r.start = start;
    r.end = end;
    r.tempo = 10000;
    r.count = -1;
    return r;
}

TEST_F(HostileSaves, LoopsLeftOutAreNamedAndNotDroppedWithoutAQuestion)
{
    MainWindow& w = window();
    const QString saved = projects + "/Loops.lvp";
    saveSongAs(saved);
    QList<LoopRecord> many, overlapping;
    for (int i = 0; i < 301; ++i) many << loopAt(i * 0.06, i * 0.06 + 0.03);
    overlapping << loopAt(1, 2) << loopAt(1.5, 3) << loopAt(4, 5) << loopAt(3.99, 4.5) << loopAt(6, 7);
    const struct {
        const char* name;
        QList<LoopRecord> loops;
        int kept;
        const char* told;
    } rows[] = {{"301 loops", many, 300, "1 over the limit of 300 loops"},
                {"overlapping", overlapping, 3, "2 overlapping (or too close to) another loop"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString project = projects + "/" + row.name + ".lvp";
        const QByteArray text = projectWithLoops(saved, row.loops).toUtf8();
        put(project, text);
        {
            lvtest::MessageRecorder boxes;
            ASSERT_TRUE(w.openFileByType(project));
            ASSERT_TRUE(lvwin::waitForAnalyses());
            EXPECT_EQ(w.getChart()->GetLoopCount(), row.kept);
            ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
            EXPECT_EQ(shown(boxes)[0].title, "Loops Left Out");
            const QString told = shown(boxes)[0].text;
            EXPECT_TRUE(told.contains(QString("%1 of the %2 loops").arg(row.loops.size() - row.kept).arg(row.loops.size())))
                << told.toStdString();
            EXPECT_TRUE(told.contains(row.told)) << told.toStdString();
            EXPECT_TRUE(told.contains(project)) << told.toStdString();
        }
        // Cancel, and Save As, keep the file whole; Overwrite writes what the window has.
        for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes}) {
            SCOPED_TRACE(int(answer));
            if (answer == QMessageBox::Yes) {  // the Save As before made the copy this window's project
                lvtest::MessageRecorder quiet;
                ASSERT_TRUE(w.openFileByType(project));
            }
            change(90 + int(answer) % 7);
            const QString other = projects + QString("/%1 copy %2.lvp").arg(row.name).arg(int(answer));
            SetProjectSaveDialogAnswer([&](const QString&) { return other; });
            lvtest::MessageRecorder boxes([&](const MessageRequest&) { return MessageAnswer{answer, false}; });
            typeKey(Qt::Key_S, Qt::ControlModifier);
            ASSERT_EQ(shown(boxes).size(), 1u) << texts(shown(boxes));
            const MessageRequest q = shown(boxes)[0];
            EXPECT_TRUE(q.text.contains(QString("holds %1 loops; this save writes %2").arg(row.loops.size()).arg(row.kept)))
                << q.text.toStdString();
            EXPECT_EQ(q.defaultButton, QMessageBox::Cancel);
            const int loopsInFile = bytesOf(project).count("\nloop ");
            if (answer == QMessageBox::Yes) {
                EXPECT_EQ(loopsInFile, row.kept);
                EXPECT_TRUE(w.isProjectClean());
            } else {
                EXPECT_EQ(loopsInFile, row.loops.size()) << "the file keeps every loop";
                if (answer == QMessageBox::No) EXPECT_EQ(bytesOf(other).count("\nloop "), row.kept);
                else expectUnsaved();
            }
        }
        // Saved with the user's consent, the file holds what the window has: no more questions.
        change(99);
        lvtest::MessageRecorder boxes;
        typeKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    }
    // A project whose loops all fit opens and saves without a word.
    const QString fitting = projects + "/fitting.lvp";
    put(fitting, projectWithLoops(saved, many.mid(0, 300)).toUtf8());
    lvtest::MessageRecorder boxes;
    ASSERT_TRUE(w.openFileByType(fitting));
    EXPECT_EQ(w.getChart()->GetLoopCount(), 300);
    change(91);
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
    EXPECT_EQ(bytesOf(fitting).count("\nloop "), 300);
}

// ------------------------------------------- a project of a newer version

// Answers the real message box once it is on the screen, as a person does
// with the keyboard: Tab to the button named `focusOn` (if any), then `key`.
class BoxKeys {
public:
    BoxKeys(const char* focusOn, Qt::Key key) : focusOn_(focusOn), key_(key)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    struct Seen {
        QString title, text, defaultButton;
        QStringList buttons;
    };
    std::vector<Seen> seen;

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered_ || !box->isVisible() || !box->windowHandle() ||
            !box->windowHandle()->isExposed())
            return;
        answered_ = box;
        Seen s{box->windowTitle(), box->text(), box->defaultButton() ? box->defaultButton()->text() : QString(), {}};
        for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
        seen.push_back(s);
        if (QApplication::activeWindow() != box) QApplication::setActiveWindow(box);
        const auto focused = [box] {
            auto* b = qobject_cast<QAbstractButton*>(box->focusWidget());
            return b ? b->text() : QString();
        };
        for (int tabs = 0; focusOn_ && focused() != focusOn_ && tabs <= box->buttons().size(); ++tabs)
            QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(box->windowHandle(), key_);
    }
    const char* focusOn_;
    Qt::Key key_;
    QTimer timer_;
    QPointer<QMessageBox> answered_;
};

TEST_F(HostileSaves, ANewerVersionsProjectIsNotDowngradedWithoutAQuestion)
{
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "real boxes on an X server: test_hostilesaves_xvfb";
    MainWindow& w = window();
    const QString ours = projects + "/Ours.lvp";
    saveSongAs(ours);
    // The same project as a later version writes it, with lines this one does not know.
    QByteArray newer = bytesOf(ours);
    ASSERT_TRUE(newer.startsWith("version 5.0\n"));
    newer.replace(0, 11, "version 6.0");
    newer += "stem_mix \"drums\" 0.800000 \"bass\" 1.000000\n\npractice_log \"2026-12-13\" 1800\n\n";
    enum Outcome { Kept, Overwritten, SavedAs };
    const struct {
        const char* name;
        const char* focusOn;  // the button the person tabs to first
        Qt::Key key;
        Outcome outcome;
    } rows[] = {{"Escape", nullptr, Qt::Key_Escape, Kept},
                {"Return", nullptr, Qt::Key_Return, Kept},
                {"Overwrite", "Overwrite", Qt::Key_Return, Overwritten},
                {"Save As", "Save As...", Qt::Key_Return, SavedAs}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString project = projects + "/Newer " + row.name + ".lvp";
        const QString other = projects + "/Newer " + row.name + " copy.lvp";
        put(project, newer);
        {
            lvtest::MessageRecorder quiet;
            ASSERT_TRUE(w.openFileByType(project)) << texts(shown(quiet));
            ASSERT_TRUE(lvwin::waitForAnalyses());
        }
        lvwin::activateWindow();
        change(85);
        bool offered = false;
        SetProjectSaveDialogAnswer([&](const QString&) {
            offered = true;
            return other;
        });
        BoxKeys person(row.focusOn, row.key);
        {
            const MessageService::Responder automatic = MessageService::setResponder({});
            const auto restore = qScopeGuard([&] { MessageService::setResponder(automatic); });
            typeKey(Qt::Key_S, Qt::ControlModifier);
        }
        SetProjectSaveDialogAnswer({});
        ASSERT_EQ(person.seen.size(), 1u);
        const BoxKeys::Seen& q = person.seen[0];
        EXPECT_EQ(q.title, "Project of a Newer Version");
        for (const QString& part : {QString("(project version 6.0)"), project, QString("is lost")})
            EXPECT_TRUE(q.text.contains(part)) << q.text.toStdString();
        EXPECT_TRUE(q.buttons.contains("Overwrite")) << q.buttons.join(", ").toStdString();
        EXPECT_TRUE(q.buttons.contains("Save As...")) << q.buttons.join(", ").toStdString();
        EXPECT_EQ(q.defaultButton, "Cancel");
        EXPECT_EQ(offered, row.outcome == SavedAs);
        const QByteArray now = bytesOf(project);
        if (row.outcome == Overwritten) {
            EXPECT_TRUE(now.startsWith("version 5.0\n"));
            EXPECT_TRUE(now.contains("master_tempo 8500"));
            EXPECT_FALSE(now.contains("stem_mix"));
            EXPECT_TRUE(w.isProjectClean());
            // Written by this version now: the next save asks nothing.
            change(86);
            lvtest::MessageRecorder boxes;
            typeKey(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(shown(boxes).empty()) << texts(shown(boxes));
            EXPECT_TRUE(bytesOf(project).contains("master_tempo 8600"));
            continue;
        }
        EXPECT_EQ(now, newer) << "the newer version's file stays byte for byte";
        if (row.outcome == Kept) {
            expectUnsaved();
            EXPECT_EQ(w.getProjectPath(), project);
        } else {
            EXPECT_TRUE(w.isProjectClean());
            EXPECT_EQ(w.getProjectPath(), other);
            EXPECT_TRUE(bytesOf(other).startsWith("version 5.0\n"));
            EXPECT_TRUE(bytesOf(other).contains("master_tempo 8500"));
        }
    }
}

}  // namespace
