// The Edit menu's edits on the real window: each edit of a song whose samples
// count their frames (left +n, right -n), in each channel mode, checked sample
// by sample, with its loops and markers, one undo step each and undo and redo
// bringing back the exact files; the failures that change nothing; the
// actions' enabled states for no song, a mono and a stereo song.
#include "../mainwindow/windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QMenu>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/resource.h>

#include "changevolumedlg.h"
#include "channeldeletedlg.h"
#include "insertsilencedlg.h"
#include "looprecord.h"
#include "rampsong.h"
#include "soundfile.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "menutext.h"

using lvwin::window;
using namespace rampsong;

namespace {

using Model = std::function<void(Samples&)>;

struct EditCase {
    const char* name;
    int channel;     // highlight channel; 0 no highlight
    void (MainWindow::*slot)();
    std::function<void()> answer;  // the dialog's answer, set up before the slot runs
    Model expected;
    // Markers at 0.1, 0.3 and 0.8 s and the loop 0.6..0.9 s afterwards.
    std::vector<double> markers;
    std::pair<double, double> loop;
    double position = 0.4;  // the play position afterwards (0.4 s before)
};

const std::vector<double> kMarkers = {0.1, 0.3, 0.8};
const std::pair<double, double> kLoop = {0.6, 0.9};

std::vector<EditCase> editCases()
{
    auto both = [](std::function<void(std::vector<int>&)> f) {
        return [f](Samples& s) { f(s.left); f(s.right); };
    };
    auto answerDelete = [](const char* button) {
        return [button] { whenDialog<ChannelDeleteDlg>([button](ChannelDeleteDlg* d) { clickButton(d, button); }); };
    };
    auto answerVolume = [](int value) {
        return [value] {
            whenDialog<CChangeVolumeDlg>([value](CChangeVolumeDlg* d) {
                d->slider()->setValue(value);
                clickButton(d, "okButton");
            });
        };
    };
    auto zero = [](std::vector<int>& v) { scaled(v, 0.0, kFirst, kLast); };
    return {
        {"delete both channels", 3, &MainWindow::onMenu_delete, {},
         both([](std::vector<int>& v) { v = removed(v, false); }), {0.1, 0.5}, {0.3, 0.6}, kStart},
        {"delete the left channel, losing sync", 1, &MainWindow::onMenu_delete, answerDelete("btnDelete"),
         [](Samples& s) { s.left = removed(s.left, true); }, kMarkers, kLoop, kStart},
        {"delete the right channel answered by silence", 2, &MainWindow::onMenu_delete,
         answerDelete("btnSilenceSelection"), [zero](Samples& s) { zero(s.right); }, kMarkers, kLoop},
        {"silence both channels", 3, &MainWindow::onMenu_silenceHighlightSection, {}, both(zero), kMarkers, kLoop},
        {"silence the left channel", 1, &MainWindow::onMenu_silenceHighlightSection, {},
         [zero](Samples& s) { zero(s.left); }, kMarkers, kLoop},
        {"volume 50 % of the whole song", 0, &MainWindow::onMenu_changeVolume, answerVolume(500),
         both([](std::vector<int>& v) { scaled(v, 0.5, 0, kFrames); }), kMarkers, kLoop},
        {"volume 300 % of the right channel clips", 2, &MainWindow::onMenu_changeVolume, answerVolume(3000),
         [](Samples& s) { scaled(s.right, 3.0, kFirst, kLast); }, kMarkers, kLoop},
        {"swap the channels", 1, &MainWindow::onMenu_switchLRChannel, {}, [](Samples& s) { std::swap(s.left, s.right); },
         kMarkers, kLoop},
        {"insert 0.1 s of silence at the beginning", 0, &MainWindow::onMenu_silenceInsert,
         [] {
             whenDialog<CInsertSilenceDlg>([](CInsertSilenceDlg* d) {
                 d->findChild<QLineEdit*>("lbAmountOfSilence")->setText("0.1");
                 d->findChild<QRadioButton*>("rbBeginning")->click();
                 d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
             });
         },
         both([](std::vector<int>& v) { v.insert(v.begin(), size_t(0.1 * kRate), 0); }), {0.2, 0.4, 0.9},
         {0.7, 1.0}},
    };
}

class SongEditsTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::openWindow("edits", 1);
        // Chord recognition would add undo steps of its own after each edit.
        gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
        lvwin::window().loadSettings(false);
        stereo() = makeRamp(lvwin::shared().dir + "/ramp stereo.wav", 2);
        mono() = makeRamp(lvwin::shared().dir + "/ramp mono.wav", 1);
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }
    static QString& stereo()
    {
        static QString path;
        return path;
    }
    static QString& mono()
    {
        static QString path;
        return path;
    }

protected:
    // Opens a ramp with markers and a loop, and highlights (channel 0: nothing).
    static void openWithOverlays(const QString& path, int channel)
    {
        openWithMarkersAndLoop(path, kMarkers, kLoop);
        CWaveCtrl* chart = window().getChart();
        if (channel) chart->SetSelectionWithChannel(kStart, kEnd, channel);
        else chart->SetSelection(-1, -1);
    }
    static bool hasHighlight()
    {
        double a = -1, b = -1;
        int channel = 0;
        return window().getChart()->GetSelection(&a, &b, &channel) && a >= 0;
    }
};

TEST_F(SongEditsTest, EachEditChangesItsRangeAndIsOneUndoStep)
{
    MainWindow& w = window();
    for (const EditCase& c : editCases()) {
        SCOPED_TRACE(c.name);
        openWithOverlays(stereo(), c.channel);
        const QString before = w.getWorkFiles().GetWorkFilePath();
        const Samples original = readSamples(before);
        const int steps = w.recordedChanges().size();
        w.changePlayPosition(0.4);
        lvtest::MessageRecorder boxes;
        if (c.answer) c.answer();
        (w.*c.slot)();
        EXPECT_TRUE(boxes.requests().empty()) << boxes.requests().front().title.toStdString();

        const QString after = w.getWorkFiles().GetWorkFilePath();
        ASSERT_NE(after, before);
        Samples want = original;
        c.expected(want);
        const Samples got = readSamples(after);
        ASSERT_EQ(got.left.size(), want.left.size());
        for (size_t i = 0; i < want.left.size(); ++i) {
            ASSERT_NEAR(got.left[i], want.left[i], 1) << "left frame " << i;
            ASSERT_NEAR(got.right[i], want.right[i], 1) << "right frame " << i;
        }
        EXPECT_EQ(qint64(w.getEngine()->GetLengthFrames()), qint64(want.left.size()));
        expectNear(markers(), c.markers, "markers");
        expectNear({firstLoop().first, firstLoop().second}, {c.loop.first, c.loop.second}, "loop");
        EXPECT_FALSE(hasHighlight());
        EXPECT_TRUE(w.isReapplyPending());
        EXPECT_NEAR(w.playPositionSeconds(), c.position, 0.01);
        EXPECT_EQ(w.recordedChanges().size(), steps + 1);

        ASSERT_TRUE(w.processUndo(true));
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), before);
        EXPECT_EQ(readSamples(w.getWorkFiles().GetWorkFilePath()), original);
        expectNear(markers(), kMarkers, "markers after undo");
        ASSERT_TRUE(w.processRedo(true));
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), after);
        EXPECT_EQ(readSamples(after), got);
        EXPECT_EQ(qint64(w.getEngine()->GetLengthFrames()), qint64(want.left.size()));
    }
}

// A mono song has one channel whatever side the highlight was drawn on: no
// question, the song gets shorter, and the channel swap does nothing.
TEST_F(SongEditsTest, MonoSongEditsItsOneChannel)
{
    MainWindow& w = window();
    openWithOverlays(mono(), 1);
    const Samples original = readSamples(w.getWorkFiles().GetWorkFilePath());
    lvtest::MessageRecorder boxes;
    w.onMenu_delete();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(readSamples(w.getWorkFiles().GetWorkFilePath()).left, removed(original.left, false));
    expectNear(markers(), {0.1, 0.5}, "markers");
    const QString work = w.getWorkFiles().GetWorkFilePath();
    const int steps = w.recordedChanges().size();
    w.onMenu_switchLRChannel();
    EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), work);
    EXPECT_EQ(w.recordedChanges().size(), steps);
    EXPECT_TRUE(boxes.requests().empty());
}

// The fades: silence at one end of the range, the full level at the other,
// never louder than before, and nothing outside the range or the channel.
TEST_F(SongEditsTest, FadesRampTheRangeOnly)
{
    MainWindow& w = window();
    struct Row {
        void (MainWindow::*slot)();
        int channel;
        bool in;
    } rows[] = {{&MainWindow::onMenu_fadeIn, 3, true}, {&MainWindow::onMenu_fadeOut, 1, false},
                {&MainWindow::onMenu_fadeIn, 2, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.channel);
        openWithOverlays(stereo(), r.channel);
        const Samples original = readSamples(w.getWorkFiles().GetWorkFilePath());
        (w.*r.slot)();
        const Samples got = readSamples(w.getWorkFiles().GetWorkFilePath());
        ASSERT_EQ(got.left.size(), original.left.size());
        for (int ch = 1; ch <= 2; ++ch) {
            const std::vector<int>& g = ch == 1 ? got.left : got.right;
            const std::vector<int>& o = ch == 1 ? original.left : original.right;
            const bool faded = r.channel == 3 || r.channel == ch;
            for (size_t i = 0; i < g.size(); ++i) {
                const bool inside = faded && int(i) >= kFirst && int(i) < kLast;
                if (!inside) ASSERT_EQ(g[i], o[i]) << "channel " << ch << " frame " << i;
                else ASSERT_LE(std::abs(g[i]), std::abs(o[i]) + 1) << "channel " << ch << " frame " << i;
            }
            if (!faded) continue;
            const size_t quiet = r.in ? size_t(kFirst) : size_t(kLast - 1);
            const size_t loud = r.in ? size_t(kLast - 1) : size_t(kFirst);
            EXPECT_LE(std::abs(g[quiet]), std::abs(o[quiet]) * 2 / (kLast - kFirst) + 1);
            EXPECT_NEAR(g[loud], o[loud], std::abs(o[loud]) * 0.01 + 1);
        }
        expectNear(markers(), kMarkers, "markers");
    }
}

// With recognised chords, the edits of both channels move or blank them as
// the audio moves; an edit of one channel leaves them; undo restores them.
TEST_F(SongEditsTest, ChordsFollowTheEditsOfBothChannels)
{
    MainWindow& w = window();
    const QList<ChordEntry> chords = {ChordEntry(0, "A"), ChordEntry(0.3, "B"), ChordEntry(0.6, "C")};
    struct Row {
        const char* name;
        int channel;
        void (MainWindow::*slot)();
        std::function<void()> answer;
        const char* chords;
    } rows[] = {
        {"delete", 3, &MainWindow::onMenu_delete, {}, "A@0 B@0.2 C@0.3"},
        {"silence", 3, &MainWindow::onMenu_silenceHighlightSection, {}, "A@0 N@0.2 B@0.5 C@0.6"},
        {"delete the left channel", 1, &MainWindow::onMenu_delete,
         [] { whenDialog<ChannelDeleteDlg>([](ChannelDeleteDlg* d) { clickButton(d, "btnDelete"); }); },
         "A@0 B@0.3 C@0.6"},
        {"insert 0.1 s of silence at the beginning", 0, &MainWindow::onMenu_silenceInsert,
         [] {
             whenDialog<CInsertSilenceDlg>([](CInsertSilenceDlg* d) {
                 d->findChild<QLineEdit*>("lbAmountOfSilence")->setText("0.1");
                 d->findChild<QRadioButton*>("rbBeginning")->click();
                 d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
             });
         },
         "N@0 A@0.1 B@0.4 C@0.7"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        openWithOverlays(stereo(), 0);
        ASSERT_TRUE(openWithChords(w, stereo(), chords, lvwin::shared().dir + "/chords.lvp"));
        if (r.channel) w.getChart()->SetSelectionWithChannel(kStart, kEnd, r.channel);
        if (r.answer) r.answer();
        (w.*r.slot)();
        EXPECT_EQ(chordText(w.getChordList()), r.chords);
        EXPECT_EQ(chordText(*w.getChart()->GetChordList()), r.chords);
        ASSERT_TRUE(w.processUndo(true));
        EXPECT_EQ(chordText(w.getChordList()), "A@0 B@0.3 C@0.6");
        ASSERT_TRUE(w.processRedo(true));
        EXPECT_EQ(chordText(w.getChordList()), r.chords);
    }
}

TEST_F(SongEditsTest, CopyNamesTheClipboardFileAndCutDeletesIt)
{
    MainWindow& w = window();
    openWithOverlays(stereo(), 1);
    const Samples original = readSamples(w.getWorkFiles().GetWorkFilePath());
    const int steps = w.recordedChanges().size();
    w.onMenu_copy();
    const QString clip = w.getWorkFiles().GetClipboardFilePath();
    EXPECT_EQ(QApplication::clipboard()->text(), "LV3Copy: " + clip);
    const Samples copied = readSamples(clip);
    EXPECT_TRUE(copied.right.empty()) << "one channel copies as a mono file";
    EXPECT_EQ(copied.left, std::vector<int>(original.left.begin() + kFirst, original.left.begin() + kLast));
    EXPECT_EQ(w.recordedChanges().size(), steps);
    EXPECT_TRUE(hasHighlight());

    // A cut whose delete is cancelled keeps the copy and the song.
    whenDialog<ChannelDeleteDlg>([](ChannelDeleteDlg* d) { clickButton(d, "btnCancel"); });
    w.getChart()->SetSelectionWithChannel(kStart, kEnd, 2);
    w.onMenu_cut();
    EXPECT_EQ(readSamples(clip).left,
              std::vector<int>(original.right.begin() + kFirst, original.right.begin() + kLast));
    EXPECT_EQ(w.recordedChanges().size(), steps);

    w.getChart()->SetSelectionWithChannel(kStart, kEnd, 3);
    w.onMenu_cut();
    EXPECT_EQ(readSamples(clip).right.size(), size_t(kLast - kFirst));
    EXPECT_EQ(qint64(w.getEngine()->GetLengthFrames()), qint64(kFrames - (kLast - kFirst)));
    EXPECT_EQ(w.recordedChanges().size(), steps + 1);

    // Nothing highlighted: one box, nothing copied or deleted.
    lvtest::MessageRecorder boxes;
    w.onMenu_cut();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].title, "Nothing Highlighted");
    EXPECT_EQ(w.recordedChanges().size(), steps + 1);
}

// Each failure of the file edit shows its box and leaves the song, its
// overlays, the highlight and the undo history as they were.
TEST_F(SongEditsTest, AFailedEditChangesNothing)
{
    MainWindow& w = window();
    struct Row {
        const char* name;
        std::function<void()> breakIt, mendIt;
        const char* text;
    };
    const QString work = [&] {
        openWithOverlays(stereo(), 3);
        return w.getWorkFiles().GetWorkFilePath();
    }();
    const QString away = work + ".away";
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const std::vector<Row> rows = {
        {"missing source", [&] { QFile::rename(work, away); }, [&] { QFile::rename(away, work); },
         "Was not able to open the Source file:"},
        {"destination cannot be made",
         [&] {
             const CWorkFileVersions& v = w.getWorkFiles().GetVersions();
             QDir().mkpath(v.FilePath(v.GetHighest() + 1) + "/in the way");
         },
         [&] {
             const CWorkFileVersions& v = w.getWorkFiles().GetVersions();
             QDir(v.FilePath(v.GetHighest())).removeRecursively();
         },
         "Was not able to create the Destination file:"},
        {"disk full",
         [&] {
             rlimit small = old;
             small.rlim_cur = 20000;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &old); }, "Disk Full - was not able to write to the Destination file:"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int steps = w.recordedChanges().size();
        const Samples original = readSamples(work);
        lvtest::MessageRecorder boxes;
        r.breakIt();
        w.onMenu_silenceHighlightSection();
        r.mendIt();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].title, "File Error");
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(r.text)) << boxes.requests()[0].text.toStdString();
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), work);
        EXPECT_EQ(readSamples(work), original);
        EXPECT_EQ(w.recordedChanges().size(), steps);
        EXPECT_TRUE(hasHighlight());
        expectNear(markers(), kMarkers, "markers");
        EXPECT_TRUE(w.getEngine()->IsOpen());
    }
}

TEST_F(SongEditsTest, ActionsFollowTheSong)
{
    MainWindow& w = window();
    struct Row {
        const char* name;
        QString song;  // empty: no song
        int channels;
    } rows[] = {{"no song", QString(), 0}, {"mono", mono(), 1}, {"stereo", stereo(), 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.song.isEmpty()) w.closeSong();
        else ASSERT_TRUE(w.openSongFile(r.song, false));
        // The mixdown needs two channels.
        for (QAction* a : w.getEditActions()) {
            const bool want = !r.song.isEmpty() && (lvtest::MenuText(a) != "Mixdown Stereo to Mono File" || r.channels == 2);
            EXPECT_EQ(a->isEnabled(), want) << a->text().toStdString();
        }
        w.enableEditingActions(!r.song.isEmpty());
        std::unique_ptr<QMenu> edit(w.buildEditMenu());
        QStringList disabledEntries;
        for (QAction* a : edit->actions()) {
            if (!a->menu()) continue;
            EXPECT_EQ(a->menu()->isEnabled(), !r.song.isEmpty() && (r.channels == 1 || !lvtest::MenuText(a).startsWith("Convert")))
                << a->text().toStdString();
            for (QAction* entry : a->menu()->actions())
                if (!entry->isEnabled()) disabledEntries << lvtest::MenuText(entry);
        }
        // The song's own rate (22,050 Hz) and bit depth (16) are not offered.
        if (!r.song.isEmpty()) EXPECT_EQ(disabledEntries, QStringList({"22,050 Hz", "16-bit"}));
        // With a song, Delete without a highlight only says so.
        if (!r.song.isEmpty()) {
            lvtest::MessageRecorder boxes;
            w.getChart()->SetSelection(-1, -1);
            w.onMenu_delete();
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].title, "Nothing Highlighted");
        }
        std::unique_ptr<QMenu> menu(w.buildEditMenu());
        EXPECT_EQ(menu->actions().size(), 22);
    }
}

}  // namespace
