// Boxes shown while the window starts - the key finder missing on the first
// run, a Temp folder setting that cannot be used, a file on the command line
// that cannot be opened - are real boxes on a real X server, each answered by
// a key once it is shown and the panel behind it has laid itself out. Once
// they are answered the window is laid out exactly as a start without a box
// lays it out: the chart and the position slider fill the panel's chart area,
// below a whole menu bar. Without a window manager, then under openbox.
// Runs on an X server of its own (xvfbrun.sh); elsewhere it skips.
#include "windowfixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "configuration.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "lvaudio.h"
#include "mainwindow.h"
#include "messageservice.h"
#include "positionslider.h"
#include "postinstall.h"
#include "quickfind.h"
#include "testsupport.h"
#include "wavectrl.h"

namespace {

using lvwin::waitFor;

// The control panel's root, found among the widgets (also while the window
// that holds it is still being built).
QQuickItem* PanelRoot()
{
    for (QWidget* w : QApplication::allWidgets()) {
        auto* surface = qobject_cast<QQuickWidget*>(w);
        QQuickItem* root = surface ? surface->rootObject() : nullptr;
        if (root && lvtest::FindQuickItem(root, "chartArea")) return root;
    }
    return nullptr;
}

// The panel has laid itself out and said where the chart goes.
bool PanelSettled()
{
    QQuickItem* root = PanelRoot();
    QQuickItem* area = root ? lvtest::FindQuickItem(root, "chartArea") : nullptr;
    QObject* timer = root ? root->findChild<QObject*>("chartTimer") : nullptr;
    return area && timer && area->width() > 0 && area->height() > 0 && !timer->property("running").toBool();
}

// Answers each box the way a person does: once it is on the screen (and the
// panel behind it has settled), Return presses its default button.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    QStringList texts;      // the boxes answered, in order
    QStringList unsettled;  // boxes answered before the panel settled (after a long wait)

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) {
            seen_ = nullptr;
            return;
        }
        if (box != seen_) {
            seen_ = box;
            shown_.restart();
            texts << box->text();
        }
        const bool settled = PanelSettled();
        if (!settled && shown_.elapsed() < 30000) return;
        if (!settled) unsettled << box->text();
        QTest::keyClick(box, Qt::Key_Return);
    }
    QTimer timer_;
    QMessageBox* seen_ = nullptr;
    QElapsedTimer shown_;
};

std::string Text(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

struct Layout {
    QRect chart, slider;
    QSize window;
};

struct StartCase {
    const char* name;
    QStringList expectedBoxes;  // how the texts of the boxes begin, in order
    // Prepares the settings and files; returns the arguments after the program.
    std::function<QStringList(const QString& dir, const QString& song)> prepare;
};

void WriteStateFile(const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(PostInstall::stateFilePath()).absolutePath());
    QFile file(PostInstall::stateFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const StartCase kCases[] = {
    {"no box", {},
     [](const QString&, const QString& song) { return QStringList{song}; }},
    {"key finder missing on the first run",
     // Return takes the offer's default, Yes: it says how to get the key finder back.
     {"Lorvane has the ability to determine the key of a song.", "The key finder \"keyfinder\" was not found",
      "Couldn't find KeyFinder App: "},
     [](const QString&, const QString& song) {
         QFile::remove(PostInstall::stateFilePath());
         gsettings->setValue("Lorvane 5/DontShowKeyFinderAlert", false);
         return QStringList{song};
     }},
    // The Options dialog that opens at the setting stays open beside the window.
    {"Temp folder setting that cannot be used", {"The Temp folder setting could not be used:"},
     [](const QString&, const QString& song) {
         gsettings->setValue("Lorvane 5/TempFilePath", "/");
         return QStringList{song};
     }},
    {"file on the command line that cannot be opened", {"The Source file was not found:"},
     [](const QString& dir, const QString& song) {
         return QStringList{"--open", dir + "/not here.wav", "--open", song};
     }},
};

class StartupBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server (xvfbrun.sh)";
        if (!QStandardPaths::findExecutable("keyfinder").isEmpty())
            GTEST_SKIP() << "a key finder on the search path: the first-run box would not come";
        dir = lvtest::MakeTempDir("startboxes");
        song = dir + "/song.wav";
        ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "6", "sine", "440", "vol", "0.5"}));
        ASSERT_TRUE(InitConfiguration());
        // Real boxes from here on.
        previous = MessageService::setResponder({});
    }
    void TearDown() override
    {
        if (previous) MessageService::setResponder(previous);
        stopWindowManager();
    }

    // Starts the window as the program does, answering its boxes; the layout
    // once the song shows.
    Layout start(const StartCase& c, const Layout* expected, QStringList* boxes)
    {
        gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
        gsettings->setValue("Lorvane 5/DontShowKeyFinderAlert", true);
        gsettings->remove("Lorvane 5/TempFilePath");
        WriteStateFile("1~0~0");
        const QStringList args = c.prepare(dir, song);
        QList<QByteArray> bytes{"lorvane5"};
        for (const QString& a : args) bytes << a.toUtf8();
        std::vector<char*> argv;
        for (QByteArray& b : bytes) argv.push_back(b.data());
        argv.push_back(nullptr);
        gargc = int(bytes.size());
        gargv = argv.data();

        Layout layout;
        BoxAnswerer answerer;
        {
            MainWindow window;
            EXPECT_FALSE(window.constructionFailed());
            window.finishStartup();
            CWaveCtrl* chart = window.getChart();
            PositionSlider* slider = window.getPositionSlider();
            const auto laidOut = [&] {
                if (!chart->isVisible() || !window.isVisible()) return false;
                if (expected) return chart->geometry() == expected->chart && slider->geometry() == expected->slider;
                return chart->width() > 300 && PanelSettled();
            };
            EXPECT_TRUE(waitFor(laidOut)) << "the chart stands at " << Text(chart->geometry());
            layout = {chart->geometry(), slider->geometry(), window.size()};

            // The chart fills the panel's chart area, below the whole menu bar.
            QQuickItem* root = PanelRoot();
            EXPECT_NE(root, nullptr);
            if (root) {
                QQuickItem* area = lvtest::FindQuickItem(root, "chartArea");
                QQuickItem* file = lvtest::FindQuickItem(root, "menu_file");
                EXPECT_TRUE(area && file);
                if (area && file) {
                    const QRectF place = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
                    EXPECT_EQ(chart->x(), qRound(place.x()));
                    EXPECT_EQ(chart->width(), qRound(place.width()));
                    EXPECT_NEAR(slider->geometry().bottom(), place.bottom(), 4.0);
                    const QRectF menu = file->mapRectToScene(QRectF(0, 0, file->width(), file->height()));
                    EXPECT_GT(chart->y(), menu.bottom()) << "the chart covers the menu bar";
                }
            }
            const QString shots = lvtest::BinaryDir() + "/screenshots-xvfb";
            QDir().mkpath(shots);
            const QString under = wm.state() == QProcess::Running ? "_openbox" : "";
            window.grab().save(QString("%1/startup_%2%3.png").arg(shots, QString(c.name).replace(' ', '_'), under));
        }
        gargc = 0;
        gargv = nullptr;
        // The process ends here in the program: the next window starts the
        // device and reads the settings anew, without this run's folders.
        lvaudio::FreeDevice();
        ResetConfigurationForTests();
        EXPECT_TRUE(InitConfiguration());
        *boxes = answerer.texts;
        EXPECT_TRUE(answerer.unsettled.isEmpty()) << "the panel never settled behind: "
                                                  << answerer.unsettled.join(", ").toStdString();
        return layout;
    }

    void runCases()
    {
        Layout first;
        for (const StartCase& c : kCases) {
            SCOPED_TRACE(c.name);
            QStringList boxes;
            const bool baseline = &c == &kCases[0];
            const Layout layout = start(c, baseline ? nullptr : &first, &boxes);
            bool asExpected = boxes.size() == c.expectedBoxes.size();
            for (int i = 0; asExpected && i < boxes.size(); ++i) asExpected = boxes[i].startsWith(c.expectedBoxes[i]);
            EXPECT_TRUE(asExpected) << "boxes shown:\n" << boxes.join("\n").toStdString();
            if (baseline) {
                first = layout;
                continue;
            }
            EXPECT_EQ(Text(layout.chart), Text(first.chart));
            EXPECT_EQ(Text(layout.slider), Text(first.slider));
            EXPECT_EQ(layout.window, first.window);
        }
    }

    bool startWindowManager()
    {
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty()) return false;
        wm.setProcessChannelMode(QProcess::MergedChannels);
        // openbox runs its start-up command (an echo of the line waited for
        // here) at the end of its start, just before it handles events. Not
        // the _NET_SUPPORTING_WM_CHECK it sets on the root window early in its
        // start: a window that asks to be shown after that and before the
        // start ends is handled only when the next event reaches openbox.
        const QByteArray ready = "openbox-has-started";
        wm.start(openbox, {"--sm-disable", "--startup", QStandardPaths::findExecutable("echo") + " " + ready});
        if (!wm.waitForStarted(20000)) return false;
        QByteArray out;
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && wm.state() == QProcess::Running) {
            wm.waitForReadyRead(100);
            out += wm.readAll();
            if (out.contains(ready)) return true;
        }
        return false;
    }
    void stopWindowManager()
    {
        if (wm.state() == QProcess::NotRunning) return;
        wm.terminate();
        if (!wm.waitForFinished(10000)) {
            wm.kill();
            wm.waitForFinished(5000);
        }
    }

    QString dir, song;
    MessageService::Responder previous;
    QProcess wm;
};

}  // namespace

TEST_F(StartupBoxes, WindowLaidOutAsWithoutABox) { runCases(); }

TEST_F(StartupBoxes, WindowLaidOutAsWithoutABoxUnderAWindowManager)
{
    if (!startWindowManager()) GTEST_SKIP() << "openbox is not installed or did not start";
    runCases();
}
