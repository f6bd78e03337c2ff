// Recording with SDL's disk driver reading the "input" from a file the test
// writes: takes hold exactly what came in, with a correct header, for each
// format; pause leaves no gap; the meters read "Clip" and "-60.0"; a take
// that cannot start or cannot be written (a full disk) says so and keeps what
// was written; Keep hands the take on, the next showing of the dialog leaves
// it, and an overdub lays the song (left) beside the take (right); two
// windows overdubbing at once keep their own takes, and an overdub given up
// or failed leaves no file but the failed one's take.
#include "../editing/songeditsupport.h"
#include "../mainwindow/windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>

#include <sndfile.h>

#include "audiorecorder.h"
#include "configuration.h"
#include "looprecord.h"
#include "overdubmerge.h"
#include "recorddialog.h"
#include "recordlevelmeter.h"
#include "smalldisk.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavheader.h"

namespace {

// Raw 16-bit input of `frames` frames. By default each frame carries its own
// index (low 16 bits left, high 16 bits right; mono: the low bits), so a gap
// or a repeat shows; else a constant value of alternating sign.
QString writeInput(const QString& dir, int channels, int frames, int constant = 0x7fffffff)
{
    std::vector<std::int16_t> samples(size_t(frames) * size_t(channels));
    for (size_t f = 0; f < size_t(frames); ++f) {
        for (int c = 0; c < channels; ++c) {
            const int index = c == 0 ? int(f & 0xffff) : int(f >> 16);
            samples[f * channels + c] = std::int16_t(constant != 0x7fffffff ? constant * (f % 2 ? -1 : 1) : index);
        }
    }
    const QString path = dir + QString("/input%1_%2.raw").arg(constant).arg(channels);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * 2));
    return path;
}

// Frame indexes of a take of index-carrying input.
std::vector<qint64> frameIndexes(const QByteArray& wav, int channels)
{
    std::vector<qint64> out;
    const auto* s = reinterpret_cast<const std::int16_t*>(wav.constData() + 44);
    const qint64 frames = (wav.size() - 44) / 2 / channels;
    for (qint64 f = 0; f < frames; ++f) {
        qint64 index = quint16(s[f * channels]);
        if (channels == 2) index |= qint64(quint16(s[f * channels + 1])) << 16;
        out.push_back(index);
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void useInput(const QString& path)
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(path));
}

void checkHeader(const QByteArray& wav, int channels, int rate)
{
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), quint16(channels));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(rate));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), quint32(rate * channels * 2));
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), quint16(channels * 2));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
}

struct FakeHost : RecordHost {
    bool open = true;
    bool plain = true;
    int plays = 0, pauses = 0, stops = 0;
    bool isSongOpen() override { return open; }
    int songSampleRate() override { return 44100; }
    bool songAtOwnTempoAndPitch() override { return plain; }
    double playSongFromRecord() override { return ++plays, 0.0; }
    void pauseSongFromRecord() override { ++pauses; }
    void stopSongFromRecord() override { ++stops; }
};

}  // namespace

TEST(Recorder, TakesHoldTheInputWithACorrectHeader)
{
    const QString dir = lvtest::MakeTempDir("takes");
    const struct {
        int channels, rate;
    } formats[] = {{2, 44100}, {1, 48000}, {2, 96000}};
    for (const auto& f : formats) {
        const QString input = writeInput(dir, f.channels, f.rate * 3);
        useInput(input);
        const QString take = dir + QString("/take%1_%2.wav").arg(f.channels).arg(f.rate);
        CAudioRecorder recorder(take);
        ASSERT_TRUE(recorder.start(f.channels, f.rate)) << recorder.errorText().toStdString();
        EXPECT_FALSE(recorder.start(f.channels, f.rate)) << "one take at a time";
        // Half a second of the input in the take (its writes are buffered by a few kB).
        const qint64 half = 44 + qint64(f.rate) * f.channels * 2 / 2;
        ASSERT_TRUE(lvwin::waitFor([&] { return QFileInfo(take).size() >= half; }));
        // Pause for a while: nothing of the pause ends up in the take.
        EXPECT_TRUE(recorder.pauseResume());
        lvwin::pump(300);
        EXPECT_TRUE(recorder.pauseResume());
        lvwin::pump(300);
        EXPECT_TRUE(recorder.stop());
        EXPECT_FALSE(recorder.stop());
        const QByteArray wav = readAll(take);
        checkHeader(wav, f.channels, f.rate);
        EXPECT_GT(wav.size(), 44 + f.rate * f.channels * 2 / 5);
        // The input from its first frame on, each frame once and in order;
        // what came in while paused is left out, nothing else.
        const std::vector<qint64> seen = frameIndexes(wav, f.channels);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], 0);
        int jumps = 0;
        const qint64 wrap = f.channels == 2 ? (qint64(1) << 32) : 65536;
        for (size_t i = 1; i < seen.size(); ++i) {
            const qint64 step = (seen[i] - seen[i - 1] + wrap) % wrap;
            ASSERT_GE(step, 1) << "a repeated frame at " << i;
            if (step > 1) ++jumps;
        }
        EXPECT_LE(jumps, 1) << f.channels << " ch " << f.rate << " Hz";
    }
}

TEST(Recorder, LevelsFailuresAndTheSizeLimit)
{
    EXPECT_FLOAT_EQ(CAudioRecorder::peakToDb(30000), 60.0f);
    EXPECT_FLOAT_EQ(CAudioRecorder::peakToDb(30), 0.0f);
    EXPECT_TRUE(std::isinf(CAudioRecorder::peakToDb(0)));

    const QString dir = lvtest::MakeTempDir("limits");
    useInput(writeInput(dir, 2, 44100 * 3));
    // A folder that does not exist: refused, and a later start works.
    CAudioRecorder recorder(dir + "/missing/take.wav");
    EXPECT_FALSE(recorder.start(2, 44100));
    EXPECT_FALSE(recorder.errorText().isEmpty());

    // The size limit ends the take by itself; what was written stays complete.
    recorder.setFilePath(dir + "/limited.wav");
    recorder.setMaxDataBytes(20000);
    QString reason;
    QObject::connect(&recorder, &CAudioRecorder::recordingFailed, [&](const QString& r) { reason = r; });
    ASSERT_TRUE(recorder.start(2, 44100));
    lvwin::waitFor([&] { return !reason.isEmpty(); });
    EXPECT_TRUE(reason.contains("largest size")) << reason.toStdString();
    recorder.stop();
    const QByteArray wav = readAll(dir + "/limited.wav");
    checkHeader(wav, 2, 44100);
    EXPECT_LE(wav.size() - 44, 20000);

    // A disk that is full.
    recorder.setFilePath("/dev/full");
    recorder.setMaxDataBytes(CAudioRecorder::kMaxDataBytes);
    reason.clear();
    if (recorder.start(2, 44100)) {
        lvwin::waitFor([&] { return !reason.isEmpty(); });
        EXPECT_TRUE(reason.contains("could not be written")) << reason.toStdString();
        recorder.stop();
    }
}

TEST(RecordDialog, MetersTimeAndStates)
{
    const QString dir = lvtest::MakeTempDir("dialog");
    ASSERT_TRUE(InitConfiguration());
    auto host = std::make_unique<FakeHost>();
    FakeHost* fake = host.get();
    CRecordDialog dialog(std::move(host), nullptr);
    dialog.resetDialog();
    dialog.show();
    EXPECT_EQ(dialog.lblRecAttributes->text(), QString("44.100 Hz, 16 b, S"));
    EXPECT_FALSE(dialog.cbPosition->isEnabled());
    EXPECT_EQ(dialog.lblRecTime->text(), QString("0:00:00.00"));
    dialog.cbDestination->setCurrentIndex(2);
    EXPECT_FALSE(dialog.cbAttributes->isEnabled());
    dialog.cbDestination->setCurrentIndex(1);
    EXPECT_TRUE(dialog.cbAttributes->isEnabled());
    EXPECT_TRUE(dialog.cbPosition->isEnabled());
    dialog.cbDestination->setCurrentIndex(0);
    EXPECT_EQ(CRecordDialog::formatRecordTime(65430), QString("0:01:05.43"));

    // Loud input: "Clip"; the take is named record<seconds>.wav in the Recording folder.
    useInput(writeInput(dir, 2, 44100 * 4, 30000));
    dialog.pbStart->click();
    ASSERT_FALSE(dialog.pbStart->isEnabled());
    lvwin::waitFor([&] {
        dialog.leftMeter->repaint();
        return dialog.leftMeter->labelText() == "Clip" && dialog.rightMeter->labelText() == "Clip";
    });
    EXPECT_EQ(dialog.leftMeter->labelText(), QString("Clip"));
    EXPECT_EQ(dialog.rightMeter->labelText(), QString("Clip"));
    QDir().mkpath(lvtest::BinaryDir() + "/screenshots");
    dialog.grab().save(lvtest::BinaryDir() + "/screenshots/record_dialog.png");
    const QString take = dialog.recorder().filePath();
    EXPECT_TRUE(QFileInfo(take).fileName().startsWith("record"));
    EXPECT_EQ(QFileInfo(take).absolutePath(), QDir(GetFolderSetting("Recording")).absolutePath());
    // Measured time, paused time left out.
    dialog.pbPause->click();
    EXPECT_EQ(dialog.pbPause->text(), QString("Resume"));
    const QString atPause = dialog.lblRecTime->text();
    lvwin::pump(300);
    EXPECT_EQ(dialog.lblRecTime->text(), atPause);
    dialog.pbPause->click();
    dialog.pbStop->click();
    EXPECT_EQ(dialog.pbPause->text(), QString("Pause"));
    EXPECT_TRUE(dialog.gbWithCurrentRecording->isEnabled());

    // Keep (New File): handed on, and never deleted by the next showing.
    CRecordInfo* kept = nullptr;
    QObject::connect(&dialog, &CRecordDialog::onRecordSaved, [&](CRecordInfo* info) { kept = info; });
    dialog.pbKeep->click();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->mode, 0);
    EXPECT_EQ(kept->file, take);
    delete kept;
    dialog.resetDialog();
    EXPECT_TRUE(QFile::exists(take)) << "a kept take stays";

    // Silence: "-60.0". Start Over discards the take the dialog made.
    useInput(writeInput(dir, 2, 44100 * 4, 0));
    dialog.show();
    dialog.pbStart->click();
    lvwin::waitFor([&] {
        dialog.leftMeter->repaint();
        return dialog.leftMeter->labelText().contains("-60.0");
    });
    EXPECT_TRUE(dialog.leftMeter->labelText().contains("-60.0")) << dialog.leftMeter->labelText().toStdString();
    dialog.pbStop->click();
    const QString second = dialog.recorder().filePath();
    EXPECT_NE(second, take);
    dialog.pbStartOver->click();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(dialog.pbStart->isEnabled());

    // An overdub needs an open song at its own tempo and pitch.
    dialog.cbDestination->setCurrentIndex(2);
    fake->plain = false;
    {
        lvtest::MessageRecorder messages;
        dialog.pbStart->click();
        EXPECT_TRUE(dialog.pbStart->isEnabled());
        ASSERT_EQ(messages.requests().size(), 1u);
    }
    fake->plain = true;
    fake->open = false;
    dialog.pbStart->click();
    EXPECT_TRUE(dialog.pbStart->isEnabled());
    EXPECT_EQ(fake->plays, 0);
}

TEST(RecordDialog, NoInputDeviceSaysSoAndStaysIdle)
{
    ASSERT_TRUE(InitConfiguration());
    // An input device that cannot be opened.
    useInput(lvtest::MakeTempDir("noinput") + "/no such input.raw");
    CRecordDialog dialog(std::make_unique<FakeHost>(), nullptr);
    dialog.resetDialog();
    const QStringList before = QDir(GetFolderSetting("Recording")).entryList(QDir::Files);
    lvtest::MessageRecorder messages;
    dialog.pbStart->click();
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(messages.requests()[0].text.startsWith("Cannot start recording: "));
    EXPECT_TRUE(dialog.pbStart->isEnabled());
    EXPECT_FALSE(dialog.gbWithCurrentRecording->isEnabled());
    EXPECT_EQ(QDir(GetFolderSetting("Recording")).entryList(QDir::Files), before) << "no empty take is left";
}

// Run in a child: records into the folder the parent named with the size of
// the files it may write limited (as `prlimit --fsize` does) until the take
// fails, keeps the take and reports the messages; the parent checks the take.
TEST(RecordDialog, DiskFullChild)
{
    const QByteArray folder = qgetenv("LV_DISKFULL_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "run by DiskFullStopsTheTakeAndKeepsItValid";
    // SIGXFSZ is left as it is: the recorder itself must keep it from ending the program.
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/RecordingFilePath", QString::fromUtf8(folder));
    useInput(QString::fromUtf8(qgetenv("LV_DISKFULL_INPUT")));
    CRecordDialog dialog(std::make_unique<FakeHost>(), nullptr);
    dialog.resetDialog();
    dialog.show();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(qgetenv("LV_DISKFULL_LIMIT").toLongLong());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    lvtest::MessageRecorder boxes;
    dialog.pbStart->click();
    lvwin::waitFor([&] { return !boxes.requests().empty(); });
    printf("STOPPED %d\n", dialog.pbStop->isEnabled() ? 0 : 1);
    QObject::connect(&dialog, &CRecordDialog::onRecordSaved, [](CRecordInfo* info) { delete info; });
    dialog.pbKeep->click();
    printf("TAKE %s\n", qPrintable(dialog.recorder().filePath()));
    for (const MessageRequest& r : boxes.requests()) printf("BOX %s\n", qPrintable(r.title + ": " + r.text));
    fflush(stdout);
}

TEST(RecordDialog, DiskFullStopsTheTakeAndKeepsItValid)
{
    const QString dir = lvtest::MakeTempDir("diskfull");
    const QString input = writeInput(dir, 2, 44100 * 4);
    // Not a whole number of frames: the partial frame is cut off.
    const qint64 limit = 44 + 4 * 5000 + 3;
    const lvtest::ProcessResult child =
        lvtest::Run(QCoreApplication::applicationFilePath(), {"--gtest_filter=RecordDialog.DiskFullChild"}, 120000,
                    {"LV_DISKFULL_FOLDER=" + dir, "LV_DISKFULL_INPUT=" + input,
                     QString("LV_DISKFULL_LIMIT=%1").arg(limit)});
    ASSERT_FALSE(child.crashed) << child.err.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.out.toStdString();
    EXPECT_TRUE(child.out.contains("STOPPED 1")) << child.out.toStdString();
    EXPECT_TRUE(child.out.contains("BOX Record: The recording could not be written (is the disk full?).\n"))
        << child.out.toStdString();
    const int at = child.out.indexOf("TAKE ");
    ASSERT_GE(at, 0) << child.out.toStdString();
    const QString take = QString::fromUtf8(child.out.mid(at + 5, child.out.indexOf('\n', at) - at - 5));
    EXPECT_EQ(QFileInfo(take).absolutePath(), dir);
    const QByteArray wav = readAll(take);
    checkHeader(wav, 2, 44100);
    EXPECT_EQ(wav.size(), 44 + 4 * 5000) << "everything up to the limit, in whole frames";
    // What reached the disk is the input from its start, frame by frame.
    const std::vector<qint64> seen = frameIndexes(wav, 2);
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], qint64(i));
}

TEST(Overdub, SongLeftTakeRightAfterItsStart)
{
    const QString dir = lvtest::MakeTempDir("overdub");
    const QString song = dir + "/song.wav", take = dir + "/take.wav", out = dir + "/out.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "2", "sine", "300"}, 44100, 1));
    ASSERT_TRUE(lvtest::MakeSox(take, {"synth", "1", "square", "500"}, 44100, 1));
    ASSERT_EQ(MergeOverdub(song, take, 66150, out), 0);  // the take began at 1.5 s
    SF_INFO a{}, b{}, c{};
    SNDFILE* fs = sf_open(QFile::encodeName(song).constData(), SFM_READ, &a);
    SNDFILE* ft = sf_open(QFile::encodeName(take).constData(), SFM_READ, &b);
    SNDFILE* fo = sf_open(QFile::encodeName(out).constData(), SFM_READ, &c);
    ASSERT_TRUE(fs && ft && fo);
    std::vector<short> s(size_t(a.frames)), t(size_t(b.frames)), o(size_t(c.frames) * 2);
    sf_readf_short(fs, s.data(), a.frames);
    sf_readf_short(ft, t.data(), b.frames);
    sf_readf_short(fo, o.data(), c.frames);
    sf_close(fs);
    sf_close(ft);
    sf_close(fo);
    EXPECT_EQ(c.channels, 2);
    EXPECT_EQ(c.frames, 66150 + b.frames) << "as long as the longer of song and padded take";
    for (sf_count_t i = 0; i < c.frames; ++i) {
        ASSERT_EQ(o[size_t(2 * i)], i < a.frames ? s[size_t(i)] : 0) << i;
        ASSERT_EQ(o[size_t(2 * i + 1)], i < 66150 ? 0 : t[size_t(i - 66150)]) << i;
    }
    EXPECT_EQ(MergeOverdub(dir + "/missing.wav", take, 0, dir + "/x.wav"), 2);
    EXPECT_EQ(MergeOverdub(song, take, 0, dir + "/no/x.wav"), 3);
}

TEST(RecordWindow, KeptNewFileOpensInAnotherWindow)
{
    lvwin::openWindow("recwin", 3);
    const QString dir = lvtest::MakeTempDir("standin");
    const QString standIn = dir + "/lorvane5", argsFile = dir + "/args.txt";
    {
        QFile f(standIn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nfor a; do echo \"$a\"; done > '" + argsFile + "'\n").toUtf8());
    }
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetOwnProgramPath(standIn);
    auto* info = new CRecordInfo;
    info->file = dir + "/record1.wav";
    lvwin::window().on_recordDialogFinished(info);
    // The stand-in writes its arguments one line each.
    lvwin::waitFor([&] { return readAll(argsFile).count('\n') >= 4; });
    const QStringList args = QString::fromUtf8(readAll(argsFile)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args[0], QString("--position"));
    EXPECT_EQ(args[1], QString("%1,%2").arg(lvwin::window().x() + 50).arg(lvwin::window().y() + 50));
    EXPECT_EQ(args[2], QString("--open"));
    EXPECT_EQ(args[3], dir + "/record1.wav");
    SetOwnProgramPath(QString());
    lvwin::closeWindow();
}

namespace {
// Frames of a 16-bit WAV, interleaved.
std::vector<short> readFrames(const QString& path, int* channels)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> out(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(f, out.data(), info.frames);
    sf_close(f);
    if (channels) *channels = info.channels;
    return out;
}
}  // namespace

// Keep with "Current File": the take goes into the song at the beginning, the
// play position, the end or a typed time; the song grows by the take (and the
// chart with it), the audio around it is untouched, and loops after the
// insertion point move.
TEST(RecordWindow, KeptTakeGoesIntoTheSong)
{
    lvwin::openWindow("recplace", 15);
    MainWindow& w = lvwin::window();
    // Chord recognition would add undo steps of its own after each insert.
    gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
    w.loadSettings(false);
    useInput(writeInput(lvwin::shared().dir, 2, 44100 * 4));
    struct Row {
        const char* name;
        int positionIndex;  // Beginning, Current Position, End, Specified Time
        double seconds;     // where the take is expected
    } rows[] = {{"beginning", 0, 0.0}, {"current position", 1, 3.0}, {"end", 2, -1.0}, {"specified time", 3, 12.5}};
    QStringList kept;
    // Showing the dialog again and starting the next take leave the takes kept before.
    auto expectKeptTakes = [&](const char* when) {
        for (const QString& k : kept) EXPECT_TRUE(QFile::exists(k)) << when << ": " << k.toStdString();
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(w.openSongFile(lvwin::shared().song, false));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        LoopRecord loop;
        loop.start = 13.0;
        loop.end = 14.0;
        loop.tempo = 10000;
        w.getChart()->AddLoopRecord(loop, false);
        w.changePlayPosition(3.0);
        int channels = 0;
        const std::vector<short> song = readFrames(w.getWorkFiles().GetWorkFilePath(), &channels);
        ASSERT_EQ(channels, 2);
        const qint64 songFrames = qint64(song.size() / 2);

        w.showRecordDialog();
        expectKeptTakes("shown again");
        CRecordDialog* dialog = w.getRecordDialog();
        dialog->cbDestination->setCurrentIndex(1);
        dialog->cbPosition->setCurrentIndex(r.positionIndex);
        dialog->editPosition->setText("12.5");
        dialog->pbStart->click();
        ASSERT_FALSE(dialog->pbStart->isEnabled());
        // A fifth of a second of the input in the take (its writes are buffered by a few kB).
        const QString recording = dialog->recorder().filePath();
        ASSERT_TRUE(lvwin::waitFor([&] { return QFileInfo(recording).size() > 44 + 44100 * 4 / 5; }));
        dialog->pbStop->click();
        expectKeptTakes("the next take");
        const QString take = dialog->recorder().filePath();
        int takeChannels = 0;
        const std::vector<short> taken = readFrames(take, &takeChannels);
        ASSERT_EQ(takeChannels, 2);
        const qint64 takeFrames = qint64(taken.size() / 2);
        ASSERT_GT(takeFrames, 4410);

        const int steps = w.recordedChanges().size();
        lvtest::MessageRecorder boxes;
        dialog->pbKeep->click();
        ASSERT_EQ(boxes.requests().size(), 1u) << "only the Keep question";
        kept << take;
        EXPECT_EQ(w.recordedChanges().size(), steps + 1);
        const std::vector<short> placed = readFrames(w.getWorkFiles().GetWorkFilePath(), &channels);
        ASSERT_EQ(qint64(placed.size() / 2), songFrames + takeFrames);
        const qint64 at = r.seconds < 0 ? songFrames : qint64(r.seconds * 44100);
        EXPECT_TRUE(std::equal(song.begin(), song.begin() + at * 2, placed.begin()));
        EXPECT_TRUE(std::equal(taken.begin(), taken.end(), placed.begin() + at * 2));
        EXPECT_TRUE(std::equal(song.begin() + at * 2, song.end(), placed.begin() + (at + takeFrames) * 2));
        const double moved = r.seconds < 0 ? 0.0 : double(takeFrames) / 44100;
        LoopRecord* shifted = w.getChart()->GetLoop(0);
        ASSERT_NE(shifted, nullptr);
        EXPECT_NEAR(shifted->start, 13.0 + moved, 1e-3);
        EXPECT_NEAR(shifted->end, 14.0 + moved, 1e-3);
        songedit::expectChartFollowsTheSong("the take placed");
        EXPECT_TRUE(w.isEnabled());
    }
    w.showRecordDialog();
    expectKeptTakes("shown after the last Keep");
    w.getRecordDialog()->close();
    expectKeptTakes("closed without a take");
    lvwin::closeWindow();
}

// A take whose recording ended abnormally (the program killed) keeps the
// header of its start, whose sizes say 0: the next open mends it from what
// the file holds, in whole frames; other files are left as they are.
TEST(TakeHeader, AnUnfinishedTakeIsMendedOnTheNextOpen)
{
    const QString dir = lvtest::MakeTempDir("unfinished");
    QByteArray samples;
    for (int i = 0; i < 4410 * 2; ++i) {
        const qint16 v = qint16(i % 2000 - 1000);
        samples.append(reinterpret_cast<const char*>(&v), 2);
    }
    const struct {
        const char* what;
        QByteArray bytes;
        quint32 dataAfter;  // 0: the file is left alone
    } rows[] = {
        {"killed while recording", PcmWavHeader(2, 44100, 0) + samples + "xy", quint32(samples.size())},
        {"mono", PcmWavHeader(1, 22050, 0) + samples, quint32(samples.size())},
        {"complete", PcmWavHeader(2, 44100, quint32(samples.size())) + samples, 0},
        {"header only", PcmWavHeader(2, 44100, 0), 0},
        {"not a take", QByteArray("RIFF") + QByteArray(40, '\0') + samples, 0},
    };
    for (const auto& row : rows) {
        const QString path = dir + "/take.wav";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.bytes);
        f.close();
        EXPECT_EQ(MendUnfinishedTakeHeader(path), row.dataAfter != 0) << row.what;
        const QByteArray after = lvtest::ReadFileBytes(path);
        if (row.dataAfter == 0) {
            EXPECT_EQ(after, row.bytes) << row.what;
            continue;
        }
        EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 40), row.dataAfter) << row.what;
        EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 4), row.dataAfter + 36) << row.what;
        const lvaudio::Handle h = lvaudio::OpenDecoder(path);
        ASSERT_NE(h, 0u) << row.what;
        const int channels = qFromLittleEndian<quint16>(after.constData() + 22);
        EXPECT_EQ(lvaudio::Length(h), std::int64_t(samples.size() / 2 / channels)) << row.what;
        lvaudio::Free(h);
    }
}

// ---------------------------------------------------------------- overdubs

namespace {

QString fromEnv(const char* name) { return QString::fromUtf8(qgetenv(name)); }

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file in a folder, hidden ones included.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A stand-in for the program that an overdub's result opens in: it writes
// its arguments, one a line, to the file named by LV_STANDIN_ARGS.
QString makeStandIn(const QString& dir)
{
    const QString path = dir + "/lorvane5";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nfor a; do echo \"$a\"; done > \"$LV_STANDIN_ARGS\"\n");
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The window's Record dialog, opened from the panel's Record button, set to
// overdub, with a take of at least half a second recorded and stopped.
CRecordDialog* recordOverdubTake(MainWindow& w)
{
    w.clickedInQML("menu_record");
    CRecordDialog* dialog = w.getRecordDialog();
    EXPECT_TRUE(dialog->isVisible());
    dialog->cbDestination->setCurrentIndex(2);
    dialog->pbStart->click();
    EXPECT_FALSE(dialog->pbStart->isEnabled()) << "recording";
    const QString take = dialog->recorder().filePath();
    EXPECT_TRUE(lvwin::waitFor([&] { return QFileInfo(take).size() > 44 + 44100; }));
    EXPECT_TRUE(w.getEngine()->IsActive()) << "the song plays while the take records";
    dialog->pbStop->click();
    return dialog;
}

}  // namespace

// One of the two windows of TwoWindowsOverdubbingAtOnceKeepTheirOwnTakes:
// records an overdub over its own song, and keeps it when both are ready.
TEST(RecordWindow, OverdubChild)
{
    if (fromEnv("LV_OVERDUB_FOLDER").isEmpty()) GTEST_SKIP() << "run by TwoWindowsOverdubbingAtOnceKeepTheirOwnTakes";
    lvwin::shared().chordDetection = false;
    lvwin::openWindowOn("overdub child", [](const QString& path) {
        return lvtest::MakeSox(path, {"synth", "40", "sine", fromEnv("LV_OVERDUB_HZ"), "vol", "0.5"}, 44100,
                               fromEnv("LV_OVERDUB_CHANNELS").toInt());
    });
    gsettings->setValue("Lorvane 5/RecordingFilePath", fromEnv("LV_OVERDUB_FOLDER"));
    SetOwnProgramPath(fromEnv("LV_OVERDUB_STANDIN"));
    useInput(writeInput(lvwin::shared().dir, 1, 44100 * 4, fromEnv("LV_OVERDUB_LEVEL").toInt()));
    MainWindow& w = lvwin::window();
    CRecordDialog* dialog = recordOverdubTake(w);
    const QString take = dialog->recorder().filePath();
    const qint64 takeFrames = (QFileInfo(take).size() - 44) / 2;
    // Both windows press Keep together.
    put(fromEnv("LV_OVERDUB_READY"), "ready");
    ASSERT_TRUE(lvwin::waitFor([] { return QFileInfo::exists(fromEnv("LV_OVERDUB_GO")); }, 240000));
    dialog->pbKeep->click();
    const QString args = fromEnv("LV_STANDIN_ARGS");
    ASSERT_TRUE(lvwin::waitFor([&] { return readAll(args).count('\n') >= 4; })) << "the result opens in a new window";
    const QStringList opened = QString::fromUtf8(readAll(args)).split('\n', Qt::SkipEmptyParts);
    printf("RESULT %s\nSONG %s\nTAKE %s\nTAKEFRAMES %lld\n", qPrintable(opened.value(3)),
           qPrintable(lvwin::shared().song), qPrintable(take), takeFrames);
    fflush(stdout);
    SetOwnProgramPath(QString());
    lvwin::closeWindow();
}

// Two windows of one user overdub at once into the one Recording folder,
// pressing Keep together (one on a stereo song, one on a mono song): each
// result holds its own song (left) and its own take (right), under a name of
// its own, and nothing else is left there.
TEST(RecordWindow, TwoWindowsOverdubbingAtOnceKeepTheirOwnTakes)
{
    const QString dir = lvtest::MakeTempDir("two overdubs");
    const QString folder = dir + "/Recording";
    QDir().mkpath(folder);
    const QString standIn = makeStandIn(dir);
    struct Window {
        QString name;
        int hz, level, channels;
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QByteArray out;
    };
    Window windows[] = {{"a", 300, 1000, 2}, {"b", 500, -3000, 1}};
    for (Window& win : windows) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LV_TEST_HOME", lvtest::HomeDir());
        env.insert("LV_OVERDUB_FOLDER", folder);
        env.insert("LV_OVERDUB_HZ", QString::number(win.hz));
        env.insert("LV_OVERDUB_LEVEL", QString::number(win.level));
        env.insert("LV_OVERDUB_CHANNELS", QString::number(win.channels));
        env.insert("LV_OVERDUB_STANDIN", standIn);
        env.insert("LV_STANDIN_ARGS", dir + "/args-" + win.name);
        env.insert("LV_OVERDUB_READY", dir + "/ready-" + win.name);
        env.insert("LV_OVERDUB_GO", dir + "/go");
        win.process->setProcessEnvironment(env);
        win.process->setProcessChannelMode(QProcess::MergedChannels);
        win.process->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RecordWindow.OverdubChild"});
    }
    const auto ready = [&] {
        for (Window& win : windows)
            if (!QFileInfo::exists(dir + "/ready-" + win.name) && win.process->state() != QProcess::NotRunning)
                return false;
        return true;
    };
    ASSERT_TRUE(lvwin::waitFor(ready, 240000));
    put(dir + "/go", "go");
    for (Window& win : windows) {
        ASSERT_TRUE(win.process->waitForFinished(240000));
        win.out = win.process->readAll();
        ASSERT_EQ(win.process->exitCode(), 0) << win.out.toStdString();
        ASSERT_TRUE(win.out.contains("[  PASSED  ] 1 test")) << win.out.toStdString();
    }
    const auto field = [](const QByteArray& out, const char* key) {
        const QByteArray tag = QByteArray(key) + ' ';
        const int at = out.indexOf("\n" + tag);
        return at < 0 ? QString() : QString::fromUtf8(out.mid(at + 1 + tag.size(), out.indexOf('\n', at + 1) - at - 1 - tag.size()));
    };
    QStringList results, resultPaths;
    for (Window& win : windows) resultPaths << field(win.out, "RESULT");
    for (Window& win : windows) {
        SCOPED_TRACE(win.name.toStdString());
        const QString result = field(win.out, "RESULT");
        results << QFileInfo(result).fileName();
        EXPECT_EQ(QFileInfo(result).absolutePath(), folder);
        // Takes and results are named by the second they start in, so the
        // other window's result may take the name this take had.
        const QString take = field(win.out, "TAKE");
        EXPECT_TRUE(!QFileInfo::exists(take) || resultPaths.contains(take)) << "the take went into the result";
        int channels = 0, songChannels = 0;
        const std::vector<short> mixed = readFrames(result, &channels);
        const std::vector<short> song = readFrames(field(win.out, "SONG"), &songChannels);
        ASSERT_EQ(channels, 2);
        ASSERT_EQ(songChannels, win.channels);
        ASSERT_EQ(qint64(mixed.size()) / 2, qint64(song.size()) / win.channels) << "as long as the song";
        const qint64 takeFrames = field(win.out, "TAKEFRAMES").toLongLong();
        ASSERT_GT(takeFrames, 22050);
        qint64 wrongLeft = 0, wrongRight = 0;
        for (size_t f = 0; f < mixed.size() / 2; ++f) {
            // Left: the song as one channel (a stereo song's channels are alike).
            if (std::abs(mixed[2 * f] - song[f * size_t(win.channels)]) > 2) ++wrongLeft;
            // Right: this window's take from the song's start, then silence.
            const int take = qint64(f) < takeFrames ? (f % 2 ? -win.level : win.level) : 0;
            if (mixed[2 * f + 1] != take) ++wrongRight;
        }
        EXPECT_EQ(wrongLeft, 0);
        EXPECT_EQ(wrongRight, 0);
    }
    EXPECT_NE(results[0], results[1]);
    results.sort();
    EXPECT_EQ(filesIn(folder), results) << "no mixdown or other file of the overdubs is left";
}

// An overdub the person gives up leaves nothing in the Recording folder:
// closed while it records, started over, or kept, the question cancelled and
// the dialog closed. No new window opens.
TEST(RecordWindow, ACancelledOverdubLeavesNoFile)
{
    lvwin::openWindow("overdub cancelled", 8);
    MainWindow& w = lvwin::window();
    const QString folder = lvtest::MakeTempDir("cancelled takes");
    gsettings->setValue("Lorvane 5/RecordingFilePath", folder);
    const QString dir = lvwin::shared().dir;
    SetOwnProgramPath(makeStandIn(dir));
    qputenv("LV_STANDIN_ARGS", QFile::encodeName(dir + "/args"));
    useInput(writeInput(dir, 1, 44100 * 4, 500));
    // What the person does once the take has recorded for a while.
    const struct {
        const char* how;
        std::function<void(CRecordDialog*)> giveUp;
    } rows[] = {
        {"closed while recording", [](CRecordDialog* d) { d->pbClose->click(); }},
        {"started over",
         [](CRecordDialog* d) {
             d->pbStop->click();
             d->pbStartOver->click();
             d->pbClose->click();
         }},
        {"kept, cancelled at the question, closed",
         [](CRecordDialog* d) {
             d->pbStop->click();
             {
                 lvtest::MessageRecorder cancel([](const MessageRequest&) {
                     MessageAnswer a;
                     a.button = QMessageBox::Cancel;
                     return a;
                 });
                 d->pbKeep->click();
             }
             EXPECT_TRUE(QFileInfo::exists(d->recorder().filePath())) << "the take waits to be kept";
             d->pbClose->click();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        w.clickedInQML("menu_record");
        CRecordDialog* dialog = w.getRecordDialog();
        dialog->cbDestination->setCurrentIndex(2);
        lvtest::MessageRecorder boxes;  // the discard question, answered OK
        dialog->pbStart->click();
        const QString take = dialog->recorder().filePath();
        ASSERT_TRUE(lvwin::waitFor([&] { return QFileInfo(take).size() > 44 + 44100; }));
        row.giveUp(dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(lvwin::waitFor([&] { return !w.getEngine()->IsActive(); })) << "the song stopped with the take";
        EXPECT_EQ(filesIn(folder), QStringList());
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/args")) << "no window opened";
    SetOwnProgramPath(QString());
    lvwin::closeWindow();
}

// Run on a small disk as the Recording folder by AnOverdubThatFailsLeavesOnlyItsTake:
// an overdub whose mixdown (or result) does not fit.
TEST(RecordWindow, OverdubOnAFullDiskChild)
{
    const QString disk = fromEnv("LV_SMALL_DISK");
    if (disk.isEmpty()) GTEST_SKIP() << "run by AnOverdubThatFailsLeavesOnlyItsTake";
    lvwin::shared().chordDetection = false;
    lvwin::openWindow("overdub full disk", 20);
    gsettings->setValue("Lorvane 5/RecordingFilePath", disk);
    const QString dir = lvwin::shared().dir;
    SetOwnProgramPath(makeStandIn(dir));
    qputenv("LV_STANDIN_ARGS", QFile::encodeName(dir + "/args"));
    useInput(writeInput(dir, 1, 44100 * 4, 500));
    MainWindow& w = lvwin::window();
    CRecordDialog* dialog = recordOverdubTake(w);
    const QString take = dialog->recorder().filePath();
    lvtest::MessageRecorder boxes;
    dialog->pbKeep->click();
    for (const MessageRequest& r : boxes.requests()) printf("BOX %s\n", qPrintable(QString(r.text).replace('\n', ' ')));
    printf("LEFT %s\nTAKE %s\nOPENED %d\n", qPrintable(filesIn(disk).join(' ')), qPrintable(QFileInfo(take).fileName()),
           QFileInfo::exists(dir + "/args") ? 1 : 0);
    EXPECT_TRUE(w.isEnabled());
    fflush(stdout);
    SetOwnProgramPath(QString());
    lvwin::closeWindow();
}

// The song's mixdown, or the result, does not fit on the disk: the person
// is told, no window opens, and the Recording folder keeps the take alone
// (the recording is not lost), no part of a mixdown or of a result.
TEST(RecordWindow, AnOverdubThatFailsLeavesOnlyItsTake)
{
    if (!lvtest::SmallDisksPossible()) GTEST_SKIP() << "this machine lets no test mount a small disk";
    // The take is about 90 kB; the 20 s song's mixdown 1.8 MB, the result 3.5 MB.
    const struct {
        qint64 disk;
        const char* told;
    } rows[] = {{1024 * 1024, "BOX Disk Full - was not able to write to the Destination file:"},
                {3 * 1024 * 1024, "BOX Got error when converting the file, sorry can't continue."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.disk);
        const lvtest::SmallDiskRun run = lvtest::RunTestOnSmallDisk(row.disk, "RecordWindow.OverdubOnAFullDiskChild");
        ASSERT_TRUE(run.passed) << run.output();
        const QByteArray& out = run.result.out;
        EXPECT_TRUE(out.contains(row.told)) << run.output();
        EXPECT_TRUE(out.contains("OPENED 0")) << run.output();
        const int at = out.indexOf("TAKE ");
        ASSERT_GE(at, 0) << run.output();
        const QByteArray takeName = out.mid(at + 5, out.indexOf('\n', at) - at - 5);
        EXPECT_TRUE(out.contains("LEFT " + takeName + "\n")) << run.output();
    }
}
