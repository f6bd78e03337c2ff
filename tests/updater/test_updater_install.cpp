// A per-user install into a prefix of the test's own: one program folder with
// the main program, the updater and the key finder, a valid desktop entry that
// names the installed main program, and the icon.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "testsupport.h"

TEST(UpdaterInstall, ProgramFolderDesktopEntryAndIcon)
{
    const QString prefix = lvtest::MakeTempDir("prefix");
    const lvtest::ProcessResult r =
        lvtest::Run(LV_CMAKE, {"--install", lvtest::BinaryDir(), "--prefix", prefix}, 240000);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();

    QStringList programs = {"lorvane5", "lvupdater"};
    if (qEnvironmentVariable("LV_KEYFINDER_BUILT") == "1") programs << "keyfinder";
    for (const QString& name : programs) {
        const QFileInfo info(prefix + "/lib/lorvane5/" + name);
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << name.toStdString();
    }

    const QString entry = prefix + "/share/applications/lorvane5.desktop";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Exec=\"" + prefix + "/lib/lorvane5/lorvane5\" %f")) << text.toStdString();
    EXPECT_TRUE(text.contains("Icon=lorvane5"));
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        const lvtest::ProcessResult v = lvtest::Run(validator, {entry});
        EXPECT_EQ(v.exitCode, 0) << v.out.toStdString() << v.err.toStdString();
        EXPECT_TRUE(v.out.trimmed().isEmpty()) << v.out.toStdString();   // no warnings either
    }
    QFile icon(prefix + "/share/icons/hicolor/scalable/apps/lorvane5.svg");
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().startsWith("<svg"));
}
