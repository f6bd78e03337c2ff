// Whole roads through the real window, each reached as a person reaches it:
// save under a new name and reopen from the recent list; a Project folder
// that cannot be used; a song that was only analysed closes, switches and
// exits without a question (and the empty song too); click removal from the
// Edit menu; recording and ripping with no song open; layout T at 20 %; a
// 96 kHz song exported to WMA; a ".m3u" list imported into the playlist.
#include "windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>
#include <QtEndian>

#include <cmath>

#include "../record/cddiscimage.h"
#include "commanddriver.h"
#include "configuration.h"
#include "lorvanebitratedlg.h"
#include "playlisthandler.h"
#include "projecthistory.h"
#include "quickfind.h"
#include "recorddialog.h"
#include "riptrackprogressdlg.h"
#include "ripcdtrackdlg.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavheader.h"

using lvwin::window;

namespace {

QObject* panel() { return window().getQmlHost()->rootObject; }

// A window for one road, on the song `make` writes (none without it). The
// key finder is not built beside the tests: its alert is answered once for
// all ("Don't show this message again"), so only what the road does shows.
void openRoad(const char* folder, const std::function<bool(const QString&)>& make, bool chordDetection = false)
{
    lvwin::shared().chordDetection = chordDetection;
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/DontShowKeyFinderAlert", true);
    lvwin::openWindowOn(folder, make);
}

std::function<bool(const QString&)> sineSong(double seconds)
{
    return [seconds](const QString& path) {
        return lvtest::MakeSox(path, {"synth", QString::number(seconds), "sine", "440", "vol", "0.5"});
    };
}

// A button or menu-bar entry of the panel, as its click reports it.
void clickInPanel(const char* element)
{
    QMetaObject::invokeMethod(panel(), "emitElementClicked", Q_ARG(QVariant, QString(element)));
}

// A value a person sets on the panel (a box typed into, a button of a row).
void setInPanel(const char* element, const char* name, const QVariant& value)
{
    QMetaObject::invokeMethod(panel(), "emitNewValue", Q_ARG(QVariant, QString(element)), Q_ARG(QVariant, QString(name)),
                              Q_ARG(QVariant, value));
}

// An entry of a menu the panel's menu bar opens.
void chooseInMenu(lvwin::CommandDriver& driver, const char* menuElement, const QString& entry)
{
    driver.choose = entry;
    clickInPanel(menuElement);
}

void typeKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    MainWindow& w = window();
    lvwin::activateWindow();
    QTest::keyClick(&w, key, mods);
}

bool saw(const QStringList& list, const QString& text)
{
    for (const QString& s : list)
        if (s.contains(text)) return true;
    return false;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The value of a line "key value" of a project file.
QString projectLine(const QString& projectFile, const QString& key)
{
    for (const QString& line : readText(projectFile).split('\n'))
        if (line.startsWith(key + " ")) return line.mid(key.size() + 1);
    return QString();
}

QString probe(const QString& path, const QString& entries)
{
    return QString::fromUtf8(lvtest::Run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                     entries, "-of", "csv=p=0", path})
                                 .out)
        .trimmed();
}

// 16-bit stereo samples of a WAV file the program wrote (44-byte header).
std::vector<qint16> wavSamples(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll().mid(44);
    std::vector<qint16> out(size_t(bytes.size() / 2));
    memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- saving

TEST(CommandRoads, SaveAsANewNameThenReopenFromTheRecentList)
{
    openRoad("s\xc3\xa4ve", sineSong(4));
    MainWindow& w = window();
    const QString dir = lvwin::shared().dir;
    lvwin::CommandDriver driver(dir);

    // Ctrl+S on a song never saved asks for the name; the new project goes to
    // the top of the recent list.
    typeKey(Qt::Key_M);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getChart()->GetMarkerCount() == 1; }));
    typeKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(lvwin::waitFor([&] { return !driver.lastSavePath.isEmpty() && w.isProjectClean(); }));
    const QString first = driver.lastSavePath;
    EXPECT_EQ(w.getProjectPath(), first);
    EXPECT_FALSE(w.windowTitle().contains('*'));
    w.recentList().ReadRecentFilePaths();
    EXPECT_EQ(w.recentList().GetRecentFilePath(0), first);

    // Save As gives a saved project a new name with an audio file of its own;
    // the first project stays as it was.
    typeKey(Qt::Key_Right);  // a tenth of a second on: a marker of its own
    typeKey(Qt::Key_M);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getChart()->GetMarkerCount() == 2; }));
    const QString firstText = readText(first);
    typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(lvwin::waitFor([&] { return driver.lastSavePath != first && w.isProjectClean(); }));
    const QString second = driver.lastSavePath;
    EXPECT_EQ(w.getProjectPath(), second);
    EXPECT_EQ(readText(first), firstText);
    const QString firstAudio = projectLine(first, "audio_file_path");
    const QString secondAudio = projectLine(second, "audio_file_path");
    EXPECT_NE(firstAudio, secondAudio);
    EXPECT_EQ(readText(second).count("\nmarker "), 2);
    w.recentList().ReadRecentFilePaths();
    EXPECT_EQ(w.recentList().GetRecentFilePath(0), second);
    EXPECT_EQ(w.recentList().GetRecentFilePath(1), first);

    // Close, then the first project from the recent list (a right click on Open).
    chooseInMenu(driver, "menu_file", "Close");
    ASSERT_TRUE(lvwin::waitFor([&] { return !w.getEngine()->IsOpen(); }));
    chooseInMenu(driver, "r_menu_open", first);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsOpen(); }));
    EXPECT_EQ(w.getProjectPath(), first);
    EXPECT_EQ(w.getChart()->GetMarkerCount(), 1);
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();
    lvwin::closeWindow();
}

// A Project folder on a drive that is gone: a save to a place the user
// chooses still works (the audio goes beside the project); where nothing can
// be written the message names the setting and opens Options at its field.
TEST(CommandRoads, AProjectFolderThatCannotBeUsed)
{
    const QString parent = lvtest::MakeTempDir("gone drive");
    // Below a plain file no folder can be made, as on a detached drive.
    QFile blocker(parent + "/drive");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unusable = parent + "/drive/Lorvane projects";
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/ProjectFilePath", unusable);
    openRoad("g\xc3\xb6ne", sineSong(3));
    MainWindow& w = window();
    ASSERT_TRUE(w.getWorkFiles().GetAudioFilePath().startsWith(unusable));
    const QString chosen = lvtest::MakeTempDir("chosen");
    lvwin::CommandDriver driver(chosen);
    typeKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isProjectClean() && !w.getProjectPath().isEmpty(); }));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();
    const QString audio = projectLine(w.getProjectPath(), "audio_file_path");
    EXPECT_TRUE(audio.contains(chosen)) << audio.toStdString();
    EXPECT_TRUE(QFileInfo(QFileInfo(w.getProjectPath()).absolutePath() + "/" + QFileInfo(lvwin::shared().song).completeBaseName() + "-Copy000001.wav").isFile());

    // A new song whose project can go nowhere either.
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    QString focused;
    driver.messageAnswer = [](const MessageRequest&) { return int(QMessageBox::Yes); };
    driver.onDialog = [&](QDialog* dialog) {
        if (QWidget* field = dialog->focusWidget()) focused = field->objectName();
        return false;
    };
    SetProjectSaveDialogAnswer([&](const QString&) { return parent + "/drive/elsewhere/Song.lvp"; });
    typeKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(lvwin::waitFor([&] { return saw(driver.dialogs, "CDefaultFileLocationsDlg"); }));
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains("Project folder setting")) << driver.messages[0].toStdString();
    EXPECT_TRUE(driver.messages[0].contains(unusable)) << driver.messages[0].toStdString();
    EXPECT_TRUE(lvwin::waitFor([&] { return !focused.isEmpty(); }));
    EXPECT_EQ(focused, "leProjectFiles");
    EXPECT_TRUE(w.getProjectPath().isEmpty()) << "nothing saved, nothing named";
    lvwin::closeWindow();
    gsettings->remove("Lorvane 5/ProjectFilePath");
}

// ---------------------------------------------------------------- questions only after a change

TEST(CommandRoads, ASongThatWasOnlyAnalysedClosesSwitchesAndExitsWithoutAQuestion)
{
    openRoad(
        "an\xc3\xa4lysed",
        [](const QString& path) {
            return lvtest::MakeSox(path, {"synth", "6", "pluck", "A3", "pluck", "E4", "remix", "1,2", "1,2"});
        },
        true);
    MainWindow& w = window();
    const QString dir = lvwin::shared().dir;
    lvwin::CommandDriver driver(dir);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady(); }, 60000));
    ASSERT_FALSE(w.getChordList().isEmpty());
    EXPECT_TRUE(w.isProjectClean());
    EXPECT_FALSE(w.windowTitle().contains('*')) << w.windowTitle().toStdString();
    EXPECT_EQ(w.undoHistory().count(), 0) << "recognition is no step of the user's";

    // The first undo takes the user's own change; the chords stay.
    const int chords = w.getChordList().size();
    typeKey(Qt::Key_M);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getChart()->GetMarkerCount() == 1; }));
    typeKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getChart()->GetMarkerCount() == 0; }));
    EXPECT_EQ(w.getChordList().size(), chords);
    EXPECT_TRUE(driver.messages.isEmpty());
    // Saving writes the recognised chords into the project.
    typeKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isProjectClean() && !w.getProjectPath().isEmpty(); }));
    EXPECT_FALSE(projectLine(w.getProjectPath(), "chords_list").isEmpty());

    // Switching songs from the playlist and closing ask nothing of an
    // untouched, analysed song.
    const QString other = dir + "/other.wav";
    ASSERT_TRUE(lvtest::MakeSox(other, {"synth", "3", "pluck", "C4"}));
    w.getPlaylist()->addFiles({other}, false);
    const int row = w.getPlaylist()->entries().indexOf(other);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady(); }, 60000));
    driver.clear();
    setInPanel("playlist", "doubleclick", row);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getWorkFiles().GetSourceFilePath() == other; }));
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady(); }, 60000));
    chooseInMenu(driver, "menu_file", "Close");
    ASSERT_TRUE(lvwin::waitFor([&] { return !w.getEngine()->IsOpen(); }));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();

    // The empty song, as a window from "Open New Window" holds it: never asked
    // about untouched; a real change is asked about.
    const QString empty = GetFolderSetting("Temp") + "/Untitled.wav";
    ASSERT_TRUE(w.openFileByType(empty));
    ASSERT_TRUE(lvwin::waitFor([&] { return !w.isChordRecognitionRunning(); }, 60000));
    chooseInMenu(driver, "menu_file", "Close");
    ASSERT_TRUE(lvwin::waitFor([&] { return !w.getEngine()->IsOpen(); }));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();
    ASSERT_TRUE(w.openFileByType(empty));
    setInPanel("tempo", "value", 80.0);
    ASSERT_FALSE(w.isProjectClean());
    chooseInMenu(driver, "menu_file", "Close");
    ASSERT_TRUE(lvwin::waitFor([&] { return !w.getEngine()->IsOpen(); }));
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].startsWith("Save Project?|Save changes to Untitled.lvp?"))
        << driver.messages[0].toStdString();

    // Exit with an analysed, untouched song: the window goes without a question.
    driver.clear();
    ASSERT_TRUE(w.openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady(); }, 60000));
    chooseInMenu(driver, "menu_file", "Exit");
    ASSERT_TRUE(lvwin::waitFor([&] { return !w.isVisible(); }));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();
    lvwin::closeWindow();
}

// ---------------------------------------------------------------- click removal

TEST(CommandRoads, ClickRemovalFromTheEditMenu)
{
    // A quiet sine with a click: two full-scale samples at 1.5 s.
    openRoad("cl\xc3\xaf" "ck", [](const QString& path) {
        const int rate = 44100, frames = 3 * rate;
        QByteArray data(frames * 4, 0);
        auto* s = reinterpret_cast<qint16*>(data.data());
        for (int i = 0; i < frames; ++i) {
            const qint16 v = qint16(3000 * std::sin(2 * M_PI * 220 * i / rate));
            s[2 * i] = s[2 * i + 1] = v;
        }
        for (int i = rate * 3 / 2; i < rate * 3 / 2 + 2; ++i) s[2 * i] = s[2 * i + 1] = 32767;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(PcmWavHeader(2, rate, quint32(data.size()))) == 44 &&
               f.write(data) == data.size();
    });
    MainWindow& w = window();
    lvwin::CommandDriver driver(lvwin::shared().dir);
    const QString before = w.getWorkFiles().GetWorkFilePath();
    driver.onDialog = [](QDialog* dialog) {
        if (QString(dialog->metaObject()->className()) != "CClickPopRemovalDlg") return false;
        dialog->findChild<QPushButton*>("pushButton")->click();  // OK with the offered values
        return true;
    };
    chooseInMenu(driver, "menu_edit", "Click/Pop Removal...");
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getWorkFiles().GetWorkFilePath() != before; }, 30000));
    EXPECT_TRUE(saw(driver.dialogs, "CClickPopRemovalDlg"));
    EXPECT_EQ(w.undoHistory().undoableCount(), 1);
    const std::vector<qint16> cleaned = wavSamples(w.getWorkFiles().GetWorkFilePath());
    ASSERT_EQ(cleaned.size(), size_t(3 * 44100 * 2));
    int loudest = 0;
    for (size_t i = 44100 * 3 - 200; i < 44100 * 3 + 200; ++i) loudest = std::max(loudest, std::abs(int(cleaned[i])));
    EXPECT_LT(loudest, 6000) << "the click is gone";
    lvwin::closeWindow();
}

// ---------------------------------------------------------------- with no song open

TEST(CommandRoads, RecordAndRipWithNoSongOpen)
{
    openRoad("no s\xc3\xb6ng", {});
    MainWindow& w = window();
    ASSERT_FALSE(w.getEngine()->IsOpen());
    const QString dir = lvwin::shared().dir;
    lvwin::CommandDriver driver(dir);

    // Record: a take into "Current File" becomes the song.
    {
        std::vector<qint16> input(44100 * 2 * 3);
        for (size_t i = 0; i < input.size(); ++i) input[i] = qint16(4000 * std::sin(i * 0.03));
        QFile f(dir + "/input.raw");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(input.data()), qint64(input.size() * 2));
    }
    qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(dir + "/input.raw"));
    driver.onDialog = [](QDialog* d) { return QString(d->metaObject()->className()) == "CRecordDialog"; };
    driver.messageAnswer = [](const MessageRequest& r) {
        return int(r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
    };
    clickInPanel("menu_record");
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getRecordDialog()->isVisible(); }));
    CRecordDialog* record = w.getRecordDialog();
    record->cbDestination->setCurrentIndex(1);
    record->pbStart->click();
    ASSERT_FALSE(record->pbStart->isEnabled()) << driver.messages.join('\n').toStdString();
    const QString take = record->recorder().filePath();
    ASSERT_TRUE(lvwin::waitFor([&] { return QFileInfo(take).size() > 44 + 44100 * 4 / 2; }));
    record->pbStop->click();
    record->pbKeep->click();
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsOpen(); }));
    EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), take);
    EXPECT_GT(w.getSongLength(), 0.4);

    // Rip: back to no song, then a track of a CD image to WAV.
    chooseInMenu(driver, "menu_file", "Close");
    ASSERT_TRUE(lvwin::waitFor([&] { return !w.getEngine()->IsOpen(); }));
    const Disc disc = makeDisc(lvtest::MakeTempDir("disc"), {"First Song", "Second Song"});
    const QString ripped = lvtest::MakeTempDir("ripped");
    driver.onDialog = [&](QDialog* d) {
        const QString kind = d->metaObject()->className();
        if (kind == "CLorvaneRipTrackProgressDlg") return true;  // it runs and ends by itself
        auto* rip = qobject_cast<CLorvaneRipCDTrackDlg*>(d);
        if (!rip) return false;
        rip->addImageSource(disc.cue);  // what the "Image..." button's dialog hands over
        rip->le_wheretosave->setText(ripped);
        rip->chb_autoplay->setChecked(false);
        rip->lw_cdtrack->item(1)->setSelected(true);
        rip->pb_riptrack->click();
        rip->pb_close->click();
        return true;
    };
    clickInPanel("menu_rip");
    QString track;
    ASSERT_TRUE(lvwin::waitFor([&] {
        const QStringList wavs = QDir(ripped).entryList({"*.wav"}, QDir::Files);
        if (wavs.size() != 1) return false;
        track = QDir(ripped).filePath(wavs.first());
        return QFileInfo(track).size() == 44 + disc.tracks[1].size();
    }, 30000)) << QDir(ripped).entryList().join(", ").toStdString();
    EXPECT_TRUE(saw(driver.dialogs, "CLorvaneRipCDTrackDlg"));
    QFile f(track);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().mid(44), disc.tracks[1]);
    EXPECT_FALSE(w.getEngine()->IsOpen());
    lvwin::closeWindow();
}

// ---------------------------------------------------------------- layout T

TEST(CommandRoads, LayoutTShowsTheTempoAndPitchItPlays)
{
    openRoad("layout T", sineSong(4));
    MainWindow& w = window();
    QMap<QString, QVariant> shown;
    QObject::connect(w.getQmlHost(), QOverload<QString, QString, QVariant, bool>::of(&InteractionWithQML::signalToQML),
                     [&](QString element, QString name, QVariant value, bool) {
                         if (name == "value") shown[element] = value;
                     });
    setInPanel("algorithms", "lambda", "T");
    ASSERT_EQ(w.getLambdaCode(), 206);
    struct Row {
        const char* element;
        double wanted;
        double played;
        const char* status;  // what the status line says; empty: nothing about the layout
    } rows[] = {
        {"tempo", 20.0, 25.0, "Layout T plays tempos from 25 to 200 %: 25 % is played instead of 20 %."},
        {"tempo", 400.0, 200.0, "Layout T plays tempos from 25 to 200 %: 200 % is played instead of 400 %."},
        {"tempo", 60.0, 60.0, ""},
        {"pitch", 14.0, 12.0, "Layout T shifts the pitch by 12 semitones at most: 12 is played instead of 14."},
        {"pitch", -13.5, -12.0, "Layout T shifts the pitch by 12 semitones at most: -12 is played instead of -13.5."},
        {"pitch", 3.0, 3.0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.element) + " " + std::to_string(r.wanted));
        w.changeStatusText("Ready", true);
        shown.remove(r.element);
        setInPanel(r.element, "value", r.wanted);
        const bool tempo = QString(r.element) == "tempo";
        EXPECT_EQ(tempo ? w.getTempoPercent() : w.getPitchSemitones(), r.played);
        if (tempo) EXPECT_DOUBLE_EQ(w.getEngine()->GetTimeFactor(), TimeFactorFromTempo(r.played));
        if (*r.status) {
            EXPECT_EQ(shown.value(r.element).toDouble(), r.played) << "the panel shows what is played";
            EXPECT_EQ(lvwin::panelParam("info").toString(), QString(r.status));
        } else {
            EXPECT_EQ(lvwin::panelParam("info").toString(), QString("Ready"));
        }
    }
    // Choosing layout T with a tempo it cannot play shows the one it plays.
    setInPanel("algorithms", "lambda", "P");
    setInPanel("tempo", "value", 15.0);
    EXPECT_EQ(w.getTempoPercent(), 15.0);
    setInPanel("algorithms", "lambda", "T");
    EXPECT_EQ(w.getTempoPercent(), 25.0);
    EXPECT_EQ(shown.value("tempo").toDouble(), 25.0);
    lvwin::closeWindow();
}

// ---------------------------------------------------------------- export and import

TEST(CommandRoads, A96kHzSongExportsToWma)
{
    openRoad("wma", [](const QString& path) {
        return lvtest::MakeSox(path, {"synth", "3", "sine", "440", "vol", "0.5"}, 96000, 2, 24);
    });
    MainWindow& w = window();
    ASSERT_TRUE(w.getEngine()->IsOpen());
    const QString target = lvtest::MakeTempDir("wma out") + "/song.wma";
    lvwin::CommandDriver driver(lvwin::shared().dir);
    driver.onDialog = [&](QDialog* d) {
        if (auto* files = qobject_cast<QFileDialog*>(d)) {
            lvwin::CommandDriver::chooseFile(files, target, "WMA (*.wma)");
            return true;
        }
        if (auto* rates = qobject_cast<LorvaneBitrateDlg*>(d)) {
            rates->cbBitrate->setCurrentIndex(2);  // 128 kbps
            QMetaObject::invokeMethod(rates, "on_pushButton_clicked");
            return true;
        }
        return QString(d->metaObject()->className()) == "LorvaneImportProgressDlg";  // the converter runs
    };
    chooseInMenu(driver, "menu_export", "Entire Song");
    ASSERT_TRUE(lvwin::waitFor([&] { return lvwin::panelParam("info").toString() == "Export Completed"; }, 60000))
        << driver.messages.join('\n').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join('\n').toStdString();
    EXPECT_EQ(probe(target, "stream=codec_name,sample_rate"), QString("wmav2,48000"));
    EXPECT_NEAR(probe(target, "format=duration").toDouble(), 3.0, 0.1);
    lvwin::closeWindow();
}

TEST(CommandRoads, AnM3uListIsImportedAndAFileThatCannotBeIsNamed)
{
    openRoad("m3u", {});
    MainWindow& w = window();
    const QString dir = lvwin::shared().dir;
    lvwin::CommandDriver driver(dir);
    // An empty list to begin with (the autosave may bring another test's entries).
    QStringList all;
    for (int i = 0; i < w.getPlaylist()->entries().size(); ++i) all << QString::number(i);
    w.getPlaylist()->removeEntries(all);
    QStringList songs;
    for (const char* name : {"one.wav", "tw\xc3\xb6.wav", "three.wav"}) {
        songs << QDir(dir + "/music").filePath(QString::fromUtf8(name));
        QDir().mkpath(dir + "/music");
        ASSERT_TRUE(lvtest::MakeSox(songs.last(), {"synth", "0.2", "sine", "440"}));
    }
    // An extended list: comments, a file address, a path beside the list, a
    // stream (left out) and a file that is gone (left out, and named).
    const QString list = dir + "/music/set.m3u8";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#EXTM3U\r\n#EXTINF:12,One\r\n" + songs[0].toUtf8() + "\r\n#EXTINF:3,Two\r\n" +
                QUrl::fromLocalFile(songs[1]).toEncoded() + "\r\nthree.wav\r\nhttp://radio.example/stream\r\n" +
                (dir + "/gone.wav").toUtf8() + "\r\n");
    }
    QStringList filters;
    QString choose;
    driver.onDialog = [&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        if (!files) return false;
        filters = files->nameFilters();
        if (choose.isEmpty()) return false;  // looked at, then closed
        lvwin::CommandDriver::chooseFile(files, choose);
        return true;
    };
    // The open dialog offers no CD track files: CD tracks come through Rip.
    chooseInMenu(driver, "menu_file", "Open New Audio/Project File");
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_FALSE(filters.join(";;").contains("cda")) << filters.join(";;").toStdString();
    choose = list;
    chooseInMenu(driver, "menu_file", "Import Playlist");
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getPlaylist()->entries().size() == 3; }))
        << w.getPlaylist()->entries().join(", ").toStdString();
    EXPECT_EQ(w.getPlaylist()->entries(), songs);
    EXPECT_TRUE(filters.first().contains("*.m3u")) << filters.join(";;").toStdString();
    EXPECT_TRUE(filters.join(";;").contains("*.itl"));
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join('\n').toStdString();
    EXPECT_TRUE(driver.messages[0].contains(dir + "/gone.wav (in \"set.m3u8\": not found)"))
        << driver.messages[0].toStdString();
    EXPECT_FALSE(driver.messages[0].contains("radio.example")) << "a stream is no file";
    driver.messages.clear();

    // With no song open the list shows, and a double click on a song opens it.
    ASSERT_FALSE(w.getEngine()->IsOpen());
    QQuickWidget* surface = w.getQmlHost()->surface();
    QQuickItem* row = nullptr;
    ASSERT_TRUE(lvwin::waitFor([&] {
        surface->grabFramebuffer();
        row = lvtest::FindQuickItem(surface->rootObject(), "playlist_row_1");
        return row && row->isVisible() && row->width() > 0;
    }));
    const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsOpen(); }));
    EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), songs[1]);

    // A file no playlist can take is named in one message; nothing is added.
    choose = dir + "/notes.txt";
    {
        QFile f(choose);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a playlist\n");
    }
    // The dialog's filter would hide it: a person types its name.
    chooseInMenu(driver, "menu_file", "Import Playlist");
    ASSERT_EQ(driver.messages.size(), 1) << "one message, not two";
    EXPECT_TRUE(driver.messages[0].contains(choose)) << driver.messages[0].toStdString();
    EXPECT_EQ(w.getPlaylist()->entries(), songs);
    lvwin::closeWindow();
}
