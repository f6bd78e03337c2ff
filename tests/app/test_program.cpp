/*
 * Runs the main program headless in fresh profiles. One start, in a home with non-ASCII
 * characters, must echo each argument on standard output as gargv[i]=... and create the
 * configuration file, temp folder, one log file and the crash folder. The other start has its
 * configuration folder blocked and must end with a nonzero exit code and a message box instead of
 * crashing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "profile.h"
#include "testsupport.h"

namespace {
QString program() { return QString::fromUtf8(qgetenv("LV_MAIN_PROGRAM")); }

QStringList envFor(const FreshProfile& p)
{
    return {"HOME=" + p.home, "XDG_DATA_HOME=" + p.home + "/.local/share",
            "XDG_CONFIG_HOME=" + p.home + "/.config", "LORVANE_QUIT_AFTER_START=1",
            "QT_QPA_PLATFORM=offscreen"};
}
}  // namespace

TEST(Program, StartsInANonAsciiHomeAndEchoesItsArguments)
{
    // Both the home folder and the song argument contain non-ASCII characters and a space, and the
    // argument must be echoed back unchanged.
    FreshProfile profile(QString::fromUtf8("h\xc3\xb6me \xc3\xa9"));
    const QString song = QString::fromUtf8("S\xc3\xb6ng one.wav");
    const lvtest::ProcessResult r = lvtest::Run(program(), {song, "--open", "x"}, 60000, envFor(profile));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("gargv[0]="));
    EXPECT_EQ(lines[1], "gargv[1]=" + song);
    EXPECT_EQ(lines[3], "gargv[3]=x");

    EXPECT_TRUE(QFileInfo(profile.data + "/Lorvane5.ini").isFile());
    EXPECT_TRUE(QFileInfo(profile.documents + "/temp").isDir());
    // Logging is on by default: one log file for the run, and the crash folder.
    const QStringList logs = QDir(profile.documents + "/logs").entryList({"*.txt"}, QDir::Files);
    EXPECT_EQ(logs.size(), 1);
    EXPECT_TRUE(QFileInfo(profile.documents + "/crash_logs/build_5.0.0.25").isDir());
}

TEST(Program, EndsWithAMessageWhenTheConfigurationCannotBeMade)
{
    FreshProfile profile;
    // A regular file at .local stops the XDG data folder below it from being made, so the
    // configuration cannot be created.
    QFile blocker(profile.home + "/.local");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const lvtest::ProcessResult r = lvtest::Run(program(), {}, 60000, envFor(profile));
    EXPECT_FALSE(r.crashed);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Failed to initialize configuration")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Message box:")) << "the failure is shown, not only logged";
}
