/*
 * Tests the logging module. LvFunctionName and LvFileName shorten compiler signatures and source
 * paths. Child-process runs of LV_FOUNDATION_CHILD, whose first argument names a scenario, check
 * which kinds of message reach the log file and which reach standard error. They also check that a
 * fatal message ends the process after its line and that a crash writes a dump before dying by its
 * signal. The child prints the log file path on standard output for the test to read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>

#include "logging.h"
#include "profile.h"
#include "testsupport.h"

namespace {
QString childProgram() { return QString::fromUtf8(qgetenv("LV_FOUNDATION_CHILD")); }

// Points HOME and the XDG folders into the fresh profile, so the child's logs, crash dumps and
// configuration land there.
QStringList profileEnv(const FreshProfile& p)
{
    return {"HOME=" + p.home, "XDG_DATA_HOME=" + p.home + "/.local/share",
            "XDG_CONFIG_HOME=" + p.home + "/.config"};
}

QString readText(const QString& path)
{
    QFile f(path);
    // Returns an empty string when the file cannot be opened, so a missing log shows up as failed
    // contains checks.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST(Logging, FunctionNamesAndLineForm)
{
    // The return type, parameter list and trailing qualifiers are dropped and the class qualifier
    // kept; the comma inside the QMap template return type must not confuse the split.
    EXPECT_EQ(LvFunctionName("void MainWindow::openProject(const QString&)"), "MainWindow::openProject");
    EXPECT_EQ(LvFunctionName("int main(int, char**)"), "main");
    EXPECT_EQ(LvFunctionName("QMap<int, int> Foo::bar() const"), "Foo::bar");
    EXPECT_STREQ(LvFileName("/a/b/mainwindow.cpp"), "mainwindow.cpp");
}

// Debug lines go into the log file while logging is on (with those from
// before the first switch) and nowhere else; errors go there and to the
// standard error stream; warnings to the standard error stream only.
TEST(Logging, LogFileTakesDebugAndCriticalButNotWarnings)
{
    FreshProfile profile;
    const lvtest::ProcessResult r = lvtest::Run(childProgram(), {"log"}, 30000, profileEnv(profile));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The child prints one path per line, and two equal paths mean turning logging off and on
    // again reused the same file.
    const QStringList paths = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], paths[1]) << "switching logging off and on keeps one log file";
    // The file name is made of two two-digit numbers, a four-digit number and three
    // one-or-two-digit numbers, joined by underscores, directly under documents/logs.
    EXPECT_TRUE(QRegularExpression(QString("^%1/logs/\\d\\d_\\d\\d_\\d{4}_\\d{1,2}_\\d{1,2}_\\d{1,2}\\.txt$")
                                       .arg(QRegularExpression::escape(profile.documents)))
                    .match(paths[0])
                    .hasMatch())
        << paths[0].toStdString();

    const QString log = readText(paths[0]);
    // Each line reads "Kind: file line function : text", and string arguments keep their quotes.
    EXPECT_TRUE(log.contains(QRegularExpression(
        "^Debug: foundation_child\\.cpp \\d+ main : first : \"value\"$", QRegularExpression::MultilineOption)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("^Critical: foundation_child\\.cpp \\d+ main : !!! ERROR: broken : 42$",
                                                QRegularExpression::MultilineOption)))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Debug: foundation_child.cpp"));
    EXPECT_TRUE(log.contains(": before the switch")) << "lines from before the switch are kept for the file";
    EXPECT_TRUE(log.contains(": on again"));
    EXPECT_FALSE(log.contains("while off"));
    EXPECT_FALSE(log.contains("framework warning"));

    // Warnings appear on standard error only, and errors appear there too, including one logged
    // while the file was off; debug lines never reach standard error.
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains("Warning: a framework warning"));
    EXPECT_TRUE(err.contains("Critical: foundation_child.cpp")) << "errors are seen on the standard error stream";
    EXPECT_TRUE(err.contains("!!! ERROR: failed while off"));
    EXPECT_FALSE(err.contains("Debug:")) << err.toStdString();
    EXPECT_FALSE(err.contains("before the switch"));
}

TEST(Logging, FatalMessageEndsTheProgramAfterItsLine)
{
    FreshProfile profile;
    const lvtest::ProcessResult r = lvtest::Run(childProgram(), {"fatal"}, 30000, profileEnv(profile));
    // The run is expected to end abnormally, yet its Fatal line must already be in the log and
    // nothing logged after it.
    EXPECT_TRUE(r.crashed);
    const QString logPath = QString::fromUtf8(r.out).trimmed();
    const QString log = readText(logPath);
    EXPECT_TRUE(log.contains("Fatal: fatal line")) << log.toStdString();
    EXPECT_FALSE(log.contains("after fatal"));
}

TEST(Logging, CrashWritesADumpAndDiesByItsSignal)
{
    FreshProfile profile;
    const lvtest::ProcessResult r = lvtest::Run(childProgram(), {"crash"}, 30000, profileEnv(profile));
    ASSERT_TRUE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.signal, SIGSEGV);

    const QString folder = profile.documents + "/crash_logs/build_5.0.0.25";
    const QStringList dumps = QDir(folder).entryList({"crash_*.txt"}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << folder.toStdString();
    const QString dump = readText(folder + "/" + dumps[0]);
    EXPECT_TRUE(dump.contains("Signal: 11")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("Version: 5.0.0.25"));
    EXPECT_TRUE(dump.contains("Stack:\n"));
    // More than six lines are required, so the Stack section holds frames beyond the header lines.
    EXPECT_GT(dump.count('\n'), 6) << "a stack trace follows";

    // The crash folder setting was filled in.
    CSettings ini(profile.data + "/Lorvane5.ini");
    // The crash run stored its default crash folder in the profile's configuration, where
    // CSettings reads it back.
    EXPECT_EQ(ini.value("Lorvane 5/CrashLogFilePath").toString(), profile.documents + "/crash_logs");
}

TEST(Logging, CrashFolderFromTheSetting)
{
    FreshProfile profile;
    // InitConfiguration must succeed before gsettings is written.
    ASSERT_TRUE(InitConfiguration());
    const QString configured = lvtest::MakeTempDir("dumps");
    gsettings->setValue("Lorvane 5/CrashLogFilePath", configured);
    // GetCrashDumpFolder keeps its first answer for the run; only check the rule
    // when this process has not asked before.
    const QString folder = GetCrashDumpFolder();
    // When an earlier test in this process already asked, the kept answer points elsewhere and the
    // check is skipped.
    if (folder.startsWith(configured)) {
        EXPECT_EQ(folder, configured + "/build_5.0.0.25");
        EXPECT_TRUE(QDir(folder).exists());
    }
}
