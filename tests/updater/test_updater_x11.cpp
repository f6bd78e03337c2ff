// The updater as a person meets it: the real program in a real X window (an
// X server of the test's own, with and without a window manager), driven by
// mouse clicks on its real buttons (xdotool) against the test update server.
// The updater logs where each window's buttons are once they are drawn
// ("BUTTONS <title>|<name>:x,y,w,h;..."); the test finds the window by its
// title and clicks there. Each click is taken late, as on a busy machine: the
// updater is held (SIGSTOP) from the moment the test finds the drawing it
// clicks on until the test looks for what the click brings, so a wait that a
// drawing of an earlier state would satisfy fails every time. It also kills
// the updater at each step of a replacement and a rollback (strace fault
// injection) and checks that the next run leaves a working program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/types.h>

#include "testsupport.h"
#include "updaterfixture.h"

namespace {

const QString kWindowTitle = "LV Updater 1.7.0530";
const QString kNew = "A version 5 update is available.";
const QString kDownloaded = "The updated file was downloaded successfully.";
const QString kDone = "Update Successful.";
const QString kDoneUndo = "Rollback Successful.";
const QString kFailed = "The update was not successful";
const QString kLast = "Your Machine is Up-To- Date.";
const QString kNotSetUp = "Updates are not set up in this build.";
// What openbox prints once it has started (its start-up command).
const QByteArray kWindowManagerReady = "openbox-has-started";
const int kWait = 60000;   // generous: the machine is shared

QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// An X server of this test's own: it picks a free display itself (-displayfd).
class XServer {
public:
    XServer()
    {
        xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb_.start(tool("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-dpi", "96", "-nolisten",
                                   "tcp", "-noreset"});
        if (!xvfb_.waitForStarted(20000)) return;
        QDeadlineTimer deadline(kWait);
        QByteArray out;
        while (!deadline.hasExpired() && !out.contains('\n') && xvfb_.state() == QProcess::Running) {
            xvfb_.waitForReadyRead(100);
            out += xvfb_.readAllStandardOutput();
        }
        if (out.contains('\n')) display_ = ":" + QString::fromLatin1(out.trimmed());
    }
    ~XServer()
    {
        stopWindowManager();
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(10000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
    QString display() const { return display_; }

    // Runs an X tool (xdotool, xwininfo, import) on this display.
    lvtest::ProcessResult x(const QString& program, const QStringList& args) const
    {
        return lvtest::Run(tool(program), args, 20000, {"DISPLAY=" + display_});
    }

    // openbox, until stopWindowManager; true once it manages the screen.
    bool startWindowManager()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        wm_.setProcessEnvironment(env);
        wm_.setProcessChannelMode(QProcess::MergedChannels);
        // openbox runs its start-up command (an echo of the line waited for
        // here) at the end of its start, just before it handles events. Not
        // its _OPENBOX_PID on the root window: openbox names itself there
        // early in its start, and a window that asks to be shown after that
        // and before the start ends is read in but handled only when the next
        // event reaches openbox; nothing else comes here, so the dialog stayed
        // unmapped and was never drawn.
        wm_.start(tool("openbox"), {"--sm-disable", "--startup", tool("echo") + " " + kWindowManagerReady});
        if (!wm_.waitForStarted(20000)) return false;
        QByteArray out;
        QDeadlineTimer deadline(kWait);
        while (!deadline.hasExpired() && wm_.state() == QProcess::Running) {
            wm_.waitForReadyRead(100);
            out += wm_.readAll();
            if (out.contains(kWindowManagerReady)) return true;
        }
        return false;
    }
    void stopWindowManager()
    {
        if (wm_.state() == QProcess::NotRunning) return;
        wm_.terminate();
        if (!wm_.waitForFinished(10000)) {
            wm_.kill();
            wm_.waitForFinished(5000);
        }
    }

    // A picture of the whole screen for a look (LV_SCREENSHOT_DIR).
    void screenshot(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("LV_SCREENSHOT_DIR");
        if (dir.isEmpty() || tool("import").isEmpty()) return;
        QDir().mkpath(dir);
        x("import", {"-window", "root", dir + "/" + name});
    }

private:
    QProcess xvfb_;
    QProcess wm_;
    QString display_;
};

// A program folder with a copy of the updater and a stand-in main program,
// and the updater's data folder, as one user's install.
struct Install {
    explicit Install(const QString& installed)
    {
        folder = lvtest::MakeTempDir("program folder");
        xdg = lvtest::MakeTempDir("xdg");
        data = xdg + "/lvupdater";
        starts = xdg + "/starts.txt";
        QDir().mkpath(data);
        QFile::copy(LV_TEST_UPDATER, updater());
        writeProgram(exe(), installed);
        record(installed, "");
    }
    QString updater() const { return folder + "/lvupdater"; }
    QString exe() const { return folder + "/lorvane5"; }
    void record(const QString& current, const QString& prev) const
    {
        QSettings settings(data + "/lvupdater.ini", QSettings::IniFormat);
        settings.setValue("current", current);
        if (!prev.isEmpty()) settings.setValue("prev", prev);
    }
    QString setting(const QString& key) const
    {
        QSettings settings(data + "/lvupdater.ini", QSettings::IniFormat);
        return settings.value(key).toString();
    }
    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    // The versions of the programs started as a user would (LV_TEST_STARTS).
    QStringList started() const
    {
        QFile file(starts);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString folder, xdg, data, starts;
};

// One run of the updater program on the test's display.
class LiveUpdater {
public:
    // `server` empty: no server named (a build whose updates are not set up).
    // `wrapper`: a program (and its arguments) that starts the updater, such as strace.
    LiveUpdater(const XServer& x, const Install& install, const QString& server, const QStringList& args,
                const QStringList& wrapper = {})
        : x_(x)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("XDG_DATA_HOME", install.xdg);
        env.insert("LV_TEST_STARTS", install.starts);
        env.remove("LVUPDATER_SERVER");
        if (!server.isEmpty()) env.insert("LVUPDATER_SERVER", server);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { log_ += process_.readAllStandardError(); });
        wrapped_ = !wrapper.isEmpty();
        if (!wrapped_) process_.start(install.updater(), args);
        else process_.start(tool("setsid"), wrapper + QStringList{install.updater()} + args);
        started_ = process_.waitForStarted(20000);
    }
    ~LiveUpdater()
    {
        resume();
        // A wrapped run is a process group of its own (setsid): whatever the
        // wrapper started goes with it.
        if (wrapped_ && process_.processId() > 0) ::kill(-pid_t(process_.processId()), SIGKILL);
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool started() const { return started_; }
    QString log() const { return QString::fromUtf8(log_); }

    // Waits for the window titled `title` to be drawn with its buttons (a
    // drawing after the one last clicked on) and clicks `button` there.
    ::testing::AssertionResult click(const QString& title, const QString& button)
    {
        QMap<QString, QRect> buttons;
        QString window;
        const int since = clicked_.value(title, 0);
        if (!waitButtons(title, &buttons, &window, true))
            return ::testing::AssertionFailure() << "no window \"" << title.toStdString() << "\" with buttons; log:\n"
                                                 << log().toStdString();
        // Held from here: the click lands on the drawing read, and the updater
        // takes it only once the test looks for what it brings.
        hold(title + " > " + button);
        // Placed (by a window manager) and laid out: where its buttons are now.
        const QPoint origin = settledOrigin(window);
        process_.waitForReadyRead(50);
        lastButtons(title, &buttons);
        // Nothing in a window moves while it is up: a drawing that put the
        // buttons elsewhere showed a layout of an earlier state.
        const QStringList places = placesSince(title, since);
        if (places.size() > 1)
            return ::testing::AssertionFailure() << "\"" << title.toStdString() << "\" logged its buttons at more than one place: "
                                                 << places.join(" / ").toStdString();
        if (!buttons.contains(button))
            return ::testing::AssertionFailure() << "\"" << title.toStdString() << "\" has no button " << button.toStdString();
        // A dialog's message is all readable: no button lies over it.
        const QRect text = buttons.value("text");
        for (auto it = buttons.begin(); it != buttons.end(); ++it) {
            if (it.key() != "text" && !text.isNull() && it.value().top() <= text.bottom())
                return ::testing::AssertionFailure() << "\"" << title.toStdString() << "\": the button " << it.key().toStdString()
                                                     << " lies over the text";
        }
        const QPoint at = origin + buttons[button].center();
        // From a corner: "mousemove --sync" waits for the pointer to leave where it is,
        // and it may already be on the spot (the same button in the run before).
        const lvtest::ProcessResult r = x_.x("xdotool", {"mousemove", "0", "0", "mousemove", "--sync",
                                                        QString::number(at.x()), QString::number(at.y()), "click", "1"});
        if (r.exitCode != 0) return ::testing::AssertionFailure() << "xdotool: " << r.err.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Waits for `title` to be drawn (after the drawing last clicked on); true when it was.
    bool waitFor(const QString& title)
    {
        QMap<QString, QRect> buttons;
        QString window;
        return waitButtons(title, &buttons, &window, false);
    }

    // Closes the window titled `title` the window manager's way (Alt+F4 to openbox).
    ::testing::AssertionResult closeWithWindowManager(const QString& title)
    {
        const QString window = findWindow(title);
        if (window.isEmpty()) return ::testing::AssertionFailure() << "no window \"" << title.toStdString() << "\"";
        // Alt+F4 closes the active window: it must be this one. "--sync" gives
        // up after a while and does not say so.
        x_.x("xdotool", {"windowactivate", "--sync", window});
        const QString active = QString::fromLatin1(x_.x("xdotool", {"getactivewindow"}).out.trimmed());
        if (active != window)
            return ::testing::AssertionFailure() << "\"" << title.toStdString() << "\" (" << window.toStdString()
                                                 << ") is not the active window but " << active.toStdString() << "; log:\n"
                                                 << log().toStdString();
        if (x_.x("xdotool", {"key", "--clearmodifiers", "alt+F4"}).exitCode != 0)
            return ::testing::AssertionFailure() << "xdotool key alt+F4 failed";
        return ::testing::AssertionSuccess();
    }

    // Waits for the run to end: its exit code, -2 when it was killed, -1 when it did not end.
    int waitEnd(int ms = kWait)
    {
        resume();
        if (!process_.waitForFinished(ms)) return -1;
        log_ += process_.readAllStandardError();
        return process_.exitStatus() == QProcess::CrashExit ? -2 : process_.exitCode();
    }
    void stop()
    {
        resume();
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(10000);
    }

private:
    // A run under a wrapper (strace) is not held: the wrapper is what traces the updater.
    void hold(const QString& click)
    {
        if (wrapped_ || process_.state() != QProcess::Running) return;
        if (::kill(pid_t(process_.processId()), SIGSTOP) == 0) held_ = click;
    }
    void resume()
    {
        if (held_.isEmpty()) return;
        ::kill(pid_t(process_.processId()), SIGCONT);
        held_.clear();
    }

    static QString pattern(const QString& title)
    {
        QString escaped;
        for (const QChar c : title) {
            if (QString(".^$*+?()[]{}|\\").contains(c)) escaped += '\\';
            escaped += c;
        }
        return "^" + escaped + "$";
    }

    QString findWindow(const QString& title) const
    {
        const lvtest::ProcessResult r = x_.x("xdotool", {"search", "--onlyvisible", "--name", pattern(title)});
        const QList<QByteArray> ids = r.out.trimmed().split('\n');
        return r.exitCode == 0 && !ids.isEmpty() ? QString::fromLatin1(ids.last()) : QString();
    }

    // The window's top-left corner on the screen, once its place and size no
    // longer change (a window manager places it, a dialog may grow to its text).
    QPoint settledOrigin(const QString& window)
    {
        QRect last(-1, -1, 0, 0);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const QString info = QString::fromUtf8(x_.x("xwininfo", {"-id", window}).out);
            const auto field = [&info](const char* name) {
                return QRegularExpression(QString(name) + ":\\s*(-?\\d+)").match(info).captured(1).toInt();
            };
            const QRect now(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
            if (now == last) return now.topLeft();
            last = now;
            process_.waitForReadyRead(150);
            QCoreApplication::processEvents();
        }
        return last.topLeft();
    }

    // The buttons of the newest "BUTTONS <title>|" line; its end in the log (-1: none).
    int lastButtons(const QString& title, QMap<QString, QRect>* buttons) const
    {
        const QByteArray marker = "BUTTONS " + title.toUtf8() + "|";
        const int at = log_.lastIndexOf(marker);
        const int end = at < 0 ? -1 : log_.indexOf('\n', at);
        if (end < 0) return -1;
        buttons->clear();
        const QString places = QString::fromUtf8(log_.mid(at + marker.size(), end - at - marker.size()));
        for (const QString& place : places.split(';', Qt::SkipEmptyParts)) {
            const QStringList v = place.section(':', 1).split(',');
            if (v.size() == 4)
                buttons->insert(place.section(':', 0, 0), QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()));
        }
        return at;
    }

    // The distinct places logged for `title` after the log position `from`.
    QStringList placesSince(const QString& title, int from) const
    {
        const QByteArray marker = "BUTTONS " + title.toUtf8() + "|";
        QStringList places;
        for (int at = log_.indexOf(marker, from); at >= 0; at = log_.indexOf(marker, at + 1)) {
            const int end = log_.indexOf('\n', at);
            if (end < 0) break;
            const QString place = QString::fromUtf8(log_.mid(at + marker.size(), end - at - marker.size()));
            if (!places.contains(place)) places << place;
        }
        return places;
    }

    bool waitButtons(const QString& title, QMap<QString, QRect>* buttons, QString* window, bool consume)
    {
        QDeadlineTimer deadline(kWait);
        while (!deadline.hasExpired()) {
            process_.waitForReadyRead(50);
            QCoreApplication::processEvents();
            // A drawing of the window after the one clicked on before.
            const int at = lastButtons(title, buttons);
            const bool drawn = at >= 0 && at >= clicked_.value(title, 0);
            // What the test waits for comes of its last click: drawn before the
            // updater could take that click, it is of an earlier state.
            if (drawn && !held_.isEmpty()) {
                ADD_FAILURE() << "\"" << title.toStdString() << "\" was drawn before the updater took the click "
                              << held_.toStdString() << "; log:\n" << log().toStdString();
                return false;
            }
            resume();
            if (drawn) {
                *window = findWindow(title);
                if (!window->isEmpty()) {
                    if (consume) clicked_[title] = log_.size();
                    return true;
                }
            }
            if (process_.state() == QProcess::NotRunning) return false;
        }
        return false;
    }

    const XServer& x_;
    QProcess process_;
    QByteArray log_;
    QMap<QString, int> clicked_;   // per window title: the log's end when it was last clicked on
    QString held_;                 // the click the held updater has yet to take (empty: running)
    bool started_ = false;
    bool wrapped_ = false;
};

// A step at which a run is killed: just before the first of `calls` that
// names `path` (a name in the program folder, or "data:" and a name in the
// updater's data folder); `program` is the version the next run must leave.
struct KillPoint { QString step; QString path; QString calls; QString program; };
const QString kRenames = "rename,renameat,renameat2";
// A new file written whole comes into being by a link of an unnamed one, or by a rename.
const QString kLinksOrRenames = kRenames + ",link,linkat";

// strace, set to kill the updater at the point (and to trace nothing else).
QStringList killerAt(const KillPoint& point, const Install& install)
{
    const QString path = point.path.startsWith("data:") ? install.data + "/" + point.path.mid(5)
                                                        : install.folder + "/" + point.path;
    return {tool("strace"), "-f", "-qq", "-o", "/dev/null", "-P", path, "-e", "trace=" + point.calls,
            "-e", "inject=" + point.calls + ":signal=KILL:when=1"};
}

class UpdaterX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* name : {"Xvfb", "xdotool", "xwininfo", "openbox", "strace", "setsid"}) {
            if (tool(name).isEmpty()) missing += QString(name) + " ";
        }
        if (missing.isEmpty()) x = new XServer;
    }
    static void TearDownTestSuite()
    {
        delete x;
        x = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(missing.isEmpty()) << "not installed: " << missing.toStdString() << "(tools/packages.sh)";
        ASSERT_FALSE(x->display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(server.running());
        server.publish("5.3.1\n", "5.3.1", "5.3.1");
    }
    void TearDown() override
    {
        if (x) x->stopWindowManager();
    }

    static XServer* x;
    static QString missing;
    TestUpdateServer server;
};

XServer* UpdaterX11::x = nullptr;
QString UpdaterX11::missing;

}  // namespace

// A good update, silent (Help > "Update Lorvane") and from the window (Help >
// "Rollback last Lorvane update", then "Check for Updates"), with and without
// a window manager: "Update Successful." shows, the new program starts from
// it, and the run ends as its window or dialog closes.
TEST_F(UpdaterX11, GoodUpdateShowsItsResultAndStartsTheNewProgram)
{
    for (bool wm : {false, true}) {
        if (wm) ASSERT_TRUE(x->startWindowManager());
        for (bool silent : {true, false}) {
            const std::string trace = std::string(wm ? "openbox" : "no window manager") + (silent ? ", silent" : ", window");
            SCOPED_TRACE(trace);
            Install install("5.3.0");
            LiveUpdater run(*x, install, server.base("ok"), {silent ? "--silence" : ""});
            ASSERT_TRUE(run.started());
            if (!silent) ASSERT_TRUE(run.click(kWindowTitle, "check"));
            ASSERT_TRUE(run.click(kNew, "yes"));
            ASSERT_TRUE(run.click(kDownloaded, "apply"));
            ASSERT_TRUE(run.waitFor(kDone)) << run.log().toStdString();
            x->screenshot(QString("updater_x11_done_%1_%2.png").arg(wm ? "wm" : "nowm", silent ? "silent" : "window"));
            ASSERT_TRUE(run.click(kDone, "start"));
            if (silent) {
                EXPECT_EQ(run.waitEnd(), 0);
            } else {
                // Back to the buttons; the window closes the window manager's way where there is one.
                ASSERT_TRUE(run.waitFor(kWindowTitle));
                if (wm) {
                    ASSERT_TRUE(run.closeWithWindowManager(kWindowTitle));
                    EXPECT_EQ(run.waitEnd(), 0);
                } else {
                    run.stop();
                }
            }
            QDeadlineTimer deadline(kWait);
            while (!deadline.hasExpired() && install.started().isEmpty()) QThread::msleep(50);
            EXPECT_EQ(install.started(), QStringList{"5.3.1"});
            EXPECT_EQ(runProgram(install.exe()), "5.3.1");
            EXPECT_EQ(runProgram(install.exe() + ".old"), "5.3.0");
            EXPECT_EQ(install.setting("current"), "5.3.1");
        }
        x->stopWindowManager();
    }
}

// A replacement that meets a folder where it stages the new program: its
// message shows, the old program is still there and starts from it.
TEST_F(UpdaterX11, FailedReplacementShowsItsMessageAndTheOldProgramStarts)
{
    for (bool wm : {false, true}) {
        SCOPED_TRACE(wm ? "openbox" : "no window manager");
        if (wm) ASSERT_TRUE(x->startWindowManager());
        Install install("5.3.0");
        QDir().mkpath(install.folder + "/lorvane5.new/inside");
        LiveUpdater run(*x, install, server.base("ok"), {"--silence"});
        ASSERT_TRUE(run.click(kNew, "yes"));
        ASSERT_TRUE(run.click(kDownloaded, "apply"));
        ASSERT_TRUE(run.waitFor(kFailed)) << run.log().toStdString();
        x->screenshot(QString("updater_x11_failed_%1.png").arg(wm ? "wm" : "nowm"));
        EXPECT_TRUE(run.log().contains("code 4")) << run.log().toStdString();
        ASSERT_TRUE(run.click(kFailed, "start"));
        EXPECT_EQ(run.waitEnd(), 1);
        QDeadlineTimer deadline(kWait);
        while (!deadline.hasExpired() && install.started().isEmpty()) QThread::msleep(50);
        EXPECT_EQ(install.started(), QStringList{"5.3.0"});
        EXPECT_EQ(runProgram(install.exe()), "5.3.0");
        EXPECT_EQ(install.setting("current"), "5.3.0");
        x->stopWindowManager();
    }
}

// A build that names no update server says so, silently and in its window.
TEST_F(UpdaterX11, BuildWithoutServerSaysUpdatesAreNotSetUp)
{
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "window");
        Install install("5.3.0");
        LiveUpdater run(*x, install, QString(), {silent ? "--silence" : ""});
        if (!silent) ASSERT_TRUE(run.click(kWindowTitle, "check"));
        ASSERT_TRUE(run.waitFor(kNotSetUp)) << run.log().toStdString();
        x->screenshot(QString("updater_x11_notsetup_%1.png").arg(silent ? "silent" : "window"));
        EXPECT_FALSE(run.log().contains("REQUEST"));
        ASSERT_TRUE(run.click(kNotSetUp, "close"));
        if (silent) {
            EXPECT_EQ(run.waitEnd(), 1);
        } else {
            ASSERT_TRUE(run.waitFor(kWindowTitle));
            run.stop();
        }
        EXPECT_EQ(install.entries(), QStringList({"lorvane5", "lvupdater"}));
    }
}

// The updater killed at each step of a replacement (just before the system
// call named), then run again: a working program every time, the recorded
// version that of the program, the backup never overwritten; and the next
// update then installs (or there is none to install).
TEST_F(UpdaterX11, KilledReplacementIsFinishedOrUndoneByTheNextRun)
{
    const KillPoint rows[] = {
        {"journal written", "data:lvupdater.journal", kLinksOrRenames, "5.3.0"},
        {"new program staged", "lorvane5.new", "open,openat", "5.3.0"},
        {"old program kept", "lorvane5.old.new", "link,linkat", "5.3.0"},
        {"switch", "lorvane5.new", kRenames, "5.3.0"},
        {"backup in place", "lorvane5.old.new", kRenames, "5.3.1"},
        {"settings written", "data:lvupdater.ini", kRenames, "5.3.1"},
        {"journal removed", "data:lvupdater.journal", "unlink,unlinkat", "5.3.1"},
    };
    for (const KillPoint& row : rows) {
        SCOPED_TRACE(row.step.toStdString());
        Install install("5.3.0");
        writeProgram(install.exe() + ".old", "5.2.9");
        install.record("5.3.0", "5.2.9");
        {
            LiveUpdater killed(*x, install, server.base("ok"), {"--silence"}, killerAt(row, install));
            ASSERT_TRUE(killed.click(kNew, "yes"));
            ASSERT_TRUE(killed.click(kDownloaded, "apply"));
            EXPECT_NE(killed.waitEnd(), 0) << "not stopped at " << row.path.toStdString();
        }
        LiveUpdater next(*x, install, server.base("ok"), {""});
        ASSERT_TRUE(next.waitFor(kWindowTitle)) << next.log().toStdString();
        EXPECT_EQ(runProgram(install.exe()), row.program);
        EXPECT_EQ(install.setting("current"), row.program);
        EXPECT_EQ(runProgram(install.exe() + ".old"), row.program == "5.3.1" ? "5.3.0" : "5.2.9");
        EXPECT_EQ(install.entries(), QStringList({"lorvane5", "lorvane5.old", "lvupdater"}));
        EXPECT_FALSE(QFile::exists(install.data + "/lvupdater.journal"));

        ASSERT_TRUE(next.click(kWindowTitle, "check"));
        if (row.program == "5.3.1") {
            ASSERT_TRUE(next.click(kLast, "close"));
        } else {
            ASSERT_TRUE(next.click(kNew, "yes"));
            ASSERT_TRUE(next.click(kDownloaded, "apply"));
            ASSERT_TRUE(next.click(kDone, "close"));
        }
        ASSERT_TRUE(next.waitFor(kWindowTitle));
        next.stop();
        EXPECT_EQ(runProgram(install.exe()), "5.3.1");
        EXPECT_EQ(runProgram(install.exe() + ".old"), "5.3.0");
    }
}

// The same for a rollback.
TEST_F(UpdaterX11, KilledRollbackIsFinishedOrUndoneByTheNextRun)
{
    const KillPoint rows[] = {
        {"journal written", "data:lvupdater.journal", kLinksOrRenames, "5.3.1"},
        {"program kept", "lorvane5.new", "link,linkat", "5.3.1"},
        {"switch", "lorvane5.old", kRenames, "5.3.1"},
        {"settings written", "data:lvupdater.ini", kRenames, "5.3.0"},
        {"journal removed", "data:lvupdater.journal", "unlink,unlinkat", "5.3.0"},
    };
    for (const KillPoint& row : rows) {
        SCOPED_TRACE(row.step.toStdString());
        Install install("5.3.1");
        writeProgram(install.exe() + ".old", "5.3.0");
        install.record("5.3.1", "5.3.0");
        {
            LiveUpdater killed(*x, install, server.base("ok"), {""}, killerAt(row, install));
            ASSERT_TRUE(killed.click(kWindowTitle, "undo"));
            EXPECT_NE(killed.waitEnd(), 0) << "not stopped at " << row.path.toStdString();
        }
        LiveUpdater next(*x, install, server.base("ok"), {""});
        ASSERT_TRUE(next.waitFor(kWindowTitle)) << next.log().toStdString();
        EXPECT_EQ(runProgram(install.exe()), row.program);
        EXPECT_EQ(install.setting("current"), row.program);
        EXPECT_FALSE(QFile::exists(install.data + "/lvupdater.journal"));
        if (row.program == "5.3.1") {
            // Not rolled back: the backup is still there, and the rollback works now.
            EXPECT_EQ(runProgram(install.exe() + ".old"), "5.3.0");
            ASSERT_TRUE(next.click(kWindowTitle, "undo"));
            ASSERT_TRUE(next.click(kDoneUndo, "close"));
            ASSERT_TRUE(next.waitFor(kWindowTitle));
        }
        next.stop();
        EXPECT_EQ(runProgram(install.exe()), "5.3.0");
        EXPECT_EQ(install.setting("current"), "5.3.0");
        EXPECT_EQ(install.setting("prev"), "5.3.1");
    }
}
