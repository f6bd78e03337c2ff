// Quiet logs: a run that starts the window on a song, zooms in and out by
// key and closes through File > Exit writes debug lines into the log file
// while logging is on, and never onto the standard error stream, which
// carries warnings and errors only (the chord recogniser's stage reports
// included). The program's message handler and its routing of std::cerr are
// installed as the program's main installs them.
#include "windowfixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QtTest/QTest>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "logging.h"

using lvwin::pump;
using lvwin::window;

namespace {

// The standard error stream of this process, written to a file meanwhile.
class StderrCapture {
public:
    StderrCapture() : path(lvtest::MakeTempDir("stderr") + "/stderr.txt")
    {
        std::fflush(stderr);
        saved = dup(2);
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    QStringList lines()
    {
        restore();
        return QString::fromUtf8(lvtest::ReadFileBytes(path)).split('\n', Qt::SkipEmptyParts);
    }

private:
    void restore()
    {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    QString path;
    int saved = -1;
};

void waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) pump(20);
}

// Starts the window on a song, zooms in twice and out once with the arrow
// keys, and closes it with File > Exit.
void startOpenZoomClose()
{
    // The chords found make the song changed: closing does not save it.
    lvtest::MessageRecorder answers([](const MessageRequest& r) {
        MessageAnswer a = MessageService::automaticAnswer(r);
        if (r.buttons & QMessageBox::No) a.button = QMessageBox::No;
        return a;
    });
    lvwin::shared().chordDetection = true;
    lvwin::openWindow("quietlogs", 6);
    MainWindow& w = window();
    EXPECT_TRUE(w.getEngine()->IsOpen());
    // The chord recogniser has reported its stages (through std::cerr).
    waitFor([&w] { return !w.getChordList().isEmpty(); }, 60000);
    EXPECT_FALSE(w.getChordList().isEmpty());
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}) lvwin::typeKey(key);
    waitFor([&w] { return w.getZoomSpan() > 0 && w.getZoomSpan() < w.getSongLength(); }, 5000);
    EXPECT_GT(w.getZoomSpan(), 0.0);
    EXPECT_LT(w.getZoomSpan(), w.getSongLength()) << "zoomed in by key";
    QAction* exit = nullptr;
    for (QAction* a : w.getFileMenu()->actions())
        if (QString(a->text()).remove('&') == "Exit") exit = a;
    EXPECT_TRUE(exit && exit->isEnabled());
    if (exit && exit->isEnabled()) exit->trigger();
    pump(200);
    EXPECT_FALSE(w.isVisible());
    lvwin::closeWindow();
}

// Lines of the standard error stream that are neither warnings nor errors.
QStringList notWarningsOrErrors(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (!line.startsWith("Warning: ") && !line.startsWith("Critical: ")) out << line;
    return out;
}

class QuietLogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qInstallMessageHandler(LogMessageHandler);
        RouteStandardErrorLinesToLog();
    }
    static void TearDownTestSuite() { qInstallMessageHandler(nullptr); }
};

}  // namespace

TEST_F(QuietLogsTest, WithLoggingOnDebugLinesGoIntoTheLogFileOnly)
{
    StderrCapture capture;
    ASSERT_TRUE(InitConfiguration());
    SetLoggingEnabled(true);
    ASSERT_FALSE(LogFilePath().isEmpty());
    startOpenZoomClose();
    const QStringList err = capture.lines();
    EXPECT_EQ(notWarningsOrErrors(err).join('\n').toStdString(), "");

    const QString log = QString::fromUtf8(lvtest::ReadFileBytes(LogFilePath()));
    EXPECT_TRUE(log.contains("Debug: ")) << "the log file takes the debug lines";
    EXPECT_TRUE(log.contains("Debug: [Chord Recognizer]")) << "the chord recogniser's reports too";
    EXPECT_FALSE(log.contains("WaveDisplayMode")) << "a zoom step writes no lines";
}

TEST_F(QuietLogsTest, WithLoggingOffNothingButWarningsAndErrorsIsWritten)
{
    SetLoggingEnabled(false);
    const qint64 logSize = QFile(LogFilePath()).size();
    StderrCapture capture;
    startOpenZoomClose();
    const QStringList err = capture.lines();
    EXPECT_EQ(notWarningsOrErrors(err).join('\n').toStdString(), "");
    EXPECT_EQ(QFile(LogFilePath()).size(), logSize) << "nothing reaches the log file while logging is off";
}
