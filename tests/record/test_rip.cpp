// Ripping CD tracks from a CUE/BIN image made by the test: the list names
// from CD-Text, from a disc database on 127.0.0.1 (also when it misbehaves)
// or a base name; rips to WAV hold the disc's own bytes, compressed rips ask
// for the bitrate once; cancelling leaves no partial file; hostile names
// stay plain file names in the destination.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>

#include "../audio/fakecddatabase.h"
#include "atomicfile.h"
#include "cddiscimage.h"
#include "configuration.h"
#include "lorvanebitratedlg.h"
#include "ripcdtrackdlg.h"
#include "riptracknames.h"
#include "riptrackprogressdlg.h"
#include "testsupport.h"

namespace {

QStringList listed(const CLorvaneRipCDTrackDlg& dialog)
{
    QStringList out;
    for (int i = 0; i < dialog.lw_cdtrack->count(); ++i) out << dialog.lw_cdtrack->item(i)->text();
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString probeLine(const QString& path)
{
    return QString::fromUtf8(lvtest::Run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                     "stream=codec_name,bit_rate", "-of", "csv=p=0", path})
                                 .out)
        .trimmed();
}

// Answers modal dialogs while it lives: bitrate dialogs with an entry (and
// counts them); a rip progress dialog is cancelled when asked to.
struct Driver {
    int bitrateIndex = 0;
    int bitrateDialogs = 0;
    bool cancelRip = false;
    QTimer timer;
    Driver()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* rates = qobject_cast<LorvaneBitrateDlg*>(modal)) {
                ++bitrateDialogs;
                rates->cbBitrate->setCurrentIndex(bitrateIndex);
                QMetaObject::invokeMethod(rates, "on_pushButton_clicked");
            } else if (auto* rip = qobject_cast<CLorvaneRipTrackProgressDlg*>(modal); rip && cancelRip) {
                rip->cancelPressed();
            }
        });
        timer.start(20);
    }
};

void selectRows(CLorvaneRipCDTrackDlg& dialog, std::initializer_list<int> rows)
{
    dialog.chb_autoplay->setChecked(false);
    dialog.lw_cdtrack->clearSelection();
    for (int r : rows) dialog.lw_cdtrack->item(r)->setSelected(true);
}

class Rip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitConfiguration());
        dir = lvtest::MakeTempDir("rip");
        dest = lvtest::MakeTempDir("ripped");
        disc = makeDisc(dir, {"First Song", "Second Song"});
    }
    QString dir, dest;
    Disc disc;
};

}  // namespace

TEST(RipNames, Table)
{
    EXPECT_EQ(RipLengthSuffix(44100 * 60), QString(" (1:00)"));
    EXPECT_EQ(RipLengthSuffix(44100 * 60 - 1), QString(" (0:59)"));
    EXPECT_EQ(RipLengthSuffix(44100 - 1), QString(" (0:00)"));
    EXPECT_EQ(RipLengthSuffix(225 * 44100), QString(" (3:45)"));
    EXPECT_EQ(RipLengthSuffix(-1), QString(" (data)"));
    EXPECT_EQ(RipBaseName("Track ", 3), QString("Track 03"));
    EXPECT_EQ(RipTitledName(10, QString(300, 'x')).size(), 203);
    const struct {
        const char* entry;
        const char* file;
    } names[] = {{"Track 01 (3:45)", "Track 01 (3-45)"}, {"../x", "-x"}, {"a/b", "a-b"},
                 {"\x01" "bell", "-bell"},                {"...", "Track"}, {".hidden", "hidden"},
                 {"01 \"Q\" <A|B>?", "01 -Q- -A-B--"}};
    for (const auto& n : names) EXPECT_EQ(RipFileName(QString::fromUtf8(n.entry)), QString::fromUtf8(n.file)) << n.entry;
    const QString record = "DISCID=1\nTTITLE0=One\nTTITLE1=Two, first half\nTTITLE1= and second\nTTITLE3=Four\n";
    EXPECT_EQ(RipDatabaseTitles(record, 4), QStringList({"One", "Two, first half and second"}));
    EXPECT_TRUE(RipDatabaseTitles("", 2).isEmpty());
}

TEST_F(Rip, ListsNamesFromCdTextBaseNameAndDatabase)
{
    CLorvaneRipCDTrackDlg dialog(nullptr);
    dialog.addImageSource(disc.cue);
    EXPECT_EQ(listed(dialog), QStringList({"Track 01 (0:01)", "Track 02 (0:02)"}));
    dialog.chb_useLookup->setChecked(true);
    dialog.rb_cdtext->setChecked(true);
    EXPECT_EQ(listed(dialog), QStringList({"01 First Song (0:01)", "02 Second Song (0:02)"}));

    FakeCdDatabase database(FakeCdDatabase::Mode::Knows);
    gsettings->setValue("Lorvane 5/CDDBServer", "127.0.0.1");
    gsettings->setValue("Lorvane 5/CDDBPort", database.port);
    dialog.rb_freedb->setChecked(true);
    EXPECT_EQ(listed(dialog), QStringList({"01 First Song (0:01)", QString::fromUtf8("02 Second S\xc3\xb6ng (0:02)")}));
    // A picture of the dialog for a look.
    QDir().mkpath(lvtest::BinaryDir() + "/screenshots");
    dialog.grab().save(lvtest::BinaryDir() + "/screenshots/rip_dialog.png");
}

TEST_F(Rip, DatabaseFaultsGiveNoNamesAndAMessage)
{
    gsettings->setValue("Lorvane 5/CDDBServer", "127.0.0.1");
    gsettings->setValue("Lorvane 5/CDDBTimeout", 2);
    for (auto mode : {FakeCdDatabase::Mode::NoMatch, FakeCdDatabase::Mode::ServerError, FakeCdDatabase::Mode::Silent,
                      FakeCdDatabase::Mode::NoEndDot}) {
        FakeCdDatabase database(mode);
        gsettings->setValue("Lorvane 5/CDDBPort", database.port);
        CLorvaneRipCDTrackDlg dialog(nullptr);
        dialog.addImageSource(disc.cue);
        lvtest::MessageRecorder messages;
        // A silent server, or one whose record never ends, waits until the
        // lookup gives up; should it not, a watchdog hangs up after a minute.
        lvtest::Watchdog watchdog(60, [&database] { database.hangUp(); });
        dialog.chb_useLookup->setChecked(true);  // the database is the source first
        EXPECT_FALSE(watchdog.stop()) << "the lookup waited for the server to hang up, mode " << int(mode);
        EXPECT_TRUE(listed(dialog).isEmpty()) << int(mode);
        ASSERT_EQ(messages.requests().size(), 1u) << int(mode);
        EXPECT_EQ(messages.requests()[0].text, QString("Unable to get the CD Track Information from 127.0.0.1."));
        EXPECT_FALSE(dialog.pb_riptrack->isEnabled());
    }
}

TEST_F(Rip, TracksToWavHoldTheDiscsBytes)
{
    CLorvaneRipCDTrackDlg dialog(nullptr);
    dialog.addImageSource(disc.cue);
    dialog.le_wheretosave->setText(dest);
    selectRows(dialog, {0, 1});
    dialog.riptrack();
    for (int i = 0; i < 2; ++i) {
        const QByteArray wav = readFile(dest + QString("/Track 0%1 (0-0%1).wav").arg(i + 1));
        ASSERT_EQ(wav.size(), 44 + disc.tracks[i].size()) << i;
        EXPECT_EQ(wav.mid(44), disc.tracks[i]);
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
    }
    // Only the two files: nothing temporary is left.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The next dialog of the run starts in the folder used.
    CLorvaneRipCDTrackDlg next(nullptr);
    EXPECT_EQ(next.le_wheretosave->text(), dest);
}

TEST_F(Rip, CompressedRipsAskForTheBitrateOnce)
{
    CLorvaneRipCDTrackDlg dialog(nullptr);
    dialog.addImageSource(disc.cue);
    dialog.le_wheretosave->setText(dest);
    Driver driver;
    driver.bitrateIndex = 5;  // 128
    dialog.cdFiletypeChanged(RipMp3);
    selectRows(dialog, {0, 1});
    dialog.riptrack();
    EXPECT_EQ(driver.bitrateDialogs, 1);
    EXPECT_EQ(probeLine(dest + "/Track 01 (0-01).mp3"), QString("mp3,128000"));
    EXPECT_EQ(probeLine(dest + "/Track 02 (0-02).mp3"), QString("mp3,128000"));

    // AIF as the first command of a fresh dialog needs no bitrate.
    CLorvaneRipCDTrackDlg aif(nullptr);
    aif.addImageSource(disc.cue);
    aif.le_wheretosave->setText(dest);
    aif.cdFiletypeChanged(RipAif);
    selectRows(aif, {1});
    aif.riptrack();
    EXPECT_EQ(driver.bitrateDialogs, 1);
    EXPECT_TRUE(probeLine(dest + "/Track 02 (0-02).aif").startsWith("pcm_s16be"));
    EXPECT_TRUE(QDir(GetFolderSetting("Temp")).entryList({"rip-*"}, QDir::Files).isEmpty());
}

TEST_F(Rip, CancelLeavesNoPartialFile)
{
    const Disc longDisc = makeDisc(lvtest::MakeTempDir("longdisc"), {"Long"}, {"120"});
    CLorvaneRipCDTrackDlg dialog(nullptr);
    dialog.addImageSource(longDisc.cue);
    dialog.le_wheretosave->setText(dest);
    selectRows(dialog, {0});
    Driver driver;
    driver.cancelRip = true;
    dialog.riptrack();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(QDir(dest).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST_F(Rip, HostileTitlesStayPlainNamesAndExistingFilesAreAsked)
{
    const Disc hostile = makeDisc(lvtest::MakeTempDir("hostile"), {"../x", "a/b"});
    CLorvaneRipCDTrackDlg dialog(nullptr);
    dialog.addImageSource(hostile.cue);
    dialog.le_wheretosave->setText(dest);
    dialog.chb_useLookup->setChecked(true);
    dialog.rb_cdtext->setChecked(true);
    selectRows(dialog, {0, 1});
    dialog.riptrack();
    EXPECT_EQ(QDir(dest).entryList(QDir::Files), QStringList({"01 ..-x (0-01).wav", "02 a-b (0-02).wav"}));
    EXPECT_TRUE(QDir(dest + "/..").entryList({"*.wav"}, QDir::Files).isEmpty());

    // An existing target: No skips it (and the next track is still ripped).
    QFile::remove(dest + "/02 a-b (0-02).wav");
    QFile mine(dest + "/01 ..-x (0-01).wav");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    lvtest::MessageRecorder no([](const MessageRequest& r) {
        MessageAnswer a;
        a.button = r.title == "Overwrite?" ? QMessageBox::No : QMessageBox::Ok;
        return a;
    });
    dialog.riptrack();
    EXPECT_EQ(readFile(dest + "/01 ..-x (0-01).wav"), QByteArray("mine"));
    EXPECT_TRUE(QFile::exists(dest + "/02 a-b (0-02).wav"));
    ASSERT_FALSE(no.requests().empty());
    EXPECT_EQ(no.requests()[0].title, QString("Overwrite?"));

    // A file that another program puts there while the track is ripped (no
    // question was asked) is not written over.
    const QString second = dest + "/02 a-b (0-02).wav";
    QFile::remove(second);
    AtomicFile::setFaultInjector([&](FileWriteStep step, const QString& path) {
        if (step == FileWriteStep::Write && path == second && !QFile::exists(second)) writeBytes(second, "theirs");
        return 0;
    });
    lvtest::MessageRecorder told;
    selectRows(dialog, {1});
    dialog.riptrack();
    AtomicFile::setFaultInjector({});
    EXPECT_EQ(readFile(second), QByteArray("theirs"));
    ASSERT_FALSE(told.requests().empty());
    EXPECT_TRUE(told.requests().back().text.contains(second)) << told.requests().back().text.toStdString();
    EXPECT_TRUE(QDir(dest).entryList({".lv*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A file that another program puts at the target while a track is ripped
// (no question was asked: there was none) is not written over, and the rip
// is not lost either, whatever the type: it is kept under the next free name
// beside it, and the message says both.
TEST_F(Rip, ATargetThatAppearsMidwayKeepsTheRipBesideIt)
{
    const struct {
        int type;
        const char* ext;
        const char* codec;  // as ffprobe names it
    } rows[] = {{RipWav, ".wav", "pcm_s16le"}, {RipMp3, ".mp3", "mp3"}, {RipAac, ".aac", "aac"}, {RipAif, ".aif", "pcm_s16be"}};
    Driver driver;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ext);
        const QString out = lvtest::MakeTempDir("appearing");
        const QString target = out + "/Track 01 (0-01)" + row.ext, kept = out + "/Track 01 (0-01)-2" + row.ext;
        // Put there while the track is read, before anything is converted.
        AtomicFile::setFaultInjector([&](FileWriteStep step, const QString&) {
            if (step == FileWriteStep::Write && !QFile::exists(target)) writeBytes(target, "theirs");
            return 0;
        });
        lvtest::MessageRecorder told;
        CLorvaneRipCDTrackDlg dialog(nullptr);
        dialog.addImageSource(disc.cue);
        dialog.le_wheretosave->setText(out);
        dialog.cdFiletypeChanged(row.type);
        selectRows(dialog, {0});
        dialog.riptrack();
        AtomicFile::setFaultInjector({});
        EXPECT_EQ(readFile(target), QByteArray("theirs"));
        EXPECT_TRUE(probeLine(kept).startsWith(row.codec)) << probeLine(kept).toStdString();
        if (row.type == RipWav) EXPECT_EQ(readFile(kept).mid(44), disc.tracks[0]);
        ASSERT_EQ(told.requests().size(), 1u);
        const QString text = told.requests().back().text;
        EXPECT_TRUE(text.contains("appeared") && text.contains(target) && text.contains(kept)) << text.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QFileInfo(kept).fileName(), QFileInfo(target).fileName()}));
    }
    EXPECT_TRUE(QDir(GetFolderSetting("Temp")).entryList({"rip-*"}, QDir::Files).isEmpty());
}

// Damaged CD images made by the test. A CUE sheet libcdio would read for
// ever (a track without INDEX, a BIN that is a FIFO) or take wrongly (INDEX
// times backwards) is refused with a message that says why, and nothing is
// listed; the dialog stays responsive (each row ends).
TEST_F(Rip, MalformedImagesAreRefusedWithAMessage)
{
    const QString d = lvtest::MakeTempDir("damaged");
    ASSERT_TRUE(QFile::copy(dir + "/disc.bin", d + "/disc.bin"));
    ASSERT_EQ(mkfifo(QFile::encodeName(d + "/pipe.bin").constData(), 0600), 0);
    const QByteArray head = "TITLE \"Damaged\"\nFILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n";
    const struct {
        const char* what;
        QByteArray cue;
        const char* reason;
    } rows[] = {
        {"no INDEX", head + "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"x\"\n", "Track 2 has no INDEX 01 line."},
        {"no INDEX in the middle", head + "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n", "Track 1 has no INDEX 01 line."},
        {"INDEX backwards", head + "    INDEX 01 00:01:00\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
         "The INDEX lines of track 2 are out of order (line 6)."},
        {"FIFO BIN", "FILE \"pipe.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
         "The file it names is not a regular file: "},
        {"missing BIN", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
         "The file it names is missing: "},
        {"no track", "FILE \"disc.bin\" BINARY\n", "It lists no track."},
        {"not a time", head + "    INDEX 01 00:99:00\n", "An INDEX time is not a time on a disc (line 4)."},
    };
    for (const auto& row : rows) {
        const QString cue = d + "/disc.cue";
        writeBytes(cue, row.cue);
        lvtest::MessageRecorder messages;
        CLorvaneRipCDTrackDlg dialog(nullptr);
        dialog.addImageSource(cue);
        EXPECT_TRUE(listed(dialog).isEmpty()) << row.what;
        EXPECT_FALSE(dialog.pb_riptrack->isEnabled()) << row.what;
        ASSERT_EQ(messages.requests().size(), 1u) << row.what;
        const QString text = messages.requests()[0].text;
        EXPECT_TRUE(text.startsWith("Can't read the CD image:\n\n\t" + cue + "\n\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(row.reason)) << row.what << ": " << text.toStdString();
    }
    // The image itself a FIFO.
    ASSERT_EQ(mkfifo(QFile::encodeName(d + "/pipe.cue").constData(), 0600), 0);
    lvtest::MessageRecorder messages;
    CLorvaneRipCDTrackDlg dialog(nullptr);
    dialog.addImageSource(d + "/pipe.cue");
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(messages.requests()[0].text.endsWith("It is not a regular file.")) << messages.requests()[0].text.toStdString();
}

// A track whose BIN ends before the track does is reported with its name and
// what was read, and no file is left as if it were whole.
TEST_F(Rip, ShortBinsAreNotRippedAsComplete)
{
    const QString d = lvtest::MakeTempDir("shortbin");
    const QByteArray whole = disc.tracks[0] + disc.tracks[1];
    writeBytes(d + "/disc.bin", whole);
    // A BIN that ends inside track 1 (whose end the INDEX of track 2 sets).
    writeBytes(d + "/disc.bin", whole.left(2352 * 50));
    writeBytes(d + "/disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
    const QString out = lvtest::MakeTempDir("shortout");
    CLorvaneRipCDTrackDlg dialog(nullptr);
    dialog.addImageSource(d + "/disc.cue");
    ASSERT_EQ(listed(dialog).value(0), "Track 01 (0:01)");
    dialog.le_wheretosave->setText(out);
    selectRows(dialog, {0});
    lvtest::MessageRecorder messages;
    dialog.riptrack();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial file";
    ASSERT_EQ(messages.requests().size(), 1u);
    const QString text = messages.requests()[0].text;
    EXPECT_TRUE(text.startsWith("Could not read the whole of Track01 of " + d + "/disc.cue (Track 01 (0-01).wav)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("0.67 s of 1.00 s were read.")) << text.toStdString();
}

// A disc database that never ends its record: no names, and a message.
TEST_F(Rip, EndlessDatabaseRepliesGiveNoNamesAndAMessage)
{
    gsettings->setValue("Lorvane 5/CDDBServer", "127.0.0.1");
    for (auto mode : {FakeCdDatabase::Mode::EndlessLine, FakeCdDatabase::Mode::EndlessLines}) {
        FakeCdDatabase database(mode);
        gsettings->setValue("Lorvane 5/CDDBPort", database.port);
        CLorvaneRipCDTrackDlg dialog(nullptr);
        dialog.addImageSource(disc.cue);
        lvtest::MessageRecorder messages;
        dialog.chb_useLookup->setChecked(true);
        EXPECT_TRUE(listed(dialog).isEmpty()) << int(mode);
        ASSERT_EQ(messages.requests().size(), 1u) << int(mode);
        EXPECT_EQ(messages.requests()[0].text,
                  QString("Unable to get the CD Track Information from 127.0.0.1.\n\n"
                          "Its reply was larger than any disc record, and was not read."));
    }
}

// Mixed-mode images: one audio track and a data track, in either order (a
// "Mixed Mode" disc holds its data first, an "Enhanced" one last). The audio
// track is offered and rips; the data track is listed but cannot be chosen,
// and choosing every row rips the audio track only. A disc of data alone
// lists nothing.
TEST_F(Rip, DataTracksAreListedButNotOffered)
{
    const QByteArray data(2352 * 150, '\0');
    const QByteArray audioFirst = "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                  "  TRACK 02 MODE1/2352\n    INDEX 01 00:01:00\n";
    const QByteArray dataFirst = "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n";
    const QByteArray dataOnly = "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    const struct {
        const char* what;
        QByteArray bin, cue;
        QStringList rows;
        int audioRow;
        const char* file;
    } cases[] = {
        {"audio first", disc.tracks[0] + data, audioFirst, {"Track 01 (0:01)", "Track 02 (data)"}, 0,
         "Track 01 (0-01).wav"},
        {"data first", data + disc.tracks[0], dataFirst, {"Track 01 (data)", "Track 02 (0:01)"}, 1,
         "Track 02 (0-01).wav"},
        {"data only", data, dataOnly, {}, -1, nullptr},
    };
    for (const auto& c : cases) {
        const QString d = lvtest::MakeTempDir("mixed");
        writeBytes(d + "/disc.bin", c.bin);
        writeBytes(d + "/disc.cue", c.cue);
        const QString out = lvtest::MakeTempDir("mixedout");
        lvtest::MessageRecorder messages;
        CLorvaneRipCDTrackDlg dialog(nullptr);
        dialog.addImageSource(d + "/disc.cue");
        ASSERT_EQ(listed(dialog), c.rows) << c.what;
        EXPECT_TRUE(messages.requests().empty()) << c.what;
        if (c.audioRow < 0) continue;
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(bool(dialog.lw_cdtrack->item(row)->flags() & Qt::ItemIsSelectable), row == c.audioRow) << c.what;
        dialog.le_wheretosave->setText(out);
        dialog.chb_autoplay->setChecked(false);
        dialog.lw_cdtrack->selectAll();
        EXPECT_FALSE(dialog.lw_cdtrack->item(1 - c.audioRow)->isSelected()) << c.what;
        EXPECT_TRUE(dialog.pb_riptrack->isEnabled()) << c.what;
        dialog.riptrack();
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({c.file})) << c.what;
        EXPECT_EQ(readFile(out + "/" + c.file).mid(44), disc.tracks[0]) << c.what;
        EXPECT_TRUE(messages.requests().empty()) << c.what;
    }
}
