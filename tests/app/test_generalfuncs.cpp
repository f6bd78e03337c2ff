/*
 * Tests the general helpers one at a time: file-name and drive-letter path helpers, file checks,
 * the empty WAV, reading text, media length, the clipboard's copied-file marker, per-channel
 * buffers, clearing the Temp folder and the message service. Some tests run sox or soxi, so those
 * tools must be found on the path. The Temp test needs InitConfiguration first, since
 * ClearTempFolder works in the folder named by TempFilePath and removes only files recorded by
 * MarkTempFileMade.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "configuration.h"
#include "generalfuncs.h"
#include "messageservice.h"
#include "profile.h"
#include "testsupport.h"

TEST(GeneralFuncs, PathHelpers)
{
    struct SanitizeCase {
        QString in, out;
    };
    for (const SanitizeCase& c : {SanitizeCase{"AC/DC: Live?", "AC-DC- Live-"},
                                  SanitizeCase{"a\\b*c\"d<e>f|g", "a-b-c-d-e-f-g"},
                                  SanitizeCase{QString::fromUtf8("Jösé song"), QString::fromUtf8("Jösé song")}}) {
        QString s = c.in;
        SanitizeFileName(s);
        EXPECT_EQ(s, c.out);
    }
    struct DriveCase {
        QString in, added;
        bool root;
    };
    // Only a letter and a colon gain a slash; IsDriveRoot is true only for a letter, a colon and
    // one slash of either kind, so "1:/" and "C:/a" are not roots.
    for (const DriveCase& c : {DriveCase{"C:", "C:/", false}, DriveCase{"C:/", "C:/", true},
                               DriveCase{"C:\\", "C:\\", true}, DriveCase{"CD", "CD", false},
                               DriveCase{"1:/", "1:/", false}, DriveCase{"C:/a", "C:/a", false}}) {
        QString s = c.in;
        AddSlashToDriveLetter(s);
        EXPECT_EQ(s, c.added) << c.in.toStdString();
        EXPECT_EQ(IsDriveRoot(c.in), c.root) << c.in.toStdString();
    }
    // An empty path counts as an existing folder but not as a file, and FileExists is also true
    // for a folder such as the home folder.
    EXPECT_TRUE(DirExists(""));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FileExists(lvtest::HomeDir()));
    EXPECT_FALSE(DirExists(lvtest::HomeDir() + "/missing"));
}

TEST(GeneralFuncs, FilesAndTheEmptyWav)
{
    const QString dir = lvtest::MakeTempDir(QString::fromUtf8("fïles"));
    const QString wav = dir + "/Untitled.wav";
    // Success is the string "ERROR_NONE"; 44 bytes is a WAV header with no samples after it.
    EXPECT_EQ(CreateEmptyWavFile(wav), "ERROR_NONE");
    EXPECT_EQ(GetFileSize(wav), 44);
    // sox reads it as an empty 16-bit stereo 44.1 kHz file.
    lvtest::ProcessResult info = lvtest::Run("soxi", {wav});
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("44100"));
    EXPECT_TRUE(info.out.contains("Channels       : 2"));

    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("user data");
    }
    // The call reports success on an existing file without touching it, so its 9 bytes of text
    // remain.
    EXPECT_EQ(CreateEmptyWavFile(wav), "ERROR_NONE");
    EXPECT_EQ(GetFileSize(wav), 9) << "an existing file is left untouched";
    EXPECT_NE(CreateEmptyWavFile(dir + "/no/such/folder/x.wav"), "ERROR_NONE");

    const QString text = dir + "/t.txt";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 11 bytes: "h", the two UTF-8 bytes of the accented e, "llo", a zero byte and "rest";
        // reading stops at the zero byte.
        f.write(QByteArray("h\xc3\xa9llo\0rest", 11));
    }
    QString read = "untouched";
    EXPECT_TRUE(ReadTextFile(text, read));
    EXPECT_EQ(read, QString::fromUtf8("h\xc3\xa9llo"));
    read = "untouched";
    // On failure the out string keeps its old value.
    EXPECT_FALSE(ReadTextFile(dir + "/missing.txt", read));
    EXPECT_EQ(read, "untouched");
    EXPECT_EQ(GetFileSize(dir + "/missing.txt"), 0);
}

TEST(GeneralFuncs, VideoDurationThroughFFmpeg)
{
    const QString dir = lvtest::MakeTempDir(QString::fromUtf8("vïdeo"));
    // The space in the name and the non-ASCII folder exercise how the path is passed on; a sine
    // WAV of 3.5 seconds serves as the media file.
    const QString file = dir + "/clip 1.wav";
    ASSERT_TRUE(lvtest::MakeSox(file, {"synth", "3.5", "sine", "440"}));
    double seconds = 0;
    ASSERT_TRUE(GetVideoDuration(file, seconds));
    EXPECT_NEAR(seconds, 3.5, 0.02);
    EXPECT_FALSE(GetVideoDuration(dir + "/missing.mp4", seconds));
    EXPECT_NEAR(seconds, 3.5, 0.02) << "a failure leaves the out value alone";
}

TEST(GeneralFuncs, ClipboardNamesACopiedFile)
{
    const QString dir = lvtest::MakeTempDir("clip");
    const QString wav = dir + "/copy.wav";
    ASSERT_EQ(CreateEmptyWavFile(wav), "ERROR_NONE");
    // The marker is the text "LV3Copy: " followed by a path; the path comes back only while that
    // file exists, otherwise an empty string.
    QApplication::clipboard()->setText("LV3Copy: " + wav);
    EXPECT_EQ(GetClipboardFilePath(), wav);
    QFile::remove(wav);
    EXPECT_EQ(GetClipboardFilePath(), QString());
    QApplication::clipboard()->setText("just text");
    EXPECT_EQ(GetClipboardFilePath(), QString());
}

TEST(GeneralFuncs, ChannelBuffers)
{
    // Two channels of 1000 floats: index 999 of the first and index 0 of the second are both
    // writable.
    float** buffers = AllocChannelBuffers(2, 1000);
    ASSERT_NE(buffers, nullptr);
    buffers[0][999] = 1.0f;
    buffers[1][0] = 2.0f;
    FreeChannelBuffers(buffers, 2);
    // Zero channels give nullptr, and so does a size too big to allocate.
    EXPECT_EQ(AllocChannelBuffers(0, 10), nullptr);
    EXPECT_EQ(AllocChannelBuffers(2, qint64(1) << 60), nullptr) << "no memory is reported, not thrown";
}

TEST(GeneralFuncs, ClearingTheTempFolderKeepsUserFiles)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    // The Temp folder setting points at a folder that also holds a user's own files.
    const QString shared = lvtest::MakeTempDir("shared temp");
    gsettings->setValue("Lorvane 5/TempFilePath", shared);
    auto touch = [&](const QString& name) {
        QFile f(shared + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    for (const char* name : {"my song.wav", "notes.txt", "Untitled.wav", "temp.lpl", "work1.wav", "work2.wav"})
        touch(name);
    // Marking records a file as made by the program; only marked files inside the Temp folder are
    // candidates for removal.
    for (const char* name : {"Untitled.wav", "temp.lpl", "work1.wav", "work2.wav"})
        MarkTempFileMade(shared + "/" + name);
    MarkTempFileMade("/etc/passwd");  // not in the Temp folder: ignored
    // A file the program made in a folder of its own below the Temp folder,
    // beside a user's file in a folder of the user's.
    ASSERT_TRUE(QDir(shared).mkpath(".analysis"));
    ASSERT_TRUE(QDir(shared).mkpath("mine"));
    touch(".analysis/copy_BPM.wav");
    touch("mine/keep.wav");
    MarkTempFileMade(shared + "/.analysis/copy_BPM.wav");
    MarkTempFileMade(shared + "/mine/../../escape.wav");  // outside the folder: ignored

    // 3 = work1.wav, work2.wav and .analysis/copy_BPM.wav; Untitled.wav and temp.lpl stay although
    // marked, and the unmarked files all stay.
    EXPECT_EQ(ClearTempFolder(), 3);
    EXPECT_FALSE(QFileInfo::exists(shared + "/.analysis")) << "the emptied folder goes too";
    EXPECT_TRUE(QFileInfo::exists(shared + "/mine/keep.wav"));
    const QStringList left = QDir(shared).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.contains("my song.wav"));
    EXPECT_TRUE(left.contains("notes.txt"));
    EXPECT_TRUE(left.contains("Untitled.wav"));
    EXPECT_TRUE(left.contains("temp.lpl"));
    EXPECT_FALSE(left.contains("work1.wav"));
    EXPECT_FALSE(left.contains("work2.wav"));
    EXPECT_TRUE(QFile::exists("/etc/passwd"));
}

TEST(MessageService, EveryBoxIsAnsweredAndRecorded)
{
    // The answer function stands in for a real box: it picks No when No is offered, else Ok, and
    // ticks the check box.
    lvtest::MessageRecorder recorder([](const MessageRequest& r) {
        MessageAnswer a;
        a.button = (r.buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        a.checked = true;
        return a;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "File Error", "Can't open\n/x.wav\nSorry, can't continue."), QMessageBox::Ok);
    // Yes|No gets No from the answer function above.
    EXPECT_EQ(ShowMessageBox(nullptr, "Question", "Save?", QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
    bool dontShow = false;
    // The ticked check box is written back through the bool pointer.
    ShowMessageBoxWithCheck(nullptr, "BPM", "Detected", QMessageBox::Ok, "Don't show this message again", &dontShow);
    EXPECT_TRUE(dontShow);
    ASSERT_EQ(recorder.requests().size(), 3u);
    EXPECT_EQ(recorder.requests()[0].title, "File Error");
    EXPECT_EQ(recorder.requests()[2].checkBoxText, "Don't show this message again");
}

TEST(MessageService, AutomaticAnswersPickTheSafeDefault)
{
    MessageRequest r;
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    // With no environment override, Yes|No is answered Yes and a lone Cancel is answered Cancel.
    EXPECT_EQ(MessageService::automaticAnswer(r).button, QMessageBox::Yes);
    r.buttons = QMessageBox::Cancel;
    EXPECT_EQ(MessageService::automaticAnswer(r).button, QMessageBox::Cancel);
    // LORVANE_AUTO_ANSWER set to "no" turns the same choice into No; it is unset afterwards so
    // later tests get the default answers.
    qputenv("LORVANE_AUTO_ANSWER", "no");
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    EXPECT_EQ(MessageService::automaticAnswer(r).button, QMessageBox::No);
    qunsetenv("LORVANE_AUTO_ANSWER");
}
