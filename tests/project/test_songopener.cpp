// Opening media files into working copies through the open road, against a
// test window with a real engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

#include "audiocopies.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "lorvaneimportprogressdlg.h"
#include "lorvaneimportprogressdlgform.h"
#include "mediafixtures.h"
#include "songopener.h"
#include "openertest.h"
#include "testhost.h"
#include "testsupport.h"

using projecttest::Media;

namespace {

TEST_F(SongOpenerTest, WavIsCopiedUnchangedAndStatisticsReachTheTitle)
{
    // The name holds typographic quotes, double quotes and non-ASCII letters, which must reach the
    // copy and the title unchanged.
    const QString source = Media("Song ‘one’ \"two\" Ærø.wav");
    ASSERT_TRUE(opener->openAudioFileUser(source, true));
    QFile a(source), b(host.files.GetWorkFilePath());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The working copy of a WAV must be the source file byte for byte.
    EXPECT_EQ(a.readAll(), b.readAll());
    // The title shows the file name, then bit rate, sample rate, bit depth, channels and size;
    // 1411 Kbps is 44100 Hz times 16 bits times 2 channels, 1411200 bits per second, to whole
    // kilobits.
    EXPECT_EQ(host.window.windowTitle(),
              QString("Lorvane 5: Song ‘one’ \"two\" Ærø.wav | 1411 Kbps | 44,100 Hz | 16 Bit | Stereo | 0.42 MB"));
    EXPECT_TRUE(opener->isSongOpen());
    // With an empty project path and false the name ends in "*"; with a project path and true the
    // project's file name replaces the song's.
    EXPECT_EQ(opener->windowTitle(QString(), false).section(" | ", 0, 0), "Lorvane 5: Song ‘one’ \"two\" Ærø.wav*");
    EXPECT_EQ(opener->windowTitle("/p/My Project.lvp", true).section(" | ", 0, 0), "Lorvane 5: My Project.lvp");
}

TEST_F(SongOpenerTest, TagsOfTheOpenedFileAreRead)
{
    // A stale title, so the check below shows the tags were read from the file and not left over.
    host.tags.title = "left over";
    ASSERT_TRUE(opener->openAudioFileUser(Media("song.mp3"), true));
    EXPECT_FALSE(host.tags.noTags);
    EXPECT_EQ(host.tags.title, QString("Grüße \"quoted\""));
    EXPECT_EQ(host.tags.artist, QString("Ådne"));

    host.tags.Reset();
    // After Reset, an open with false leaves noTags set and the title empty: no tags are read from
    // the file.
    ASSERT_TRUE(opener->openAudioFileUser(Media("song.mp3"), false));  // a project supplies its tags
    EXPECT_TRUE(host.tags.noTags);
    EXPECT_TRUE(host.tags.title.isEmpty());
}

// A media fixture that must be refused, the message title expected, and its text with %1 standing
// for the full path.
struct RefusedCase {
    const char* file;
    const char* title;   // empty: no message
    const char* reason;  // the text's distinctive part, %1 = path
};

// Builds the sample rate message from adjacent string literals; the rate is given as text with
// thousands commas.
#define UNSUPPORTED_RATE(rate)                                                                     \
    "Sorry, but the file you are trying to open has an unsupported Sample Rate (" rate " Hz).\n\nLorvane 5 " \
    "plays songs with Sample Rates from 8,000 to 96,000 Hz."

// Runs one test body for each RefusedCase listed below.
class RefusedFile : public SongOpenerTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, GivesTheMessageAndKeepsThePreviousSong)
{
    // A song is open first, so the test can check that a refused open leaves it in place.
    ASSERT_TRUE(opener->openAudioFileUser(Media("song.flac"), true));
    const QString previousWav = host.files.GetWorkFilePath();
    host.tags.title = "previous";
    // The temporary files before the refused open; afterwards the list must be identical.
    const QStringList before = TempFiles();

    const QString path = Media(GetParam().file);
    lvtest::MessageRecorder messages;
    EXPECT_FALSE(opener->openAudioFileUser(path, true));

    const QString title = GetParam().title;
    // An empty title expects no message at all; otherwise exactly one, with the path put in for
    // %1.
    if (title.isEmpty()) {
        EXPECT_TRUE(messages.requests().empty());
    } else {
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_EQ(messages.requests()[0].title, title);
        EXPECT_EQ(messages.requests()[0].text, QString(GetParam().reason).replace("%1", path));
    }
    EXPECT_TRUE(opener->previousSongKept());
    EXPECT_TRUE(host.player->IsOpen());
    EXPECT_EQ(host.files.GetWorkFilePath(), previousWav);
    EXPECT_TRUE(QFileInfo::exists(previousWav));
    EXPECT_EQ(host.files.GetSourceFilePath(), Media("song.flac"));
    EXPECT_EQ(host.tags.title, QString("previous"));
    EXPECT_EQ(TempFiles(), before);  // nothing new made, nothing of the open song removed
    EXPECT_TRUE(host.window.isEnabled());
    EXPECT_EQ(host.statusTexts.last(), QString());
}

// Cases: a missing file, a file of unknown type, an MP3 that cannot be decoded, three channels,
// sample rates above 96000 and below 8000, a FLAC whose working WAV would pass 4 GB, and a MIDI
// song longer than 3 hours.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedFile,
    ::testing::Values(
        RefusedCase{"missing.mp3", "File Not Found",
                    "The Source file was not found:\n\n\t%1\n\nSorry, can't continue."},
        RefusedCase{"notes.txt", "Lorvane 5",
                    "Can't open the file:\n\n\t%1\n\nMore Details:\n\nThe file you are trying to open is is an "
                    "unknown file type.\n\nSorry, can't continue."},
        RefusedCase{"garbage.mp3", "Lorvane 5",
                    "Can't open the file:\n\n\t%1\n\nMore Details:\n\nUnsupported File Format\n\nSorry, can't "
                    "continue."},
        RefusedCase{"three.wav", "Lorvane 5",
                    "Sorry, but the file you are trying to open has an unsupported Channel Count (3).\n\nThe "
                    "maximum Channel Count is 2."},
        RefusedCase{"hirate.wav", "Lorvane 5", UNSUPPORTED_RATE("192,000")},
        RefusedCase{"hirate176.wav", "Lorvane 5", UNSUPPORTED_RATE("176,400")},
        RefusedCase{"hirate768.wav", "Lorvane 5", UNSUPPORTED_RATE("768,000")},
        RefusedCase{"lowrate.wav", "Lorvane 5", UNSUPPORTED_RATE("4,000")},
        RefusedCase{"eighthours.flac", "Lorvane 5",
                    "Can't open the file:\n\n\t%1\n\nMore Details:\n\nThe working copy of this song would be larger "
                    "than 4 GB, the largest size of a WAV file.\n\nSorry, can't continue."},
        RefusedCase{"slowtempo.mid", "Lorvane 5",
                    "Can't open the file:\n\n\t%1\n\nMore Details:\n\nThe MIDI song lasts longer than 3 hours, the "
                    "longest MIDI song Lorvane 5 renders.\n\nSorry, can't continue."}));

// A 20 s song with garbage written over its middle, or cut off: it opens
// without a word, as long as the converter program decodes it (the damaged
// frames skipped, the rest of the song kept), and the working copy plays
// sound to its end.
TEST_F(SongOpenerTest, DamagedSongsOpenAsLongAsTheConverterDecodesThem)
{
    const QString dir = lvtest::MakeTempDir("damaged") + "/";
    // ffmpeg arguments for a 20 s stereo tone, 440 Hz on the left and 550 Hz on the right at
    // amplitude 0.3, at 44100 Hz; each encode appends its codec and output.
    const QStringList tone{"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                           "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*550*t):s=44100:d=20"};
    ASSERT_EQ(lvtest::Run("ffmpeg", tone + QStringList{"-c:a", "libmp3lame", "-b:a", "128k", dir + "song.mp3"}).exitCode, 0);
    ASSERT_EQ(lvtest::Run("ffmpeg", tone + QStringList{"-c:a", "libvorbis", dir + "song.ogg"}).exitCode, 0);
    struct Row {
        const char* name;
        const char* source;
        // Garbage rows overwrite that many bytes starting at the middle of the file; 0 cuts the
        // file in half instead.
        int garbageBytes;  // over the middle; 0: cut in half
    } rows[] = {{"garbage 1536.mp3", "song.mp3", 1536}, {"garbage 3072.mp3", "song.mp3", 3072},
                {"cut.mp3", "song.mp3", 0}, {"cut.ogg", "song.ogg", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString source = dir + row.source, path = dir + row.name;
        const qint64 half = QFileInfo(source).size() / 2;
        if (row.garbageBytes) {
            ASSERT_TRUE(QFile::copy(source, path));
            ASSERT_TRUE(lvtest::DamageFile(path, half, row.garbageBytes));
        } else {
            ASSERT_TRUE(lvtest::CutFile(source, path, half));
        }
        // Decodes the damaged file to raw stereo 32-bit floats on standard output as the reference
        // length.
        const lvtest::ProcessResult converter =
            lvtest::Run("ffmpeg", {"-nostdin", "-loglevel", "quiet", "-i", path, "-f", "f32le", "-ac", "2", "-"});
        // Eight bytes per stereo frame at 44100 frames per second: 3528000 bytes would be 10 s.
        const double converterSeconds = converter.out.size() / 8.0 / 44100;
        // At least 9 s must survive, so the length comparison below is meaningful.
        ASSERT_GT(converterSeconds, 9.0);

        lvtest::MessageRecorder messages;
        ASSERT_TRUE(opener->openAudioFileUser(path, true));
        EXPECT_TRUE(messages.requests().empty());
        // The opener's length and the player's must both be within 0.05 s of what the converter
        // decoded.
        EXPECT_NEAR(opener->stats().lengthSeconds, converterSeconds, 0.05);
        EXPECT_NEAR(host.player->GetLengthSeconds(), converterSeconds, 0.05);
        // The working copy's last second sounds.
        const lvtest::ProcessResult tail = lvtest::Run(
            "sox", {host.files.GetWorkFilePath(), "-n", "trim", QString::number(converterSeconds - 1.2), "1", "stat"});
        const QString stat = QString::fromUtf8(tail.err);
        // Takes the number on the "RMS amplitude" line; a 0.3 sine has an RMS of about 0.21, so
        // 0.1 means sound rather than silence.
        const double rms = stat.section("RMS     amplitude:", 1).trimmed().section('\n', 0, 0).toDouble();
        EXPECT_GT(rms, 0.1) << stat.toStdString();
    }
}

TEST_F(SongOpenerTest, SecondOpenReplacesTheSeriesAndStartsAnalyses)
{
    // Chords detection is on, so the open must start it.
    host.chordsOn = true;
    ASSERT_TRUE(opener->openAudioFileUser(Media("song.wav"), true));
    const QString first = host.files.GetWorkFilePath();
    const QString bpm = opener->bpmCopyPath();
    const QString stem = QFileInfo(first).fileName().left(19).replace('.', '_');  // yyyyMMdd_hhmmss_zzz
    // The analysis copies are named after the working copy's first 19 characters with '.' made
    // '_', plus "_BPM.wav" or "_Key.wav".
    EXPECT_EQ(QFileInfo(bpm).fileName(), stem + "_BPM.wav");
    EXPECT_EQ(QFileInfo(opener->keyCopyPath()).fileName(), stem + "_Key.wav");
    // Their own hidden folder: no listing of the Temp folder's files meets them.
    EXPECT_EQ(QFileInfo(bpm).dir().dirName(), ".analysis");
    EXPECT_EQ(QFileInfo(bpm).dir().absolutePath(), QFileInfo(first).dir().absolutePath() + "/.analysis");
    // The copies are left to the analyses: nothing is made while the song opens.
    EXPECT_FALSE(QFileInfo::exists(bpm));
    EXPECT_FALSE(QFileInfo::exists(opener->keyCopyPath()));
    EXPECT_TRUE(host.calls.contains("chords:" + first));
    // The analysis is started with the working copy, then the key copy, then the BPM copy, in that
    // order in one call record.
    EXPECT_TRUE(host.calls.contains("analysis:" + first + "|" + opener->keyCopyPath() + "|" + bpm));
    EXPECT_TRUE(host.statusTexts.contains("Starting chords detection...  "));

    // A second open must delete the first working copy and stop the chords detection that the
    // first one started.
    ASSERT_TRUE(opener->openAudioFileUser(Media("song.ogg"), true));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_NE(host.files.GetWorkFilePath(), first);
    EXPECT_TRUE(host.calls.contains("stopChords"));
}

TEST_F(SongOpenerTest, ReopenAfterAnEditKeepsTheSongState)
{
    ASSERT_TRUE(opener->openAudioFileUser(Media("song.wav"), true));
    const QString source = host.files.GetSourceFilePath();
    const QString edited = host.files.NewVersionFilePath();
    // A one-second 300 Hz mono sine at 22050 Hz, so the new statistics differ from the first
    // song's.
    ASSERT_TRUE(lvtest::MakeSox(edited, {"synth", "1", "sine", "300"}, 22050, 1));
    host.calls.clear();
    ASSERT_TRUE(opener->reopenAudioFileForUndo(edited));
    EXPECT_EQ(opener->stats().channels, 1);
    EXPECT_EQ(opener->stats().sampleRate, 22050);
    // One second at 22050 Hz is 22050 frames.
    EXPECT_EQ(opener->stats().lengthFrames, 22050u);
    EXPECT_EQ(host.files.GetSourceFilePath(), source);
    // The exact order of host calls: hold, pause, reload the peaks, reopen the sound, set the
    // title, release.
    EXPECT_EQ(host.calls, QStringList({"hold", "pause", "peaks:reopen", "reopenSound", "title", "release"}));

    lvtest::MessageRecorder messages;
    // A path in the Temp folder that does not exist yields two messages: File Not Found, then Open
    // File Error naming the path.
    EXPECT_FALSE(opener->reopenAudioFileForUndo(GetFolderSetting("Temp") + "/gone.wav"));
    ASSERT_EQ(messages.requests().size(), 2u);
    EXPECT_EQ(messages.requests()[0].title, "File Not Found");
    EXPECT_EQ(messages.requests()[1].title, "Open File Error");
    EXPECT_EQ(messages.requests()[1].text, "Was not able to open the Destination Undo/Redo file:\n\n\t" +
                                               GetFolderSetting("Temp") + "/gone.wav\n\nSorry, can't continue.");
}

TEST_F(SongOpenerTest, DecodedWavHasTheCanonicalHeaderAndProgress)
{
    const QString wav = lvtest::MakeTempDir("dec") + "/out.wav";
    ASSERT_TRUE(opener->importAudioFileToWAV(Media("song.flac"), wav));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The canonical WAV header is 44 bytes long.
    const QByteArray h = f.read(44);
    // Reads n bytes at offset at as a little-endian number, building it from the highest byte
    // down; bytes 44 AC 00 00 give 0xAC44, which is 44100.
    auto le = [&](int at, int n) {
        quint32 v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | quint8(h[at + i]);
        return v;
    };
    EXPECT_EQ(h.left(4), "RIFF");
    // The RIFF size counts everything after its first 8 bytes.
    EXPECT_EQ(le(4, 4), quint32(f.size() - 8));
    EXPECT_EQ(h.mid(8, 8), "WAVEfmt ");
    // A 16-byte fmt chunk, PCM format 1, 2 channels, 44100 Hz, 176400 bytes per second, 4 bytes
    // per frame and 16 bits per sample.
    EXPECT_EQ(le(16, 4), 16u);
    EXPECT_EQ(le(20, 2), 1u);
    EXPECT_EQ(le(22, 2), 2u);
    EXPECT_EQ(le(24, 4), 44100u);
    EXPECT_EQ(le(28, 4), 44100u * 4);
    EXPECT_EQ(le(32, 2), 4u);
    EXPECT_EQ(le(34, 2), 16u);
    EXPECT_EQ(h.mid(36, 4), "data");
    // The data size is everything after the 44-byte header.
    EXPECT_EQ(le(40, 4), quint32(f.size() - 44));
    // 110250 frames of 4 bytes, 441000 bytes, is 2.5 s at 44100 Hz.
    EXPECT_EQ(f.size() - 44, 110250 * 4);  // 2.5 s
    // 2.5 s: the partial last block counts as a whole second.
    EXPECT_EQ(host.statusTexts.last(), "Opening... 0:03");

    lvtest::MessageRecorder messages;
    const QString nowhere = lvtest::MakeTempDir("dec") + "/no/such/folder/out.wav";
    EXPECT_FALSE(opener->importAudioFileToWAV(Media("song.flac"), nowhere));
    ASSERT_EQ(messages.requests().size(), 1u);
    // A folder that does not exist gives one message naming the output path.
    EXPECT_EQ(messages.requests()[0].text, "Can't create the output file:\n\n   " + nowhere);
}

// A disk that fills up part-way: a file size limit makes the writes beyond it fail.
TEST_F(SongOpenerTest, FullDiskEndsTheDecodeWithoutAHalfWrittenWav)
{
    const QString wav = lvtest::MakeTempDir("full") + "/out.wav";
    const QString source = Media("song.flac");  // the fixtures are made before the limit
    lvtest::MessageRecorder messages;
    struct rlimit old;
    // The old limit and the old SIGXFSZ handler are saved so they can be put back straight after
    // the import.
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal
    // ending the test program.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 200000 bytes is less than the 441044 bytes that the 2.5 s song's WAV needs.
    small.rlim_cur = 200000;  // less than the 2.5 s song
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = opener->importAudioFileToWAV(source, wav);
    // The limit and the handler are restored before any assertion, so a failed check cannot leave
    // them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text, "Unable to write to the output file:\n\n   " + wav + "\n\nDisk full.");
    // The partly written output must be removed.
    EXPECT_FALSE(QFileInfo::exists(wav));
}

// A converter that extracts nothing: it writes a little of the output and
// waits, so the import can only end by Cancel. Other calls go to ffmpeg.
QString SlowConverter()
{
    // The script's last argument is the output path; when the arguments contain " -ac ", it writes
    // four bytes of "RIFF" there, prints one progress time and sleeps 30 s, and every other call
    // is handed to ffmpeg.
    const QString path = lvtest::MakeTempDir("bin") + "/slowffmpeg";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n"
            "for last; do :; done\n"
            "case \" $* \" in *\" -ac \"*) printf 'RIFF' > \"$last\"; echo ' time=00:00:01.00'; exec sleep 30;; esac\n"
            "exec ffmpeg \"$@\"\n");
    f.close();
    // The owner execute bit is added so the script can be run as the converter.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

TEST_F(SongOpenerTest, CancelledVideoImportLeavesNoWav)
{
    // A song is open first, so the player must still hold it after the cancelled import.
    ASSERT_TRUE(opener->openAudioFileUser(Media("song.wav"), true));
    const QStringList before = TempFiles();
    SetFFmpegProgram(SlowConverter());

    bool sawPartialOutput = false;
    QTimer poll;
    // Every 20 ms, looks for a visible import dialog whose output file already exists, checks its
    // title and label, and clicks Cancel.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<LorvaneImportProgressDlg*>(w);
            if (!dlg || !dlg->isVisible()) continue;
            // The dialog's last argument is the output path, the same one the script writes into.
            const QString out = dlg->arguments().last();
            if (!QFileInfo::exists(out)) continue;  // the converter has not written yet
            sawPartialOutput = true;
            EXPECT_EQ(dlg->windowTitle(), "Extracting Audio");
            EXPECT_EQ(dlg->form->lbType->text(), "Importing:");
            dlg->form->pbCancel->click();
        }
    });
    poll.start(20);
    lvtest::MessageRecorder messages;
    // The timer can only fire while this call runs, so the open must process events while the
    // dialog is shown.
    EXPECT_FALSE(opener->openAudioFileUser(Media("clip.mp4"), true));
    poll.stop();
    EXPECT_TRUE(sawPartialOutput);
    ASSERT_EQ(messages.requests().size(), 2u);
    // Cancelling gives two messages: first that the import was cancelled, then a Read Error about
    // the format.
    EXPECT_EQ(messages.requests()[0].text, "Import canceled.");
    EXPECT_EQ(messages.requests()[1].title, "Read Error");
    EXPECT_EQ(messages.requests()[1].text, "Unrecognized file format.");
    // The partial output is removed; the temporary files are as they were.
    EXPECT_EQ(TempFiles(), before);
    EXPECT_TRUE(host.player->IsOpen());
}

TEST_F(SongOpenerTest, VideoWithoutSoundtrackIsRefused)
{
    lvtest::MessageRecorder messages;
    EXPECT_FALSE(opener->openAudioFileUser(Media("silent.mp4"), true));
    ASSERT_FALSE(messages.requests().empty());
    // Only the last message is checked; the messages before it are not counted.
    EXPECT_EQ(messages.requests().back().text, "Unrecognized file format.");
}

TEST_F(SongOpenerTest, FailedWmaConversionSaysSoAndLeavesNothing)
{
    // Undecodable MP3 bytes under a .wma name, to go through the WMA conversion.
    const QString fake = lvtest::MakeTempDir("wma") + "/broken.wma";
    QFile::copy(Media("garbage.mp3"), fake);
    const QStringList before = TempFiles();
    lvtest::MessageRecorder messages;
    EXPECT_FALSE(opener->openAudioFileUser(fake, true));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].title, "Could Not Import");
    EXPECT_EQ(messages.requests()[0].text, "Could not import the source file:\n\n\t" + fake + "\n\nSorry, can't continue.");
    EXPECT_EQ(TempFiles(), before);
}

TEST(ProjectAudioPath, NamesAFreeCopyAndNeverReusesASource)
{
    projecttest::InitProgramOnce();
    const QString project = lvtest::MakeTempDir("proj");
    const QString other = lvtest::MakeTempDir("music");
    const QString linkToProject = lvtest::MakeTempDir("links") + "/project folder";
    // A link to the Project folder, so copies can also be reached through another path.
    ASSERT_TRUE(QFile::link(project, linkToProject));
    // Each temporary QFile creates an empty file and is closed at the end of its statement.
    for (const QString& name : {"Track-Copy000001.wav", "Take-Copy000007.wav", "Loud-COPY000001.WAV"})
        QFile(project + "/" + name).open(QIODevice::WriteOnly);
    QFile(other + "/Live-Copy000001.wav").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(project + "/Track-Copy000001.wav", other + "/favourite.wav"));
    // A link in the Project folder, named like a copy, to a song of the user's elsewhere.
    ASSERT_TRUE(QFile::link(other + "/Live-Copy000001.wav", project + "/Linked-Copy000001.wav"));
    const struct {
        const char* what;
        QString source;
        QString chosen;
    } rows[] = {
        {"a song elsewhere: the next free copy", other + "/Track.mp3", project + "/Track-Copy000002.wav"},
        // A user's file that merely looks like a copy is a source; the copy
        // is named after the song, without a second copy mark.
        {"a copy's name elsewhere", other + "/Live-Copy000001.wav", project + "/Live-Copy000001.wav"},
        {"\"-Copy0\" inside a name", project + "/Track-Copy0 demo.wav", project + "/Track-Copy0 demo-Copy000001.wav"},
        {"a copy's name in another case", project + "/Loud-COPY000001.WAV",
         project + "/Loud-COPY000001-Copy000001.wav"},
        {"a link in the Project folder to a file elsewhere", project + "/Linked-Copy000001.wav",
         project + "/Linked-Copy000002.wav"},
        // The program's own copy in the Project folder stays its own audio
        // path, also reached through a link to the folder.
        {"a copy in the Project folder", project + "/Track-Copy000001.wav", project + "/Track-Copy000001.wav"},
        {"a copy numbered past 99999", project + "/Take-Copy000007.wav", project + "/Take-Copy000007.wav"},
        {"a copy reached through a link to the folder", linkToProject + "/Track-Copy000001.wav",
         linkToProject + "/Track-Copy000001.wav"},
        {"a link of another name to a copy", other + "/favourite.wav", project + "/Track-Copy000001.wav"},
        // Copy marks never stack: a copy's copy is named after the song.
        {"a stacked name of an earlier version", other + "/short-Copy000003-Copy000001.wav",
         project + "/short-Copy000001.wav"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CSongOpener::ChooseProjectAudioPath(row.source, project).toStdString(), row.chosen.toStdString())
            << row.what;
    // The link resolves outside the Project folder, so it is no program copy, and its own name is
    // taken, which is why the row above chose Linked-Copy000002.
    EXPECT_FALSE(IsProgramAudioCopy(project + "/Linked-Copy000001.wav", project)) << "links are resolved";
    EXPECT_TRUE(IsProgramAudioCopy(linkToProject + "/Track-Copy000001.wav", project));
    // A name of the copy form in the Project folder counts even when no such file exists yet.
    EXPECT_TRUE(IsProgramAudioCopy(project + "/New-Copy000009.wav", project)) << "a name not yet taken";
    EXPECT_FALSE(IsProgramAudioCopy(other + "/Live-Copy000001.wav", project));
    // All trailing copy marks are removed; a name that is only a mark, or whose mark is not at its
    // end, stays as it is.
    EXPECT_EQ(SongNameOf("Track-Copy000003-Copy000001"), "Track");
    EXPECT_EQ(SongNameOf("-Copy000001"), "-Copy000001");
    EXPECT_EQ(SongNameOf("Track-Copy0 demo"), "Track-Copy0 demo");
    // Only the '.' in the file name becomes '_'; the '.' in the folder "/t.mp" is left, and the
    // copy goes in the folder's ".analysis" subfolder.
    EXPECT_EQ(CSongOpener::AnalysisCopyPath("/t.mp/20240131_142501.007", "/t.mp", "BPM"),
              "/t.mp/.analysis/20240131_142501_007_BPM.wav");
}

// A song name that fills a file name: the copy's name is shortened to fit,
// at a character's end, and keeps the start of the name and the number.
TEST(ProjectAudioPath, LongNamesAreShortenedToFit)
{
    projecttest::InitProgramOnce();
    const QString project = lvtest::MakeTempDir("proj");
    // U+1F3B5, which UTF-8 writes as four bytes and UTF-16 as a surrogate pair.
    const QString pair = QString::fromUtf8("\xf0\x9f\x8e\xb5");  // four bytes, two UTF-16 units
    const struct {
        QString base;       // the song's name without ".wav"
        int keptUnits;      // UTF-16 units of it that the copy's name keeps
    } rows[] = {{QString(125, QChar(0x00f6)) + "x", 120},  // 251 bytes: 240 bytes are left
                {QString(240, 'a'), 240},                 // fits exactly
                {QString(241, 'c'), 240},
                {QString(230, 'b') + pair + pair + pair + pair + "c", 230 + 2 * 2},  // never half a pair
                {"Short", 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base.toStdString());
        const QString copy = CSongOpener::ChooseProjectAudioPath("/music/" + row.base + ".wav", project);
        const QString name = QFileInfo(copy).fileName();
        EXPECT_LE(name.toUtf8().size(), 255);
        // The shortened name is the start of the song's name in whole UTF-16 units, with the copy
        // mark after it.
        EXPECT_EQ(name, row.base.left(row.keptUnits) + "-Copy000001.wav");
        EXPECT_TRUE(QFile(copy).open(QIODevice::WriteOnly)) << "the file system takes the name";
        // With the first copy now on disk, the same source gets the same shortened name with
        // number 000002.
        EXPECT_EQ(QFileInfo(CSongOpener::ChooseProjectAudioPath("/music/" + row.base + ".wav", project)).fileName(),
                  row.base.left(row.keptUnits) + "-Copy000002.wav");
    }
}

TEST_F(SongOpenerTest, ResetSongSettingsFollowsTheSettings)
{
    gsettings->setValue("Lorvane 5/formantOnStatus", 1);
    gsettings->setValue("Lorvane 5/performance_transcribe", 1);
    // With formant on and the setting of 1 for performance_transcribe, a reset must apply formant
    // 1, the matching algorithm, volume 50 and panel value 1.
    opener->resetSongSettings();
    EXPECT_TRUE(host.calls.contains("formant:1"));
    EXPECT_TRUE(host.calls.contains("algorithm:206:301"));
    EXPECT_TRUE(host.calls.contains("volume:50"));
    EXPECT_EQ(host.panel.value("fp_value").toInt(), 1);
    host.calls.clear();
    // The second reset with unchanged settings must not call the algorithm again.
    opener->resetSongSettings();  // the same algorithm is not applied again
    EXPECT_FALSE(host.calls.join(",").contains("algorithm"));
    // The settings are global through gsettings, so the test puts both values back to 0.
    gsettings->setValue("Lorvane 5/formantOnStatus", 0);
    gsettings->setValue("Lorvane 5/performance_transcribe", 0);
}

}  // namespace
