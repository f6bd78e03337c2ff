// The converter progress dialog against the real ffmpeg and against small
// stand-in converters that print progress lines and wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <csignal>

#include "converterarguments.h"
#include "generalfuncs.h"
#include "lorvaneimportprogressdlg.h"
#include "lorvaneimportprogressdlgform.h"
#include "testsupport.h"

namespace {

// A converter script: answers the duration probe with "Duration: 00:03:00.00,"
// and runs body for the conversion itself ($last is the output path).
QString FakeConverter(const QByteArray& body)
{
    const QString path = lvtest::MakeTempDir("bin") + "/fakeffmpeg";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nfor last; do :; done\n"
            "case \" $* \" in *\" -ac \"*) ;; *) echo '  Duration: 00:03:00.00, start: 0'; exit 1;; esac\n" +
            body + "\n");
    f.close();
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

class ImportProgressTest : public ::testing::Test {
protected:
    void SetUp() override { dir = lvtest::MakeTempDir("conv"); }
    void TearDown() override { SetFFmpegProgram("ffmpeg"); }
    QString dir;
};

TEST(ParseFfmpegTime, ReadsTheFirstTimeField)
{
    EXPECT_DOUBLE_EQ(ParseFfmpegTime("size=  1kB time=00:01:30.50 bitrate= 1.0kbits/s"), 90.5);
    EXPECT_DOUBLE_EQ(ParseFfmpegTime("a time=01:00:02.25 b time=00:00:09.00"), 3602.25);
    EXPECT_DOUBLE_EQ(ParseFfmpegTime("time=00:00:05.00 without a blank before"), 0.0);
    EXPECT_DOUBLE_EQ(ParseFfmpegTime("size=N/A time=N/A bitrate=N/A"), 0.0);
    EXPECT_DOUBLE_EQ(ParseFfmpegTime(" time=00:0"), 0.0);  // cut off: no reading past the end
    EXPECT_DOUBLE_EQ(ParseFfmpegTime(""), 0.0);
}

TEST(ConverterArguments, LeavesOutWhatFfmpegRefuses)
{
    EXPECT_EQ(LorvaneImportProgressDlg::DefaultArguments("/v/clip.mp4", "/t/out.wav", "-ab 192k"),
              QStringList({"-y", "-i", "/v/clip.mp4", "-ab", "192k", "-ac", "2", "/t/out.wav"}));
    EXPECT_EQ(LorvaneImportProgressDlg::DefaultArguments("/a/x.flac", "/t/o.wav", "-ab  192k"),
              QStringList({"-y", "-i", "/a/x.flac", "-ab", "192k", "-ac", "2", "/t/o.wav"}));
    EXPECT_EQ(ConverterArguments({"-y", "-i", "in", "-sameq", "", "-ac", "2", "out"}),
              QStringList({"-nostdin", "-y", "-i", "in", "-ac", "2", "out"}));
}

TEST_F(ImportProgressTest, ExtractsWithTheRealConverter)
{
    const QString in = dir + "/in put ü.wav";
    ASSERT_TRUE(lvtest::MakeSox(in, {"synth", "2", "sine", "440"}, 48000, 1));
    const QString out = dir + "/out.wav";
    {
        QFile old(out);
        old.open(QIODevice::WriteOnly);
        old.write("old output");
    }
    QFile::setPermissions(out, QFileDevice::ReadOwner);
    LorvaneImportProgressDlg dlg("Extracting Audio", "Importing:", "Saving to \"" + dir + "//out.wav\"", in, out,
                                 "-ab 192k", nullptr);
    ASSERT_TRUE(dlg.init({}));
    EXPECT_FALSE(QFileInfo::exists(out));  // removed before the converter starts
    EXPECT_EQ(dlg.arguments(),
              QStringList({"-nostdin", "-y", "-i", in, "-ab", "192k", "-ac", "2", out}));
    EXPECT_EQ(dlg.form->lbFileInfo->text(), "Saving to \"" + dir + "/out.wav\"");
    EXPECT_EQ(dlg.form->progressBar->maximum(), 10000);
    EXPECT_NEAR(dlg.duration(), 2.0, 0.05);
    EXPECT_EQ(dlg.exec(), int(QDialog::Accepted));
    EXPECT_TRUE(dlg.ConverterSucceeded());
    QFile wav(out);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray header = wav.read(44);
    EXPECT_EQ(header.left(4), "RIFF");
    EXPECT_EQ(int(quint8(header[22])), 2);  // two channels
}

TEST_F(ImportProgressTest, FailedConversionLeavesNoOutput)
{
    const QString in = dir + "/garbage.mp4";
    {
        QFile f(in);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(5000, 'x'));
    }
    const QString out = dir + "/out.wav";
    LorvaneImportProgressDlg failing("Extracting Audio", "Importing:", "x", in, out, "-ab 192k", nullptr);
    failing.init({});
    EXPECT_EQ(failing.exec(), int(QDialog::Accepted));
    EXPECT_FALSE(failing.ConverterSucceeded());
    EXPECT_FALSE(QFileInfo::exists(out));

    // A converter that writes part of the output and then fails.
    SetFFmpegProgram(FakeConverter("printf 'RIFF' > \"$last\"; exit 1"));
    LorvaneImportProgressDlg half("Export", "Exporting:", "x", in, out, "", nullptr);
    half.init({"-i", in, out, "-ac", "2"});
    EXPECT_EQ(half.exec(), int(QDialog::Accepted));
    EXPECT_FALSE(half.ConverterSucceeded());
    EXPECT_FALSE(QFileInfo::exists(out));

    // No converter at all: the dialog ends by itself instead of waiting for Cancel.
    SetFFmpegProgram(dir + "/no-such-ffmpeg");
    LorvaneImportProgressDlg none("Extracting Audio", "Importing:", "x", in, out, "-ab 192k", nullptr);
    none.init({});
    // Should the dialog wait after all, a watchdog cancels it after a minute,
    // long before its time limit.
    lvtest::Watchdog watchdog(60, [&none] {
        QMetaObject::invokeMethod(&none, [&none] { none.form->pbCancel->click(); }, Qt::QueuedConnection);
    });
    EXPECT_EQ(none.exec(), int(QDialog::Accepted));
    EXPECT_FALSE(watchdog.stop()) << "the dialog waited for Cancel";
    EXPECT_FALSE(none.ConverterSucceeded());
}

TEST_F(ImportProgressTest, ProgressFollowsTheTimeLinesAndCancelRemovesTheOutput)
{
    // The converter waits until it is killed; it says who it is first.
    const QString pidFile = dir + "/converter.pid";
    SetFFmpegProgram(FakeConverter("echo $$ > '" + pidFile.toUtf8() + "'\n"
                                   "printf 'RIFF' > \"$last\"\n"
                                   "echo 'size= 10kB time=00:01:30.50 bitrate=1'\n"
                                   "sleep 0.3; echo 'size= 20kB time=00:03:10.00 bitrate=1'\n"
                                   "exec sleep infinity"));
    const QString out = dir + "/out.wav";
    LorvaneImportProgressDlg dlg("Extracting Audio", "Importing:", "x", dir + "/clip.mp4", out, "-ab 192k", nullptr);
    dlg.init({});
    EXPECT_DOUBLE_EQ(dlg.duration(), 180.0);
    std::vector<int> values;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        values.push_back(dlg.form->progressBar->value());
        if (dlg.currentTimeSeconds() >= 190.0) dlg.form->pbCancel->click();
    });
    poll.start(10);
    // Should the cancel wait for the converter to end, a watchdog kills it
    // after a minute so that the test fails instead of hanging.
    const auto converter = [&pidFile] { return lvtest::ReadFileBytes(pidFile).trimmed().toInt(); };
    lvtest::Watchdog watchdog(60, [&converter] {
        if (converter() > 0) ::kill(converter(), SIGKILL);
    });
    EXPECT_EQ(dlg.exec(), int(QDialog::Rejected));
    EXPECT_FALSE(watchdog.stop()) << "the cancel waited for the converter";
    ASSERT_GT(converter(), 0);
    EXPECT_NE(::kill(converter(), 0), 0) << "the converter still runs after the cancel";
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(dlg.form->progressBar->value(), 5027);  // a time past the duration leaves the bar
    EXPECT_NE(std::find(values.begin(), values.end(), 5027), values.end());
}

}  // namespace
