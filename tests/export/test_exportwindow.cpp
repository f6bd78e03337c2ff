// Export through the real main window: every format ffprobe can read back
// with its codec, bitrate, length and title; all loops one file each through
// the name and bitrate dialogs; the duplicate count of the name dialog; a
// failing converter leaves nothing behind; an export killed at any moment
// leaves the previous export or the new one, whole.
#include "../mainwindow/windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QtEndian>

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../mainwindow/commanddriver.h"
#include "generalfuncs.h"
#include "lorvanebitratedlg.h"
#include "looprecord.h"
#include "wavectrl.h"

using namespace lvwin;

namespace {

struct Probe {
    QString codec;
    double bitrate = 0;
    double duration = 0;
    QString title;
};

Probe probe(const QString& path)
{
    const lvtest::ProcessResult r = lvtest::Run(
        "ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=codec_name,bit_rate:format=duration,bit_rate:format_tags=title:stream_tags=title",
                    "-of", "default=nw=1", path});
    Probe p;
    double formatRate = 0;
    for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "codec_name") p.codec = value;
        else if (key == "duration") p.duration = value.toDouble();
        else if (key == "bit_rate" && p.bitrate == 0) p.bitrate = value.toDouble();
        else if (key == "bit_rate") formatRate = value.toDouble();
        else if (key.endsWith("title", Qt::CaseInsensitive)) p.title = value;
    }
    if (p.bitrate == 0) p.bitrate = formatRate;
    return p;
}

// Seconds of audio the file decodes to (for raw AAC, whose header has no length).
double decodedSeconds(const QString& path)
{
    const lvtest::ProcessResult r =
        lvtest::Run("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"});
    return r.out.size() / (44100.0 * 4);
}

void addLoop(const QString& label, double start, double end, int tempo, int pitch)
{
    LoopRecord loop;
    loop.label = label;
    loop.start = start;
    loop.end = end;
    loop.tempo = tempo;
    loop.pitch = pitch;
    ASSERT_GE(window().getChart()->AddLoopRecord(loop, false), 0);
}

// Answers the next modal dialogs as they open: the export name dialog with a
// path and filter, the bitrate dialog with an entry.
struct DialogDriver {
    QString path;
    QString filter;
    int bitrateIndex = 0;
    int bitrateDialogs = 0;
    QWidget* seen = nullptr;
    QTimer timer;
    DialogDriver()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // Typed into the name field once the dialog has settled (its
                // folder loads in the background and may pick a name of its own).
                if (files != seen) {
                    seen = files;
                    return;
                }
                files->selectNameFilter(filter);
                files->setDirectory(QFileInfo(path).absolutePath());
                if (auto* edit = files->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QFileInfo(path).fileName());
                QMetaObject::invokeMethod(files, "accept");
                seen = nullptr;
            } else if (auto* rates = qobject_cast<LorvaneBitrateDlg*>(modal)) {
                ++bitrateDialogs;
                rates->cbBitrate->setCurrentIndex(bitrateIndex);
                QMetaObject::invokeMethod(rates, "on_pushButton_clicked");
            }
        });
        timer.start(50);
    }
};

class ExportWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        openWindow("exportwin", 6);
        window().getChart()->ClearLoops(false);
        addLoop("A", 1, 2, 8000, 0);
        addLoop("B", 3, 4, 10000, 200);
        addLoop("C", 4.5, 5, 10000, 0);
        CSongTags& tags = window().hostSongTags();
        tags.title = "Export Title";
        tags.noTags = false;
    }
    static void TearDownTestSuite() { closeWindow(); }
};

}  // namespace

// The entire song in each format, a row a case: each export renders the
// song and starts the converter and ffprobe, and CTest runs the rows side
// by side.
namespace {

struct FormatRow {
    const char* ext;
    int bitrate;       // what the bitrate dialog would have chosen
    const char* codec;
    double kbps;       // expected stream bitrate; 0: not checked
};

class ExportFormat : public ExportWindow, public ::testing::WithParamInterface<FormatRow> {};

}  // namespace

TEST_P(ExportFormat, EntireSong)
{
    const FormatRow& row = GetParam();
    const QString dir = lvtest::MakeTempDir("exports");
    const QString target = dir + "/song." + row.ext;
    window().exportBitrate = row.bitrate;
    ASSERT_TRUE(window().exportAudioFile(target, -1));
    const Probe p = probe(target);
    EXPECT_EQ(p.codec, QString(row.codec));
    // 6 s with the 1-2 s loop at 80 %: 6.25 s. Raw AAC carries neither a
    // length nor tags: it is decoded instead.
    const bool raw = QString(row.ext) == "aac";
    EXPECT_NEAR(raw ? decodedSeconds(target) : p.duration, 6.25, 0.05);
    if (!raw) EXPECT_EQ(p.title, QString("Export Title"));
    if (row.kbps > 0) EXPECT_NEAR(p.bitrate / 1000.0, row.kbps, row.kbps * 0.02);
    // Nothing is left in the Temp folder but what was there before.
    EXPECT_TRUE(QDir(GetFolderSetting("Temp")).entryList({"export-*"}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportFormat,
                         ::testing::Values(FormatRow{"wav", -1, "pcm_s16le", 1411.2}, FormatRow{"mp3", 128, "mp3", 128},
                                           FormatRow{"aac", 129, "aac", 0}, FormatRow{"m4a", 158, "aac", 0},
                                           FormatRow{"mp4", 192, "aac", 0}, FormatRow{"wma", 128000, "wmav2", 128},
                                           FormatRow{"aif", -1, "pcm_s16be", 1411.2}),
                         [](const ::testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.ext); });

TEST_F(ExportWindow, AllLoopsOneFileEachAskForTheBitrateOnce)
{
    const QString dir = lvtest::MakeTempDir("takes");
    DialogDriver driver;
    driver.path = dir + "/take.mp3";
    driver.filter = "MP3 (*.mp3)";
    driver.bitrateIndex = 3;  // 192
    window().onMenu_exportAllAtOneTime();
    EXPECT_EQ(driver.bitrateDialogs, 1);
    const double lengths[] = {1.25, 1.0, 0.5};
    for (int i = 0; i < 3; ++i) {
        const QString take = dir + QString("/take%1.mp3").arg(i + 1);
        ASSERT_TRUE(QFile::exists(take)) << take.toStdString();
        const Probe p = probe(take);
        EXPECT_EQ(p.codec, QString("mp3"));
        EXPECT_NEAR(p.bitrate, 192000, 2000);
        EXPECT_NEAR(p.duration, lengths[i], 0.06) << i;
    }
    EXPECT_EQ(window().exportBitrate, -1);
}

TEST_F(ExportWindow, FailingConverterLeavesNoFile)
{
    const QString dir = lvtest::MakeTempDir("failing");
    const QString fake = dir + "/ffmpeg";
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes half a file, then fails.
        f.write("#!/bin/sh\nfor a; do last=\"$a\"; done\necho partial > \"$last\"\nexit 1\n");
    }
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString before = FFmpegProgram();
    SetFFmpegProgram(fake);
    // A new file, and one exported before: that one stays as it was.
    for (const QByteArray& earlier : {QByteArray(), QByteArray("the export of yesterday")}) {
        const QString target = dir + (earlier.isEmpty() ? "/out.mp3" : "/earlier.mp3");
        if (!earlier.isEmpty()) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        lvtest::MessageRecorder messages;
        window().exportBitrate = 128;
        EXPECT_FALSE(window().exportAudioFile(target, -1));
        EXPECT_EQ(lvtest::ReadFileBytes(target), earlier);
        EXPECT_EQ(QFile::exists(target), !earlier.isEmpty());
        ASSERT_FALSE(messages.requests().empty());
        EXPECT_EQ(messages.requests().back().title, QString("Export Failed"));
        EXPECT_TRUE(messages.requests().back().text.contains(target));
        EXPECT_TRUE(QDir(GetFolderSetting("Temp")).entryList({"export-*"}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(dir).entryList({".lvpart-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
    SetFFmpegProgram(before);
}

// What a killed export left beside the target goes with the next export
// into that folder; the temporary file of an export that another program
// still runs (it holds the file's lock), and other files, stay. The
// converter writes into a file this program holds while it runs.
TEST_F(ExportWindow, AnExportRemovesOnlyTheLeftoversNobodyHolds)
{
    const QString dir = lvtest::MakeTempDir("leftovers");
    const QString stale = dir + "/.lvpart-0badf00d.mp3", held = dir + "/.lvpart-1234abcd.mp3";
    const QString otherProgram = dir + "/.lvpart-notes", state = dir + "/lock while converting";
    for (const QString& path : {stale, held, otherProgram}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left");
    }
    lvtest::LockHolder holder(held);
    ASSERT_TRUE(holder.holding());
    // The converter, started through a script that first asks (as another
    // program would) whether the file it is to write is held.
    const QString before = FFmpegProgram();
    const QString script = dir + "/ffmpeg";
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\nfor a; do last=\"$a\"; done\n"
                        "flock --nonblock --conflict-exit-code 75 \"$last\" true; echo $? > \"%1\"\n"
                        "exec \"%2\" \"$@\"\n")
                    .arg(state, before)
                    .toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetFFmpegProgram(script);
    lvtest::MessageRecorder messages;
    window().exportBitrate = 128;
    const bool exported = window().exportAudioFile(dir + "/out.mp3", -1);
    SetFFmpegProgram(before);
    ASSERT_TRUE(exported);
    EXPECT_EQ(lvtest::ReadFileBytes(state).trimmed(), QByteArray("75")) << "held while the converter wrote it";
    EXPECT_EQ(probe(dir + "/out.mp3").codec, QString("mp3"));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(lvtest::ReadFileBytes(held), QByteArray("left"));
    EXPECT_TRUE(QFile::exists(otherProgram));
    QStringList left = QDir(dir).entryList({".lvpart-*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({".lvpart-1234abcd.mp3", ".lvpart-notes"}));
}

// Run by AnExportKilledAtAnyMomentLeavesAWholeFile in a process of its own:
// one MP3 export to the target it is given, its converter started through
// the parent's gate.
TEST_F(ExportWindow, KilledExportChild)
{
    const QString target = qEnvironmentVariable("LV_KILLED_EXPORT_TARGET");
    if (target.isEmpty()) GTEST_SKIP() << "run by AnExportKilledAtAnyMomentLeavesAWholeFile";
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);  // strace attaches to this process
    SetFFmpegProgram(qEnvironmentVariable("LV_KILLED_EXPORT_FFMPEG"));
    window().hostSongTags().title = "The New Export";
    window().exportBitrate = 128;
    EXPECT_TRUE(window().exportAudioFile(target, -1));
}

namespace {

// A FIFO's line, written by another process; empty after `ms` without one.
QByteArray lineFrom(int fd, int ms)
{
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    while (!line.endsWith('\n') && clock.elapsed() < ms) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, int(ms - clock.elapsed())) <= 0) break;
        char c[256];
        const ssize_t n = read(fd, c, sizeof c);
        if (n <= 0) break;
        line.append(c, int(n));
    }
    return line.trimmed();
}

}  // namespace

// An MP3 export killed at a chosen moment (strace stops the exporting
// program at one system call: a write of the tags into the converted file,
// the rename that puts it in place, a write into the target itself) leaves
// the previous export whole, or the new one whole: never a file that is
// neither. The converter waits at a gate until strace is attached.
TEST_F(ExportWindow, AnExportKilledAtAnyMomentLeavesAWholeFile)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    ASSERT_FALSE(strace.isEmpty()) << "strace is not installed (tools/packages.sh)";
    const QString dir = lvtest::MakeTempDir("killed exports");
    const QString target = dir + "/song.mp3";
    window().exportBitrate = 128;
    ASSERT_TRUE(window().exportAudioFile(target, -1));  // the previous export
    const QString gates = lvtest::MakeTempDir("gates");
    const QString told = gates + "/told", go = gates + "/go", script = gates + "/ffmpeg";
    ASSERT_EQ(mkfifo(QFile::encodeName(told).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(go).constData(), 0600), 0);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the conversion waits (not the length probe before it).
        f.write(QString("#!/bin/sh\nfor a; do last=\"$a\"; done\ncase \"$last\" in */.lvpart-*)\n"
                        "printf '%s\\n' \"$last\" > \"%1\"; read go < \"%2\";;\nesac\nexec \"%3\" \"$@\"\n")
                    .arg(told, go, FFmpegProgram())
                    .toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* moment;
        bool inTemporary;  // else the target's own name is traced
        const char* calls;
        int when;          // the call's number (counting only those on the name)
        bool killed;
    } rows[] = {
        {"the first write of the tags", true, "write", 1, true},
        {"a write half-way through the tags", true, "write", 8, true},
        {"the rename into place", false, "rename,renameat,renameat2", 1, true},
        {"the 20th write into the target", false, "write", 20, false},  // it is never written in place
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.moment);
        const QByteArray before = lvtest::ReadFileBytes(target);
        ASSERT_FALSE(before.isEmpty());
        const int toldFd = open(QFile::encodeName(told).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int goFd = open(QFile::encodeName(go).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(toldFd, 0);
        ASSERT_GE(goFd, 0);
        const auto closeGates = qScopeGuard([&] {
            close(toldFd);
            close(goFd);
        });
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LV_TEST_HOME", lvtest::MakeTempDir("killed child"));
        env.insert("LV_KILLED_EXPORT_TARGET", target);
        env.insert("LV_KILLED_EXPORT_FFMPEG", script);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);  // never held up by a full pipe
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExportWindow.KilledExportChild"});
        ASSERT_TRUE(child.waitForStarted(20000));
        const QByteArray partial = lineFrom(toldFd, 180000);
        ASSERT_FALSE(partial.isEmpty()) << "the converter was not started";
        QProcess killer;
        killer.setProcessChannelMode(QProcess::MergedChannels);
        killer.start(strace, {"-p", QString::number(child.processId()), "-o", "/dev/null", "-P",
                              row.inTemporary ? QString::fromUtf8(partial) : target, "-e",
                              QString("trace=") + row.calls, "-e",
                              QString("inject=%1:signal=KILL:when=%2").arg(row.calls).arg(row.when)});
        ASSERT_TRUE(killer.waitForStarted(20000));
        QByteArray said;
        while (!said.contains("attached") && killer.waitForReadyRead(60000)) said += killer.readAll();
        ASSERT_TRUE(said.contains("attached")) << said.toStdString();
        ASSERT_EQ(write(goFd, "go\n", 3), 3);
        ASSERT_TRUE(child.waitForFinished(180000));
        killer.waitForFinished(20000);
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        EXPECT_EQ(killed, row.killed);
        const QByteArray after = lvtest::ReadFileBytes(target);
        if (killed) {
            EXPECT_EQ(after, before) << "the previous export, whole";
            EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(partial))) << "what the killed export left";
        } else {
            EXPECT_NE(after, before);
            const Probe p = probe(target);
            EXPECT_EQ(p.codec, QString("mp3"));
            EXPECT_NEAR(p.duration, 6.25, 0.05);
            EXPECT_EQ(p.title, QString("The New Export"));
        }
        // Whichever it is, it decodes from its first frame to its last without an error.
        EXPECT_TRUE(lvtest::Run("ffmpeg", {"-nostdin", "-v", "error", "-i", target, "-f", "null", "-"}).err.isEmpty());
    }
    // What the killed exports left beside the target went with the next export.
    ASSERT_TRUE(window().exportAudioFile(target, -1));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"song.mp3"}));
}

// A name longer than the file system takes is named as the cause, and
// nothing is left behind.
TEST_F(ExportWindow, ANameTooLongIsNamedAsTheCause)
{
    const QString dir = lvtest::MakeTempDir("long names");
    window().exportBitrate = 128;
    for (const char* ext : {"wav", "mp3"}) {
        SCOPED_TRACE(ext);
        const QString target = dir + "/" + QString(252, 'n') + "." + ext;  // 256 bytes
        lvtest::MessageRecorder messages;
        EXPECT_FALSE(window().exportAudioFile(target, -1));
        ASSERT_FALSE(messages.requests().empty());
        const QString told = messages.requests().back().text;
        EXPECT_TRUE(told.contains("The file name is too long")) << told.toStdString();
        EXPECT_TRUE(told.contains("this one has 256")) << told.toStdString();
        EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << QDir(dir).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    }
}

TEST_F(ExportWindow, TypedSuffixIsNotDoubled)
{
    const QString dir = lvtest::MakeTempDir("names");
    DialogDriver driver;
    struct Row {
        const char* typed;
        bool strip;
        const char* expected;
    } rows[] = {
        {"/loop.mp3", false, "/loop.mp3"},
        {"/loop", false, "/loop.wav"},
        {"/my.take.mp3", true, "/my.wav"},
        {"/loop.notes", false, "/loop.notes.wav"},
    };
    for (const Row& row : rows) {
        driver.path = dir + row.typed;
        driver.filter = "WAV (*.wav)";
        EXPECT_EQ(window().chooseWavExportTarget("Export Song As...", row.strip).toStdString(),
                  (dir + row.expected).toStdString());
    }
}

// The 16-bit samples of a WAV file's "data" chunk (the song's tags follow
// it in chunks of their own).
std::vector<qint16> wavSamples(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    for (int at = 12; at + 8 <= bytes.size();) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (bytes.mid(at, 4) == "data") {
            const QByteArray data = bytes.mid(at + 8, int(size));
            std::vector<qint16> out(size_t(data.size() / 2));
            memcpy(out.data(), data.constData(), out.size() * 2);
            return out;
        }
        at += 8 + int(size) + int(size & 1);
    }
    return {};
}

// The Export menu chosen on the panel, the count typed into the name
// dialog's "Export Duplicate Count" box: the file holds the section that
// many times, one pass after the other; the next dialog starts at 1 again.
TEST_F(ExportWindow, DuplicateCountTypedInTheNameDialogRepeatsTheSection)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("duplicates");
    struct Row {
        const char* entry;   // in the Export menu
        double position;     // where the play position stands
        const char* file;
        const char* filter;
        const char* typed;   // into the count box; empty: left alone
        double passSeconds;  // one pass of the section
        int passes;
    };
    const Row rows[] = {
        {"Current Loop", 4.7, "loopc.wav", "WAV (*.wav)", "3", 0.5, 3},
        {"All Loops", 0.0, "all.wav", "WAV (*.wav)", "2", 2.75, 2},
        {"Entire Song", 0.0, "song.mp3", "MP3 (*.mp3)", "2", 6.25, 2},
        {"Current Loop", 4.7, "again.wav", "WAV (*.wav)", "", 0.5, 1},
    };
    lvwin::CommandDriver driver(dir);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.entry) + " to " + row.file);
        QString boxText;
        driver.onDialog = [&](QDialog* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                auto* box = files->findChild<QSpinBox*>("exportDuplicateCount");
                if (!box) return false;  // rejected: the test fails below
                boxText = box->text();
                if (*row.typed) {
                    box->setFocus();
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(box, row.typed);
                }
                lvwin::CommandDriver::chooseFile(files, dir + "/" + row.file, row.filter);
                return true;
            }
            if (auto* rates = qobject_cast<LorvaneBitrateDlg*>(dialog)) {
                rates->cbBitrate->setCurrentIndex(2);
                QMetaObject::invokeMethod(rates, "on_pushButton_clicked", Qt::QueuedConnection);
                return true;
            }
            return false;
        };
        w.changePlayPosition(row.position);
        driver.choose = row.entry;
        QMetaObject::invokeMethod(w.getQmlHost()->rootObject, "emitElementClicked", Q_ARG(QVariant, QString("menu_export")));
        const QString target = dir + "/" + row.file;
        ASSERT_TRUE(QFile::exists(target)) << driver.dialogs.join(", ").toStdString();
        EXPECT_EQ(boxText, "1") << "the box starts at 1";
        EXPECT_EQ(lvwin::panelParam("info").toString(), "Export Completed");
        const double seconds = QString(row.file).endsWith(".wav") ? wavSamples(target).size() / 2 / 44100.0
                                                                  : probe(target).duration;
        EXPECT_NEAR(seconds, row.passSeconds * row.passes, 0.06);
        if (QString(row.file).endsWith(".wav") && row.passes > 1) {
            // Pass after pass the same sound: the sections, not a longer stretch of the song.
            const std::vector<qint16> samples = wavSamples(target);
            const size_t pass = samples.size() / size_t(row.passes);
            int most = 0;
            for (size_t i = 0; i < pass; ++i)
                for (int k = 1; k < row.passes; ++k) most = std::max(most, std::abs(samples[i] - samples[i + k * pass]));
            EXPECT_LE(most, 1) << "each pass repeats the first";
        }
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();
    }
    EXPECT_EQ(w.exportDuplicateCount, 1);
}
