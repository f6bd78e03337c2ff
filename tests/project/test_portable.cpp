// Portable projects through the real window: a saved project with real audio
// packed and unpacked into another Project folder (text equal but for the
// audio path, audio byte-identical, loops back); hostile ".plj" files made by
// the test refused with nothing written; the batch export of a folder.
#include "../mainwindow/windowfixture.h"
#include "../mainwindow/secondwindow.h"

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <csignal>

#include <sys/stat.h>

#include "atomicfile.h"
#include "audiocopies.h"
#include "looprecord.h"
#include "portableproject.h"
#include "projectsavedialog.h"
#include "projecttext.h"
#include "wavectrl.h"

using namespace lvwin;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A portable file's bytes: name field, size field, project text, audio.
QByteArray plj(const QByteArray& name, qint32 size, const QByteArray& text, const QByteArray& audio)
{
    const QByteArray field = name.left(portable::kNameField);
    const qint32 le = qToLittleEndian<qint32>(size);
    return field + QByteArray(portable::kNameField - field.size(), '\0') +
           QByteArray(reinterpret_cast<const char*>(&le), sizeof le) + text + audio;
}

// Every file below a folder, relative names.
QStringList filesBelow(const QString& dir)
{
    QStringList out;
    QDir root(dir);
    for (const QFileInfo& info : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.fileName() == kAudioCopiesLockName) continue;  // the folder's lock, which stays
        if (info.isDir())
            for (const QString& f : filesBelow(info.absoluteFilePath())) out << info.fileName() + "/" + f;
        else
            out << info.fileName();
    }
    return out;
}

class Portable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openWindow("portable", 4); }
    static void TearDownTestSuite() { closeWindow(); }
    void SetUp() override
    {
        messages = std::make_unique<lvtest::MessageRecorder>();
        projectFolder = lvtest::MakeTempDir("projects");
        gsettings->setValue("Lorvane 5/ProjectFilePath", projectFolder);
    }
    // Saves the open song with two loops as a project in its own folder (or in `folder`).
    QString saveProject(const QString& name, const QString& folder = QString())
    {
        CWaveCtrl* chart = window().getChart();
        chart->ClearLoops(false);
        for (double start : {0.5, 2.0}) {
            LoopRecord loop;
            loop.label = QString("L%1").arg(start);
            loop.start = start;
            loop.end = start + 1;
            loop.tempo = 8000;
            chart->AddLoopRecord(loop, false);
        }
        const QString path = (folder.isEmpty() ? lvtest::MakeTempDir("saved") : folder) + "/" + name;
        SetProjectSaveDialogAnswer([path](const QString&) { return path; });
        EXPECT_TRUE(window().saveProject(true));
        SetProjectSaveDialogAnswer({});
        return path;
    }
    std::unique_ptr<lvtest::MessageRecorder> messages;
    QString projectFolder;
};

}  // namespace

TEST(PortableNames, PlainFileNamesOnly)
{
    const struct {
        const char* name;
        bool plain;
    } rows[] = {{"song.wav", true}, {"S\xc3\xb6ng one.wav", true}, {"../../.bashrc", false}, {"/etc/x", false},
                {"a\\b.wav", false},  {".", false},                    {"..", false},            {"", false}};
    for (const auto& r : rows) EXPECT_EQ(portable::IsPlainFileName(QString::fromUtf8(r.name)), r.plain) << r.name;
    EXPECT_TRUE(portable::IsPlainFileName(QString(255, 'a')));
    EXPECT_FALSE(portable::IsPlainFileName(QString(256, 'a')));
    EXPECT_FALSE(portable::IsPlainFileName(QString("a") + QChar(0) + "b"));

    const QString text = "lorvane_project_version 5\r\n\r\naudio_file_path \"/old/a.wav\"\r\n\r\nvolume 50\r\n";
    EXPECT_EQ(portable::PointAtAudio(text, "/new/\"b\".wav"),
              QString("lorvane_project_version 5\r\n\r\naudio_file_path \"/new/'b'.wav\"\r\n\r\nvolume 50\r\n"));
    EXPECT_TRUE(portable::PointAtAudio("volume 50\n", "/x").isEmpty());
}

// The name the audio of a portable file is unpacked under: the stored name,
// unless the project text cannot hold it, it is the project's or the
// portable file's own, or one of the program's clean-ups would take it.
TEST(PortableNames, UnpackedAudioNames)
{
    const struct {
        const char* stored;
        const char* unpacked;
    } rows[] = {
        {"Song-Copy000001.wav", "Song-Copy000001.wav"},
        {"My \"live\" take.wav", "My 'live' take.wav"},
        {"Trip.lvp", "Trip-Audio.wav"},
        {"trip.PLJ", "trip-Audio.wav"},
        {".lvsave-abcdef12.tmp", "Trip-Copy000001.wav"},
        {".lvpart-12345678.wav", "Trip-Copy000001.wav"},
        {".lvexport-0badf00d.wav", "Trip-Copy000001.wav"},
        {"20240131_142501.007-000003.wav", "Trip-Copy000001.wav"},
        {"20240131_142501.007-Clipboard.wav", "Trip-Copy000001.wav"},
        {".hidden.wav", "Trip-Copy000001.wav"},
        {".lvsave-master.wav", "Trip-Copy000001.wav"},  // hidden, though no temporary name
        {"lvsave-abcdef12.tmp", "lvsave-abcdef12.tmp"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(portable::UnpackedAudioName(QString::fromUtf8(row.stored), "Trip.lvp", "Trip.plj").toStdString(),
                  row.unpacked)
            << row.stored;
    // A portable file named like a copy gives the copy the song's own name.
    EXPECT_EQ(portable::UnpackedAudioName(".lvrip-00000000.wav", "Song-Copy000004.lvp", "Song-Copy000004.plj"),
              "Song-Copy000001.wav");
}

TEST_F(Portable, RoundTripIntoAnotherProjectFolder)
{
    const QString project = saveProject("Round trip.lvp");
    QString audio;
    ASSERT_TRUE(ReadProjectAudioPath(project, &audio));
    const QString packed = lvtest::MakeTempDir("packed") + "/Round trip.plj";
    ASSERT_TRUE(window().savePortableProject(project, packed));
    EXPECT_EQ(QFileInfo(packed).size(), portable::kHeaderBytes + QFileInfo(project).size() + QFileInfo(audio).size());

    window().getChart()->ClearLoops(false);
    ASSERT_TRUE(window().openPortableProject(packed));
    const QString unpackedProject = projectFolder + "/Round trip.lvp";
    const QString unpackedAudio = projectFolder + "/" + QFileInfo(audio).fileName();
    EXPECT_EQ(lvtest::ReadFileBytes(unpackedAudio), lvtest::ReadFileBytes(audio)) << "audio byte-identical";
    QString before = QString::fromUtf8(lvtest::ReadFileBytes(project)), after = QString::fromUtf8(lvtest::ReadFileBytes(unpackedProject));
    before.replace(audio, "<audio>");
    after.replace(unpackedAudio, "<audio>");
    EXPECT_EQ(after, before) << "text equal but for the audio path";
    EXPECT_EQ(window().getProjectPath(), unpackedProject);
    ASSERT_EQ(window().getChart()->GetLoopCount(), 2);
    EXPECT_EQ(window().getChart()->GetLoop(1)->tempo, 8000);
    EXPECT_TRUE(filesBelow(projectFolder).filter("lvtmp").isEmpty());

    // Both targets there now: the question names the project only (the
    // audio never replaces a file); No leaves both alone.
    lvtest::MessageRecorder no([](const MessageRequest& r) {
        MessageAnswer a;
        a.button = r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
        return a;
    });
    writeFile(unpackedAudio, "mine");
    EXPECT_FALSE(window().openPortableProject(packed));
    ASSERT_EQ(no.requests().size(), 1u);
    EXPECT_TRUE(no.requests()[0].text.contains("a Lorvane Project File already exists with the given name:\n\n   " +
                                               unpackedProject + "\n\nDo you want to overwrite it?"))
        << no.requests()[0].text.toStdString();
    EXPECT_FALSE(no.requests()[0].text.contains(unpackedAudio));
    EXPECT_EQ(lvtest::ReadFileBytes(unpackedAudio), QByteArray("mine"));

    // Files that another program puts there after the question (none was
    // asked for them) are not written over: the audio takes a name of its
    // own, which the project names; a project file there refuses the unpack.
    QFile::remove(unpackedProject);
    QFile::remove(unpackedAudio);
    AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
        if (step == FileWriteStep::Write && path == unpackedAudio && !QFile::exists(path)) writeFile(path, "theirs");
        return 0;
    });
    lvtest::MessageRecorder quiet;
    ASSERT_TRUE(window().openPortableProject(packed));
    EXPECT_EQ(lvtest::ReadFileBytes(unpackedAudio), QByteArray("theirs"));
    QString named;
    ASSERT_TRUE(ReadProjectAudioPath(unpackedProject, &named));
    EXPECT_EQ(named, projectFolder + "/" + QFileInfo(audio).fileName().replace("-Copy000001", "-Copy000002"));
    EXPECT_EQ(lvtest::ReadFileBytes(named), lvtest::ReadFileBytes(audio));
    QFile::remove(unpackedProject);
    QFile::remove(named);
    QFile::remove(unpackedAudio);
    AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
        if (step == FileWriteStep::Write && path == unpackedProject && !QFile::exists(path))
            writeFile(path, "their project");
        return 0;
    });
    EXPECT_FALSE(window().openPortableProject(packed));
    AtomicFile::setFaultInjector({});
    EXPECT_EQ(lvtest::ReadFileBytes(unpackedProject), QByteArray("their project"));
    EXPECT_FALSE(QFile::exists(unpackedAudio)) << "the audio it claimed went with it";
    ASSERT_FALSE(quiet.requests().empty());
    EXPECT_TRUE(quiet.requests().back().text.contains(unpackedProject)) << quiet.requests().back().text.toStdString();
    EXPECT_EQ(filesBelow(projectFolder).join(", ").toStdString(), QFileInfo(unpackedProject).fileName().toStdString());
}

// A project text as `saved` holds it, at another tempo (a project of its own to tell apart).
QByteArray atTempo(const QByteArray& saved, int tempo)
{
    QString text = QString::fromUtf8(saved);
    text.replace(QRegularExpression("\nmaster_tempo \\d+\n"), QString("\nmaster_tempo %1\n").arg(tempo));
    return text.toUtf8();
}

// Answers every question Yes (and every message OK).
MessageAnswer answerYes(const MessageRequest& r)
{
    MessageAnswer a;
    a.button = r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    return a;
}

// The questions asked (the boxes that offer Yes).
QStringList questions(const lvtest::MessageRecorder& boxes)
{
    QStringList out;
    for (const MessageRequest& r : boxes.requests())
        if (r.buttons & QMessageBox::Yes) out << r.text;
    return out;
}

// An unpack onto a project name that leads to a file of the user's that is
// no project (a link to ~/Music/notes.txt, or such a file itself): the
// question names the file that would be written and says what it is, with
// No as its default, which leaves everything as it was; Yes writes the
// project there, as the user chose.
TEST_F(Portable, AnUnpackOntoAFileThatIsNoProjectAsksWithNoAsTheDefault)
{
    const QString project = saveProject("Notes.lvp");
    const QString packed = lvtest::MakeTempDir("packed") + "/p.plj";
    ASSERT_TRUE(window().savePortableProject(project, packed, true));
    const QString music = lvtest::MakeTempDir("Music"), target = projectFolder + "/p.lvp";
    const struct {
        const char* what;
        QString replaced;  // the file the unpack would write
    } rows[] = {{"a link to the user's notes", music + "/notes.txt"}, {"the user's notes themselves", target}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(target);
        writeFile(row.replaced, "my notes\n");
        if (row.replaced != target) ASSERT_TRUE(QFile::link(row.replaced, target));
        const QStringList before = filesBelow(projectFolder);
        lvtest::MessageRecorder byDefault([](const MessageRequest& r) {
            return MessageAnswer{r.defaultButton == QMessageBox::NoButton ? QMessageBox::Yes : r.defaultButton, false};
        });
        EXPECT_FALSE(window().openPortableProject(packed));
        ASSERT_EQ(byDefault.requests().size(), 1u);
        const MessageRequest q = byDefault.requests()[0];
        EXPECT_TRUE(q.text.contains("not a Lorvane Project File:\n\n\t" + row.replaced)) << q.text.toStdString();
        EXPECT_TRUE(q.text.contains(target)) << q.text.toStdString();
        EXPECT_EQ(q.defaultButton, QMessageBox::No);
        EXPECT_EQ(lvtest::ReadFileBytes(row.replaced), QByteArray("my notes\n"));
        EXPECT_EQ(filesBelow(projectFolder), before) << "nothing unpacked";

        lvtest::MessageRecorder yes([](const MessageRequest&) { return MessageAnswer{QMessageBox::Yes, false}; });
        EXPECT_TRUE(window().openPortableProject(packed));
        EXPECT_TRUE(IsProjectFile(row.replaced)) << "the project written where the user agreed";
        EXPECT_EQ(QFileInfo(target).isSymLink(), row.replaced != target);
    }
}

// The other window of AnUnpackAsksAgainWhenTheProjectChangedAfterItsQuestion:
// has the project LV_SAVER_PROJECT open, and once LV_SAVER_GO is there adds
// two markers and saves it.
TEST_F(Portable, SaverChild)
{
    const QString project = qEnvironmentVariable("LV_SAVER_PROJECT");
    if (project.isEmpty()) GTEST_SKIP() << "run by AnUnpackAsksAgainWhenTheProjectChangedAfterItsQuestion";
    gsettings->setValue("Lorvane 5/ProjectFilePath", QFileInfo(project).absolutePath());
    ASSERT_TRUE(window().openFileByType(project));
    ASSERT_TRUE(waitForAnalyses());
    writeFile(qEnvironmentVariable("LV_SAVER_READY"), "open");
    ASSERT_TRUE(waitFor([] { return QFileInfo::exists(qEnvironmentVariable("LV_SAVER_GO")); }, 240000));
    window().getChart()->AddMarker("Theirs one", 1.5, true);
    window().getChart()->AddMarker("Theirs two", 2.5, true);
    window().newValueInQML("tempo", "value", 120);
    ASSERT_FALSE(window().isProjectClean());
    typeKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(window().isProjectClean());
    for (const MessageRequest& r : messages->requests())
        EXPECT_TRUE(r.text.startsWith("Couldn't find KeyFinder")) << "nothing asked: " << r.text.toStdString();
}

// A portable project unpacked over a project file asks first. While the
// question is open, another window that has that project open adds two
// markers and saves it. Right before the unpack replaces the file it looks
// again, and the file changed since the user agreed, so it asks again: No
// keeps the other window's save; Yes replaces it, as chosen.
TEST_F(Portable, AnUnpackAsksAgainWhenTheProjectChangedAfterItsQuestion)
{
    const QString packed = lvtest::MakeTempDir("packed") + "/Shared.plj";
    ASSERT_TRUE(window().savePortableProject(saveProject("Shared.lvp"), packed, true));
    const QString target = projectFolder + "/Shared.lvp";
    for (const QMessageBox::StandardButton second : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(second == QMessageBox::No ? "No, asked again" : "Yes, asked again");
        QFile::remove(target);
        ASSERT_TRUE(window().openPortableProject(packed));  // nothing there: nothing asked
        ASSERT_TRUE(waitForAnalyses());
        const QString dir = lvtest::MakeTempDir("other");
        QProcess other;
        ASSERT_NO_FATAL_FAILURE(startSecondWindow(
            other, "SaverChild",
            {{"LV_SAVER_PROJECT", target}, {"LV_SAVER_READY", dir + "/ready"}, {"LV_SAVER_GO", dir + "/go"}},
            dir + "/ready"));
        // The other saves while the first question is open.
        QStringList questions;
        lvtest::MessageRecorder asked([&](const MessageRequest& r) {
            if (r.text.startsWith("Couldn't find KeyFinder")) return MessageAnswer{QMessageBox::Ok, false};
            questions << r.text;
            if (QFileInfo::exists(dir + "/go")) return MessageAnswer{second, false};
            writeFile(dir + "/go", "go");
            secondWindowPassed(other);
            return MessageAnswer{QMessageBox::Yes, false};
        });
        const bool opened = window().openPortableProject(packed);
        if (!QFileInfo::exists(dir + "/go")) {
            writeFile(dir + "/go", "go");
            secondWindowPassed(other);
        }
        const QByteArray text = lvtest::ReadFileBytes(target);
        ASSERT_EQ(questions.size(), 2) << questions.join("\n").toStdString() << text.toStdString();
        EXPECT_TRUE(questions[1].contains("changed on disk since you were asked")) << questions[1].toStdString();
        EXPECT_EQ(opened, second == QMessageBox::Yes);
        EXPECT_EQ(text.contains("Theirs one") && text.contains("Theirs two"), second == QMessageBox::No)
            << text.toStdString();
        EXPECT_TRUE(window().openFileByType(target));
        ASSERT_TRUE(waitForAnalyses());
    }
}

// A friend's portable project whose audio has the name of the user's own
// project's copy (the same song name on two computers): the user's project
// keeps its song, the friend's gets the next free number; the same song
// already there is named again, not written twice; a project unpacked over
// an earlier one leaves no copy that no project names, and keeps the copies
// other projects name.
TEST_F(Portable, AFriendsProjectNeverReplacesAnotherProjectsSong)
{
    MainWindow& w = window();
    // The user's song opened and saved as a project of the Project folder.
    {
        lvtest::MessageRecorder quiet;
        ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    }
    const QString mine = saveProject("Mine.lvp", projectFolder);
    const QString myCopy = ProjectAudioOf(mine).path;
    const QByteArray mySong = lvtest::ReadFileBytes(lvwin::shared().song);
    ASSERT_EQ(lvtest::ReadFileBytes(myCopy), mySong);
    const QString copyName = QFileInfo(myCopy).fileName();
    ASSERT_EQ(QFileInfo(myCopy).absolutePath(), projectFolder);
    ASSERT_TRUE(copyName.endsWith("-Copy000001.wav")) << copyName.toStdString();
    const auto copy = [&](int n) {
        return projectFolder + "/" + QString(copyName).replace("-Copy000001", QString::asprintf("-Copy%06d", n));
    };
    // The friend's songs, and their portable projects.
    const QString dir = lvtest::MakeTempDir("friend"), dir2 = lvtest::MakeTempDir("friend again");
    ASSERT_TRUE(lvtest::MakeSox(dir + "/a.wav", {"synth", "3", "square", "220", "vol", "0.3"}));
    ASSERT_TRUE(lvtest::MakeSox(dir + "/b.wav", {"synth", "3", "sawtooth", "330", "vol", "0.3"}));
    const QByteArray songA = lvtest::ReadFileBytes(dir + "/a.wav"), songB = lvtest::ReadFileBytes(dir + "/b.wav");
    const QByteArray text = lvtest::ReadFileBytes(mine);
    const QByteArray friendA = atTempo(text, 7000), friendB = atTempo(text, 9000);
    writeFile(dir + "/Friend.plj", plj(copyName.toUtf8(), friendA.size(), friendA, songA));
    writeFile(dir + "/Friend again.plj", plj(copyName.toUtf8(), friendA.size(), friendA, songA));
    writeFile(dir2 + "/Friend.plj", plj(copyName.toUtf8(), friendB.size(), friendB, songB));
    ASSERT_TRUE(w.savePortableProject(mine, dir + "/Mine.plj", true));
    const QString friendProject = projectFolder + "/Friend.lvp", againProject = projectFolder + "/Friend again.lvp";

    const struct {
        const char* what;
        QString plj;
        QString project;     // the project unpacked
        int audio;           // the copy it names
        QByteArray song;     // what that copy holds
        int tempo;           // the project's own tempo (percent)
        bool asked;          // the question whether to overwrite the project
        QStringList copies;  // the copies in the Project folder afterwards
        std::function<void()> before;
    } rows[] = {
        {"a friend's song of the same name: the next free number", dir + "/Friend.plj", friendProject, 2, songA, 70,
         false, {copy(1), copy(2)}, {}},
        {"the same song again under another project: named again", dir + "/Friend again.plj", againProject, 2, songA,
         70, false, {copy(1), copy(2)}, {}},
        {"the user's own project back: its own copy named again", dir + "/Mine.plj", mine, 1, mySong, 100, true,
         {copy(1), copy(2)}, {}},
        {"another song over the friend's project: the replaced copy stays, another project names it",
         dir2 + "/Friend.plj", friendProject, 3, songB, 90, true, {copy(1), copy(2), copy(3)}, {}},
        {"the first song over it again, no other project names the replaced copy: it goes", dir + "/Friend.plj",
         friendProject, 2, songA, 70, true, {copy(1), copy(2)}, [&] { QFile::remove(againProject); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.before) row.before();
        lvtest::MessageRecorder boxes(answerYes);
        ASSERT_TRUE(w.openPortableProject(row.plj));
        const QStringList asked = questions(boxes);
        ASSERT_EQ(asked.size(), row.asked ? 1 : 0) << asked.join("\n").toStdString();
        if (row.asked) EXPECT_TRUE(asked[0].contains(row.project) && !asked[0].contains("Audio File"));
        EXPECT_EQ(w.getProjectPath(), row.project);
        EXPECT_EQ(ProjectAudioOf(row.project).path.toStdString(), copy(row.audio).toStdString());
        EXPECT_EQ(lvtest::ReadFileBytes(copy(row.audio)), row.song);
        EXPECT_EQ(lvtest::ReadFileBytes(w.getWorkFiles().GetWorkFilePath()), row.song) << "it plays its own song";
        EXPECT_DOUBLE_EQ(w.getTempoPercent(), row.tempo);
        QStringList copies;
        for (const QString& name : QDir(projectFolder).entryList({"*.wav"}, QDir::Files)) copies << projectFolder + "/" + name;
        EXPECT_EQ(copies, row.copies);
        // The user's project plays its own song, whatever was unpacked.
        EXPECT_EQ(lvtest::ReadFileBytes(myCopy), mySong);
    }
    lvtest::MessageRecorder quiet;
    ASSERT_TRUE(w.openFileByType(mine));
    EXPECT_EQ(lvtest::ReadFileBytes(w.getWorkFiles().GetWorkFilePath()), mySong);
    EXPECT_EQ(w.getChart()->GetLoopCount(), 2);
}

// Another program: unpacks LV_UNPACK_PLJ over an earlier unpack (the
// question answered Yes), killed at the step LV_KILL_AT names (the write
// hook) or by strace around it. With LV_UNPACK_FIRST it makes that earlier
// unpack itself first (so the copy it replaces is its own).
TEST_F(Portable, KilledUnpackChild)
{
    const QString path = qEnvironmentVariable("LV_UNPACK_PLJ");
    if (path.isEmpty()) GTEST_SKIP() << "run by AnUnpackKilledAtAnyStepLeavesTheProjectWithItsOwnAudio";
    gsettings->setValue("Lorvane 5/ProjectFilePath", qEnvironmentVariable("LV_UNPACK_PROJECTS"));
    const QStringList at = qEnvironmentVariable("LV_KILL_AT").split('|');
    if (at.size() == 2)
        AtomicFile::setFaultInjector([step = at[0].toInt(), target = at[1]](FileWriteStep s, const QString& file) {
            if (int(s) == step && file == target) ::raise(SIGKILL);
            return 0;
        });
    lvtest::MessageRecorder boxes(answerYes);
    const QString first = qEnvironmentVariable("LV_UNPACK_FIRST");
    if (!first.isEmpty()) ASSERT_TRUE(window().openPortableProject(first));
    window().openPortableProject(path);
    AtomicFile::setFaultInjector({});
    printf("NOT KILLED\n");
}

TEST_F(Portable, AnUnpackKilledAtAnyStepLeavesTheProjectWithItsOwnAudio)
{
    if (lvtest::KilledAtSystemCall("unlink", "/").isEmpty())
        GTEST_SKIP() << "strace is not installed (tools/packages.sh installs it)";
    const QString first = lvtest::MakeTempDir("first"), second = lvtest::MakeTempDir("second");
    ASSERT_TRUE(lvtest::MakeSox(first + "/song.wav", {"synth", "3", "square", "220", "vol", "0.3"}));
    ASSERT_TRUE(lvtest::MakeSox(second + "/song.wav", {"synth", "3", "sawtooth", "330", "vol", "0.3"}));
    const QByteArray song1 = lvtest::ReadFileBytes(first + "/song.wav"), song2 = lvtest::ReadFileBytes(second + "/song.wav");
    const QByteArray saved = lvtest::ReadFileBytes(saveProject("Packed.lvp"));
    const QByteArray text1 = atTempo(saved, 8000), text2 = atTempo(saved, 9000);
    enum Kill { AudioWrite, TextCreate, TextRename, OldCopyRemoved };
    const struct {
        const char* when;
        Kill kill;
        bool second;  // the project on disk is the second one (else the first)
    } rows[] = {
        {"while the audio is written", AudioWrite, false},
        {"once the audio has its name, before the project text is written", TextCreate, false},
        {"between the audio's rename and the project text's (strace)", TextRename, false},
        // Only a copy the window wrote itself goes: the child unpacks the
        // first project too.
        {"after the project text's rename, before the replaced copy goes to the Trash (strace)", OldCopyRemoved, true},
    };
    std::vector<QString> unpacked;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        // Two portable projects of one name whose audio has one name; the first unpacked.
        const QString name = QString("Take %1").arg(int(row.kill));
        const QByteArray audioName = (name + "-Copy000001.wav").toUtf8();
        writeFile(first + "/" + name + ".plj", plj(audioName, text1.size(), text1, song1));
        writeFile(second + "/" + name + ".plj", plj(audioName, text2.size(), text2, song2));
        const QString project = projectFolder + "/" + name + ".lvp", firstAudio = projectFolder + "/" + audioName;
        if (row.kill != OldCopyRemoved) {
            ASSERT_TRUE(window().openPortableProject(first + "/" + name + ".plj"));
            ASSERT_EQ(ProjectAudioOf(project).path, firstAudio);
        }
        const QByteArray firstText = lvtest::ReadFileBytes(project);

        QStringList command = {QCoreApplication::applicationFilePath(), "--gtest_filter=Portable.KilledUnpackChild"};
        QStringList env = {"LV_UNPACK_PLJ=" + second + "/" + name + ".plj", "LV_UNPACK_PROJECTS=" + projectFolder,
                           "LV_TEST_HOME=" + lvtest::MakeTempDir("killed home")};
        if (row.kill == AudioWrite) env << QString("LV_KILL_AT=%1|%2").arg(int(FileWriteStep::Write)).arg(firstAudio);
        if (row.kill == TextCreate) env << QString("LV_KILL_AT=%1|%2").arg(int(FileWriteStep::Create)).arg(project);
        if (row.kill == TextRename) command = lvtest::KilledAtSystemCall("rename,renameat,renameat2", project) + command;
        if (row.kill == OldCopyRemoved) {
            command = lvtest::KilledAtSystemCall("rename,renameat,renameat2", firstAudio) + command;
            env << "LV_UNPACK_FIRST=" + first + "/" + name + ".plj";
        }
        const lvtest::ProcessResult killed = lvtest::Run(command[0], command.mid(1), 240000, env);
        EXPECT_TRUE(killed.crashed && killed.signal == SIGKILL) << killed.out.toStdString() << killed.err.toStdString();
        ASSERT_FALSE(killed.out.contains("NOT KILLED")) << killed.out.toStdString();

        // The project on disk and the audio it names belong together.
        const NamedAudio now = ProjectAudioOf(project);
        if (row.second) {
            EXPECT_TRUE(lvtest::ReadFileBytes(project).contains("\nmaster_tempo 9000\n"));
            EXPECT_NE(now.path, firstAudio);
            EXPECT_EQ(lvtest::ReadFileBytes(now.path), song2);
        } else {
            EXPECT_EQ(lvtest::ReadFileBytes(project), firstText);
            EXPECT_EQ(now.path, firstAudio);
            EXPECT_EQ(lvtest::ReadFileBytes(firstAudio), song1);
        }
        unpacked.push_back(project);
    }

    // The next start sweeps what the killed unpacks left; each project opens
    // with the song it was unpacked with.
    gsettings->sync();
    closeWindow();
    openWindow("portable after kills", 4);
    EXPECT_EQ(QDir(projectFolder).entryList({".lvsave-*"}, QDir::Files | QDir::Hidden), QStringList());
    for (size_t i = 0; i < unpacked.size(); ++i) {
        SCOPED_TRACE(rows[i].when);
        lvtest::MessageRecorder quiet;
        ASSERT_TRUE(window().openFileByType(unpacked[i]));
        EXPECT_DOUBLE_EQ(window().getTempoPercent(), rows[i].second ? 90 : 80);
        EXPECT_EQ(lvtest::ReadFileBytes(window().getWorkFiles().GetWorkFilePath()), rows[i].second ? song2 : song1);
    }
}

// Audio that another program removes while the project is being unpacked
// (before the project text takes its place, or after): the unpack says so,
// and what is on the disk now, and is no success; a project that was not
// yet in place never appears.
TEST_F(Portable, AnUnpackWhoseAudioIsGoneIsNoSuccess)
{
    const QString project = saveProject("Vanishing.lvp");
    const QString packed = lvtest::MakeTempDir("packed") + "/Vanishing.plj";
    ASSERT_TRUE(window().savePortableProject(project, packed, true));
    const QString target = projectFolder + "/Vanishing.lvp";
    const QString audio = projectFolder + "/" + QFileInfo(ProjectAudioOf(project).path).fileName();
    const struct {
        const char* when;
        FileWriteStep step;
        bool projectThere;
        const char* told;  // what the message says of the project file
    } rows[] = {{"as the project text is made", FileWriteStep::Create, false,
                 "The project was not opened. No Lorvane Project File was written:\n\n   "},
                {"as the project text takes its place", FileWriteStep::Rename, true,
                 "The project was not opened. Its Lorvane Project File was written, and names that missing Audio "
                 "file:\n\n   "}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        QFile::remove(target);
        AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
            if (step == row.step && path == target) QFile::remove(audio);
            return 0;
        });
        messages->clear();
        const QString playing = window().getWorkFiles().GetWorkFilePath();
        EXPECT_FALSE(window().openPortableProject(packed));
        AtomicFile::setFaultInjector({});
        ASSERT_EQ(messages->requests().size(), 1u);
        const QString text = messages->requests()[0].text;
        EXPECT_TRUE(text.contains("The Audio file was removed")) << text.toStdString();
        EXPECT_TRUE(text.contains(audio)) << text.toStdString();
        EXPECT_TRUE(text.contains(row.told + target)) << text.toStdString();
        EXPECT_EQ(QFileInfo::exists(target), row.projectThere);
        EXPECT_EQ(window().getWorkFiles().GetWorkFilePath(), playing) << "the song that was open stays";
    }
    // As it says: opened again, the portable project is unpacked anew.
    messages->clear();
    {
        lvtest::MessageRecorder yes(answerYes);
        ASSERT_TRUE(window().openPortableProject(packed));
    }
    EXPECT_EQ(window().getProjectPath(), target);
    EXPECT_EQ(lvtest::ReadFileBytes(ProjectAudioOf(target).path), lvtest::ReadFileBytes(ProjectAudioOf(project).path));
}

// An unpack whose project cannot take its place removes the audio it wrote,
// and only that very file: when another program has written into it, or
// removed it and made a file of its own under that name meanwhile, that
// file stays.
TEST_F(Portable, AFailedUnpackRemovesOnlyTheAudioItWrote)
{
    const QString project = saveProject("Failing.lvp");
    const QString packed = lvtest::MakeTempDir("packed") + "/Failing.plj";
    ASSERT_TRUE(window().savePortableProject(project, packed, true));
    // Unpacked into a Project folder without the saved project's copy.
    projectFolder = lvtest::MakeTempDir("unpacked");
    gsettings->setValue("Lorvane 5/ProjectFilePath", projectFolder);
    const QString target = projectFolder + "/Failing.lvp";
    const QString audio = projectFolder + "/" + QFileInfo(ProjectAudioOf(project).path).fileName();
    const struct {
        const char* what;
        bool madeAnew;  // removed, and a new file made under its name (else written into)
    } rows[] = {{"written into by another program", false}, {"removed, and made anew by another program", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
            if (step != FileWriteStep::Rename || path != target) return 0;
            if (row.madeAnew) QFile::remove(audio);
            writeFile(audio, "theirs");
            return EACCES;
        });
        messages->clear();
        EXPECT_FALSE(window().openPortableProject(packed));
        AtomicFile::setFaultInjector({});
        ASSERT_EQ(messages->requests().size(), 1u);
        EXPECT_TRUE(messages->requests()[0].text.contains(target)) << messages->requests()[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(lvtest::ReadFileBytes(audio), QByteArray("theirs"));
        QFile::remove(audio);
    }
    // Without the other program, the failed unpack leaves nothing behind.
    AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
        return step == FileWriteStep::Rename && path == target ? EACCES : 0;
    });
    messages->clear();
    EXPECT_FALSE(window().openPortableProject(packed));
    AtomicFile::setFaultInjector({});
    EXPECT_FALSE(QFileInfo::exists(audio));
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A portable project whose audio name (a copy's, numbered near the last
// number) is taken in the Project folder: the audio takes the next free
// number, on from the first once the last is passed.
TEST_F(Portable, CopyNumbersGoOnFromTheFirstPastTheLast)
{
    const QString project = saveProject("Numbers.lvp");
    const QByteArray text = lvtest::ReadFileBytes(project);
    const QByteArray audio = lvtest::ReadFileBytes(ProjectAudioOf(project).path);
    const QString dir = lvtest::MakeTempDir("numbers");
    const struct {
        int stored;
        std::vector<int> taken;
        int unpacked;
    } rows[] = {{999999, {999999}, 1}, {999999, {999999, 1, 2}, 3}, {999998, {999998, 999999}, 1},
                {999998, {999998}, 999999}};
    int n = 0;
    for (const auto& row : rows) {
        const QString song = QString("Wrap%1").arg(++n);
        SCOPED_TRACE(song.toStdString());
        for (const int taken : row.taken) writeFile(projectFolder + "/" + AudioCopyFileName(song, taken), "theirs");
        const QString portablePath = dir + "/" + song + ".plj";
        writeFile(portablePath, plj(AudioCopyFileName(song, row.stored).toUtf8(), text.size(), text, audio));
        messages->clear();
        ASSERT_TRUE(window().openFileByType(portablePath));
        const QString unpacked = projectFolder + "/" + AudioCopyFileName(song, row.unpacked);
        EXPECT_EQ(ProjectAudioOf(projectFolder + "/" + song + ".lvp").path.toStdString(), unpacked.toStdString());
        EXPECT_EQ(lvtest::ReadFileBytes(unpacked), audio);
        for (const int taken : row.taken)
            EXPECT_EQ(lvtest::ReadFileBytes(projectFolder + "/" + AudioCopyFileName(song, taken)), QByteArray("theirs"));
    }
}

TEST_F(Portable, HostileFilesAreRefusedAndWriteNothing)
{
    const QByteArray text = "lorvane_project_version 5\n\naudio_file_path \"/x/a.wav\"\n\n";
    const QByteArray longName(300, 'n');
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"name with folders up", plj("../../.bashrc", text.size(), text, "AUDIO")},
        {"absolute name", plj("/etc/x", text.size(), text, "AUDIO")},
        {"no end to the name", plj(longName, text.size(), text, "AUDIO")},
        {"empty name", plj("", text.size(), text, "AUDIO")},
        {"size -1", plj("a.wav", -1, text, "AUDIO")},
        {"size 0", plj("a.wav", 0, text, "AUDIO")},
        {"size beyond the file", plj("a.wav", text.size() + 100, text, "")},
        {"size 2^31-1", plj("a.wav", 2147483647, text, "AUDIO")},
        {"truncated after 100 bytes", plj("a.wav", text.size(), text, "AUDIO").left(100)},
        {"no audio path in the project", plj("a.wav", 8, "volume 5", "AUDIO")},
    };
    const QString dir = lvtest::MakeTempDir("hostile");
    const QString outside = QDir(lvtest::HomeDir()).absolutePath();
    const QStringList homeBefore = filesBelow(outside);
    for (const auto& row : rows) {
        const QString path = dir + "/evil.plj";
        writeFile(path, row.bytes);
        messages->clear();
        EXPECT_FALSE(window().openPortableProject(path)) << row.what;
        ASSERT_EQ(messages->requests().size(), 1u) << row.what;
        EXPECT_TRUE(filesBelow(projectFolder).isEmpty()) << row.what;
    }
    QStringList homeAfter = filesBelow(outside);
    homeAfter.removeAll("tmp/" + QFileInfo(dir).fileName() + "/evil.plj");
    for (const QString& f : homeAfter) EXPECT_TRUE(homeBefore.contains(f) || f.contains("/logs/")) << f.toStdString();
    EXPECT_FALSE(QFile::exists(outside + "/.bashrc"));
}

TEST_F(Portable, BatchExportOfAFolder)
{
    const QString project = saveProject("Blues.lvp");
    const QString folder = lvtest::MakeTempDir("batch"), out = lvtest::MakeTempDir("batchout");
    for (const char* name : {"Blues.lvp", "Intro.lvp", "Intro.take2.lvp"}) QFile::copy(project, folder + "/" + name);
    writeFile(folder + "/notes.txt", "not a project");
    QDir(folder).mkdir("sub.lvp");
    messages->clear();
    window().exportProjectsToPortable(folder, out);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({"Blues.plj", "Intro.plj", "Intro.take2.plj"}));
    ASSERT_EQ(messages->requests().size(), 1u) << "one summary at the end";
    EXPECT_TRUE(messages->requests()[0].text.startsWith("3 of 3 projects were exported"));
}

// Portable files whose contents point elsewhere: a second audio line naming
// another local file, an audio name holding a double quote, tab or line
// break, an audio name equal to the unpacked project's (or the portable
// file's own) name. Each opens its own audio, and nothing is lost.
TEST_F(Portable, UnpackedProjectsNameTheirOwnAudioOnly)
{
    const QString project = saveProject("Own audio.lvp");
    QString audio;
    ASSERT_TRUE(ReadProjectAudioPath(project, &audio));
    const QByteArray wav = lvtest::ReadFileBytes(audio);
    const QString other = lvtest::MakeTempDir("other") + "/private.wav";
    writeFile(other, wav);
    const QByteArray text = lvtest::ReadFileBytes(project).replace(
        "\n\nmaster_pitch", "\n\naudio_file_path \"" + other.toUtf8() + "\"\n\nmaster_pitch");
    ASSERT_EQ(text.count("audio_file_path"), 2);
    const struct {
        QByteArray storedName;
        QString pljName;
        QString unpackedAudio;
    } rows[] = {
        {"own.wav", "Dup.plj", "own.wav"},
        {"Song (from \"Film\").wav", "Quote.plj", "Song (from 'Film').wav"},
        {"Tab\there\r\n.wav", "Breaks.plj", "Tab here  .wav"},
        {"Named.lvp", "Named.plj", "Named-Audio.wav"},
        {"named.PLJ", "Named.plj", "named-Audio.wav"},
    };
    for (const auto& row : rows) {
        const QString dir = lvtest::MakeTempDir("plj");
        const QString path = dir + "/" + row.pljName;
        writeFile(path, plj(row.storedName, text.size(), text, wav));
        messages->clear();
        ASSERT_TRUE(window().openPortableProject(path)) << row.storedName.constData();
        for (const MessageRequest& r : messages->requests())  // the key finder is not installed beside the tests
            EXPECT_TRUE(r.text.startsWith("Couldn't find KeyFinder")) << row.storedName.constData() << ": "
                                                                      << r.text.toStdString();
        const QString unpackedProject = projectFolder + "/" + QFileInfo(path).completeBaseName() + ".lvp";
        const QString unpackedAudio = projectFolder + "/" + row.unpackedAudio;
        EXPECT_EQ(window().getProjectPath(), unpackedProject);
        EXPECT_EQ(window().getWorkFiles().GetSourceFilePath().toStdString(), unpackedAudio.toStdString())
            << row.storedName.constData();
        EXPECT_EQ(lvtest::ReadFileBytes(unpackedAudio), wav) << "the audio is kept whole";
        const QByteArray written = lvtest::ReadFileBytes(unpackedProject);
        EXPECT_EQ(written.count("audio_file_path"), 1) << written.left(200).constData();
        EXPECT_FALSE(written.contains(other.toUtf8()));
        EXPECT_EQ(lvtest::ReadFileBytes(path).size(), portable::kHeaderBytes + text.size() + wav.size())
            << "the portable file is not written over";
        for (const QString& f : QDir(projectFolder).entryList(QDir::Files)) QFile::remove(projectFolder + "/" + f);
    }
}

// Run in a child (under a file-size limit, so that a fault fills no disk):
// the batch export of a folder whose projects name /dev/zero, a FIFO and a
// real song as their audio; prints the messages and the files written.
TEST_F(Portable, BatchExportChild)
{
    const QString folder = qEnvironmentVariable("LV_BATCH_FOLDER"), out = qEnvironmentVariable("LV_BATCH_OUT");
    if (folder.isEmpty()) GTEST_SKIP() << "run by BatchExportReadsRegularFilesOnly";
    messages->clear();
    window().exportProjectsToPortable(folder, out);
    for (const MessageRequest& r : messages->requests()) printf("BOX %s\n", qPrintable(QString(r.text).replace('\n', ' ')));
    printf("FILES %s\n", qPrintable(QDir(out).entryList(QDir::Files | QDir::System | QDir::Hidden).join(',')));
    fflush(stdout);
}

TEST_F(Portable, BatchExportReadsRegularFilesOnly)
{
    const QString project = saveProject("Good.lvp");
    const QString folder = lvtest::MakeTempDir("hostilebatch"), out = lvtest::MakeTempDir("hostileout");
    const QString fifo = folder + "/pipe.wav";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString audio;
    ASSERT_TRUE(ReadProjectAudioPath(project, &audio));
    const QByteArray text = lvtest::ReadFileBytes(project);
    QFile::copy(project, folder + "/Good.lvp");
    for (const auto& [name, target] : {std::pair{"Zero.lvp", QString("/dev/zero")}, std::pair{"Fifo.lvp", fifo}})
        writeFile(folder + "/" + name, QByteArray(text).replace(audio.toUtf8(), target.toUtf8()));
    const lvtest::ProcessResult child =
        lvtest::Run("prlimit", {"--fsize=" + QString::number(64 * 1024 * 1024), "--", QCoreApplication::applicationFilePath(),
                                "--gtest_filter=Portable.BatchExportChild"},
                    120000, {"LV_BATCH_FOLDER=" + folder, "LV_BATCH_OUT=" + out});
    ASSERT_FALSE(child.crashed) << child.err.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.out.toStdString();
    const QString said = QString::fromUtf8(child.out);
    EXPECT_TRUE(said.contains("BOX The Audio file is not a regular file, and was not read:     /dev/zero\n"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("BOX The Audio file is not a regular file, and was not read:     " + fifo + "\n"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("BOX 1 of 3 projects were exported")) << said.toStdString();
    EXPECT_TRUE(said.contains("FILES Good.plj\n")) << "nothing else is left in the export folder: " << said.toStdString();
}
