// File types, the numbered working series, and the clearing of the Temp
// folder by the last running program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>


#include "configuration.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "mediafixtures.h"
#include "runninginstances.h"
#include "testsupport.h"
#include "workfiles.h"

namespace {

// Tests how CFilePath splits paths and tells file types apart, how CWorkFiles and
// CWorkFileVersions name numbered WAV files in the Temp folder, and how Clear and the instance
// locks decide which files get removed. The WorkFilesTest fixture sets the program up and empties
// the Temp folder before each test, so TempFiles sees only what the test made. Instance tests
// start a helper binary. Each helper holds a lock file in Temp and prints "ready <first series
// path>". When it gets "close" it shuts down, and the last one to close clears what the program
// made.
void Touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

TEST(FilePath, NamePartsFollowTheLastSlashAndDot)
{
    struct Case {
        const char* path;
        const char* suffix;
        const char* base;
        const char* file;
    };
    // The suffix comes after the last dot and is lowercased, and the base and file name come after
    // the last slash, each found on its own. So "D:/my.tunes/Track" gives suffix "tunes/track", a
    // path with no dot gives "(unknown)" for suffix and base, and "Track.mp3" with no slash gives
    // "(unknown)" for base and file name.
    const Case cases[] = {
        {"D:/Tunes/Track.MP3", "mp3", "Track", "Track.MP3"},
        {"D:/Tunes/Track", "(unknown)", "(unknown)", "Track"},
        {"D:/my.tunes/Track", "tunes/track", "Track", "Track"},
        {"D:/Tunes/.mp3", "mp3", "", ".mp3"},
        {"Track.mp3", "mp3", "(unknown)", "(unknown)"},
        {"D:\\Tunes\\Track.mp3", "mp3", "Track", "Track.mp3"},
        {"/home/jö/Grüße ‘x’.FLAC", "flac", "Grüße ‘x’", "Grüße ‘x’.FLAC"},
    };
    for (const Case& c : cases) {
        const CFilePath p(QString::fromUtf8(c.path));
        EXPECT_EQ(p.GetSuffix(), QString::fromUtf8(c.suffix)) << c.path;
        EXPECT_EQ(p.GetBaseName(), QString::fromUtf8(c.base)) << c.path;
        EXPECT_EQ(p.GetFileName(), QString::fromUtf8(c.file)) << c.path;
        // Backslashes are stored as forward slashes, which is why the Windows-style case splits
        // like the others.
        EXPECT_FALSE(p.GetPath().contains('\\'));
        EXPECT_EQ(p.GetLength(), p.GetPath().length());
    }
}

TEST(FilePath, TypeTestsIgnoreCase)
{
    struct Case {
        const char* path;
        bool audio, video, wav, project;
    };
    // Several rows share one file: "mp2" counts as both audio and video, "mpeg" as neither, and a
    // WAV file also counts as audio.
    const Case cases[] = {
        {"/a/TRACK.FLAC", true, false, false, false}, {"/a/x.mp2", true, true, false, false},
        {"/a/x.mpeg", false, false, false, false},    {"/a/x.mkv", false, true, false, false},
        {"/a/x.AC3", true, false, false, false},      {"/a/x.Wav", true, false, true, false},
        {"/a/x.mid", true, false, false, false},      {"/a/x.wmv", false, true, false, false},
        {"/a/TRACK.LVP", false, false, false, true},  {"/a/x.txt", false, false, false, false},
    };
    for (const Case& c : cases) {
        const CFilePath p(c.path);
        EXPECT_EQ(p.IsAudioFile(), c.audio) << c.path;
        EXPECT_EQ(p.IsVideoFile(), c.video) << c.path;
        EXPECT_EQ(p.IsWavFile(), c.wav) << c.path;
        EXPECT_EQ(p.IsProjectFile(), c.project) << c.path;
    }
    EXPECT_TRUE(CFilePath("/a/b.lpl").IsPlaylistFile());
    EXPECT_TRUE(CFilePath("/a/b.WPL").IsWplFile());
    EXPECT_TRUE(CFilePath("/a/b.itl").IsItlFile());
    EXPECT_TRUE(CFilePath("/a/b.xml").IsXmlFile());
}

class WorkFilesTest : public ::testing::Test {
protected:
    // The program is set up before the Temp setting is read. The folder is then removed and made
    // again, so every test starts with it empty.
    void SetUp() override
    {
        projecttest::InitProgramOnce();
        temp = GetFolderSetting("Temp");
        QDir(temp).removeRecursively();
        QDir().mkpath(temp);
    }
    // Only files are listed, sorted by name with case counted, so the expected lists are in that
    // order.
    QStringList TempFiles() const { return QDir(temp).entryList(QDir::Files, QDir::Name); }
    QString temp;
};

TEST_F(WorkFilesTest, SeriesNumbersAreNeverReusedAndClearTakesOnlyTheSeries)
{
    CWorkFiles files;
    const QString first = files.StartVersions(temp);
    // The first name of a series is eight digits, an underscore, six digits, a dot, three digits,
    // then "-000000.wav".
    EXPECT_TRUE(QRegularExpression("/\\d{8}_\\d{6}\\.\\d{3}-000000\\.wav$").match(first).hasMatch()) << first;
    EXPECT_TRUE(files.GetClipboardFilePath().endsWith("-Clipboard.wav"));
    // The clipboard file shares the series base, so clearing the series also reaches it.
    EXPECT_EQ(files.GetClipboardFilePath(), files.GetVersions().GetBase() + "-Clipboard.wav");
    Touch(first);
    QStringList made{first};
    for (int n = 1; n <= 3; ++n) {
        const QString path = files.NewVersionFilePath();
        // Later numbers count up from 1 with six-digit padding, so n = 2 gives a name ending in
        // "-000002.wav".
        EXPECT_TRUE(path.endsWith(QString::asprintf("-%06d.wav", n))) << path;
        Touch(path);
        made << path;
    }
    Touch(files.GetClipboardFilePath());
    // "a.wav" is not part of the series and must outlive Clear(false).
    Touch(temp + "/a.wav");

    // A second series in the same folder never takes the first one's names.
    CWorkFileVersions other;
    const QString otherFirst = other.Start(temp);
    EXPECT_FALSE(made.contains(otherFirst));
    other.Clear();

    files.SetAudioFilePath("/m/song.wav");
    EXPECT_TRUE(files.IsLoaded());
    // Clear(false) unloads the song and deletes the series files and the clipboard file, but no
    // others.
    files.Clear(false);
    EXPECT_FALSE(files.IsLoaded());
    EXPECT_EQ(TempFiles(), QStringList{"a.wav"});
    // With no series running, NewVersionFilePath returns an empty path.
    EXPECT_TRUE(files.NewVersionFilePath().isEmpty());  // no series, no file name
}

TEST_F(WorkFilesTest, LastInstancePurgesOnlyWhatTheProgramMade)
{
    CWorkFiles files;
    Touch(files.StartVersions(temp));
    // Left over by a window that crashed: recorded as made by the program.
    const QString stale = temp + "/20200101_000000.000-000004.wav";
    Touch(stale);
    // The stale file is recorded as made by the program, so the purge treats it like the series
    // files even though no live series owns it.
    MarkTempFileMade(stale);
    for (const char* name : {"Untitled.wav", "temp.lpl", "a.wav", "x.tmp", "README"}) Touch(temp + "/" + name);
    // Clear(true) removes both the running series and the recorded stale file. Unrecorded files
    // such as "Untitled.wav" and "x.tmp" remain.
    files.Clear(true);  // no other program holds a lock in this Temp folder
    // With case counted, "README" and "Untitled.wav" sort before the lowercase names.
    EXPECT_EQ(TempFiles(), QStringList({"README", "Untitled.wav", "a.wav", "temp.lpl", "x.tmp"}));
}

// A running program counts while it holds its lock, whatever its file is
// called; the lock of a killed program is stale and taken over.
TEST_F(WorkFilesTest, RunningProgramsAreKnownByTheirLocks)
{
    const QString helper = lvtest::BinaryDir() + "/project/tests/instance/lv_instancehelper";
    // The helper runs under a different file name, to show that only the lock counts and not what
    // the program is called.
    const QString renamed = lvtest::MakeTempDir("renamed") + "/practice-tool";
    ASSERT_TRUE(QFile::copy(helper, renamed));
    // The copy gets the helper's permissions so that it stays executable.
    ASSERT_TRUE(QFile::setPermissions(renamed, QFile::permissions(helper)));
    // Lock files are told apart from work files by this name pattern.
    auto locks = [this] { return TempFiles().filter(QRegularExpression("^lorvane5-.*\\.instance$")); };
    EXPECT_EQ(CountOtherLiveInstances(temp), 0);

    QProcess program;
    program.start(renamed, QStringList());
    // The helper writes output only after taking its lock, so this wait means the lock is in
    // place.
    ASSERT_TRUE(program.waitForReadyRead(20000));
    EXPECT_EQ(locks().size(), 1);
    EXPECT_EQ(CountOtherLiveInstances(temp), 1);

    program.kill();
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(locks().size(), 1) << "a killed program leaves its lock";
    // Counting finds that the lock's owner is dead, so it is not counted.
    EXPECT_EQ(CountOtherLiveInstances(temp), 0);
    // The counting call itself removes the stale lock file.
    EXPECT_TRUE(locks().isEmpty()) << "the stale lock was taken over";
}

// Two program windows share the Temp folder: closing one leaves the other's
// working files; closing the last one clears what the program made.
TEST_F(WorkFilesTest, ClosingOneOfTwoInstancesKeepsTheOthersFiles)
{
    const QString helper = lvtest::BinaryDir() + "/project/tests/instance/lv_instancehelper";
    ASSERT_TRUE(QFileInfo(helper).isExecutable()) << helper;
    Touch(temp + "/mine.txt");
    QProcess a, b;
    QString firstA, firstB;
    // Two helpers are started one after the other. Each reports the first file of its series after
    // "ready ".
    for (auto [p, first] : {std::pair{&a, &firstA}, std::pair{&b, &firstB}}) {
        p->start(helper, QStringList());
        ASSERT_TRUE(p->waitForReadyRead(20000));
        const QString line = QString::fromUtf8(p->readLine()).trimmed();
        ASSERT_TRUE(line.startsWith("ready ")) << line;
        *first = line.mid(6);
    }
    // The first 19 characters of the name are the series prefix before "-000000". For example,
    // "20200101_000000.000-000004.wav" gives "20200101_000000.000".
    const QString seriesA = QFileInfo(firstA).fileName().left(19);
    const QString seriesB = QFileInfo(firstB).fileName().left(19);
    // Distinct prefixes prove the two windows run separate series in the same folder.
    ASSERT_NE(seriesA, seriesB);

    a.write("close\n");
    ASSERT_TRUE(a.waitForFinished(20000));
    QStringList left = TempFiles();
    EXPECT_EQ(left.filter(seriesA).size(), 0) << left;
    // Closing A while B still runs removes only A's series.
    EXPECT_EQ(left.filter(seriesB).size(), 3) << left;  // 000000, 000001 and the clipboard

    b.write("close\n");
    ASSERT_TRUE(b.waitForFinished(20000));
    left = TempFiles();
    // After the last close, only the unrelated file is left, so B's series and both lock files are
    // gone.
    EXPECT_EQ(left, QStringList{"mine.txt"});
}

}  // namespace
