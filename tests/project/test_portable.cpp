// Portable projects through the real window: a saved project with real audio
// packed and unpacked into another Project folder (text equal but for the
// audio path, audio byte-identical, loops back); hostile ".plj" files made by
// the test refused with nothing written; the batch export of a folder.
#include "../mainwindow/windowfixture.h"

#include <QDir>
#include <QtEndian>

#include <sys/stat.h>

#include "atomicfile.h"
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
    // Saves the open song with two loops as a project in its own folder.
    QString saveProject(const QString& name)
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
        const QString path = lvtest::MakeTempDir("saved") + "/" + name;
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

    // Both targets there now: one question names both; No leaves them alone.
    lvtest::MessageRecorder no([](const MessageRequest& r) {
        MessageAnswer a;
        a.button = r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
        return a;
    });
    writeFile(unpackedAudio, "mine");
    EXPECT_FALSE(window().openPortableProject(packed));
    ASSERT_EQ(no.requests().size(), 1u);
    EXPECT_TRUE(no.requests()[0].text.contains("already exist with the given names"));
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
    EXPECT_EQ(named, projectFolder + "/" + QFileInfo(audio).completeBaseName() + "-2.wav");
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
