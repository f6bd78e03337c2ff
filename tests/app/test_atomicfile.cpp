// Replacing a file: a failure at any step (injected, or a real disk that
// fills up) leaves the old file as it was and no temporary file behind, and
// the failure names its cause; a success keeps links and access rights.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <memory>
#include <vector>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
// goes with the next save into the folder, whatever suffix it carries; one
// that a running program still writes (it holds its lock), every file of
// another naming (a user's ".lvexport-master.wav") and a FIFO named like a
// temporary (never even opened: a program waiting at its other end is not
// woken) stay.
TEST(AtomicFile, ASaveRemovesOnlyTheLeftoversNobodyHolds)
{
    const QString dir = lvtest::MakeTempDir("leftovers");
    const QString path = dir + "/Song.lvp";
    std::vector<lvtest::LeftoverRow> rows = {
        {".lvsave-0badf00d.tmp", false, false},     {".lvsave-1234abcd.tmp", true, true},
        {".lvexport-ab12cd34.wav", false, false},   {".lvexport-99aa99bb.wav", true, true},
        {".lvpart-deadbeef.mp3", false, false},     {".lvrip-0a1b2c3d.m4a", false, false},
        {".lvpart-0badf00d.backup", false, false},  {".lvpart-1badf00d.mp3~", false, false},
        {".lvsave-2badf00d", false, false},         {".lvpart-3badf00d.AIF", false, false},
        {".lvsave-notes.txt", false, true},          {"notes.lvsave-0badf00d.tmp", false, true},
        {".lvsaved-0badf00d.tmp", false, true},      {"x.tmp", false, true},
        {".lvsave-0badf00d0.tmp", false, true},      {".lvexport-master.wav", false, true},
        {".lvexport-Ab12Cd.wav", false, true},       {".lvrip-q1W2e3.m4a", false, true},
        {".lvpart-0BADF00D.mp3", false, true},       {".lvpart-4badf00d.mp3.bak", false, true},
        {".lvpart-5badf00d.", false, true},          {".lvpart-6badf00d.a-very-long-suffix", false, true},
    };
    // What the program itself leaves when killed while it holds a second
    // name of a file whose suffix is unusual: swept like the others.
    put(dir + "/take.mp3~", "a take");
    QString second;
    {
        HeldTemporary kept;
        ASSERT_TRUE(kept.link(dir + "/take.mp3~", ".lvpart-"));
        second = kept.path();
    }  // the lock goes with the process; the name stays
    EXPECT_TRUE(QFileInfo(second).fileName().endsWith(".mp3~")) << second.toStdString();
    ASSERT_TRUE(QFileInfo::exists(second));
    const auto holders = lvtest::PlaceLeftovers(dir, rows);
    for (const auto& holder : holders) ASSERT_TRUE(holder->holding());
    // A FIFO named like a temporary, watched for opens.
    const QString fifo = dir + "/.lvsave-feedf00d.tmp";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir).constData(), IN_OPEN), 0);

    ASSERT_TRUE(WriteFileAtomically(path, "version 5.0\n"));
    EXPECT_EQ(lvtest::MisplacedLeftovers(dir, rows).join(", ").toStdString(), "");
    EXPECT_EQ(bytesOf(dir + "/.lvsave-1234abcd.tmp"), QByteArray("left")) << "held: untouched";
    EXPECT_FALSE(QFileInfo::exists(second)) << "a suffix of its own is still this program's name";
    EXPECT_EQ(bytesOf(dir + "/take.mp3~"), QByteArray("a take"));
    EXPECT_TRUE(QFileInfo(fifo).exists());
    QStringList opened;
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            opened << QString::fromUtf8(reinterpret_cast<inotify_event*>(p)->name);
    close(watch);
    EXPECT_FALSE(opened.contains(".lvsave-feedf00d.tmp")) << "the FIFO was opened";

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

// A second name whose file cannot be opened (no descriptor left) is not
// left behind unheld: the claim fails and the folder is as it was.
TEST(HeldTemporary, ASecondNameThatCannotBeOpenedIsRemoved)
{
    const QString dir = lvtest::MakeTempDir("second name");
    put(dir + "/song.wav", "the song");
    HeldTemporary kept;
    QRandomGenerator::global()->generate();  // the names' source is ready before descriptors run out
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // The lowest free descriptor becomes the limit: link() needs none, open() one.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit tight = before;
    tight.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const bool linked = kept.link(dir + "/song.wav", ".lvpart-");
    const int error = errno;
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_FALSE(linked);
    EXPECT_EQ(error, EMFILE);
    EXPECT_EQ(entries(dir), QStringList({"song.wav"}));
    EXPECT_EQ(QFileInfo(dir + "/song.wav").size(), 8);
    // With descriptors to spare the same second name is made and held.
    ASSERT_TRUE(kept.link(dir + "/song.wav", ".lvpart-"));
    EXPECT_FALSE(lvtest::LockIsFree(kept.path()));
    kept.remove();
    EXPECT_EQ(entries(dir), QStringList({"song.wav"}));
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
