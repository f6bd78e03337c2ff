// What the updater finds in the program folder when it starts, left by a run
// that stopped half-way (or by an older updater, or by hand): the next run
// finishes the swap when it had been made and undoes it otherwise, so the
// folder always ends with a whole program and its backup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "programswap.h"
#include "signature.h"
#include "testsupport.h"

namespace {

using Files = QMap<QString, QByteArray>;   // name in the program folder -> content

// Writes each entry as a file in the folder. The ASSERT returns only from this helper.
void writeFiles(const QString& folder, const Files& files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(folder + "/" + it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

// Reads only files, hidden ones included, so folders in the program folder never appear in a Files
// map. Files that cannot be opened are left out too.
Files readFiles(const QString& folder)
{
    Files files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder + "/" + name);
        if (f.open(QIODevice::ReadOnly)) files[name] = f.readAll();
    }
    return files;
}

// Writes the bytes to a fresh temporary file and hashes it with fileSha256. The journal then names
// the hash of the content the swap must end with.
QString sha(const QByteArray& bytes)
{
    const QString path = lvtest::MakeTempDir("sha") + "/f";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return fileSha256(path);
}

}  // namespace

TEST(UpdaterSwap, NextRunFinishesOrUndoesWhatItFinds)
{
    // A is the installed build, B the new one, and O an older backup.
    const QByteArray A = "old program", B = "new program", O = "older backup";
    struct Row {
        QString note;
        Files before;
        QByteArray journal;   // the journal's text ("" none)
        Files after;
        bool pending;
        bool completed;
    };
    // A journal has four lines: the operation, the from and to versions, and the SHA-256 of the
    // content the program should end with.
    const auto journal = [](const char* op, const QByteArray& to) {
        return QByteArray("op ") + op + "\nfrom 5.3.0\nto 5.3.1\nsha " + sha(to).toLatin1() + "\n";
    };
    // When the program matches the journal's hash, recover finishes the swap (completed).
    // Otherwise it undoes it. In the "staged, not switched" row, the truncated "new pro" copy is
    // dropped and backup O stays. An unreadable journal such as "op repl" is not pending.
    const Row rows[] = {
        {"program missing, its backup there (an older updater stopped between two renames)",
         {{"lorvane5.old", A}}, "", {{"lorvane5", A}}, false, false},
        {"program missing, backup and staged copy there",
         {{"lorvane5.old", A}, {"lorvane5.new", B}}, "", {{"lorvane5", A}, {"lorvane5.new", B}}, false, false},
        {"replacement switched, backup-to-be not yet in place",
         {{"lorvane5", B}, {"lorvane5.old", O}, {"lorvane5.old.new", A}}, journal("replace", B),
         {{"lorvane5", B}, {"lorvane5.old", A}}, true, true},
        {"replacement switched and backed up, settings not written",
         {{"lorvane5", B}, {"lorvane5.old", A}}, journal("replace", B), {{"lorvane5", B}, {"lorvane5.old", A}}, true, true},
        {"replacement staged, not switched",
         {{"lorvane5", A}, {"lorvane5.old", O}, {"lorvane5.new", "new pro"}, {"lorvane5.old.new", A}},
         journal("replace", B), {{"lorvane5", A}, {"lorvane5.old", O}}, true, false},
        {"rollback switched", {{"lorvane5", A}, {"lorvane5.new", B}}, journal("rollback", A),
         {{"lorvane5", A}, {"lorvane5.new", B}}, true, true},
        {"rollback not switched", {{"lorvane5", B}, {"lorvane5.old", A}, {"lorvane5.new", B}}, journal("rollback", A),
         {{"lorvane5", B}, {"lorvane5.old", A}}, true, false},
        {"journal that says nothing", {{"lorvane5", A}, {"lorvane5.old", O}}, "op repl",
         {{"lorvane5", A}, {"lorvane5.old", O}}, false, false},
        {"backup-to-be without its journal", {{"lorvane5", A}, {"lorvane5.old.new", A}}, "", {{"lorvane5", A}}, false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note.toStdString());
        const QString folder = lvtest::MakeTempDir("program folder");
        const QString data = lvtest::MakeTempDir("data");
        writeFiles(folder, row.before);
        if (!row.journal.isEmpty()) writeFiles(data, {{"lvupdater.journal", row.journal}});
        ProgramSwap swap(folder + "/lorvane5", data + "/lvupdater.journal");
        const SwapRecovery r = swap.recover();
        EXPECT_EQ(r.pending, row.pending);
        EXPECT_EQ(r.completed, row.completed);
        // finish is called only on a pending recovery.
        if (r.pending) {
            EXPECT_EQ(r.journal.from, "5.3.0");
            EXPECT_EQ(r.journal.to, "5.3.1");
            EXPECT_TRUE(swap.finish());
        }
        EXPECT_EQ(readFiles(folder), row.after);
        // The journal must be gone in every row, whether recover or finish removed it.
        EXPECT_TRUE(readFiles(data).isEmpty());
    }
}

TEST(UpdaterSwap, ReplaceAndRollBackKeepTheBackupRight)
{
    const QString folder = lvtest::MakeTempDir("program folder");
    const QString data = lvtest::MakeTempDir("data");
    writeFiles(folder, {{"lorvane5", "5.3.0"}, {"lorvane5.old", "5.2.9"}});
    writeFiles(data, {{"download", "5.3.1"}});
    ProgramSwap swap(folder + "/lorvane5", data + "/lvupdater.journal");

    // replace takes the downloaded file and the from and to versions. The program 5.3.0 becomes
    // the backup, and the old backup 5.2.9 is dropped.
    SwapResult r = swap.replace(data + "/download", "5.3.0", "5.3.1");
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_FALSE(r.unchanged);
    EXPECT_TRUE(QFile::exists(data + "/lvupdater.journal"));   // until the caller has recorded the version
    EXPECT_TRUE(swap.finish());
    EXPECT_EQ(readFiles(folder), (Files{{"lorvane5", "5.3.1"}, {"lorvane5.old", "5.3.0"}}));
    // The replaced program must be executable.
    EXPECT_TRUE(QFileInfo(folder + "/lorvane5").isExecutable());

    // The same program again: nothing moves, the backup stays the older build.
    r = swap.replace(data + "/download", "5.3.1", "5.3.1");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.unchanged);
    EXPECT_EQ(readFiles(folder), (Files{{"lorvane5", "5.3.1"}, {"lorvane5.old", "5.3.0"}}));
    EXPECT_FALSE(QFile::exists(data + "/lvupdater.journal"));

    // Rollback puts the backup back as the program and keeps the replaced build as lorvane5.new.
    // With no backup left, the second rollback fails with code "1" and leaves the folder as it
    // was.
    r = swap.rollback("5.3.1", "5.3.0");
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_TRUE(swap.finish());
    EXPECT_EQ(readFiles(folder), (Files{{"lorvane5", "5.3.0"}, {"lorvane5.new", "5.3.1"}}));
    r = swap.rollback("5.3.0", "5.2.9");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, "1");
    EXPECT_EQ(readFiles(folder), (Files{{"lorvane5", "5.3.0"}, {"lorvane5.new", "5.3.1"}}));
}
