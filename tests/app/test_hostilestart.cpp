// The real program started headless against what a hostile or unlucky user
// leaves behind: damaged configuration files, folder settings it cannot use,
// a song named relative to the folder it was started in, and no OpenGL. It
// always starts, says once what it could not use, and never rewrites or
// deletes a file it could not read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>

#include <functional>
#include <sys/stat.h>

#include "profile.h"
#include "testsupport.h"

namespace {
// The main program's path comes from LV_MAIN_PROGRAM in the test's environment; if the variable is
// unset, the path passed to lvtest::Run is empty.
QString program() { return QString::fromUtf8(qgetenv("LV_MAIN_PROGRAM")); }

// Points HOME and both XDG folders into the fresh profile, so a run reads and writes only that
// profile. LORVANE_QUIT_AFTER_START ends the run once it has started. The offscreen platform and
// the dummy SDL audio driver let it run without a screen or sound device. The caller's variables
// are appended after these, and 60000 is the time limit given to Run.
lvtest::ProcessResult Start(const FreshProfile& p, const QStringList& args = {}, const QStringList& env = {})
{
    return lvtest::Run(program(), args, 60000,
                       QStringList{"HOME=" + p.home, "XDG_DATA_HOME=" + p.home + "/.local/share",
                                   "XDG_CONFIG_HOME=" + p.home + "/.config", "LORVANE_QUIT_AFTER_START=1",
                                   "QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy"} +
                           env);
}

// Every line of the run's message boxes ("Message box: <title>: <text> -> <button>").
QString Messages(const lvtest::ProcessResult& r)
{
    // Message box lines come out on the standard error stream, so this returns that whole stream
    // decoded as UTF-8; callers search it with contains and count.
    return QString::fromUtf8(r.err);
}

// What the run wrote to its log files and to the standard error stream.
QString Logs(const FreshProfile& p, const lvtest::ProcessResult& r)
{
    // Starts from the standard error text and appends each *.txt file in the profile's
    // documents/logs folder. A file that cannot be opened is skipped, and a missing folder adds
    // nothing.
    QString all = QString::fromUtf8(r.err);
    const QDir logs(p.documents + "/logs");
    for (const QString& name : logs.entryList({"*.txt"}, QDir::Files)) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
    }
    return all;
}

// Lists only regular files named "Lorvane5.ini.broken-*" in the data folder. A named pipe set
// aside under that name is not counted here, so the pipe case lists with QDir::System instead.
QStringList BrokenCopies(const FreshProfile& p)
{
    return QDir(p.data).entryList({"Lorvane5.ini.broken-*"}, QDir::Files);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first and mkpath's result is not checked, so a blocked parent shows
    // up as open failing. A fatal assertion in a void helper returns from this helper only, not
    // from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Prefix of the message box line for an unreadable configuration; tests count it to show the
// notice appears exactly once for a damaged file.
const char* const kUnreadableNotice = "Message box: Lorvane 5: The configuration file could not be read";

// A name for SCOPED_TRACE and a generator for the bytes written in place of the configuration
// file.
struct UnreadableCase {
    const char* name;
    std::function<QByteArray()> bytes;
};
}  // namespace

TEST(HostileStart, AnUnreadableConfigurationIsKeptAsideAndDefaultsTakeItsPlace)
{
    // Three kinds of unreadable content: bytes that all have the high bit set, a run of NUL bytes,
    // and ordinary settings text encoded as UTF-16.
    const UnreadableCase cases[] = {
        {"garbage",
         [] {
             QByteArray b;
             // Each byte is 0x80 plus (i*37)%128, so every byte is at least 0x80. For example, i=1
             // gives 0x80+37=0xA5, and i=4 gives 0x80+(148%128)=0x94.
             for (int i = 0; i < 3000; ++i) b.append(char(0x80 + (i * 37) % 128));
             return b;
         }},
        {"zero bytes after a power cut", [] { return QByteArray(8192, '\0'); }},
        {"UTF-16 text",
         [] {
             const QString text = "[Lorvane%205]\nFFMpegAud=-ab 192k\nautoplayonopen=1\n";
             // The UTF-16 codec writes each character as two bytes, so the ASCII keys are
             // interleaved with NUL bytes even though the text itself is a valid settings file.
             return QTextCodec::codecForName("UTF-16")->fromUnicode(text);
         }},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProfile profile;
        // The bytes are generated once and kept, so the copy set aside can be compared with them
        // byte for byte.
        const QByteArray damaged = c.bytes();
        WriteFile(profile.data + "/Lorvane5.ini", damaged);

        const lvtest::ProcessResult first = Start(profile);
        ASSERT_FALSE(first.crashed);
        EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
        EXPECT_EQ(Messages(first).count(kUnreadableNotice), 1) << first.err.toStdString();
        // Exactly one copy is set aside. It must hold the damaged bytes unchanged, and the notice
        // must name it so the user can find it.
        const QStringList kept = BrokenCopies(profile);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(lvtest::ReadFileBytes(profile.data + "/" + kept[0]), damaged) << "the damaged file is kept as it was";
        EXPECT_TRUE(Messages(first).contains(kept[0]));
        // The replacement file must parse without error and carry the default FFMpegAud value.
        // QSettings stores the section "Lorvane 5" as "Lorvane%205" in INI text, which is why the
        // key is read with a space.
        QSettings fresh(profile.data + "/Lorvane5.ini", QSettings::IniFormat);
        EXPECT_EQ(fresh.status(), QSettings::NoError);
        EXPECT_EQ(fresh.value("Lorvane 5/FFMpegAud").toString(), "-ab 192k");

        // A second start on the same profile finds the new file readable: no notice appears and no
        // second copy is set aside.
        const lvtest::ProcessResult second = Start(profile);
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_FALSE(Messages(second).contains(kUnreadableNotice)) << "said once";
        EXPECT_EQ(BrokenCopies(profile).size(), 1);
    }
    // A named pipe in its place is not waited on (a start that waits fails
    // by the time limit): it is put aside the same way.
    FreshProfile profile;
    // The data folder is made by hand because no file is written there. Opening a FIFO for reading
    // blocks until a writer appears, so a start that opened it would hang until the time limit and
    // be reported as crashed.
    QDir().mkpath(profile.data);
    ASSERT_EQ(mkfifo(QFile::encodeName(profile.data + "/Lorvane5.ini").constData(), 0600), 0);
    const lvtest::ProcessResult run = Start(profile);
    ASSERT_FALSE(run.crashed) << "killed by the time limit while it waited";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Messages(run).count(kUnreadableNotice), 1) << run.err.toStdString();
    // QDir::System is needed because a FIFO is not a regular file and QDir::Files would not list
    // it.
    const QStringList aside = QDir(profile.data).entryList({"Lorvane5.ini.broken-*"}, QDir::System);
    ASSERT_EQ(aside.size(), 1);
    // The entry set aside is not a regular file, so the pipe itself was renamed, and a regular
    // configuration file now stands in its place.
    EXPECT_FALSE(QFileInfo(profile.data + "/" + aside[0]).isFile()) << "the pipe itself, kept";
    EXPECT_TRUE(QFileInfo(profile.data + "/Lorvane5.ini").isFile());
}

namespace {
// In the default file, from is replaced by to; lost names the key that is allowed to fall back to
// its default and must be named in the logs.
struct ValueCase {
    const char* name;
    const char* from;  // a line of the default file
    const char* to;    // its damaged form
    const char* lost;  // the one key that may fall back to its default
};
}  // namespace

TEST(HostileStart, ADamagedValueCostsAtMostItsOwnKey)
{
    // The third case does not alter a value in place: it inserts a processing_quality line with
    // the value "fast" before an existing line.
    const ValueCase cases[] = {
        {"a stray double quote", "custom_tempo_values=20 30 50 75 90", "custom_tempo_values=\"20 30 50 75 90",
         "custom_tempo_values"},
        {"an empty converter option", "FFMpegAud=-ab 192k", "FFMpegAud=", "FFMpegAud"},
        {"a number that is none", "performance_transcribe=0", "processing_quality=fast\nperformance_transcribe=0",
         "processing_quality"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProfile profile;
        // A first start on an empty profile writes the default file, which is then damaged in
        // place. Asserting that from is present keeps a replace that matched nothing from passing
        // silently.
        ASSERT_EQ(Start(profile).exitCode, 0);
        const QString ini = profile.data + "/Lorvane5.ini";
        QByteArray text = lvtest::ReadFileBytes(ini);
        ASSERT_TRUE(text.contains(c.from));
        text.replace(c.from, c.to);
        // A key after the damaged line, with a value that differs from its default.
        text.replace("waveformscroll=0", "waveformscroll=1");
        WriteFile(ini, text);

        const lvtest::ProcessResult r = Start(profile);
        ASSERT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Neither the fatal message nor the unreadable-file notice may appear, so a bad value must
        // be handled per key rather than by discarding the whole file.
        EXPECT_FALSE(Messages(r).contains("Sorry, can't continue")) << r.err.toStdString();
        EXPECT_FALSE(Messages(r).contains(kUnreadableNotice));
        QSettings after(ini, QSettings::IniFormat);
        after.setIniCodec("UTF-8");
        // The checked keys lie outside the damaged line: the changed waveformscroll, tuning_value
        // left at 440, and a value in another section. A reader that stopped at the bad line would
        // lose at least the first of these.
        EXPECT_EQ(after.value("Lorvane 5/waveformscroll").toInt(), 1) << "later keys survive";
        EXPECT_EQ(after.value("Lorvane 5/tuning_value").toInt(), 440);
        EXPECT_EQ(after.value("EQProCategories/CategoriesPicked").toString(), "111111111111111111");
        EXPECT_TRUE(Logs(profile, r).contains(c.lost)) << "a log line names " << c.lost;
    }
}

namespace {
// setting gives the TempFilePath value to write, prepare alters the profile before the start, and
// usedInstead gives the folder the run must report using.
struct FolderCase {
    const char* name;
    std::function<QString(const FreshProfile&)> setting;  // the Temp folder setting
    std::function<void(const FreshProfile&)> prepare;
    std::function<QString(const FreshProfile&)> usedInstead;
};

// The first case writes a regular file at home/detached-drive, so making any folder below it
// fails.
QString BlockedPath(const FreshProfile& p)
{
    // Below a regular file: no one can make this folder, as on a detached drive.
    return p.home + "/detached-drive/temp";
}
}  // namespace

TEST(HostileStart, AnUnusableTempFolderFallsBackForTheRun)
{
    // The first three settings fall back to documents/temp. The last setting points into
    // documents, with a regular file written at home/Documents, and is expected to fall back to
    // data/temp instead.
    const FolderCase cases[] = {
        {"missing on a detached drive", BlockedPath,
         [](const FreshProfile& p) { WriteFile(p.home + "/detached-drive", "a file"); },
         [](const FreshProfile& p) { return p.documents + "/temp"; }},
        {"the root folder", [](const FreshProfile&) { return QString("/"); }, [](const FreshProfile&) {},
         [](const FreshProfile& p) { return p.documents + "/temp"; }},
        {"a relative folder", [](const FreshProfile&) { return QString("temp"); }, [](const FreshProfile&) {},
         [](const FreshProfile& p) { return p.documents + "/temp"; }},
        {"an unusable documents folder", [](const FreshProfile& p) { return p.documents + "/temp"; },
         [](const FreshProfile& p) { WriteFile(p.home + "/Documents", "a file"); },
         [](const FreshProfile& p) { return p.data + "/temp"; }},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProfile profile;
        c.prepare(profile);
        const QString setting = c.setting(profile);
        // The file holds only the Temp setting and FFMpegAud. The message must quote the setting
        // exactly as written and then name the fallback folder, in the layout checked below.
        WriteFile(profile.data + "/Lorvane5.ini",
                  "[Lorvane%205]\nTempFilePath=" + setting.toUtf8() + "\nFFMpegAud=-ab 192k\n");

        const lvtest::ProcessResult r = Start(profile);
        ASSERT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString said = Messages(r);
        EXPECT_FALSE(said.contains("Sorry, can't continue")) << r.err.toStdString();
        EXPECT_TRUE(said.contains("Message box: Lorvane 5: The Temp folder setting could not be used:\n\n   " +
                                  setting + "\n\nThis run uses this folder instead:\n\n   " + c.usedInstead(profile)))
            << r.err.toStdString();
        QSettings after(profile.data + "/Lorvane5.ini", QSettings::IniFormat);
        after.setIniCodec("UTF-8");
        // The fallback applies to this run only; the file still holds the unusable setting so the
        // user can correct it.
        EXPECT_EQ(after.value("Lorvane 5/TempFilePath").toString(), setting) << "the setting stays for mending";
    }
}

TEST(HostileStart, ASongNamedRelativeToTheStartFolderOpens)
{
    FreshProfile profile;
    const QString folder = lvtest::MakeTempDir("songs");
    // sox synthesizes one second of a 440 Hz sine into a folder outside the profile.
    ASSERT_TRUE(lvtest::MakeSox(folder + "/song.wav", {"synth", "1", "sine", "440"}));
    // GNU env -C changes the working folder before starting the program, so "song.wav" can only be
    // found relative to that folder; Start has no way to set the working folder. The variables
    // match Start's.
    const lvtest::ProcessResult r =
        lvtest::Run("env", {"-C", folder, program(), "song.wav"}, 60000,
                    {"HOME=" + profile.home, "XDG_DATA_HOME=" + profile.home + "/.local/share",
                     "XDG_CONFIG_HOME=" + profile.home + "/.config", "LORVANE_QUIT_AFTER_START=1",
                     "QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(Messages(r).contains("File Not Found")) << r.err.toStdString();
    // The song was read from its own folder.
    EXPECT_TRUE(Logs(profile, r).contains("GetAudioFileStats : File : \"" + folder + "/song.wav\""))
        << Logs(profile, r).toStdString();
}

TEST(HostileStart, StartsWithoutOpenGL)
{
    // The offscreen platform offers no OpenGL context; nothing asks for software drawing.
    FreshProfile profile;
    // QT_QUICK_BACKEND is passed empty. crashed and signal are reported apart from the exit code,
    // so a crash during graphics setup shows which signal ended it.
    const lvtest::ProcessResult r = Start(profile, {}, {"QT_QUICK_BACKEND="});
    EXPECT_FALSE(r.crashed) << "signal " << r.signal << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(Messages(r).contains("control panel could not be loaded")) << r.err.toStdString();
}
