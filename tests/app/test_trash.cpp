// The user's Trash, read back as the desktop's file managers read it: each
// file moved there with a note of the path it came from (escaped as in a
// URL) and when; a name taken twice; a link moved as a link; a file on
// another disk going to that disk's own Trash (its note with the path from
// the disk's top, found again where the disk is mounted elsewhere), into
// this user's own whatever its mode (as a stick's file system shows it),
// never into one another user owns nor through a link, and staying where it
// is when that disk is full; a file that comes to the name in the Trash
// meanwhile never replaced, also where the file system takes neither renames
// that never replace nor hard links; the files of one path found again, the
// last one first, the newest notes and the file manager's names among them,
// without reading the notes of other names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "smalldisk.h"
#include "testsupport.h"
#include "trash.h"

namespace {

QString homeTrash() { return lvtest::HomeDir() + "/.local/share/Trash"; }

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The note in the Trash of the file at `inTrash`.
QByteArray noteOf(const QString& inTrash)
{
    const QFileInfo file(inTrash);
    return lvtest::ReadFileBytes(file.absolutePath() + "/../info/" + file.fileName() + ".trashinfo");
}

// The bytes this process has read so far (read() and the like).
qint64 bytesRead()
{
    for (const QByteArray& line : lvtest::ReadFileBytes("/proc/self/io").split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

TEST(Trash, FilesGoWithANoteOfWhereTheyWere)
{
    const QString dir = lvtest::MakeTempDir("trash names");
    const QByteArray folder = QUrl::toPercentEncoding(dir, "/");
    const struct {
        const char* name;
        const char* path;  // the name in the note
    } rows[] = {{"S\xc3\xb6ng one-Copy000001.wav", "S%C3%B6ng%20one-Copy000001.wav"},
                {"50% off #1.wav", "50%25%20off%20%231.wav"},
                {"no suffix", "no%20suffix"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir + "/" + QString::fromUtf8(row.name);
        write(path, row.name);
        const QString inTrash = MoveToTrash(path);
        ASSERT_EQ(inTrash, homeTrash() + "/files/" + QString::fromUtf8(row.name));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(lvtest::ReadFileBytes(inTrash), QByteArray(row.name));
        const QByteArray note = noteOf(inTrash);
        EXPECT_TRUE(note.startsWith("[Trash Info]\nPath=" + folder + "/" + row.path + "\nDeletionDate=" +
                                    QDate::currentDate().toString(Qt::ISODate).toLatin1() + "T"))
            << note.toStdString();
        const QList<TrashedFile> found = TrashedFrom(path);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].pathInTrash, inTrash);
        EXPECT_EQ(found[0].originalPath, path);
    }
    EXPECT_EQ(MoveToTrash(dir + "/gone.wav"), QString()) << "nothing there, nothing moved";
    // A name as long as the disk takes: the note's name would be longer,
    // so the name in the Trash is shortened; the note keeps the whole path.
    const QString longPath = dir + "/" + QString(120, QChar(0xF6)) + "-Copy000001.wav";
    write(longPath, "long");
    const QString longInTrash = MoveToTrash(longPath);
    ASSERT_FALSE(longInTrash.isEmpty());
    EXPECT_TRUE(longInTrash.endsWith(".wav")) << longInTrash.toStdString();
    EXPECT_EQ(lvtest::ReadFileBytes(longInTrash), QByteArray("long"));
    ASSERT_EQ(TrashedFrom(longPath).size(), 1);
    EXPECT_EQ(TrashedFrom(longPath)[0].pathInTrash, longInTrash);
}

TEST(Trash, OnePathTwiceAndALink)
{
    const QString dir = lvtest::MakeTempDir("trash twice");
    const QString path = dir + "/take.wav";
    write(path, "first");
    const QString first = MoveToTrash(path);
    write(path, "second");
    const QString second = MoveToTrash(path);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second) << "each under a name of its own";
    EXPECT_EQ(lvtest::ReadFileBytes(first), QByteArray("first"));
    EXPECT_EQ(lvtest::ReadFileBytes(second), QByteArray("second"));
    // The first one went an hour earlier, as its note says now.
    const QString firstNote =
        QFileInfo(first).absolutePath() + "/../info/" + QFileInfo(first).fileName() + ".trashinfo";
    QByteArray note = lvtest::ReadFileBytes(firstNote);
    const int at = note.indexOf("DeletionDate=") + 13;
    note.replace(at, 19, QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-ddThh:mm:ss").toLatin1());
    write(firstNote, note);
    const QList<TrashedFile> found = TrashedFrom(path);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].pathInTrash, second) << "the last one first";
    EXPECT_EQ(found[1].pathInTrash, first);
    // Through a link to its folder, the same place.
    ASSERT_TRUE(QFile::link(dir, dir + " link"));
    EXPECT_EQ(TrashedFrom(dir + " link/take.wav").size(), 2);

    // A link goes as a link: the file it leads to stays.
    write(dir + "/target.wav", "target");
    ASSERT_TRUE(QFile::link(dir + "/target.wav", dir + "/link.wav"));
    const QString link = MoveToTrash(dir + "/link.wav");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(lvtest::ReadFileBytes(dir + "/target.wav"), QByteArray("target"));
}

// On a small disk of its own (LV_SMALL_DISK), by OnAnotherDiskToThatDisksTrash.
TEST(Trash, OtherDiskChild)
{
    const QString disk = QString::fromLocal8Bit(qgetenv("LV_SMALL_DISK"));
    if (disk.isEmpty()) GTEST_SKIP() << "run by OnAnotherDiskToThatDisksTrash";
    const QString trash = disk + "/.Trash-" + QString::number(::getuid());
    write(disk + "/song.wav", "song");
    const QString inTrash = MoveToTrash(disk + "/song.wav");
    ASSERT_EQ(inTrash, trash + "/files/song.wav");
    EXPECT_EQ(lvtest::ReadFileBytes(inTrash), QByteArray("song"));
    EXPECT_TRUE(noteOf(inTrash).contains("\nPath=song.wav\n")) << "from the disk's top";
    // A note that a file manager wrote with the path from the disk's top.
    write(trash + "/files/old.wav", "old");
    write(trash + "/info/old.wav.trashinfo", "[Trash Info]\nPath=old.wav\nDeletionDate=2026-01-01T10:00:00\n");
    ASSERT_EQ(TrashedFrom(disk + "/old.wav").size(), 1);
    EXPECT_EQ(TrashedFrom(disk + "/old.wav")[0].pathInTrash, trash + "/files/old.wav");
    EXPECT_EQ(TrashedFrom(disk + "/song.wav").size(), 1);
    EXPECT_TRUE(lvtest::ReadFileBytes(lvtest::HomeDir() + "/.local/share/Trash/files/song.wav").isEmpty())
        << "never copied to the home's Trash";
    QDir().mkpath(disk + "/take s");
    write(disk + "/take s/one.wav", "one");
    const QString oneInTrash = MoveToTrash(disk + "/take s/one.wav");
    ASSERT_EQ(oneInTrash, trash + "/files/one.wav");
    EXPECT_TRUE(noteOf(oneInTrash).contains("\nPath=take%20s/one.wav\n")) << noteOf(oneInTrash).toStdString();
    ASSERT_EQ(TrashedFrom(disk + "/take s/one.wav").size(), 1);
    EXPECT_EQ(TrashedFrom(disk + "/take s/one.wav")[0].originalPath, disk + "/take s/one.wav");
    // The disk mounted elsewhere as well: its files are found from there.
    const QString elsewhere = lvtest::MakeTempDir("mounted elsewhere");
    const lvtest::ProcessResult mounted = lvtest::Run("mount", {"--bind", disk, elsewhere});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.err.toStdString();
    const QList<TrashedFile> there = TrashedFrom(elsewhere + "/take s/one.wav");
    ASSERT_EQ(there.size(), 1);
    EXPECT_EQ(there[0].originalPath, elsewhere + "/take s/one.wav");
    EXPECT_EQ(there[0].pathInTrash, elsewhere + "/.Trash-" + QString::number(::getuid()) + "/files/one.wav");
    EXPECT_EQ(lvtest::ReadFileBytes(there[0].pathInTrash), QByteArray("one"));

    // The disk full: no note can be written, and the file stays.
    write(disk + "/kept.wav", "kept");
    QFile filler(disk + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    EXPECT_EQ(MoveToTrash(disk + "/kept.wav"), QString());
    EXPECT_EQ(lvtest::ReadFileBytes(disk + "/kept.wav"), QByteArray("kept"));
}

TEST(Trash, OnAnotherDiskToThatDisksTrash)
{
    if (!lvtest::SmallDisksPossible()) GTEST_SKIP() << "this machine lets no test mount a small disk";
    const lvtest::SmallDiskRun run = lvtest::RunTestOnSmallDisk(256 * 1024, "Trash.OtherDiskChild");
    EXPECT_TRUE(run.passed) << run.output();
}

namespace {

// A folder of a trash as a row lays it out before a file goes: its path
// from the disk's top ("U" stands for this user's id), owner and mode; or a
// link there to another folder laid (`linkTo`, from the disk's top).
struct LaidFolder {
    const char* path;
    bool own;  // this user's, else another user's
    int mode;
    const char* linkTo = nullptr;
};

QString withUid(const char* path) { return QString::fromLatin1(path).replace("U", QString::number(::getuid())); }

}  // namespace

// On a small disk of its own (LV_SMALL_DISK), by NeverIntoATrashOfAnotherUsers.
TEST(Trash, ForeignTrashChild)
{
    const QString disk = QString::fromLocal8Bit(qgetenv("LV_SMALL_DISK"));
    if (disk.isEmpty()) GTEST_SKIP() << "run by NeverIntoATrashOfAnotherUsers";
    const uid_t other = ::getuid() == 1234 ? 1235 : 1234;
    const struct {
        const char* what;
        std::vector<LaidFolder> laid;  // each holds a note and a file of song.wav where it has "files"
        const char* trash;             // where the file goes; empty: it stays
    } rows[] = {
        {"another user's .Trash-<uid>, open to all",
         {{".Trash-U", false, 0777}, {".Trash-U/files", false, 0777}, {".Trash-U/info", false, 0777}},
         ""},
        {"this user's .Trash-<uid>, open to all",
         {{".Trash-U", true, 0777}, {".Trash-U/files", true, 0700}, {".Trash-U/info", true, 0700}},
         ".Trash-U"},
        {"a stick's .Trash-<uid>, every folder with the mount's mode 0755",
         {{".Trash-U", true, 0755}, {".Trash-U/files", true, 0755}, {".Trash-U/info", true, 0755}},
         ".Trash-U"},
        {"its files folder another user's",
         {{".Trash-U", true, 0700}, {".Trash-U/files", false, 0700}, {".Trash-U/info", true, 0700}},
         ""},
        {"its info folder open to the group",
         {{".Trash-U", true, 0700}, {".Trash-U/files", true, 0700}, {".Trash-U/info", true, 0750}},
         ".Trash-U"},
        {"a .Trash-<uid> that is a link to a folder of this user's",
         {{"mine", true, 0700}, {"mine/files", true, 0700}, {"mine/info", true, 0700}, {".Trash-U", true, 0, "mine"}},
         ""},
        {"another user's .Trash-<uid> beside a shared .Trash",
         {{".Trash", true, 01777}, {".Trash-U", false, 0700}, {".Trash-U/files", false, 0700},
          {".Trash-U/info", false, 0700}},
         ".Trash/U"},
        {"another user's folder in the shared .Trash",
         {{".Trash", true, 01777}, {".Trash/U", false, 0700}, {".Trash/U/files", false, 0700},
          {".Trash/U/info", false, 0700}},
         ".Trash-U"},
        {"this user's folder in the shared .Trash, open to all",
         {{".Trash", true, 01777}, {".Trash/U", true, 0777}, {".Trash/U/files", true, 0777},
          {".Trash/U/info", true, 0777}},
         ".Trash/U"},
        {"a shared .Trash that is not sticky", {{".Trash", true, 0777}}, ".Trash-U"},
    };
    const QString song = disk + "/song.wav";
    // Each row on its own: a row that fails does not keep the others from being tried.
    const auto tryRow = [&](const auto& row) {
        QDir(disk + "/.Trash").removeRecursively();
        QDir(disk + "/mine").removeRecursively();
        QFile::remove(disk + withUid("/.Trash-U"));
        QDir(disk + withUid("/.Trash-U")).removeRecursively();
        for (const LaidFolder& folder : row.laid) {
            const QByteArray path = QFile::encodeName(disk + "/" + withUid(folder.path));
            if (folder.linkTo) {
                ASSERT_EQ(::symlink(QFile::encodeName(disk + "/" + folder.linkTo).constData(), path.constData()), 0);
                continue;
            }
            ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
            ASSERT_EQ(::chown(path.constData(), folder.own ? ::getuid() : other, ::getgid()), 0);
            ASSERT_EQ(::chmod(path.constData(), mode_t(folder.mode)), 0);
        }
        // A file of that path in each trash laid, with its note.
        QStringList theirs;
        for (const LaidFolder& folder : row.laid) {
            if (!QString(folder.path).endsWith("/files")) continue;
            const QString files = disk + "/" + withUid(folder.path);
            write(files + "/song.wav", "theirs");
            write(files + "/../info/song.wav.trashinfo",
                  "[Trash Info]\nPath=song.wav\nDeletionDate=2026-01-01T10:00:00\n");
            theirs << files + "/song.wav";
        }
        write(song, "song");
        const QString inTrash = MoveToTrash(song);
        const QString trash = *row.trash ? disk + "/" + withUid(row.trash) : QString();
        // The trash used held a file of that name already: the next name.
        const auto laidThere = [&](const QString& path) {
            for (const LaidFolder& folder : row.laid)
                if (disk + "/" + withUid(folder.path) == path) return &folder;
            return static_cast<const LaidFolder*>(nullptr);
        };
        const bool heldOne = !trash.isEmpty() && laidThere(trash + "/files");
        if (trash.isEmpty()) {
            EXPECT_EQ(inTrash, QString());
            EXPECT_EQ(lvtest::ReadFileBytes(song), QByteArray("song")) << "it stays";
        } else {
            ASSERT_EQ(inTrash, trash + (heldOne ? "/files/song.2.wav" : "/files/song.wav"));
            EXPECT_EQ(lvtest::ReadFileBytes(inTrash), QByteArray("song"));
            // Folders made are this user's alone; those there keep their mode.
            for (const QString& folder : {trash, trash + "/files", trash + "/info"}) {
                const LaidFolder* laid = laidThere(folder);
                EXPECT_EQ(modeOf(folder), laid ? laid->mode : 0700) << folder.toStdString();
            }
        }
        for (const QString& file : theirs) EXPECT_EQ(lvtest::ReadFileBytes(file), QByteArray("theirs"));
        // Only the files of this user's own trash are found, the last one first.
        const QList<TrashedFile> found = TrashedFrom(song);
        ASSERT_EQ(found.size(), trash.isEmpty() ? 0 : heldOne ? 2 : 1);
        if (!trash.isEmpty()) EXPECT_EQ(found[0].pathInTrash, inTrash);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        tryRow(row);
        QFile::remove(song);
    }
}

TEST(Trash, NeverIntoATrashOfAnotherUsers)
{
    if (!lvtest::SmallDisksPossible()) GTEST_SKIP() << "this machine lets no test mount a small disk";
    const lvtest::SmallDiskRun run = lvtest::RunTestOnSmallDisk(256 * 1024, "Trash.ForeignTrashChild");
    EXPECT_TRUE(run.passed) << run.output();
}

namespace {

// A file comes to the name in the Trash after the look that found it free:
// it stays as it is, and the file moved goes under the next name.
void expectNothingReplaced()
{
    const QString dir = lvtest::MakeTempDir("trash meanwhile");
    const QString path = dir + "/meanwhile.wav";
    write(path, "moved");
    QString intruder;
    const TrashMoveHook before = SetTrashMoveHook([&](const QString& pathInTrash) {
        if (!intruder.isEmpty()) return;
        intruder = pathInTrash;
        write(pathInTrash, "came meanwhile");
    });
    const QString inTrash = MoveToTrash(path);
    SetTrashMoveHook(before);
    ASSERT_EQ(intruder, homeTrash() + "/files/meanwhile.wav");
    EXPECT_EQ(lvtest::ReadFileBytes(intruder), QByteArray("came meanwhile"));
    ASSERT_EQ(inTrash, homeTrash() + "/files/meanwhile.2.wav");
    EXPECT_EQ(lvtest::ReadFileBytes(inTrash), QByteArray("moved"));
    EXPECT_FALSE(QFileInfo::exists(path));
    const QList<TrashedFile> found = TrashedFrom(path);
    ASSERT_EQ(found.size(), 1) << "the note of the name given up went with it";
    EXPECT_EQ(found[0].pathInTrash, inTrash);
}

// renameat2 with flags refused (EINVAL), as a file system that takes none
// (NFS) refuses them, and where `links`, hard links refused (EPERM) as well,
// as a stick's file system refuses both (FAT through FUSE), for the rest of
// this process.
bool refuseRenameFlags(bool links)
{
    std::vector<struct sock_filter> filter = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))};
    if (links)
        for (const int call : {__NR_link, __NR_linkat}) {
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
        }
    filter.insert(filter.end(), {
                                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
                                    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[4])),
                                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
                                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
                                    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                                });
    struct sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

// In a process of its own whose renames take no flags (LV_NO_RENAME_FLAGS=1),
// nor links either (=links), by AFileThatComesToTheNameMeanwhileStays.
TEST(Trash, NoRenameFlagsChild)
{
    const QByteArray refused = qgetenv("LV_NO_RENAME_FLAGS");
    if (refused != "1" && refused != "links") GTEST_SKIP() << "run by AFileThatComesToTheNameMeanwhileStays";
    const bool links = refused == "links";
    ASSERT_TRUE(refuseRenameFlags(links));
    const QString dir = lvtest::MakeTempDir("flags refused");
    const QByteArray a = QFile::encodeName(dir + "/a"), b = QFile::encodeName(dir + "/b");
    write(dir + "/a", "a");
    ASSERT_NE(::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE), 0);
    ASSERT_EQ(errno, EINVAL);
    if (links) {
        ASSERT_NE(::link(a.constData(), b.constData()), 0);
        ASSERT_EQ(errno, EPERM);
    }
    expectNothingReplaced();
}

TEST(Trash, AFileThatComesToTheNameMeanwhileStays)
{
    expectNothingReplaced();
    // Where the file system takes no rename that never replaces, and where
    // it takes no hard links either.
    for (const QString refused : {"1", "links"}) {
        SCOPED_TRACE(refused.toStdString());
        const lvtest::ProcessResult run =
            lvtest::Run(QCoreApplication::applicationFilePath(), {"--gtest_filter=Trash.NoRenameFlagsChild"}, 120000,
                        {"LV_NO_RENAME_FLAGS=" + refused});
        EXPECT_TRUE(run.exitCode == 0 && run.out.contains("[  PASSED  ] 1 test")) << (run.out + run.err).toStdString();
    }
}

// Opening a project whose audio is gone looks in the Trash for a file of
// that path: it reads the notes of that file's name only (the name, or
// "<stem>.<n>.<suffix>"), not the thousands of a well-used Trash, and no
// more than a few hundred of them in a Trash made to hold more.
TEST(Trash, OnlyTheNotesOfThatNameAreRead)
{
    const QString dir = lvtest::MakeTempDir("trash notes");
    const QString info = homeTrash() + "/info/";
    QDir().mkpath(info);
    QDir().mkpath(homeTrash() + "/files");
    const auto note = [&](const QString& name, const QString& path) {
        write(info + name + ".trashinfo", "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") +
                                              "\nDeletionDate=2026-01-01T10:00:00\n");
    };
    for (int i = 0; i < 20000; ++i) note(QString("other take %1.wav").arg(i), dir + QString("/other take %1.wav").arg(i));
    // The file's own, also of a name as long as the disk takes, shortened
    // in the Trash.
    const QStringList paths{dir + "/song-Copy000001.wav", dir + "/" + QString(120, QChar(0xF6)) + "-Copy000001.wav"};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        QStringList moved;
        for (int n = 0; n < 3; ++n) {
            write(path, QByteArray::number(n));
            moved.prepend(MoveToTrash(path));
            ASSERT_FALSE(moved.first().isEmpty());
        }
        const qint64 before = bytesRead();
        const QList<TrashedFile> found = TrashedFrom(path);
        const qint64 read = bytesRead() - before;
        EXPECT_LT(read, 4096) << "20,000 notes of other names are about 2 MB";
        ASSERT_EQ(found.size(), 3);
        QStringList inTrash;
        for (const TrashedFile& file : found) inTrash << file.pathInTrash;
        inTrash.sort();
        moved.sort();
        EXPECT_EQ(inTrash, moved);
    }
    // A Trash made to hold thousands of notes of that name.
    qint64 all = 0;
    for (int n = 4; n < 3000; ++n) {
        const QString name = QString("song-Copy000001.%1.wav").arg(n);
        note(name, paths[0]);
        all += QFileInfo(info + name + ".trashinfo").size();
    }
    const qint64 before = bytesRead();
    TrashedFrom(paths[0]);
    EXPECT_LT(bytesRead() - before, all / 10) << "of " << all << " bytes of notes";
}

// A Trash that holds more notes of one file name than a look reads: the
// newest are read. Copy names are free again once a copy went, so the
// newest file from a path can have the first name: here 150 files went, the
// first of them was put back (its note goes with it, as file managers do),
// and the song went again under its first name.
TEST(Trash, TheNewestNotesAreRead)
{
    const QString dir = lvtest::MakeTempDir("trash newest");
    const QString path = dir + "/my.song-Copy000001.wav";
    QString first;
    for (int n = 1; n <= 150; ++n) {
        write(path, QByteArray::number(n));
        const QString inTrash = MoveToTrash(path);
        ASSERT_FALSE(inTrash.isEmpty());
        if (n == 1) first = inTrash;
    }
    const QString firstNote = QFileInfo(first).absolutePath() + "/../info/" + QFileInfo(first).fileName() + ".trashinfo";
    const QString lastNote = homeTrash() + "/info/my.song-Copy000001.150.wav.trashinfo";
    ASSERT_TRUE(QFileInfo::exists(lastNote));
    ASSERT_TRUE(QFile::rename(first, path));
    ASSERT_TRUE(QFile::remove(firstNote));
    // The file system's clock (a few milliseconds a tick) has gone on past
    // the last note's time, as it has between two saves of a person's.
    const QString probe = dir + "/probe";
    do
        write(probe, "probe");
    while (QFileInfo(probe).lastModified() <= QFileInfo(lastNote).lastModified());
    write(path, "the newest");
    ASSERT_EQ(MoveToTrash(path), first) << "the first name, free again";
    const QList<TrashedFile> found = TrashedFrom(path);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found[0].pathInTrash, first);
    EXPECT_EQ(lvtest::ReadFileBytes(found[0].pathInTrash), QByteArray("the newest"));
    EXPECT_LE(found.size(), 100);
}

// A file that the desktop's file manager moved to the Trash while one of
// that name was there already: it puts the number after the first dot of
// the name ("my.2.song.wav"), and the file is found as one from its path.
TEST(Trash, AFileManagersNamesAreRead)
{
    const QString dir = lvtest::MakeTempDir("trash file manager");
    const struct {
        const char* name;
        const char* second;  // the file manager's name of a second file of that name
    } rows[] = {{"their.song-Copy000001.wav", "their.2.song-Copy000001.wav"},
                {"their notes", "their notes.2"},
                {".their.wav", ".2.their.wav"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir + "/" + row.name;
        write(path, "mine");
        const QString mine = MoveToTrash(path);
        ASSERT_FALSE(mine.isEmpty());
        const QString theirs = homeTrash() + "/files/" + row.second;
        write(theirs, "the file manager's");
        write(homeTrash() + "/info/" + row.second + ".trashinfo",
              "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=" +
                  QDateTime::currentDateTime().addSecs(60).toString("yyyy-MM-ddThh:mm:ss").toLatin1() + "\n");
        const QList<TrashedFile> found = TrashedFrom(path);
        ASSERT_EQ(found.size(), 2);
        EXPECT_EQ(found[0].pathInTrash, theirs) << "the last one first";
        EXPECT_EQ(found[1].pathInTrash, mine);
    }
}
