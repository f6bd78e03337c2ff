// The main window for real: offscreen, with what it plays captured by SDL's
// disk driver, a song made by sox, and the panel's own messages.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QWheelEvent>
#include <cmath>
#include <csignal>
#include <memory>

#include "configuration.h"
#include "windowfixture.h"
#include "generalfuncs.h"
#include "mainwindow.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "testsupport.h"
#include "wavectrl.h"
#include "menutext.h"
#include "quickfind.h"

namespace {
QString g_dir;
QString g_song;
QString g_heard;
std::unique_ptr<MainWindow> g_window;
QByteArray g_arg0 = "lorvane5";
QByteArray g_arg1;
char* g_argv[3];

using lvwin::waitFor;

// RMS of the last `seconds` of what the device consumed (32-bit float stereo).
double heardRms(double seconds)
{
    QFile f(g_heard);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const qint64 want = qint64(seconds * 44100) * 8;
    const qint64 size = f.size();
    f.seek(qMax<qint64>(0, size - want));
    const QByteArray bytes = f.readAll();
    const float* s = reinterpret_cast<const float*>(bytes.constData());
    const int n = bytes.size() / 4;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

// Seconds of sound the device consumed between the byte offsets [from, to)
// of what it heard: the silence it plays while the stretch falls behind it
// (frames of exact zeros) left out.
double heardSoundSeconds(qint64 from, qint64 to)
{
    QFile f(g_heard);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return -1;
    const QByteArray bytes = f.read((to - from) / 8 * 8);
    const float* s = reinterpret_cast<const float*>(bytes.constData());
    qint64 frames = 0;
    for (int i = 0; i + 1 < bytes.size() / 4; i += 2)
        if (s[i] != 0.0f || s[i + 1] != 0.0f) ++frames;
    return frames / 44100.0;
}

class MainWindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        g_dir = lvtest::MakeTempDir(QString::fromUtf8("m\xc3\xa4in"));
        g_song = g_dir + QString::fromUtf8("/S\xc3\xb6ng one.wav");
        ASSERT_TRUE(lvtest::MakeSox(g_song, {"synth", "20", "sine", "440", "vol", "0.5"}));
        g_heard = g_dir + "/heard.raw";
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(g_heard));
        ASSERT_TRUE(InitConfiguration());
        gsettings->setValue("Lorvane 5/autoplayonopen", 0);
        // Recognised chords would be an unsaved change of their own, arriving
        // whenever the recogniser ends.
        gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
        g_arg1 = g_song.toUtf8();
        g_argv[0] = g_arg0.data();
        g_argv[1] = g_arg1.data();
        g_argv[2] = nullptr;
        gargc = 2;
        gargv = g_argv;
        g_window = std::make_unique<MainWindow>();
        ASSERT_FALSE(g_window->constructionFailed());
        g_window->finishStartup();
        // Nothing the song's analyses record or report happens during the tests.
        ASSERT_TRUE(lvwin::waitForAnalyses(*g_window));
    }
    static void TearDownTestSuite()
    {
        g_window.reset();
        gargc = 0;
        gargv = nullptr;
    }
};
}  // namespace

TEST_F(MainWindowTest, StartsWithTheCommandLineSongShown)
{
    MainWindow& w = *g_window;
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.getEngine()->IsOpen());
    EXPECT_EQ(w.windowTitle().toStdString(),
              QString::fromUtf8("Lorvane 5: S\xc3\xb6ng one.wav | 1411 Kbps | 44,100 Hz | 16 Bit | Stereo | 3.36 MB")
                  .toStdString());
    EXPECT_NEAR(w.getSongLength(), 20.0, 0.001);
    EXPECT_TRUE(w.getChart()->isVisible());
    EXPECT_TRUE(QFileInfo(GetFolderSetting("Temp") + "/Untitled.wav").isFile());
    ASSERT_NE(w.getFileMenu(), nullptr);
    QStringList entries;
    for (QAction* a : w.getFileMenu()->actions())
        if (!a->isSeparator()) entries << lvtest::MenuText(a);
    EXPECT_EQ(entries.mid(0, 3), QStringList({"Open New Window", "Open New Audio/Project File", "Find File"}));
    EXPECT_EQ(w.getEditActions().size(), 14);
    EXPECT_TRUE(w.getEditActions()[0]->isEnabled()) << "Cut with a song open";
    EXPECT_TRUE(w.getEditActions()[2]->isEnabled()) << "Paste with a song open";
}

TEST_F(MainWindowTest, PlaysAndTheTempoChangeIsHeard)
{
    MainWindow& w = *g_window;
    w.playSong();
    waitFor([&] { return w.getEngine()->GetPositionSeconds() >= 1.0; });
    ASSERT_TRUE(w.getEngine()->IsActive());
    EXPECT_GE(w.getEngine()->GetPositionSeconds(), 1.0);
    EXPECT_GT(w.getPositionSlider()->value(), 0.0) << "the tick moves the slider";
    EXPECT_GT(heardRms(0.5), 0.1) << "the song is heard";

    // Tempo 75 % through the panel's own message: playback restarts slower.
    const int undoSteps = w.recordedChanges().size();
    w.newValueInQML("tempo", "value", 75.0);
    EXPECT_EQ(w.getTempoPercent(), 75.0);
    EXPECT_EQ(w.recordedChanges().size(), undoSteps + 1);
    EXPECT_NEAR(w.getEngine()->GetTimeFactor(), 1 / 0.75, 1e-9);
    // The slower sound is heard once the crossfade into it is reached.
    ASSERT_TRUE(waitFor([&] { return !w.getEngine()->IsSeamAhead(); }));
    // Song time against the sound the device really played (not the wall
    // clock, which a loaded machine stretches, nor the silence the device
    // plays meanwhile where the stretch falls behind it).
    const double before = w.getEngine()->GetPositionSeconds();
    const qint64 heardBefore = QFileInfo(g_heard).size();
    ASSERT_TRUE(waitFor([&] { return heardSoundSeconds(heardBefore, QFileInfo(g_heard).size()) >= 1.5; }));
    const double advanced = w.getEngine()->GetPositionSeconds() - before;
    const double listened = heardSoundSeconds(heardBefore, QFileInfo(g_heard).size());
    ASSERT_GT(listened, 0.5);
    EXPECT_NEAR(advanced / listened, 0.75, 0.08) << "listening at 75 % covers three quarters as much song";
    EXPECT_GT(heardRms(0.5), 0.1);

    w.newValueInQML("tempo", "reset", QVariant());
    EXPECT_EQ(w.getTempoPercent(), 100.0);
}

TEST_F(MainWindowTest, SeekWhileStoppedStartsThereOnPlay)
{
    MainWindow& w = *g_window;
    w.clickedInQML("button_stop");
    EXPECT_TRUE(w.getEngine()->IsStopped());
    w.changePlayPosition(12.0);
    EXPECT_TRUE(w.isReapplyPending());
    EXPECT_TRUE(w.getEngine()->IsStopped()) << "seeking does not start playback";
    w.playSong();
    ASSERT_TRUE(waitFor([&] { return w.getEngine()->IsPlaying(); }));
    EXPECT_GE(w.getEngine()->GetPositionSeconds(), 11.99) << "playback starts at the seek, not at 0";
    EXPECT_LT(w.getEngine()->GetPositionSeconds(), 13.5);
    w.pauseSong();
    EXPECT_TRUE(waitFor([&] { return w.getEngine()->IsPaused(); }));
}

TEST_F(MainWindowTest, SoundParametersFromThePanel)
{
    MainWindow& w = *g_window;
    w.newValueInQML("pitch", "value", 2.0);
    EXPECT_EQ(w.getPitchSemitones(), 2.0);
    EXPECT_NEAR(w.getEngine()->GetPitchFactor(), std::pow(2.0, 2.0 / 12), 1e-9);
    w.newValueInQML("tuning", "value", 432);
    EXPECT_EQ(w.getTuningCents(), -32);
    w.newValueInQML("tuning", "value", 441);
    EXPECT_EQ(w.getTuningCents(), -32) << "other frequencies keep the offset";
    w.newValueInQML("algorithms", "lambda", "T");
    EXPECT_EQ(w.getLambdaCode(), 206);
    w.newValueInQML("algorithms", "quality", "Good");
    EXPECT_EQ(w.getQualityCode(), 301);
    w.newValueInQML("algorithms", "reset", QVariant());
    EXPECT_EQ(w.getLambdaCode(), 200);
    EXPECT_EQ(w.getQualityCode(), 303);
    w.newValueInQML("volume", "value", 30);
    EXPECT_EQ(w.getVolume(), 30);
    w.newValueInQML("bpm", "value", 58.0);  // base 116 BPM: 50 %
    EXPECT_NEAR(w.getTempoPercent(), 50.0, 1e-9);
    w.newValueInQML("zoom", "value", 0.0);
    EXPECT_EQ(w.getZoomSpan(), 0.1);
    w.newValueInQML("zoom", "reset", QVariant());
    EXPECT_NEAR(w.getZoomSpan(), w.getSongLength(), 1e-9);
    w.clickedInQML("switcher_reset_on");
    EXPECT_TRUE(w.isRepeatAtEnd());
    w.clickedInQML("switcher_reset_off");

    // The formant echo of a value the program set records nothing.
    const int steps = w.recordedChanges().size();
    w.clickedInQML(w.isFormantOn() ? "switcher_fp_on" : "switcher_fp_off");
    EXPECT_EQ(w.recordedChanges().size(), steps);
    w.clickedInQML(w.isFormantOn() ? "switcher_fp_off" : "switcher_fp_on");
    EXPECT_EQ(w.recordedChanges().size(), steps + 1);
}

// A wheel notch over the tempo slider moves the tempo by one step, 1 % (as
// the plus and minus buttons do), and the window plays that tempo: several
// notches in one turn move as many steps, parts of a notch add up, and the
// range's ends hold.
TEST_F(MainWindowTest, AWheelNotchOverTheTempoSliderMovesItOneStep)
{
    MainWindow& w = *g_window;
    QQuickWidget* surface = w.getQmlHost()->surface();
    QQuickItem* slider = nullptr;
    ASSERT_TRUE(waitFor([&] {
        surface->grabFramebuffer();  // lays the scene out
        slider = lvtest::FindQuickItem(surface->rootObject(), "tempo_slider");
        return slider && slider->isVisible() && slider->height() > 20;
    }));
    const QPoint at = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)).toPoint();
    const auto turn = [&](int angle) {
        QWheelEvent e(at, surface->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &e);
        lvwin::settle();
    };
    const struct {
        const char* what;
        double from;
        std::vector<int> angles;  // eighths of a degree, 120 a notch
        double to;
    } rows[] = {
        {"a notch up", 100.0, {120}, 101.0},
        {"a notch down", 100.0, {-120}, 99.0},
        {"three notches in one turn", 100.0, {360}, 103.0},
        {"two half notches", 100.0, {60, 60}, 101.0},
        {"half a notch up and back", 100.0, {60, -60}, 100.0},
        {"a notch up from a fraction", 72.5, {120}, 73.5},
        {"a notch up near the top", 399.5, {120}, 400.0},
        {"a notch up at the top", 400.0, {120}, 400.0},
        {"a notch down at the bottom", 10.0, {-120}, 10.0},
        {"a notch up from the bottom", 10.0, {120}, 11.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        w.sendBackendSignalToQML("tempo", "value", row.from, true);
        lvwin::settle();
        ASSERT_EQ(w.getTempoPercent(), row.from);
        for (int angle : row.angles) turn(angle);
        EXPECT_NEAR(slider->property("value").toDouble(), row.to, 1e-9);
        EXPECT_NEAR(w.getTempoPercent(), row.to, 1e-9) << "the window plays what the slider shows";
        EXPECT_NEAR(w.getEngine()->GetTimeFactor(), 100.0 / row.to, 1e-9);
    }
    w.newValueInQML("tempo", "reset", QVariant());
}

TEST_F(MainWindowTest, DisplaysAndKeys)
{
    EXPECT_EQ(MainWindow::formatTime(3725.5), "1:02:05.50");
    EXPECT_EQ(MainWindow::formatTime(59.999), "00:59.99");
    EXPECT_EQ(MainWindow::formatTime(187.25), "03:07.25");

    MainWindow& w = *g_window;
    w.clickedInQML("button_stop");
    w.changePlayPosition(5.0);
    w.keyPressedInQML(true, Qt::Key_Right, 0);
    EXPECT_NEAR(w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100)), 5.1, 0.01);
    w.keyPressedInQML(true, Qt::Key_H, 0);
    EXPECT_NEAR(w.getPositionSlider()->value(), 0.0, 1.0);
    w.keyPressedInQML(true, Qt::Key_Left, 0);  // wraps to the end
    EXPECT_NEAR(w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100)), 19.9, 0.01);
}

TEST(Program, NoConverterEndsStartUpWithAMessage)
{
    const QString home = lvtest::MakeTempDir("noffmpeg");
    const lvtest::ProcessResult r =
        lvtest::Run(lvtest::BinaryDir() + "/bin/lorvane5", {}, 60000,
                    {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config",
                     "PATH=/nonexistent", "QT_QPA_PLATFORM=offscreen", "LORVANE_QUIT_AFTER_START=3000"});
    EXPECT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Can't find the ffmpeg executable")) << r.err.toStdString();
}

// SIGINT and SIGTERM end the program as closing its window does: the engine
// stops and its working files and lock are cleared. The start warns of nothing.
TEST(Program, EndsOnInterruptAndTerminate)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const QString home = lvtest::MakeTempDir("signal");
        const QString song = home + "/song.wav";
        ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "5", "sine", "440", "vol", "0.3"}));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] :
             {std::pair<QString, QString>{"HOME", home}, {"XDG_DATA_HOME", home + "/.local/share"},
              {"XDG_CONFIG_HOME", home + "/.config"}, {"QT_QPA_PLATFORM", "offscreen"},
              {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", home + "/heard.raw"}})
            env.insert(name, value);
        program.setProcessEnvironment(env);
        program.start(lvtest::BinaryDir() + "/bin/lorvane5", {song});
        ASSERT_TRUE(program.waitForStarted(20000));
        const QString temp = home + "/Documents/Lorvane 5/temp";
        auto working = [&] { return QDir(temp).entryList({"*-000000.wav", "lorvane5-*.instance"}, QDir::Files); };
        // The song's working copy is made in place of an empty file that
        // claims its name: the song is open once the copy is whole.
        auto opened = [&] {
            const QStringList copies = QDir(temp).entryList({"*-000000.wav"}, QDir::Files);
            return working().size() == 2 && copies.size() == 1 &&
                   QFileInfo(temp + "/" + copies[0]).size() == QFileInfo(song).size();
        };
        QElapsedTimer waited;
        waited.start();
        while (!opened() && waited.elapsed() < 60000) program.waitForFinished(100);
        ASSERT_TRUE(opened()) << "the song is open and the program holds its lock: "
                              << working().join(", ").toStdString();
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(20000)) << "still running after the signal";
        if (program.exitStatus() == QProcess::NormalExit) EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(working(), QStringList()) << "working files and lock cleared";
        EXPECT_FALSE(program.readAllStandardError().contains("No matching signal")) << "a slot without its signal";
    }
}
