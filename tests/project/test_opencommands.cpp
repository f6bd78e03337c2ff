// The open commands: which reader a file goes to, the shared recent-files
// list (also with two programs adding at once), and through the real window
// the dispatcher's success and failure, drops and a second window.
#include "../mainwindow/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>
#include <QTimer>
#include <QDir>
#include <QMenu>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include "filedialog.h"
#include "openroad.h"
#include "recentfiles.h"

using namespace lvwin;

namespace {

QString touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(OpenRoads, BySuffixOfTheFileName)
{
    const struct {
        const char* path;
        OpenRoad road;
    } rows[] = {
        {"/music/Track.MP3", OpenRoad::Media},      {"/music/TRACK.LVP", OpenRoad::Project},
        {"/music/x.plj/song.mp3", OpenRoad::Media}, {"/music/a.lvp.d/b.wav", OpenRoad::Media},
        {"/home/u/Trip.PLJ", OpenRoad::PortableProject}, {"/my.tunes/README", OpenRoad::Unsupported},
        {"/t/notes.txt", OpenRoad::Unsupported},    {"/t/clip.MKV", OpenRoad::Media},
        {"/t/Untitled.wav", OpenRoad::Media},       {"/t/.lvp", OpenRoad::Project},
    };
    for (const auto& r : rows) EXPECT_EQ(int(OpenRoadOf(r.path)), int(r.road)) << r.path;
}

TEST(RecentFiles, NewestFirstExistingOnlyAtMostFifty)
{
    const QString dir = lvtest::MakeTempDir("recent");
    const QString list = dir + "/recent.lst";
    CRecentFiles recent;
    recent.InitAt(list);
    EXPECT_TRUE(QFile::exists(list)) << "the first read makes an empty list";
    const QString a = touch(dir + "/a.wav"), b = touch(dir + "/B.wav"), gone = touch(dir + "/gone.mp3");
    recent.AddRecentFilePath(a);
    recent.AddRecentFilePath(b);
    recent.AddRecentFilePath(gone);
    recent.AddRecentFilePath(a);  // already listed: keeps its place
    EXPECT_EQ(readAll(list), (gone + "\n" + b + "\n" + a + "\n").toUtf8());
    recent.MoveRecentFilePathToTop(a);
    QFile::remove(gone);
    recent.ReadRecentFilePaths();
    ASSERT_EQ(recent.GetRecentFilePathCount(), 2);
    EXPECT_EQ(recent.GetRecentFilePath(0), a);
    EXPECT_EQ(recent.GetRecentFilePath(5), QString());

    // Lines with carriage returns name no file and are dropped.
    QFile crlf(list);
    ASSERT_TRUE(crlf.open(QIODevice::WriteOnly));
    crlf.write((a + "\r\n" + b + "\n").toUtf8());
    crlf.close();
    recent.ReadRecentFilePaths();
    EXPECT_EQ(recent.GetRecentFilePathCount(), 1);

    for (int i = 0; i < 60; ++i) recent.AddRecentFilePath(touch(dir + QString("/song%1.wav").arg(i)));
    EXPECT_EQ(recent.GetRecentFilePathCount(), CRecentFiles::kMaxEntries);
    EXPECT_EQ(recent.GetRecentFilePath(0), dir + "/song59.wav");
    recent.ClearRecentFilePaths();
    EXPECT_EQ(recent.GetRecentFilePathCount(), 0) << "Clear List empties the list in memory too";
    EXPECT_FALSE(QFile::exists(list));
}

TEST(RecentFiles, TwoProgramsAddingAtOnceLoseNothing)
{
    const QString dir = lvtest::MakeTempDir("recent2");
    const QString list = dir + "/recent.lst";
    QStringList first{list}, second{list};
    for (int i = 0; i < 20; ++i) {
        first << touch(dir + QString("/one%1.wav").arg(i));
        second << touch(dir + QString("/two%1.wav").arg(i));
    }
    const QString helper = lvtest::BinaryDir() + "/project/tests/lv_recenthelper";
    QProcess a, b;
    // Nobody reads their log while waiting for the other one: a full pipe
    // would stop a helper while it holds the list's lock.
    for (QProcess* p : {&a, &b}) {
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
    }
    a.start(helper, first);
    b.start(helper, second);
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0);
    CRecentFiles recent;
    recent.InitAt(list);
    EXPECT_EQ(recent.GetRecentFilePathCount(), 40);
}

class OpenWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openWindow("opencmds", 3); }
    static void TearDownTestSuite() { closeWindow(); }
    void drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        // A drop goes to the widget that took the drag when it entered.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window(), &event);
        lvwin::settle();
    }
};

TEST_F(OpenWindow, DispatcherSuccessAndFailure)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("dispatch");
    const QString song = dir + "/Second Song.WAV";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "2", "sine", "330"}));
    // Recognised chords would be an unsaved change of their own.
    gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
    w.loadSettings(false);
    ASSERT_TRUE(w.openFileByType(song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    gsettings->setValue("Lorvane 5/chordDetectionOn", 1);
    w.loadSettings(false);
    EXPECT_EQ(w.recentList().GetRecentFilePath(0), song);
    EXPECT_TRUE(w.isProjectClean());

    // A change, then a file that cannot be opened: the song, its change and
    // its history stay.
    w.tempoValueChanged(80, true, false);
    EXPECT_FALSE(w.isProjectClean());
    lvtest::MessageRecorder messages;
    EXPECT_FALSE(w.openFileByType(dir + "/missing.mp3"));
    EXPECT_FALSE(w.isProjectClean());
    EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), song);
    EXPECT_EQ(w.getTempoPercent(), 80.0);

    // The recent menu shows it, and Clear List empties it.
    w.updateRecentFilesMenu();
    const QList<QAction*> actions = w.getRecentFilesMenu()->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.first()->text(), song);
    EXPECT_TRUE(actions.last()->isEnabled());
    w.onMenu_recentFiles(actions.last());
    w.updateRecentFilesMenu();
    EXPECT_FALSE(w.getRecentFilesMenu()->actions().last()->isEnabled());
}

TEST_F(OpenWindow, DropsOfNoneOneAndTwoFiles)
{
    MainWindow& w = window();
    const QString dir = lvtest::MakeTempDir("drops");
    const QString song = dir + "/dropped.flac";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "1", "sine", "550"}));
    touch(dir + "/notes.txt");
    touch(dir + "/README");
    // No unsaved changes here, so no save question comes first (recognised
    // chords would be one).
    gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
    w.loadSettings(false);
    w.openFileByType(song);
    ASSERT_TRUE(lvwin::waitForAnalyses());  // nothing of them among the boxes below
    lvtest::MessageRecorder messages;
    drop({});
    drop({QUrl::fromLocalFile(song), QUrl::fromLocalFile(song)});
    drop({QUrl::fromLocalFile(dir + "/README")});
    drop({QUrl::fromLocalFile(dir + "/notes.txt")});
    ASSERT_EQ(messages.requests().size(), 4u);
    EXPECT_EQ(messages.requests()[0].text, QString("Please Drag & Drop only one file at a time, thanks."));
    EXPECT_EQ(messages.requests()[1].text, QString("Please Drag & Drop only one file at a time, thanks."));
    EXPECT_EQ(messages.requests()[2].text, QString("A file extension was not found for the file dropped."));
    EXPECT_EQ(messages.requests()[3].text,
              QString("Can't open the file that was dropped - unsupported file extension \"txt\"."));

    const QString other = dir + "/other.wav";
    ASSERT_TRUE(lvtest::MakeSox(other, {"synth", "1", "sine", "660"}));
    drop({QUrl::fromLocalFile(other)});
    EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), other);
    gsettings->setValue("Lorvane 5/chordDetectionOn", 1);
    w.loadSettings(false);
}

TEST_F(OpenWindow, NewWindowGetsPositionAndTheEmptySong)
{
    const QString dir = lvtest::MakeTempDir("newwin");
    const QString standIn = dir + "/lorvane5", args = dir + "/args.txt";
    QFile f(standIn);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\nfor a; do echo \"$a\"; done > '" + args + "'\n").toUtf8());
    f.close();
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetOwnProgramPath(standIn);
    window().onMenu_openNewWindow();
    lvwin::waitFor([&] { return readAll(args).count('\n') >= 4; });
    SetOwnProgramPath(QString());
    EXPECT_EQ(QString::fromUtf8(readAll(args)).split('\n', Qt::SkipEmptyParts),
              QStringList({"--position", QString("%1,%2").arg(window().x() + 50).arg(window().y() + 50), "--open",
                           GetFolderSetting("Temp") + "/Untitled.wav"}));
}

namespace {
float Loudest(const std::vector<float>& samples, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}
}  // namespace

namespace {
// The file dialog on screen, if any (another modal window, such as a song's
// progress box, may sit above it in the modal stack for a moment).
QFileDialog* shownFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}
}  // namespace

TEST_F(OpenWindow, OpenDialogDrivenByTimerPreviewsTheFileUnderTheCursor)
{
    MainWindow& w = window();
    w.clickedInStopButton();
    // Chords recognised in the song opened before may have made a change,
    // whenever they arrive: not saved.
    lvtest::MessageRecorder noSave([](const MessageRequest& r) {
        MessageAnswer a;
        a.button = r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
        return a;
    });
    const QString dir = lvtest::MakeTempDir("opendialog");
    const QString song = dir + "/Preview.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "30", "sine", "440", "vol", "0.5"}));

    // The first dialog: the program's dialog in the Audio folder, with the
    // sidebar's extra places; ticking "Autoplay selected files" plays the
    // selected file until the dialog closes.
    QString start;
    QList<QUrl> places;
    bool ownDialog = false, autoplayBox = false;
    std::vector<float> heardWhileOpen;
    qint64 mark = 0;
    int phase = 0, ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = shownFileDialog();
        if (!dialog) return;
        if (phase == 0) {
            start = dialog->directory().absolutePath();
            places = dialog->sidebarUrls();
            ownDialog = qobject_cast<FileDialog*>(dialog) != nullptr;
            auto* box = dialog->findChild<QCheckBox*>("autoplay");
            autoplayBox = box && !box->isChecked() && box->text() == "Autoplay selected files";
            // The song is chosen in the list, as a click does. Not with
            // selectFile(): it leaves the file name box alone once that box
            // has the keyboard focus (it gets it when the dialog's window is
            // activated, a moment after it shows, sooner or later than this
            // tick), and the dialog's choice is then its folder, which
            // accept() only opens, leaving the dialog on screen.
            dialog->setDirectory(dir);
            auto* list = dialog->findChild<QListView*>("listView");
            if (auto* files = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr)
                list->setCurrentIndex(files->index(song));
            mark = heardSize();
            if (box) box->setChecked(true);
            phase = 1;
        } else if (phase == 1) {
            // Half a second of what was heard, or give up after a long wait.
            if (heardSize() - mark < 44100 * 8 / 2 && ++ticks < 400) return;
            heardWhileOpen = heardSince(mark);
            phase = 2;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (++ticks == 800) {
            // Still open long after the accept: closed, so that the test
            // fails on the song not opened instead of waiting for ever.
            dialog->reject();
        }
    });
    timer.start(25);
    w.selectSourceFile(false);
    timer.stop();
    EXPECT_TRUE(ownDialog);
    EXPECT_TRUE(autoplayBox);
    EXPECT_EQ(start, QDir(GetFolderSetting("Audio")).absolutePath());
    for (auto location : {QStandardPaths::DesktopLocation, QStandardPaths::MusicLocation})
        EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QStandardPaths::writableLocation(location))));
    EXPECT_GT(Loudest(heardWhileOpen), 0.2f) << "the preview was heard (" << heardWhileOpen.size() << " samples)";
    EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), song);

    // Closed: the preview is silent (the opened song does not play by itself).
    // Once the device has played what was queued when it closed (a tenth of
    // a second of silence heard), half a second more is silent too.
    waitFor([&mark] {
        const qint64 now = heardSize();
        return now - mark >= 44100 * 8 / 10 && Loudest(heardSince(now - 44100 * 8 / 10)) < 0.001f;
    });
    mark = heardSize();
    waitFor([&mark] { return heardSize() - mark >= 44100 * 8 / 2; });
    EXPECT_LT(Loudest(heardSince(mark)), 0.001f);
    w.on_toggleFileOpenAutoplay(false);

    // The next dialog starts in the chosen file's folder; cancelled, nothing changes.
    phase = 0;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* dialog = shownFileDialog();
        if (!dialog || phase) return;
        phase = 1;
        start = dialog->directory().absolutePath();
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    cancel.start(25);
    w.selectSourceFile(false);
    EXPECT_EQ(start, QDir(dir).absolutePath());
    EXPECT_EQ(w.getWorkFiles().GetSourceFilePath(), song);
}
