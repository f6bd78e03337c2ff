// Saves, Save As and portable unpacks never take away audio that a project
// or the user still needs, on the real window: duplicates of a project made
// as a file manager makes them (beside it, in a subfolder, elsewhere, off the
// recent list, during the session in a folder the window looks in), a
// project opened through a link, a song of the user's whose name looks like
// a program copy, a portable project whose audio name is one of the
// program's temporary names, a copy that another file took the place of, a
// second program saving or unpacking while this one removes a copy; and a
// session of saves leaves no trail of copies, with names that never stack.
#include "windowfixture.h"
#include "commanddriver.h"
#include "secondwindow.h"
#include "../editing/songeditsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QDate>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../audio/midifixtures.h"
#include "audiocopies.h"
#include "audiocopieslock.h"
#include "messageservice.h"
#include "portableproject.h"
#include "projecttext.h"
#include "soundfile.h"

using lvwin::secondWindowPassed;
using lvwin::startSecondWindow;
using lvwin::typeKey;
using lvwin::window;

namespace {

QByteArray bytesOf(const QString& path) { return lvtest::ReadFileBytes(path); }

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString audioOf(const QString& project)
{
    QString audio;
    ReadProjectAudioPath(project, &audio);
    return audio;
}

double secondsOf(const QString& wav)
{
    CSoundFile file;
    return file.openRead(wav) && file.sampleRate() > 0 ? double(file.frames()) / file.sampleRate() : -1;
}

// What the window told, but for the note that the key finder is not installed.
QStringList told(const lvtest::MessageRecorder& boxes)
{
    QStringList out;
    for (const MessageRequest& r : boxes.requests())
        if (!r.text.startsWith("Couldn't find KeyFinder")) out << r.title + ": " + r.text;
    return out;
}

// A project text naming another audio file.
QByteArray naming(const QString& project, const QString& audio)
{
    return QString::fromUtf8(bytesOf(project)).replace(audioOf(project), audio).toUtf8();
}

// A portable file's bytes: name field, size field, project text, audio.
QByteArray plj(const QByteArray& name, const QByteArray& text, const QByteArray& audio)
{
    const qint32 le = qToLittleEndian<qint32>(qint32(text.size()));
    return name + QByteArray(portable::kNameField - name.size(), '\0') +
           QByteArray(reinterpret_cast<const char*>(&le), sizeof le) + text + audio;
}

class KeptAudio : public lvwin::ProjectFolderTest {
public:
    static void SetUpTestSuite() { lvwin::openWindow("kept audio", 20); }
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:

    // Opens a file as the open commands do; nothing is said.
    static void open(const QString& path)
    {
        lvtest::MessageRecorder boxes;
        ASSERT_TRUE(window().openFileByType(path)) << told(boxes).join("\n").toStdString();
        ASSERT_TRUE(lvwin::waitForAnalyses());
        EXPECT_TRUE(told(boxes).isEmpty()) << told(boxes).join("\n").toStdString();
        lvwin::activateWindow();
    }
    // Save As (Ctrl+Shift+S) to `path`.
    static void saveAs(const QString& path)
    {
        lvtest::MessageRecorder boxes;
        SetProjectSaveDialogAnswer([path](const QString&) { return path; });
        typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        SetProjectSaveDialogAnswer({});
        ASSERT_TRUE(window().isProjectClean()) << told(boxes).join("\n").toStdString();
        ASSERT_EQ(window().getProjectPath(), path);
    }
    // The song opened afresh and saved as a project at path.
    static void saveSongAs(const QString& path)
    {
        open(lvwin::shared().song);
        saveAs(path);
    }
    // Five seconds of silence inserted at the song's start (Shift+S).
    static void insertSilence()
    {
        MainWindow& w = window();
        const double before = secondsOf(w.getWorkFiles().GetWorkFilePath());
        songedit::answerInsertSilence("5", "rbBeginning");
        typeKey(Qt::Key_S, Qt::ShiftModifier);
        ASSERT_NEAR(secondsOf(w.getWorkFiles().GetWorkFilePath()), before + 5, 0.01);
    }
    // Five seconds of silence inserted at the song's start, then Ctrl+S.
    static void insertSilenceAndSave()
    {
        MainWindow& w = window();
        ASSERT_NO_FATAL_FAILURE(insertSilence());
        lvtest::MessageRecorder boxes;
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(w.isProjectClean()) << told(boxes).join("\n").toStdString();
        EXPECT_TRUE(told(boxes).isEmpty()) << told(boxes).join("\n").toStdString();
    }
    // Ctrl+S once the analyses are done: *read is what the process read
    // from the removal's take of the lock on.
    static void saveCountingTheRemovalsReads(qint64* read)
    {
        ASSERT_TRUE(lvwin::waitForAnalyses());
        qint64 readBefore = -1;
        const LockTakeHook takes = SetLockTakeHook([&](int, AudioCopiesLock::Taken taken) {
            if (taken == AudioCopiesLock::Taken::Held && readBefore < 0) readBefore = lvtest::BytesRead();
        });
        lvtest::MessageRecorder boxes;
        typeKey(Qt::Key_S, Qt::ControlModifier);
        SetLockTakeHook(takes);
        ASSERT_TRUE(window().isProjectClean()) << told(boxes).join("\n").toStdString();
        ASSERT_GE(readBefore, 0) << "the removal took the lock";
        *read = lvtest::BytesRead() - readBefore;
    }
    // The project opens, without a word, on a song of that length.
    static void opensWithSong(const QString& project, double seconds)
    {
        SCOPED_TRACE(project.toStdString());
        open(project);
        EXPECT_EQ(window().getProjectPath(), project);
        EXPECT_NEAR(secondsOf(window().getWorkFiles().GetWorkFilePath()), seconds, 0.01);
    }
    // The program's copies in a folder.
    static QStringList copiesIn(const QString& folder)
    {
        return QDir(folder).entryList({"*-Copy*.wav"}, QDir::Files | QDir::Hidden);
    }
    // The panel's File button, and Recently Opened Files > Clear List chosen in its menu.
    static void clearRecentList()
    {
        MainWindow& w = window();
        ASSERT_GT(w.recentList().GetRecentFilePathCount(), 0);
        lvwin::CommandDriver person(lvtest::MakeTempDir("person"));
        person.choose = "Recently Opened Files::Clear List";
        QMetaObject::invokeMethod(w.getQmlHost()->rootObject, "emitElementClicked", Q_ARG(QVariant, "menu_file"));
        ASSERT_TRUE(lvwin::waitFor([&] { return w.recentList().GetRecentFilePathCount() == 0; }));
    }
    // A file manager's copy: a new file with the bytes of `from`.
    static void copyFile(const QString& from, const QString& to)
    {
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    }
};

}  // namespace

QString fromEnv(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The second window (a program of its own on the same HOME): has the
// duplicate LV_KEPT_DUPLICATE open while the first saves the original, then
// opens it again; by DuplicatesAnywhereKeepTheirSong.
TEST_F(KeptAudio, SecondWindowChild)
{
    const QString duplicate = fromEnv("LV_KEPT_DUPLICATE");
    if (duplicate.isEmpty()) GTEST_SKIP() << "run by DuplicatesAnywhereKeepTheirSong";
    gsettings->setValue("Lorvane 5/ProjectFilePath", fromEnv("LV_KEPT_PROJECTS"));
    opensWithSong(duplicate, 20);
    put(fromEnv("LV_KEPT_READY"), "open");
    ASSERT_TRUE(lvwin::waitFor([] { return QFileInfo::exists(fromEnv("LV_KEPT_GO")); }, 240000));
    opensWithSong(duplicate, 20);
}

// A saved project duplicated the way a file manager copies it, and the
// original then opened, edited and saved: the duplicate still opens with the
// song it was made with, wherever it lies, however it is reached, and while
// a second window has it open.
TEST_F(KeptAudio, DuplicatesAnywhereKeepTheirSong)
{
    MainWindow& w = window();
    const QString elsewhere = lvtest::MakeTempDir("elsewhere");
    enum Reach { ByPath, ThroughLink, BesideSecondWindow };
    const struct {
        const char* what;
        QString original;   // the saved project
        QString duplicate;  // its copy, made by the file manager
        Reach reach;        // how the original is opened
        bool offTheList;    // the duplicate opened once, then File > Recently Opened Files > Clear List
    } rows[] = {
        {"beside it", projects + "/Beside.lvp", projects + "/Beside copy.lvp", ByPath, false},
        {"in a subfolder of the Project folder", projects + "/Sub.lvp", projects + "/old/Sub.lvp", ByPath, false},
        {"in another folder", projects + "/Away.lvp", elsewhere + "/away/Away.lvp", ByPath, false},
        {"an upper-case name in the Project folder", projects + "/Upper.lvp", projects + "/UPPER.LVP", ByPath, false},
        {"opened once, then taken off the recent list", projects + "/Listed.lvp", elsewhere + "/listed/Listed.lvp",
         ByPath, true},
        {"a backup beside the real file of a project opened through a link", elsewhere + "/music/p1.lvp",
         elsewhere + "/music/p1-backup.lvp", ThroughLink, false},
        {"open in a second window", projects + "/Shared.lvp", elsewhere + "/band/Shared.lvp", BesideSecondWindow,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir().mkpath(QFileInfo(row.original).absolutePath());
        saveSongAs(row.original);
        const QString audio = audioOf(row.original);
        const QByteArray song = bytesOf(audio);
        ASSERT_FALSE(song.isEmpty());
        put(row.duplicate, bytesOf(row.original));
        if (row.offTheList) {
            open(row.duplicate);
            clearRecentList();
        }
        QString opened = row.original;
        if (row.reach == ThroughLink) {
            opened = elsewhere + "/desktop/p1.lvp";
            QDir().mkpath(QFileInfo(opened).absolutePath());
            ASSERT_TRUE(QFile::link(row.original, opened));
        }
        QProcess second;
        const QString ready = elsewhere + "/second is open", go = elsewhere + "/first has saved";
        if (row.reach == BesideSecondWindow)
            ASSERT_NO_FATAL_FAILURE(startSecondWindow(second, "SecondWindowChild",
                                                      {{"LV_KEPT_DUPLICATE", row.duplicate},
                                                       {"LV_KEPT_PROJECTS", projects},
                                                       {"LV_KEPT_READY", ready},
                                                       {"LV_KEPT_GO", go}},
                                                      ready));
        open(opened);
        insertSilenceAndSave();
        if (row.reach == BesideSecondWindow) {
            put(go, "saved");
            secondWindowPassed(second);
        }
        const QString saved = audioOf(row.original);
        EXPECT_NE(saved, audio);
        EXPECT_EQ(bytesOf(audio), song) << "the song the duplicate names, byte for byte";
        if (row.reach == ThroughLink) EXPECT_TRUE(QFileInfo(opened).isSymLink()) << "the link stays a link";

        opensWithSong(row.duplicate, 20);
        opensWithSong(opened, 25);
    }
}

// A song of the user's whose name only looks like one of the program's
// copies, named by a project: Ctrl+S on that project, Save As over it and a
// portable project unpacked over it leave the song byte for byte.
TEST_F(KeptAudio, AUsersSongNamedLikeACopyStaysWhole)
{
    MainWindow& w = window();
    const QString music = lvtest::MakeTempDir("music");
    const QString mine = music + "/Live-Copy000001.wav";
    ASSERT_TRUE(lvtest::MakeSox(mine, {"synth", "6", "square", "220", "vol", "0.3"}));
    const QByteArray myBytes = bytesOf(mine);
    // The user's copy-named song in the Project folder itself, which this
    // window never wrote, is as much the user's.
    const QString inFolder = projects + "/Demo-Copy000001.wav";
    ASSERT_TRUE(QFile::copy(mine, inFolder));

    // A project of the user's songs, and a portable project to unpack over one.
    const QString template_ = projects + "/Template.lvp";
    saveSongAs(template_);
    const QString packed = lvtest::MakeTempDir("packed") + "/Over.plj";
    ASSERT_TRUE(w.savePortableProject(template_, packed, true));
    enum Way { Marker, SaveAsOver, UnpackOver };
    const struct {
        const char* what;
        QString song;
        Way way;
    } rows[] = {
        {"a marker added, Ctrl+S", mine, Marker},
        {"another song saved over its project", mine, SaveAsOver},
        {"a portable project unpacked over its project", mine, UnpackOver},
        {"a marker added, Ctrl+S (in the Project folder)", inFolder, Marker},
        {"another song saved over its project (in the Project folder)", inFolder, SaveAsOver},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString project =
            row.way == UnpackOver ? projects + "/Over.lvp" : projects + QString("/Mine %1.lvp").arg(++n);
        put(project, naming(template_, row.song));
        switch (row.way) {
        case Marker: {
            open(project);
            QMetaObject::invokeMethod(w.getQmlHost()->rootObject, "emitElementClicked",
                                      Q_ARG(QVariant, "button_marker"));
            ASSERT_TRUE(lvwin::waitFor([&] { return !w.isProjectClean(); }));
            lvtest::MessageRecorder boxes;
            typeKey(Qt::Key_S, Qt::ControlModifier);
            ASSERT_TRUE(w.isProjectClean()) << told(boxes).join("\n").toStdString();
            break;
        }
        case SaveAsOver:
            saveSongAs(project);
            break;
        case UnpackOver: {
            lvtest::MessageRecorder yes([](const MessageRequest& r) {
                return MessageAnswer{r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok, false};
            });
            ASSERT_TRUE(w.openFileByType(packed));
            ASSERT_TRUE(lvwin::waitForAnalyses());
            break;
        }
        }
        EXPECT_EQ(bytesOf(mine), myBytes) << "the user's song, byte for byte";
        EXPECT_EQ(bytesOf(inFolder), myBytes);
        EXPECT_EQ(QFileInfo(audioOf(project)).absolutePath(), projects) << "the project names a copy of its own";
        opensWithSong(project, row.way == Marker ? 6 : 20);
    }
}

// A portable project whose stored audio name is one the program's clean-ups
// take (a temporary file of a save or an export, a working file, a hidden
// name) is unpacked under a copy's name: the sweeps of later writes leave
// it, and the project opens with its song.
TEST_F(KeptAudio, AnUnpackNeverNamesAudioTheCleanUpsTake)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("portables");
    ASSERT_TRUE(lvtest::MakeSox(dir + "/song.wav", {"synth", "4", "sawtooth", "330", "vol", "0.3"}));
    const QByteArray song = bytesOf(dir + "/song.wav");
    saveSongAs(projects + "/Base.lvp");
    const QByteArray text = bytesOf(projects + "/Base.lvp");
    const char* names[] = {".lvsave-abcdef12.tmp", ".lvpart-12345678.wav", "20240131_142501.007-000003.wav",
                           "20240131_142501.007-Clipboard.wav", ".hidden song.wav"};
    int n = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString stem = QString("Take %1").arg(++n);
        const QString portablePath = dir + "/" + stem + ".plj";
        put(portablePath, plj(name, text, song));
        lvtest::MessageRecorder boxes;
        ASSERT_TRUE(w.openFileByType(portablePath)) << told(boxes).join("\n").toStdString();
        ASSERT_TRUE(lvwin::waitForAnalyses());
        const QString project = projects + "/" + stem + ".lvp";
        const QString audio = audioOf(project);
        EXPECT_EQ(audio, projects + "/" + stem + "-Copy000001.wav");
        EXPECT_EQ(bytesOf(audio), song);
        EXPECT_FALSE(QFileInfo::exists(projects + "/" + name));
        // A save into the folder sweeps what killed writers left there.
        lvwin::activateWindow();
        window().newValueInQML("tempo", "value", 90);
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(w.isProjectClean()) << told(boxes).join("\n").toStdString();
        EXPECT_EQ(bytesOf(audioOf(project)), song);
        opensWithSong(project, 4);
    }
}

// One window's session of saves: each edit saved writes a new copy and the
// one this session wrote before goes, so three saves leave one copy beside
// the one the project named when it was opened; copy names never stack.
TEST_F(KeptAudio, ASessionOfSavesLeavesNoTrailAndNamesNeverStack)
{
    const QString project = projects + "/Three.lvp";
    saveSongAs(project);
    const QString first = audioOf(project);
    const QString song = QFileInfo(lvwin::shared().song).completeBaseName();
    EXPECT_EQ(QFileInfo(first).fileName(), song + "-Copy000001.wav");
    insertSilenceAndSave();
    const QString second = audioOf(project);
    EXPECT_FALSE(QFileInfo::exists(first)) << "written in this session and named by no project";

    // Opened again: the copy it names was there before, and stays.
    open(project);
    for (int i = 0; i < 3; ++i) insertSilenceAndSave();
    EXPECT_TRUE(QFileInfo::exists(second));
    const QStringList copies = copiesIn(projects);
    EXPECT_EQ(copies.size(), 2) << copies.join(", ").toStdString();
    EXPECT_TRUE(copies.contains(QFileInfo(audioOf(project)).fileName()));
    for (const QString& name : copies) {
        QString base;
        ASSERT_TRUE(SplitAudioCopyName(name, &base)) << name.toStdString();
        EXPECT_EQ(base, song) << "named after the song";
    }
    opensWithSong(project, 40);

    // Saved under another name, the project's new copy is named after the song too.
    saveAs(projects + "/Four.lvp");
    QString base;
    ASSERT_TRUE(SplitAudioCopyName(QFileInfo(audioOf(projects + "/Four.lvp")).fileName(), &base));
    EXPECT_EQ(base, song);
    EXPECT_EQ(QFileInfo(audioOf(project)).absolutePath(), projects);
    opensWithSong(project, 40);
    opensWithSong(projects + "/Four.lvp", 40);

    // A project of an earlier version whose copy's name stacked copy marks:
    // its next copy is named after the song.
    const QString stacked = projects + "/" + song + "-Copy000003-Copy000001.wav";
    copyFile(lvwin::shared().song, stacked);
    put(projects + "/Earlier.lvp", naming(project, stacked));
    open(projects + "/Earlier.lvp");
    insertSilenceAndSave();
    ASSERT_TRUE(SplitAudioCopyName(QFileInfo(audioOf(projects + "/Earlier.lvp")).fileName(), &base));
    EXPECT_EQ(base.toStdString(), song.toStdString());
    opensWithSong(projects + "/Earlier.lvp", 25);
}


// The copy this window wrote, and then another file in its place (a backup
// that a file manager puts there, or writes over it), named by a project
// elsewhere: the next save of changed audio keeps that file.
TEST_F(KeptAudio, AnotherFileInTheCopysPlaceIsNotThisWindows)
{
    const QString backup = lvtest::MakeTempDir("backup");
    ASSERT_TRUE(lvtest::MakeSox(backup + "/other.wav", {"synth", "6", "square", "220", "vol", "0.3"}));
    const QByteArray other = bytesOf(backup + "/other.wav");
    enum Way { PutInItsPlace, WrittenOver };
    const struct {
        const char* what;
        Way way;
    } rows[] = {{"a copy put in its place (a new file renamed over it)", PutInItsPlace},
                {"written over in place", WrittenOver}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString project = projects + QString("/Taken %1.lvp").arg(++n);
        saveSongAs(project);
        const QString copy = audioOf(project);  // this window's
        const QString elsewhere = backup + QString("/%1/Backup.lvp").arg(n);
        put(elsewhere, naming(project, copy));
        if (row.way == PutInItsPlace) {
            copyFile(backup + "/other.wav", copy + ".part");
            ASSERT_EQ(::rename(QFile::encodeName(copy + ".part").constData(), QFile::encodeName(copy).constData()), 0);
        } else {
            put(copy, other);
        }
        insertSilenceAndSave();
        EXPECT_EQ(bytesOf(copy), other) << "the file in the copy's place, byte for byte";
        opensWithSong(elsewhere, 6);
    }
}

// A copy this window wrote, saved away by the user with the project while
// the window has the song open, and put back after a save of changed audio
// removed it (the project restored under another name): saving over the
// restored project keeps the copy, which is no copy of this window's any
// more, and the saved project opens with its song. Saved away by a file
// manager's copy, the copy put back is a new file (which ext4 may give the
// removed copy's inode number); by hard links, as backup tools make their
// snapshots (cp -l), it is the very file, and while the snapshot holds it
// the save keeps it in the first place.
TEST_F(KeptAudio, ACopyThisWindowRemovedIsNoLongerItsOwn)
{
    const struct {
        const char* what;
        bool links;
    } rows[] = {{"a file manager's copy", false}, {"a snapshot of hard links", true}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString project = projects + QString("/Own %1.lvp").arg(++n);
        const QString backup = lvtest::MakeTempDir("backup");
        saveSongAs(project);
        const QString first = audioOf(project);
        const QByteArray song = bytesOf(first);
        const QString saved = backup + "/" + QFileInfo(first).fileName();
        for (const QString& file : {first, project}) {
            const QString to = backup + "/" + QFileInfo(file).fileName();
            if (row.links) ASSERT_EQ(lvtest::Run("cp", {"-l", file, to}).exitCode, 0);
            else copyFile(file, to);
        }
        insertSilenceAndSave();
        if (row.links) {
            EXPECT_TRUE(QFileInfo::exists(first)) << "a file the snapshot holds too stays";
        } else {
            ASSERT_FALSE(QFileInfo::exists(first)) << "written in this session and named by no project";
            copyFile(saved, first);
        }
        const QString restored = projects + QString("/Restored %1.lvp").arg(n);
        copyFile(backup + "/" + QFileInfo(project).fileName(), restored);

        saveAs(restored);
        EXPECT_NE(audioOf(restored), first);
        EXPECT_EQ(bytesOf(first), song);
        opensWithSong(backup + "/" + QFileInfo(project).fileName(), 20);
    }
}

// The project this window has open, saved outside the Project folder after
// an edit, and a file manager's copy of it in the Project folder that a
// portable project is unpacked over: the unpack keeps the copy the open
// project names (opened by its path, or through a link).
TEST_F(KeptAudio, AnUnpackKeepsTheCopyTheOpenProjectNames)
{
    const QString music = lvtest::MakeTempDir("music");
    const QString dir = lvtest::MakeTempDir("portable");
    ASSERT_TRUE(lvtest::MakeSox(dir + "/other.wav", {"synth", "4", "sawtooth", "330", "vol", "0.3"}));
    const struct {
        const char* what;
        QString saved;   // the project as saved
        QString opened;  // the path the window has it open by
    } rows[] = {
        {"opened by its path", music + "/r.lvp", music + "/r.lvp"},
        {"opened through a link", music + "/real/q.lvp", music + "/desktop/q.lvp"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir().mkpath(QFileInfo(row.saved).absolutePath());
        saveSongAs(row.saved);
        if (row.opened != row.saved) {
            QDir().mkpath(QFileInfo(row.opened).absolutePath());
            ASSERT_TRUE(QFile::link(row.saved, row.opened));
            open(row.opened);
        }
        insertSilenceAndSave();
        const QString copy = audioOf(row.saved);  // written by this window, named by the open project only
        const QByteArray song = bytesOf(copy);
        copyFile(row.saved, projects + "/s.lvp");
        clearRecentList();
        put(dir + "/s.plj", plj("other.wav", bytesOf(row.saved), bytesOf(dir + "/other.wav")));
        lvtest::MessageRecorder yes([](const MessageRequest& r) {
            return MessageAnswer{r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok, false};
        });
        ASSERT_TRUE(window().openFileByType(dir + "/s.plj"));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        ASSERT_EQ(window().getProjectPath(), projects + "/s.lvp");
        EXPECT_EQ(bytesOf(copy), song) << "the copy the project that was open names";
        opensWithSong(row.opened, 25);
        QFile::remove(projects + "/s.lvp");
    }
}

// The second window (a program of its own on the same HOME) for
// TwoWindowsNeverRemoveACopyTheOtherNames: has the project LV_RACE_PROJECT
// open with its tempo changed (its song as it was), or nothing more with
// LV_RACE_PORTABLE; once LV_RACE_GO is there, saves the project (Overwrite,
// when asked whether to replace the other window's save) or unpacks the
// portable project, and says so in LV_RACE_DONE.
TEST_F(KeptAudio, RaceChild)
{
    const QString project = fromEnv("LV_RACE_PROJECT"), portable = fromEnv("LV_RACE_PORTABLE");
    if (project.isEmpty() && portable.isEmpty()) GTEST_SKIP() << "run by TwoWindowsNeverRemoveACopyTheOtherNames";
    MainWindow& w = window();
    gsettings->setValue("Lorvane 5/ProjectFilePath", fromEnv("LV_RACE_PROJECTS"));
    if (!project.isEmpty()) {
        open(project);
        w.newValueInQML("tempo", "value", 80);
        ASSERT_FALSE(w.isProjectClean());
    }
    put(fromEnv("LV_RACE_READY"), "ready");
    ASSERT_TRUE(lvwin::waitFor([] { return QFileInfo::exists(fromEnv("LV_RACE_GO")); }, 240000));
    lvtest::MessageRecorder yes([](const MessageRequest& r) {
        return MessageAnswer{r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok, false};
    });
    if (!project.isEmpty()) {
        typeKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(w.isProjectClean()) << told(yes).join("\n").toStdString();
    } else {
        EXPECT_TRUE(w.openFileByType(portable)) << told(yes).join("\n").toStdString();
    }
    put(fromEnv("LV_RACE_DONE"), "done");
    ASSERT_TRUE(lvwin::waitForAnalyses());
}

// Two programs on one Project folder: this one saves changed audio and
// removes the copy it wrote before, while the other saves the project with
// its song unchanged (naming that copy again), or unpacks a portable project
// of the same audio under the copy's name. This one is held between its
// look at the projects and the removal until the other is done: the other
// does not wait for the lock this one holds longer than a moment (it writes
// the audio anew), and the project it wrote names whole audio. A lock file
// that a tidy-up tool deletes while this one holds it lets the other take a
// lock of its own at once and name the copy: this one then looks at the
// projects again under the new lock, and keeps the copy.
TEST_F(KeptAudio, TwoWindowsNeverRemoveACopyTheOtherNames)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("race");
    const QString lockFile = projects + "/" + kAudioCopiesLockName;
    enum Way { Save, Unpack };
    const struct {
        const char* what;
        Way way;
        bool lockDeleted;  // the lock file is deleted while this one holds it
    } rows[] = {{"the other saves the project, its song unchanged", Save, false},
                {"the other unpacks a portable project of the same audio", Unpack, false},
                {"the lock file deleted while held, the other saves the project", Save, true},
                {"the lock file deleted while held, the other unpacks", Unpack, true}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ++n;
        const QString project = projects + QString("/Race %1.lvp").arg(n);
        saveSongAs(project);
        insertSilenceAndSave();
        const QString copy = audioOf(project);  // this window's, about to go
        const QByteArray song = bytesOf(copy);
        const QString theirs = row.way == Save ? project : projects + QString("/Other %1.lvp").arg(n);
        const QString packed = dir + QString("/Other %1.plj").arg(n);
        if (row.way == Unpack) ASSERT_TRUE(w.savePortableProject(project, packed, true));

        const QString ready = dir + QString("/ready %1").arg(n), go = dir + QString("/go %1").arg(n),
                      done = dir + QString("/done %1").arg(n);
        QProcess other;
        ASSERT_NO_FATAL_FAILURE(startSecondWindow(
            other, "RaceChild",
            {{row.way == Save ? "LV_RACE_PROJECT" : "LV_RACE_PORTABLE", row.way == Save ? project : packed},
             {"LV_RACE_PROJECTS", projects},
             {"LV_RACE_READY", ready},
             {"LV_RACE_GO", go},
             {"LV_RACE_DONE", done}},
            ready));

        // Held before the removal of the copy, the lock this one's: the
        // other goes, and this one goes on once it is done (or, should it
        // wait for the lock in the kernel, once it is seen waiting).
        bool otherWaited = false, held = false;
        const qint64 pid = other.processId();
        const CopyRemovalHook before = SetCopyRemovalHook([&](const QString& path) {
            if (path != copy || held) return;
            held = true;
            if (row.lockDeleted) ASSERT_TRUE(QFile::remove(lockFile));
            put(go, "go");
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(done) && !(otherWaited = lvtest::WaitsForLock(pid, lockFile)) &&
                   waited.elapsed() < 240000)
                QThread::msleep(2);
        });
        insertSilenceAndSave();
        SetCopyRemovalHook(before);
        secondWindowPassed(other);
        EXPECT_TRUE(held) << "this window went to remove the copy it wrote before";
        EXPECT_FALSE(otherWaited) << "the other waited for this window's lock";
        EXPECT_EQ(bytesOf(audioOf(theirs)), song) << "the other's project names whole audio";
        if (row.lockDeleted) EXPECT_EQ(audioOf(theirs), copy) << "the other named the copy under a lock of its own";
        opensWithSong(theirs, 25);
    }
}

// A copy this window wrote in its session, and a project duplicated by a
// file manager after that, in a folder the window looks in: the next save
// of changed audio keeps the copy, and the duplicate opens with its song.
TEST_F(KeptAudio, ACopyWrittenThisSessionStaysWhileAProjectInSightNamesIt)
{
    const QString elsewhere = lvtest::MakeTempDir("elsewhere");
    const struct {
        const char* what;
        QString original;   // the project
        QString opened;     // the path it is opened by (a link to it, or itself)
        QString duplicate;  // the file manager's copy of it, made after the first save
        bool listed;        // the duplicate's path is on the recent list (opened once before)
    } rows[] = {
        {"beside it in the Project folder", projects + "/A.lvp", projects + "/A.lvp", projects + "/A copy.lvp", false},
        {"beside it outside the Project folder", elsewhere + "/songs/B.lvp", elsewhere + "/songs/B.lvp",
         elsewhere + "/songs/B copy.lvp", false},
        {"beside the real file of a project opened through a link", elsewhere + "/real/C.lvp",
         elsewhere + "/desktop/C.lvp", elsewhere + "/real/C backup.lvp", false},
        {"on the recent files list", projects + "/D.lvp", projects + "/D.lvp", elsewhere + "/listed/D.lvp", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir().mkpath(QFileInfo(row.original).absolutePath());
        saveSongAs(row.original);
        if (row.opened != row.original) {
            QDir().mkpath(QFileInfo(row.opened).absolutePath());
            ASSERT_TRUE(QFile::link(row.original, row.opened));
        }
        if (row.listed) {
            copyFile(row.original, row.duplicate);
            open(row.duplicate);
        }
        open(row.opened);
        insertSilenceAndSave();
        const QString written = audioOf(row.original);  // this window's, written this session
        const QByteArray song = bytesOf(written);
        QFile::remove(row.duplicate);
        copyFile(row.original, row.duplicate);
        insertSilenceAndSave();
        EXPECT_NE(audioOf(row.original), written);
        EXPECT_EQ(bytesOf(written), song) << "the copy the duplicate names, byte for byte";
        opensWithSong(row.duplicate, 25);
        opensWithSong(row.opened, 30);
    }
}

// A save of the song as it was opened names the project's copy again; it
// writes nothing, so the copy stays one this window did not write: a later
// save of changed audio keeps it, and a duplicate that a file manager made
// of the project before it was opened, in a folder the window never looks
// in, opens with its song.
TEST_F(KeptAudio, ASaveOfTheSongUnchangedMakesNoCopyThisWindows)
{
    MainWindow& w = window();
    const QString away = lvtest::MakeTempDir("away");
    const struct {
        const char* what;
        bool undo;  // an edit undone (else the tempo changed)
    } rows[] = {{"the tempo changed", false}, {"an edit undone", true}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString project = projects + QString("/Kept %1.lvp").arg(++n);
        const QString duplicate = away + QString("/%1/Kept.lvp").arg(n);
        saveSongAs(project);
        const QString copy = audioOf(project);
        const QByteArray song = bytesOf(copy);
        copyFile(project, duplicate);
        open(project);
        if (row.undo) {
            songedit::answerInsertSilence("5", "rbBeginning");
            typeKey(Qt::Key_S, Qt::ShiftModifier);
            ASSERT_NEAR(secondsOf(w.getWorkFiles().GetWorkFilePath()), 25, 0.01);
            ASSERT_TRUE(lvwin::undoByKey());
        } else {
            w.newValueInQML("tempo", "value", 90);
        }
        lvtest::MessageRecorder boxes;
        typeKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(w.isProjectClean()) << told(boxes).join("\n").toStdString();
        ASSERT_EQ(audioOf(project), copy) << "the copy named again";
        insertSilenceAndSave();
        EXPECT_NE(audioOf(project), copy);
        EXPECT_EQ(bytesOf(copy), song);
        opensWithSong(duplicate, 20);
    }
}

// A portable project whose audio is already there (the same song under the
// same name) names that file again: it is no copy this window wrote, and a
// later save of changed audio keeps it for the project that named it first,
// which lies where the window never looks.
TEST_F(KeptAudio, ACopyAnUnpackNamesAgainIsNotThisWindows)
{
    MainWindow& w = window();
    const QString music = lvtest::MakeTempDir("music");
    saveSongAs(projects + "/Moved.lvp");
    const QString copy = audioOf(projects + "/Moved.lvp");
    const QByteArray song = bytesOf(copy);
    // The project moved away by the file manager, and packed.
    ASSERT_TRUE(QFile::rename(projects + "/Moved.lvp", music + "/Moved.lvp"));
    const QString packed = lvtest::MakeTempDir("packed") + "/Again.plj";
    ASSERT_TRUE(w.savePortableProject(music + "/Moved.lvp", packed, true));
    open(packed);
    ASSERT_EQ(audioOf(projects + "/Again.lvp"), copy) << "the same song there, named again";
    insertSilenceAndSave();
    EXPECT_NE(audioOf(projects + "/Again.lvp"), copy);
    EXPECT_EQ(bytesOf(copy), song);
    opensWithSong(music + "/Moved.lvp", 20);
}

// A song of the user's in the Project folder whose name has the form of a
// copy but holds what a project text cannot (a double quote, a tab): opened
// and saved as a project, the project names a copy of its own, the song
// stays as it is, and the project opens with it.
TEST_F(KeptAudio, ACopysNameWithCharactersAProjectCannotHoldIsTheUsers)
{
    for (const char* name : {"Take \"A\"-Copy000001.wav", "Tab\there-Copy000001.wav"}) {
        SCOPED_TRACE(name);
        const QString mine = projects + "/" + QString::fromUtf8(name);
        ASSERT_TRUE(lvtest::MakeSox(mine, {"synth", "6", "square", "220", "vol", "0.3"}));
        const QByteArray bytes = bytesOf(mine);
        open(mine);
        const QString project = projects + "/Mine.lvp";
        QFile::remove(project);
        saveAs(project);
        EXPECT_NE(audioOf(project), mine);
        EXPECT_EQ(bytesOf(mine), bytes);
        opensWithSong(project, 6);
        EXPECT_EQ(bytesOf(audioOf(project)), bytes);
    }
}

// The other program of AProgramStoppedHoldingTheLockFreezesNoWindow: saves
// its song as a project, then changed audio, and stops itself (SIGSTOP)
// inside the removal of its first copy, holding the lock, once it made
// LV_HOLD_READY; when continued, it ends its save and opens the project.
TEST_F(KeptAudio, HolderChild)
{
    const QString ready = fromEnv("LV_HOLD_READY");
    if (ready.isEmpty()) GTEST_SKIP() << "run by AProgramStoppedHoldingTheLockFreezesNoWindow";
    gsettings->setValue("Lorvane 5/ProjectFilePath", fromEnv("LV_HOLD_PROJECTS"));
    const QString project = fromEnv("LV_HOLD_PROJECTS") + "/Holder.lvp";
    saveSongAs(project);
    const QString first = audioOf(project);
    const CopyRemovalHook before = SetCopyRemovalHook([&](const QString& path) {
        if (path != first) return;
        put(ready, "holding");
        ::raise(SIGSTOP);
    });
    insertSilenceAndSave();
    SetCopyRemovalHook(before);
    EXPECT_FALSE(QFileInfo::exists(first)) << "its first copy, named by no project, went once it went on";
    opensWithSong(project, 25);
}

// Another program on the same Project folder is stopped (or hangs) while
// it holds the copies' lock. This window unpacks a portable project whose
// audio is already there, saves changed audio (its removal of the copy
// before is put off) and saves its song unchanged (naming its copy again):
// none of them waits for the other program, the window answers events all
// the while, and every project opens with its song afterwards. Once the lock
// is free, the next save removes what was put off.
TEST_F(KeptAudio, AProgramStoppedHoldingTheLockFreezesNoWindow)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("stopped");
    const QString project = projects + "/Mine.lvp";
    saveSongAs(project);
    const QString firstCopy = audioOf(project);
    const QByteArray song = bytesOf(firstCopy);
    const QString packed = dir + "/Packed.plj";
    ASSERT_TRUE(w.savePortableProject(project, packed, true));
    const QString ready = dir + "/holding";
    QProcess holder;
    ASSERT_NO_FATAL_FAILURE(
        startSecondWindow(holder, "HolderChild", {{"LV_HOLD_PROJECTS", projects}, {"LV_HOLD_READY", ready}}, ready));
    const qint64 pid = holder.processId();
    ASSERT_TRUE(lvwin::waitFor([&] { return lvwin::isStopped(pid); }));

    // Should a step wait for the stopped program after all, it is continued
    // after a while, and the test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable stop;
    bool ended = false, continuedByWatchdog = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!stop.wait_for(lock, std::chrono::seconds(120), [&] { return ended; })) {
            continuedByWatchdog = true;
            ::kill(pid_t(pid), SIGCONT);
        }
    });
    const auto endWatch = [&] {
        if (!watchdog.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        stop.notify_all();
        watchdog.join();
        ::kill(pid_t(pid), SIGCONT);
    };
    const auto endWatchAnyway = qScopeGuard(endWatch);
    // The window answers a queued call, and the other program is still stopped.
    const auto answering = [&] {
        bool answered = false;
        QTimer::singleShot(0, &w, [&] { answered = true; });
        EXPECT_TRUE(lvwin::waitFor([&] { return answered; }));
        EXPECT_TRUE(lvwin::isStopped(pid)) << "the other program was continued: this window waited for it";
    };

    open(packed);
    answering();
    EXPECT_EQ(bytesOf(audioOf(projects + "/Packed.lvp")), song);
    EXPECT_NE(audioOf(projects + "/Packed.lvp").toStdString(), firstCopy.toStdString())
        << "the same song there, written anew";
    open(project);
    insertSilenceAndSave();
    const QString secondCopy = audioOf(project);  // this window's
    insertSilenceAndSave();
    answering();
    EXPECT_TRUE(QFileInfo::exists(secondCopy)) << "the copy before stays while the lock cannot be had";
    const QString thirdCopy = audioOf(project);
    const QByteArray longer = bytesOf(thirdCopy);
    w.newValueInQML("tempo", "value", 90);
    lvtest::MessageRecorder boxes;
    // All the takes of the lock in one save wait a second at most together:
    // the look whether its copy is there, and the removals of the copy it
    // replaced and of the one put off before.
    QList<int> waitsLeft;
    const LockTakeHook takes = SetLockTakeHook([&](int leftMs, AudioCopiesLock::Taken) { waitsLeft << leftMs; });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    SetLockTakeHook(takes);
    ASSERT_TRUE(w.isProjectClean()) << told(boxes).join("\n").toStdString();
    QStringList waits;
    for (int ms : waitsLeft) waits << QString::number(ms);
    EXPECT_EQ(waitsLeft.size(), 3) << waits.join(", ").toStdString();
    EXPECT_LE(std::accumulate(waitsLeft.begin(), waitsLeft.end(), 0), kAudioCopiesLockWaitMs)
        << "what each take could wait for (ms): " << waits.join(", ").toStdString();
    answering();
    const QString fourthCopy = audioOf(project);
    EXPECT_NE(fourthCopy.toStdString(), thirdCopy.toStdString())
        << "the song written anew: its copy could not be named again";
    EXPECT_EQ(bytesOf(fourthCopy), longer);
    EXPECT_EQ(bytesOf(thirdCopy), longer);
    EXPECT_TRUE(told(boxes).isEmpty()) << told(boxes).join("\n").toStdString();

    endWatch();
    EXPECT_FALSE(continuedByWatchdog);
    secondWindowPassed(holder);
    // The lock free again, the next save removes what was put off: the
    // copies this window wrote that no project names.
    insertSilenceAndSave();
    for (const QString& copy : {secondCopy, thirdCopy, fourthCopy})
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    EXPECT_EQ(bytesOf(firstCopy), song) << "not this window's since it opened the project";
    opensWithSong(project, 35);
    opensWithSong(projects + "/Packed.lvp", 20);
}

// Files with a project's name in the Project folder that cannot be read as
// a project (a gigabyte without a line break, a text of another program, two
// files of 15 MiB of short lines without an audio line, more than the look at
// the projects of one save reads): they may name any copy, so the copy this
// window would remove stays, and the look reads little of them. Gone, the
// next save of changed audio removes the copy it replaced.
TEST_F(KeptAudio, AFileThatCannotBeReadAsAProjectKeepsTheCopy)
{
    QByteArray lines;
    while (lines.size() < 15 * 1024 * 1024) lines += "# a note of mine\n";
    const struct {
        const char* what;
        qint64 size;      // a sparse file of zeros of this size (else `text`)
        QByteArray text;
        int files;        // how many such files
        qint64 mostRead;  // the most the removal's look may read
    } rows[] = {{"a gigabyte without a line break", qint64(1) << 30, QByteArray(), 1, 1024 * 1024},
                {"the text of another program", 0, "title: my notes\nno audio here\n", 1, 1024 * 1024},
                {"two files of 15 MiB of short lines", 0, lines, 2, kProjectLookBytes + 1024 * 1024}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString project = projects + QString("/Junk %1.lvp").arg(++n);
        saveSongAs(project);
        insertSilenceAndSave();  // the copy this window wrote is about to be replaced
        const QString copy = audioOf(project);
        const QByteArray song = bytesOf(copy);
        QStringList junk;
        for (int i = 0; i < row.files; ++i) {
            junk << projects + QString("/junk %1.lvp").arg(i);
            QFile file(junk.last());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            if (row.size > 0) ASSERT_TRUE(file.resize(row.size));
            ASSERT_EQ(file.write(row.text), row.text.size());
        }
        ASSERT_NO_FATAL_FAILURE(insertSilence());
        qint64 read = -1;
        ASSERT_NO_FATAL_FAILURE(saveCountingTheRemovalsReads(&read));
        EXPECT_LE(read, row.mostRead) << "bytes read by the removal";
        EXPECT_EQ(bytesOf(copy), song) << "the copy stays";
        for (const QString& file : junk) ASSERT_TRUE(QFile::remove(file));
        const QString next = audioOf(project);
        insertSilenceAndSave();
        EXPECT_FALSE(QFileInfo::exists(next)) << "the copy a save replaced goes when nothing may name it";
    }
}

// Projects of many megabytes in the Project folder (a long chord list, the
// companion program's text) that name other audio: a removal's look reads
// each up to its audio line only, so the look has room for all of them and
// the copy that no project names goes.
TEST_F(KeptAudio, LargeProjectsAreReadUpToTheirAudioLineOnly)
{
    const QString project = projects + "/Small.lvp";
    saveSongAs(project);
    insertSilenceAndSave();  // the copy this window wrote is about to be replaced
    const QString copy = audioOf(project);
    QByteArray tail;
    while (tail.size() < 6 * 1024 * 1024) tail += "kelvo_rin_line \"a line of the companion program's text\"\n";
    const QByteArray large = naming(project, lvtest::MakeTempDir("Music") + "/other.wav") + tail;
    ASSERT_LT(large.size(), kMaxProjectTextBytes);
    for (int i = 0; i < 3; ++i) put(projects + QString("/large %1.lvp").arg(i), large);
    ASSERT_NO_FATAL_FAILURE(insertSilence());
    qint64 read = -1;
    ASSERT_NO_FATAL_FAILURE(saveCountingTheRemovalsReads(&read));
    EXPECT_LE(read, 1024 * 1024) << "bytes read by the removal";
    EXPECT_FALSE(QFileInfo::exists(copy)) << "named by no project, the copy went";
}

namespace {

// Runs the calling thread for `ms` of its own time, however long a busy
// machine takes to give it that.
void runFor(int ms)
{
    const auto threadNs = [] {
        struct timespec t;
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    const qint64 until = threadNs() + qint64(ms) * 1000000;
    volatile quint64 spin = 0;
    while (threadNs() < until) spin = spin + 1;
}

}  // namespace

// A removal's look at the projects that would take the window long (each
// project, here, takes 50 ms of the window's time to read, as on a slow
// file system): it stops once it has had its share of the window's time,
// and the copy stays, as for a project that cannot be read. The time
// counted is the window's own, so a loaded machine does not end it early.
TEST_F(KeptAudio, ALookThatWouldTakeTheWindowLongKeepsTheCopy)
{
    const QString project = projects + "/Slow.lvp";
    saveSongAs(project);
    insertSilenceAndSave();
    const QString copy = audioOf(project);
    const QByteArray song = bytesOf(copy);
    const QString music = lvtest::MakeTempDir("Music");
    const int count = 20;
    for (int i = 0; i < count; ++i)
        put(projects + QString("/other %1.lvp").arg(i), naming(project, music + QString("/other %1.wav").arg(i)));
    ASSERT_NO_FATAL_FAILURE(insertSilence());
    ASSERT_TRUE(lvwin::waitForAnalyses());
    int read = 0;
    const ProjectLookHook before = SetProjectLookHook([&](const QString&) {
        ++read;
        runFor(50);
    });
    lvtest::MessageRecorder boxes;
    typeKey(Qt::Key_S, Qt::ControlModifier);
    SetProjectLookHook(before);
    ASSERT_TRUE(window().isProjectClean()) << told(boxes).join("\n").toStdString();
    EXPECT_TRUE(told(boxes).isEmpty()) << told(boxes).join("\n").toStdString();
    EXPECT_EQ(bytesOf(copy), song) << "the copy stays";
    EXPECT_LE(read, kProjectLookMs / 50 + 1) << "projects read";
    // Read as fast as usual, the next save of changed audio removes the copy it replaced.
    const QString next = audioOf(project);
    insertSilenceAndSave();
    EXPECT_FALSE(QFileInfo::exists(next));
}

// The Trash of the data folder, as the desktop's file managers read it.
QString homeTrash() { return lvtest::HomeDir() + "/.local/share/Trash"; }

// A duplicate that a file manager makes during a session in a folder the
// window never looks at (a backup folder) names the copy this window wrote;
// the next save of changed audio moves that copy to the Trash, never
// unlinks it: the Trash says where it came from, opening the duplicate says
// where the song is, and put back, the duplicate opens with it.
TEST_F(KeptAudio, ARemovedCopyGoesToTheTrashAndAnOpenSaysWhereItIs)
{
    const QString backup = lvtest::MakeTempDir("Backup");
    const QString project = projects + "/Trashed.lvp", duplicate = backup + "/Trashed.lvp";
    saveSongAs(project);
    insertSilenceAndSave();
    const QString copy = audioOf(project);  // written this session
    const QByteArray song = bytesOf(copy);
    copyFile(project, duplicate);
    insertSilenceAndSave();
    ASSERT_FALSE(QFileInfo::exists(copy));

    // Its note in the Trash names its path as file managers read it back:
    // escaped as in a URL.
    const QByteArray path = "\nPath=" + QUrl::toPercentEncoding(copy, "/") + "\n";
    ASSERT_TRUE(path.contains("/S%C3%B6ng%20one-Copy")) << path.toStdString();
    QString inTrash;
    QByteArray info;
    for (const QString& note : QDir(homeTrash() + "/info").entryList({"*.trashinfo"}, QDir::Files))
        if (bytesOf(homeTrash() + "/info/" + note).contains(path)) {
            inTrash = homeTrash() + "/files/" + note.chopped(10);
            info = bytesOf(homeTrash() + "/info/" + note);
        }
    ASSERT_FALSE(inTrash.isEmpty()) << "a note in the Trash of where the copy was";
    EXPECT_EQ(bytesOf(inTrash), song) << "the copy, whole, in the Trash";
    EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.toStdString();
    EXPECT_TRUE(info.contains("\nDeletionDate=" + QDate::currentDate().toString(Qt::ISODate).toLatin1()))
        << info.toStdString();

    lvtest::MessageRecorder boxes;
    EXPECT_FALSE(window().openFileByType(duplicate));
    const QStringList said = told(boxes);
    ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
    EXPECT_TRUE(said[0].startsWith("File Not Found: ")) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(copy)) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("in the Trash")) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(inTrash)) << said[0].toStdString();
    // The copy holds the song after an edit: neither its size nor its
    // length is what the project records of its song, and the box says so.
    EXPECT_TRUE(said[0].contains("does not have the size or the length that this project records"))
        << said[0].toStdString();

    ASSERT_TRUE(QFile::rename(inTrash, copy));  // put back as a file manager does
    opensWithSong(duplicate, 25);
}

// Copy names are free again once a copy went to the Trash, so the Trash can
// hold several files from one path. Two songs of one name (a WAV of 20 s and
// a FLAC of 24 s, from two folders) saved as projects get copies of one
// name; each project is duplicated into a backup folder, and its copy goes
// to the Trash with the next save of changed audio. Opening each duplicate
// says which of the files in the Trash is its audio (the one with the size
// or the length the project records of its song), and that the other is
// other audio; restored as it says, the duplicate opens with its song.
TEST_F(KeptAudio, TheFileNotFoundBoxNamesTheProjectsOwnAudioInTheTrash)
{
    const QString backup = lvtest::MakeTempDir("Backup"), music = lvtest::MakeTempDir("Music");
    const QString flac = music + "/" + QFileInfo(lvwin::shared().song).completeBaseName() + ".flac";
    ASSERT_TRUE(lvtest::MakeSox(flac, {"synth", "24", "square", "330", "vol", "0.3"}));
    struct Song {
        QString file;
        double seconds;
        QString duplicate, copy;
        QByteArray bytes;
    } songs[] = {{lvwin::shared().song, 20, backup + "/Twenty.lvp", {}, {}},
                 {flac, 24, backup + "/TwentyFour.lvp", {}, {}}};
    const QStringList trashedBefore = QDir(homeTrash() + "/files").entryList(QDir::Files | QDir::Hidden);
    for (Song& song : songs) {
        const QString project = projects + "/" + QFileInfo(song.duplicate).fileName();
        open(song.file);
        saveAs(project);
        song.copy = audioOf(project);  // written this session
        song.bytes = bytesOf(song.copy);
        copyFile(project, song.duplicate);
        insertSilenceAndSave();
        ASSERT_FALSE(QFileInfo::exists(song.copy));
    }
    ASSERT_EQ(songs[0].copy, songs[1].copy) << "one name for both copies";
    // The files this test put in the Trash, by their bytes.
    const auto inTrash = [&](const QByteArray& bytes) {
        for (const QString& name : QDir(homeTrash() + "/files").entryList(QDir::Files | QDir::Hidden))
            if (!trashedBefore.contains(name) && bytesOf(homeTrash() + "/files/" + name) == bytes)
                return homeTrash() + "/files/" + name;
        return QString();
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(songs[i].seconds);
        const QString own = inTrash(songs[i].bytes), other = inTrash(songs[1 - i].bytes);
        ASSERT_FALSE(own.isEmpty());
        ASSERT_FALSE(other.isEmpty());
        lvtest::MessageRecorder boxes;
        EXPECT_FALSE(window().openFileByType(songs[i].duplicate));
        const QStringList said = told(boxes);
        ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
        const QString text = said[0];
        EXPECT_TRUE(text.startsWith("File Not Found: ")) << text.toStdString();
        const int ownAt = text.indexOf("This project's audio"), othersAt = text.indexOf("is other audio:");
        ASSERT_GE(ownAt, 0) << text.toStdString();
        ASSERT_GT(othersAt, ownAt) << text.toStdString();
        EXPECT_EQ(text.indexOf(own), text.indexOf(own, ownAt)) << "the project's own audio named as such\n"
                                                               << text.toStdString();
        EXPECT_LT(text.indexOf(own), othersAt) << text.toStdString();
        EXPECT_GT(text.indexOf(other), othersAt) << "the other audio named as such\n" << text.toStdString();
    }
    // Put back as the box says (the older of the two files in the Trash).
    ASSERT_TRUE(QFile::rename(inTrash(songs[0].bytes), songs[0].copy));
    opensWithSong(songs[0].duplicate, 20);
}

// The songs of videos and of MIDI files: what their projects record of the
// song (source_figures) are the figures of the video or the MIDI file, not
// of the WAV copy the project names. Their copy in the Trash has neither the
// size nor the length recorded, and the "File Not Found" box says that it
// cannot tell whether the file is the project's audio, with its length,
// never that it is other audio. Restored, the project opens with it.
TEST_F(KeptAudio, TheFileNotFoundBoxNeverCallsAConvertedSongsCopyOtherAudio)
{
    const QString backup = lvtest::MakeTempDir("Backup"), media = lvtest::MakeTempDir("Media");
    const QString video = media + "/Clip.mp4", midi = media + "/Tune.mid";
    const lvtest::ProcessResult made = lvtest::Run(
        "ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                   "testsrc=size=640x360:rate=25:duration=6", "-f", "lavfi", "-i",
                   "sine=frequency=330:sample_rate=44100:duration=6", "-c:v", "mpeg4", "-b:v", "2M", "-c:a", "aac",
                   "-b:a", "128k", "-shortest", video});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_TRUE(midifixture::Write(midi, midifixture::LongNote(6)));
    for (const QString& song : {video, midi}) {
        SCOPED_TRACE(song.toStdString());
        const QString name = QFileInfo(song).completeBaseName() + ".lvp";
        const QString project = projects + "/" + name, duplicate = backup + "/" + name;
        open(song);
        saveAs(project);
        const QString copy = audioOf(project);  // written this session
        const QByteArray bytes = bytesOf(copy);
        const double seconds = secondsOf(copy);
        copyFile(project, duplicate);
        insertSilenceAndSave();
        ASSERT_FALSE(QFileInfo::exists(copy));
        QString inTrash;
        for (const QString& file : QDir(homeTrash() + "/files").entryList(QDir::Files | QDir::Hidden))
            if (bytesOf(homeTrash() + "/files/" + file) == bytes) inTrash = homeTrash() + "/files/" + file;
        ASSERT_FALSE(inTrash.isEmpty());

        lvtest::MessageRecorder boxes;
        EXPECT_FALSE(window().openFileByType(duplicate));
        const QStringList said = told(boxes);
        ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
        const QString text = said[0];
        EXPECT_TRUE(text.startsWith("File Not Found: ")) << text.toStdString();
        EXPECT_TRUE(text.contains(inTrash)) << text.toStdString();
        EXPECT_TRUE(text.contains("cannot tell whether it is this project's audio")) << text.toStdString();
        EXPECT_FALSE(text.contains("other audio")) << text.toStdString();
        const int whole = int(std::lround(seconds));
        EXPECT_TRUE(text.contains(QString::asprintf("%d:%02d long", whole / 60, whole % 60))) << text.toStdString();

        ASSERT_TRUE(QFile::rename(inTrash, copy));  // put back as a file manager does
        opensWithSong(duplicate, seconds);
    }
}

namespace {

// The writing end of a FIFO, opened by a thread of its own: the open comes
// back only once someone opens the FIFO for reading; the thread then writes
// one byte and closes it. Nothing here waits on time: whoever reads the
// FIFO first lets the thread go on.
class FifoWriter {
public:
    explicit FifoWriter(const QString& fifo) : path_(QFile::encodeName(fifo))
    {
        thread_ = std::thread([this] {
            // A reader gone before the byte is written is no signal to the test.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int fd = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            (void)!::write(fd, "x", 1);
            ::close(fd);
        });
    }
    ~FifoWriter()
    {
        if (thread_.joinable()) openedByAnother();
    }
    // Whether another opened the FIFO for reading before this call, which
    // opens it itself (without waiting) and lets the thread end: the byte
    // reaches this call only when nobody else took the writer's open.
    bool openedByAnother()
    {
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_.join();
        char byte = 0;
        const bool mine = fd >= 0 && ::read(fd, &byte, 1) == 1;
        if (fd >= 0) ::close(fd);
        return !mine;
    }

private:
    QByteArray path_;
    std::thread thread_;
};

}  // namespace

// The Trash holds what the user or another program put there: a FIFO under
// the name of the missing copy, or a link to one. The "File Not Found" box
// lists it, without a length, and never opens it: an open of a FIFO waits
// for a writer, and the window would wait with it for good.
TEST_F(KeptAudio, TheFileNotFoundBoxNeverOpensWhatIsNoRegularFile)
{
    const QString elsewhere = lvtest::MakeTempDir("Pipes");
    const struct {
        const char* name;
        bool linked;  // a link in the Trash to a FIFO elsewhere
    } rows[] = {{"Piped", false}, {"Linked", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString copy = projects + "/" + row.name + "-Copy000001.wav";
        const QString project = projects + "/" + row.name + ".lvp";
        put(project, QStringLiteral("version 5.0\naudio_file_path \"%1\"\n\nsource_figures 1411 16 3528078\n")
                         .arg(copy)
                         .toUtf8());
        const QString inTrash = homeTrash() + "/files/" + QFileInfo(copy).fileName();
        const QString fifo = row.linked ? elsewhere + "/" + row.name + ".fifo" : inTrash;
        QDir().mkpath(homeTrash() + "/files");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
        const QString note = homeTrash() + "/info/" + QFileInfo(copy).fileName() + ".trashinfo";
        // Gone after the test: other tests read every file of the Trash.
        const auto cleanUp = qScopeGuard([&] {
            QFile::remove(note);
            QFile::remove(inTrash);
            QFile::remove(fifo);
        });
        if (row.linked) ASSERT_TRUE(QFile::link(fifo, inTrash));
        put(note, "[Trash Info]\nPath=" + QUrl::toPercentEncoding(copy, "/") + "\nDeletionDate=2024-03-01T10:00:00\n");
        FifoWriter writer(fifo);

        lvtest::MessageRecorder boxes;
        EXPECT_FALSE(window().openFileByType(project));
        EXPECT_FALSE(writer.openedByAnother()) << "the window opened the FIFO";
        const QStringList said = told(boxes);
        ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
        EXPECT_TRUE(said[0].startsWith("File Not Found: ")) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains("\t" + inTrash + " (moved there on 2024-03-01 10:00)\n"))
            << "listed, without a length\n" << said[0].toStdString();
        EXPECT_FALSE(said[0].contains(" long")) << said[0].toStdString();
    }
}
