// Replacing a file: a failure at any step (injected, or a real disk that
// fills up) leaves the old file as it was and no temporary file behind, and
// the failure names its cause; a success keeps links and access rights.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <vector>
#include <sys/stat.h>

#include "atomicfile.h"
#include "heldtemporary.h"
#include "smalldisk.h"
#include "testsupport.h"
#include "writefailure.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every entry of the folder: no temporary file may stay behind.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct Injected {
    FileWriteStep step;
    int error;
};

class InjectedFailure : public ::testing::TestWithParam<Injected> {
protected:
    void TearDown() override { AtomicFile::setFaultInjector({}); }
};

TEST_P(InjectedFailure, LeavesTheOldFileAndNoTemporary)
{
    const Injected row = GetParam();
    const QString dir = lvtest::MakeTempDir("inject");
    const QString path = dir + "/Song.lvp";
    put(path, "version 5.0\nthe old project\n");
    // Small, large (written past the buffer) and copied contents.
    for (const int size : {40, 3 << 20}) {
        SCOPED_TRACE(size);
        AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& target) {
            return step == row.step && target == path ? row.error : 0;
        });
        FileWriteFailure failure;
        EXPECT_FALSE(WriteFileAtomically(path, QByteArray(size, 'n'), &failure));
        EXPECT_EQ(failure.step, row.step);
        EXPECT_EQ(failure.error, row.error);
        EXPECT_EQ(failure.path, path);
        EXPECT_EQ(bytesOf(path), QByteArray("version 5.0\nthe old project\n"));
        EXPECT_EQ(entries(dir), QStringList{"Song.lvp"});

        const QString source = dir + "/source.wav";
        put(source, QByteArray(size, 'w'));
        EXPECT_FALSE(CopyFileAtomically(source, path, &failure));
        EXPECT_EQ(failure.step, row.step);
        EXPECT_EQ(bytesOf(path), QByteArray("version 5.0\nthe old project\n"));
        QFile::remove(source);
        EXPECT_EQ(entries(dir), QStringList{"Song.lvp"});

        // The same write without the fault replaces the file.
        AtomicFile::setFaultInjector({});
        ASSERT_TRUE(WriteFileAtomically(path, QByteArray(size, 'n')));
        EXPECT_EQ(bytesOf(path), QByteArray(size, 'n'));
        put(path, "version 5.0\nthe old project\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, InjectedFailure,
                         ::testing::Values(Injected{FileWriteStep::Create, ENOSPC},
                                           Injected{FileWriteStep::Create, EACCES},
                                           Injected{FileWriteStep::Write, ENOSPC},
                                           Injected{FileWriteStep::Write, EIO},
                                           Injected{FileWriteStep::Flush, ENOSPC},
                                           Injected{FileWriteStep::Flush, EDQUOT},
                                           Injected{FileWriteStep::Close, EIO},
                                           Injected{FileWriteStep::Rename, EACCES},
                                           Injected{FileWriteStep::Rename, EXDEV}));

// A later write fails after earlier ones reached the disk (the disk fills
// up half-way through a large file).
TEST(AtomicFile, FailureHalfWayThroughKeepsTheOldFile)
{
    const QString dir = lvtest::MakeTempDir("halfway");
    const QString path = dir + "/Take.wav";
    put(path, "old audio");
    int writes = 0;
    AtomicFile::setFaultInjector([&](FileWriteStep step, const QString&) {
        return step == FileWriteStep::Write && ++writes == 3 ? ENOSPC : 0;
    });
    AtomicFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    bool ok = true;
    for (int i = 0; i < 8 && ok; ++i) ok = file.write(QByteArray(1 << 20, char('a' + i))) == (1 << 20);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(file.commit());
    AtomicFile::setFaultInjector({});
    EXPECT_EQ(file.failure().step, FileWriteStep::Write);
    EXPECT_TRUE(IsDiskFull(file.failure()));
    EXPECT_EQ(bytesOf(path), QByteArray("old audio"));
    EXPECT_EQ(entries(dir), QStringList{"Take.wav"});
}

TEST(AtomicFile, CancelledAndUncommittedWritesLeaveNothing)
{
    const QString dir = lvtest::MakeTempDir("cancel");
    const QString path = dir + "/List.lpl";
    put(path, "old");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
        ASSERT_TRUE(file.finish());  // complete, but never put in place
    }
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
        file.cancelWriting();
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(bytesOf(path), QByteArray("old"));
    EXPECT_EQ(entries(dir), QStringList{"List.lpl"});
    // A missing source is a failed read, named as such.
    FileWriteFailure failure;
    EXPECT_FALSE(CopyFileAtomically(dir + "/gone.wav", path, &failure));
    EXPECT_EQ(failure.step, FileWriteStep::Read);
    EXPECT_EQ(failure.path, dir + "/gone.wav");
    EXPECT_TRUE(WriteFailureReason(failure).contains("could not be read")) << WriteFailureReason(failure).toStdString();
    EXPECT_EQ(bytesOf(path), QByteArray("old"));
    EXPECT_EQ(entries(dir), QStringList{"List.lpl"});
}

TEST(AtomicFile, KeepsLinksAndAccessRights)
{
    const QString dir = lvtest::MakeTempDir("links");
    const QString real = dir + "/real.csv";
    put(real, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, dir + "/link.csv"));
    ASSERT_TRUE(WriteFileAtomically(dir + "/link.csv", "new"));
    EXPECT_TRUE(QFileInfo(dir + "/link.csv").isSymLink());
    EXPECT_EQ(bytesOf(real), QByteArray("new"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir), QStringList({"link.csv", "real.csv"}));
}

// A name of 255 bytes can be replaced (the temporary name is short); one
// past the file system's limit is refused before anything is written, and
// the reason names the limit.
TEST(AtomicFile, LongNames)
{
    const QString dir = lvtest::MakeTempDir("names");
    const QString longest = dir + "/" + QString(125, QChar(0x00e4)) + "abcd.lvp";  // 250 + 4 + 4 = 258 bytes
    const QString fits = dir + "/" + QString(123, QChar(0x00e4)) + "ab.lvp";       // 246 + 2 + 4 = 252 bytes
    ASSERT_TRUE(WriteFileAtomically(fits, "old"));
    ASSERT_TRUE(WriteFileAtomically(fits, "new"));
    EXPECT_EQ(bytesOf(fits), QByteArray("new"));
    FileWriteFailure failure;
    EXPECT_FALSE(WriteFileAtomically(longest, "x", &failure));
    EXPECT_EQ(failure.error, ENAMETOOLONG);
    const QString reason = WriteFailureReason(failure);
    EXPECT_TRUE(reason.contains("too long")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("at most 255 bytes")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("has 258")) << reason.toStdString();
    EXPECT_FALSE(reason.contains("full")) << reason.toStdString();
    EXPECT_EQ(entries(dir).size(), 1);
}

TEST(AtomicFile, ReasonsNameTheCauseAndTheFolder)
{
    const struct {
        int error;
        const char* words;
    } rows[] = {{ENOSPC, "The disk is full"},   {EDQUOT, "The disk is full"},   {EFBIG, "larger than"},
                {EACCES, "no permission"},      {EPERM, "no permission"},       {EROFS, "read-only"},
                {ENOENT, "does not exist"},     {EIO, "reported an error"},     {ENXIO, "No such device"}};
    for (const auto& row : rows) {
        FileWriteFailure f;
        f.step = FileWriteStep::Write;
        f.error = row.error;
        f.path = "/music/projects/Song.lvp";
        const QString reason = WriteFailureReason(f);
        EXPECT_TRUE(reason.contains(row.words)) << row.error << ": " << reason.toStdString();
        EXPECT_TRUE(reason.contains("/music/projects")) << row.error << ": " << reason.toStdString();
        EXPECT_EQ(IsDiskFull(f), row.error == ENOSPC || row.error == EDQUOT);
    }
}

// What the real disk does: run in a namespace of its own with a tmpfs of
// 64 KiB on the folder, by RealFullDiskKeepsTheOldFile.
// Temporary files beside a save: what a killed writer left (nobody holds it)
// goes with the next save into the folder; one that a running program still
// writes (it holds its lock), and every file of another naming, stay.
TEST(AtomicFile, ASaveRemovesOnlyTheLeftoversNobodyHolds)
{
    const QString dir = lvtest::MakeTempDir("leftovers");
    const QString path = dir + "/Song.lvp";
    std::vector<lvtest::LeftoverRow> rows = {
        {".lvsave-0badf00d.tmp", false, false}, {".lvsave-1234abcd.tmp", true, true},
        {".lvexport-Ab12Cd.wav", false, false}, {".lvexport-Zz99Yy.wav", true, true},
        {".lvpart-deadbeef.mp3", false, false}, {".lvrip-q1W2e3.m4a", false, false},
        {".lvsave-notes.txt", false, true},      {"notes.lvsave-0badf00d.tmp", false, true},
        {".lvsaved-0badf00d.tmp", false, true},  {"x.tmp", false, true},
        {".lvsave-0badf00d0.tmp", false, true},
    };
    const auto holders = lvtest::PlaceLeftovers(dir, rows);
    for (const auto& holder : holders) ASSERT_TRUE(holder->holding());
    ASSERT_TRUE(WriteFileAtomically(path, "version 5.0\n"));
    EXPECT_EQ(lvtest::MisplacedLeftovers(dir, rows).join(", ").toStdString(), "");
    EXPECT_EQ(bytesOf(dir + "/.lvsave-1234abcd.tmp"), QByteArray("left")) << "held: untouched";

    // The writer of a save holds its own temporary file until it is in place.
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("version 5.0\nnew\n");
        ASSERT_TRUE(file.finish());
        QStringList mine = QDir(dir).entryList({".lvsave-*.tmp"}, QDir::Files | QDir::Hidden);
        for (const auto& row : rows) mine.removeAll(row.name);
        ASSERT_EQ(mine.size(), 1) << mine.join(", ").toStdString();
        EXPECT_FALSE(lvtest::LockIsFree(dir + "/" + mine[0])) << "another program sees it held";
        EXPECT_EQ(RemoveStaleTemporaries(dir), 0);
        ASSERT_TRUE(file.commit());
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + mine[0]));
    }
    EXPECT_EQ(bytesOf(path), QByteArray("version 5.0\nnew\n"));

    // Once the program holding them ends, they are leftovers too.
    for (const auto& holder : holders) holder->letGo();
    for (auto& row : rows) row.stays = row.stays && !row.held;
    ASSERT_TRUE(WriteFileAtomically(path, "version 5.0\n"));
    EXPECT_EQ(lvtest::MisplacedLeftovers(dir, rows).join(", ").toStdString(), "");
}

// Two writers that chose one free name (two windows saving a copy of songs
// of one name): each file is claimed as it is put there, so the second
// takes the next free number and nothing is written over.
TEST(AtomicFile, AFreeNameIsClaimedWhenTheFileIsPutThere)
{
    const QString dir = lvtest::MakeTempDir("claims");
    const auto nameOf = [&](int n) { return n > 4 ? QString() : dir + QString::asprintf("/song-Copy%06d.wav", n); };
    put(nameOf(2), "another program's");
    AtomicFile first(nameOf(1)), second(nameOf(1));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    first.write("song A");
    second.write("song B");
    EXPECT_EQ(first.commitUnderFreeName(1, nameOf), nameOf(1));
    EXPECT_EQ(second.commitUnderFreeName(1, nameOf), nameOf(3));
    EXPECT_EQ(bytesOf(nameOf(1)), QByteArray("song A"));
    EXPECT_EQ(bytesOf(nameOf(2)), QByteArray("another program's"));
    EXPECT_EQ(bytesOf(nameOf(3)), QByteArray("song B"));
    // No free name left: nothing is written, nothing left behind.
    put(nameOf(4), "taken");
    AtomicFile third(nameOf(1));
    ASSERT_TRUE(third.open(QIODevice::WriteOnly));
    third.write("song C");
    EXPECT_TRUE(third.commitUnderFreeName(1, nameOf).isEmpty());
    EXPECT_EQ(third.failure().error, EEXIST);
    EXPECT_EQ(entries(dir), QStringList({"song-Copy000001.wav", "song-Copy000002.wav", "song-Copy000003.wav",
                                          "song-Copy000004.wav"}));
    // The same claim makes empty files (a recording's take) of free names.
    EXPECT_EQ(ClaimFreeName(1, [&](int n) { return dir + QString("/take-%1.wav").arg(n); }, CreateNewFile),
              dir + "/take-1.wav");
    EXPECT_EQ(ClaimFreeName(1, [&](int n) { return dir + QString("/take-%1.wav").arg(n); }, CreateNewFile),
              dir + "/take-2.wav");
}

TEST(AtomicFile, FullDiskChild)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("LV_SMALL_DISK"));
    if (dir.isEmpty()) GTEST_SKIP() << "run by RealFullDiskKeepsTheOldFile";
    const QString path = dir + "/Song.lvp";
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray(20000, 'o')));
    // A second file takes what room is left but a few kilobytes.
    put(dir + "/other", QByteArray(36 * 1024, 'x'));
    for (const int size : {12000, 200, 20000}) {
        SCOPED_TRACE(size);
        FileWriteFailure failure;
        EXPECT_FALSE(WriteFileAtomically(path, QByteArray(size, 'n'), &failure));
        EXPECT_TRUE(IsDiskFull(failure)) << failure.error;
        EXPECT_TRUE(WriteFailureReason(failure).contains(dir)) << WriteFailureReason(failure).toStdString();
        EXPECT_EQ(bytesOf(path), QByteArray(20000, 'o'));
        QStringList left = entries(dir);
        left.removeAll("fill");
        EXPECT_EQ(left, QStringList({"Song.lvp", "other"})) << left.join(", ").toStdString();
        put(dir + "/fill", QByteArray(8192, 'f'));  // whatever room was left is taken now
    }
}

TEST(AtomicFile, RealFullDiskKeepsTheOldFile)
{
    if (!lvtest::SmallDisksPossible()) GTEST_SKIP() << "this machine lets no test mount a small disk";
    const lvtest::SmallDiskRun run = lvtest::RunTestOnSmallDisk(64 * 1024, "AtomicFile.FullDiskChild");
    EXPECT_TRUE(run.passed) << run.output();
}

}  // namespace
