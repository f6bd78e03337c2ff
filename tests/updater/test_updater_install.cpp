// A per-user install into a prefix of the test's own: one program folder with
// the main program, the updater and the key finder; the main program on PATH
// through bin/; valid menu entries that name the installed programs and open
// the program's own file types; a MIME package that shared-mime-info accepts;
// the icon at the usual sizes; and a second install over a program folder that
// the updater has worked in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "testsupport.h"

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

lvtest::ProcessResult install(const QString& prefix)
{
    return lvtest::Run(LV_CMAKE, {"--install", lvtest::BinaryDir(), "--prefix", prefix}, 240000);
}

const char* const kTypes[] = {"application/x-lorvane-project", "application/x-lorvane-portable-project",
                              "application/x-lorvane-playlist"};

class UpdaterInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = lvtest::MakeTempDir("prefix");
        const lvtest::ProcessResult r = install(prefix);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }
    QString programFolder() const { return prefix + "/lib/lorvane5"; }
    QString prefix;
};

}  // namespace

TEST_F(UpdaterInstall, ProgramFolderAndTheProgramOnPath)
{
    const QStringList started = qEnvironmentVariable("LV_STARTED_PROGRAMS").split(',', Qt::SkipEmptyParts);
    EXPECT_TRUE(started.contains("lvupdater"));
    for (const QString& name : QStringList{"lorvane5"} + started) {
        const QFileInfo info(programFolder() + "/" + name);
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << name.toStdString();
    }
    // bin/ holds the link to the main program only: the programs it starts
    // lie in the program folder alone.
    EXPECT_EQ(QDir(prefix + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).join(' '),
              "lorvane5");
    // bin/lorvane5: a relative link into the program folder, found on PATH.
    const QFileInfo link(prefix + "/bin/lorvane5");
    ASSERT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), programFolder() + "/lorvane5");
    EXPECT_FALSE(QFile::symLinkTarget(link.filePath()).isEmpty());
    const QString found = QStandardPaths::findExecutable("lorvane5", {prefix + "/bin"});
    ASSERT_FALSE(found.isEmpty());
    const lvtest::ProcessResult r = lvtest::Run(found, {"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Lorvane 5 5.0.0.25");
}

TEST_F(UpdaterInstall, MenuEntriesFileTypesAndIcons)
{
    struct Entry { QString file; QString exec; };
    const Entry entries[] = {
        {"lorvane5.desktop", "Exec=\"" + programFolder() + "/lorvane5\" %f"},
        {"lvupdater.desktop", "Exec=\"" + programFolder() + "/lvupdater\""},
    };
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-utils is not installed";
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.file.toStdString());
        const QString path = prefix + "/share/applications/" + entry.file;
        const QString text = readText(path);
        EXPECT_TRUE(text.contains(entry.exec + "\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("Icon=lorvane5\n"));
        const lvtest::ProcessResult v = lvtest::Run(validator, {path});
        EXPECT_EQ(v.exitCode, 0) << v.out.toStdString() << v.err.toStdString();
        EXPECT_TRUE(v.out.trimmed().isEmpty()) << v.out.toStdString();   // no warnings either
    }

    // The program's own types: listed by the menu entry, accepted by
    // shared-mime-info, and tied to the entry (what a file manager's double-click asks).
    const QString entry = readText(prefix + "/share/applications/lorvane5.desktop");
    const QString database = QStandardPaths::findExecutable("update-mime-database");
    ASSERT_FALSE(database.isEmpty()) << "shared-mime-info is not installed";
    const lvtest::ProcessResult m = lvtest::Run(database, {"-V", prefix + "/share/mime"});
    EXPECT_EQ(m.exitCode, 0) << m.err.toStdString();
    EXPECT_FALSE(m.err.contains("lorvane5.xml") && m.err.contains("rror")) << m.err.toStdString();
    const QString globs = readText(prefix + "/share/mime/globs2");
    const QString associations = readText(prefix + "/share/applications/mimeinfo.cache");
    const QStringList patterns = {"*.lvp", "*.plj", "*.lpl"};
    for (int i = 0; i < 3; ++i) {
        const QString type = kTypes[i];
        SCOPED_TRACE(type.toStdString());
        EXPECT_TRUE(entry.contains(type + ";"));
        EXPECT_TRUE(globs.contains(type + ":" + patterns[i] + "\n")) << globs.toStdString();
        EXPECT_TRUE(QFileInfo(prefix + "/share/mime/" + type + ".xml").isFile());
        if (!QStandardPaths::findExecutable("update-desktop-database").isEmpty())
            EXPECT_TRUE(associations.contains(type + "=lorvane5.desktop;")) << associations.toStdString();
    }

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(QString("%1/share/icons/hicolor/%2x%2/apps/lorvane5.png").arg(prefix).arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    QFile svg(prefix + "/share/icons/hicolor/scalable/apps/lorvane5.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().startsWith("<svg"));
}

TEST_F(UpdaterInstall, SecondInstallOverAnUpdatedProgramFolder)
{
    // What the updater leaves: the program replaced by a download (the old one
    // kept as a hard link ".old"), a staged ".new", a backup-to-be ".old.new";
    // and the replaced program still running.
    const QString exe = programFolder() + "/lorvane5";
    ASSERT_TRUE(QFile::rename(exe, exe + ".tmp"));
    QFile script(exe);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho Lorvane 5 5.3.1\nsleep 60\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::rename(exe + ".tmp", exe + ".old"));
    ASSERT_TRUE(QFile::link(exe + ".old", exe + ".old.new") || QFile::copy(exe + ".old", exe + ".old.new"));
    ASSERT_TRUE(QFile::copy(exe + ".old", exe + ".new"));
    QProcess running;
    running.start(exe, QStringList());
    ASSERT_TRUE(running.waitForStarted(10000));

    const lvtest::ProcessResult r = install(prefix);
    running.kill();
    running.waitForFinished(10000);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();

    const lvtest::ProcessResult v = lvtest::Run(prefix + "/bin/lorvane5", {"--version"});
    EXPECT_EQ(v.out.trimmed(), "Lorvane 5 5.0.0.25");
    EXPECT_TRUE(QFileInfo(programFolder() + "/lvupdater").isExecutable());
    // The updater's backup is the user's: the install leaves it alone.
    EXPECT_TRUE(QFileInfo(exe + ".old").isFile());
    EXPECT_TRUE(QFileInfo(prefix + "/bin/lorvane5").isSymLink());
}
