// The user's Trash, read back as the desktop's file managers read it: each
// file moved there with a note of the path it came from (escaped as in a
// URL) and when; a name taken twice; a link moved as a link; a file on
// another disk going to that disk's own Trash, and staying where it is when
// that disk is full; the files of one path found again, the last one first.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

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
    EXPECT_TRUE(noteOf(inTrash).contains("\nPath=" + QUrl::toPercentEncoding(disk + "/song.wav", "/") + "\n"));
    // A note that a file manager wrote with the path from the disk's top.
    write(trash + "/files/old.wav", "old");
    write(trash + "/info/old.wav.trashinfo", "[Trash Info]\nPath=old.wav\nDeletionDate=2026-01-01T10:00:00\n");
    ASSERT_EQ(TrashedFrom(disk + "/old.wav").size(), 1);
    EXPECT_EQ(TrashedFrom(disk + "/old.wav")[0].pathInTrash, trash + "/files/old.wav");
    EXPECT_EQ(TrashedFrom(disk + "/song.wav").size(), 1);
    EXPECT_TRUE(lvtest::ReadFileBytes(lvtest::HomeDir() + "/.local/share/Trash/files/song.wav").isEmpty())
        << "never copied to the home's Trash";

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
