// The Edit menu's edits on the real window: each edit of a song whose samples
// count their frames (left +n, right -n), in each channel mode, checked sample
// by sample, with its loops and markers, one undo step each and undo and redo
// bringing back the exact files; the failures that change nothing; the
// actions' enabled states for no song, a mono and a stereo song.
#include "../mainwindow/chartmouse.h"
#include "../mainwindow/windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/resource.h>

#include "changevolumedlg.h"
#include "channeldeletedlg.h"
#include "channeleditdlg.h"
#include "insertsilencedlg.h"
#include "looprecord.h"
#include "peakspersecond.h"
#include "positionslider.h"
#include "rampsong.h"
#include "soundfile.h"
#include "stretchplayer.h"
#include "waveaxis.h"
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
    double position = 0.4;  // the play position afterwards (0.4 s before; undo brings it back)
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
        // One channel keeps the song's length: the position stays.
        {"delete the left channel, losing sync", 1, &MainWindow::onMenu_delete, answerDelete("btnDelete"),
         [](Samples& s) { s.left = removed(s.left, true); }, kMarkers, kLoop},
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
         {0.7, 1.0}, 0.5},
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
        expectChartFollowsTheSong("after the edit");

        ASSERT_TRUE(w.processUndo(true));
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), before);
        EXPECT_EQ(readSamples(w.getWorkFiles().GetWorkFilePath()), original);
        expectNear(markers(), kMarkers, "markers after undo");
        expectChartFollowsTheSong("after undo");
        // The range removed before the position comes back before it: the
        // position is on the music it was on (a position that was inside
        // the range is where the range ends).
        EXPECT_NEAR(w.playPositionSeconds(), c.position == kStart ? kEnd : 0.4, 0.01);
        ASSERT_TRUE(w.processRedo(true));
        EXPECT_EQ(w.getWorkFiles().GetWorkFilePath(), after);
        EXPECT_EQ(readSamples(after), got);
        EXPECT_EQ(qint64(w.getEngine()->GetLengthFrames()), qint64(want.left.size()));
        expectChartFollowsTheSong("after redo");
        EXPECT_NEAR(w.playPositionSeconds(), c.position, 0.01);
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

// The waveform's share of the chart's columns from `from` to `to` seconds that
// show sound (more than a flat line), as the chart draws itself.
double soundingShare(double from, double to)
{
    CWaveCtrl* chart = window().getChart();
    const QImage image = chart->grab().toImage();
    const QRect plot = chart->GetPlotRect();
    const int x0 = qMax(plot.left() + 2, chart->TimeToPixel(from) + 2);
    const int x1 = qMin(plot.right() - 2, chart->TimeToPixel(to) - 2);
    if (x1 <= x0) return 0;
    // The waveform is violet (also under a loop's shade), unlike the light
    // ground, the grey grid and the red play cursor.
    const auto wave = [](QColor c) { return c.green() < 0x60 && c.blue() > 0xA0; };
    int sounding = 0;
    for (int x = x0; x < x1; ++x) {
        int inked = 0;
        for (int y = plot.top(); y < plot.bottom(); ++y) inked += wave(image.pixelColor(x, y));
        sounding += inked > (plot.bottom() - plot.top()) / 8;
    }
    return double(sounding) / (x1 - x0);
}

// The part of the song that the position slider under the chart marks as in
// view (its darkened band, as drawn), in seconds.
std::pair<double, double> sliderMarkedPart()
{
    PositionSlider* slider = window().getPositionSlider();
    const QImage image = slider->grab().toImage();
    // Above the overview's waveform, between the borders.
    int first = -1, last = -1;
    for (int x = 1; x < image.width() - 1; ++x) {
        if (image.pixelColor(x, 2).blue() >= 0xED - 30) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return {-1.0, -1.0};
    const double length = window().getEngine()->GetLengthSeconds();
    return {(first == 1 ? 0 : first) * length / image.width(), (last + 1) * length / image.width()};
}

// A 10 s song made longer and shorter through the keys and the mouse: the
// chart spans the new song (its sound drawn where it now lies), the panel's
// total time and zoom range follow, and undo and redo bring each back; a
// zoomed-in view stays where it was while that still lies in the song; and a
// loop beyond the old end is taken by a click in the chart.
TEST_F(SongEditsTest, TheChartFollowsEveryEditThatChangesTheSongsLength)
{
    MainWindow& w = window();
    const QString song = lvwin::shared().dir + "/ten seconds.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "10", "sine", "440", "vol", "0.5"}, 22050, 1));
    using namespace lvchart;
    constexpr double kZoomed = 3.25;  // 10 s zoomed in twice: 10 / 2 + 0.5, then 5.5 / 2 + 0.5
    const auto highlight = [](double from, double to) { drag(at(from, Wave), at(to, Wave)); };
    struct Row {
        const char* name;
        double zoomAt;  // > 0: zoomed in twice (Up) around this time before the edit
        std::function<void()> edit;
        double length;
        const char* total;                   // the panel's total time (null: the exact length's)
        std::pair<double, double> view;      // after the edit (end -1: the whole song)
        std::pair<double, double> sounding;  // where the song's own sound is drawn
        std::pair<double, double> loop;      // the loop made at 8..9 s, after the edit (-1: gone)
        double dragLoopEndTo;                // > 0: its end dragged there with the mouse
        double clickAt;                      // > 0: a click in the chart there takes the loop
    };
    const std::vector<Row> rows = {
        {"insert 10 s of silence at the start", 0,
         [] {
             answerInsertSilence("10", "rbBeginning");
             lvwin::typeKey(Qt::Key_S, Qt::ShiftModifier);
         },
         20, "00:20.00", {0, -1}, {10, 20}, {18, 19}, 0, 18.5},
        {"insert 10 s of silence at the end, the loop dragged past the old end", 0,
         [] {
             answerInsertSilence("10", "rbEnd");
             lvwin::typeKey(Qt::Key_S, Qt::ShiftModifier);
         },
         20, "00:20.00", {0, -1}, {0, 10}, {8, 9}, 15, 12},
        {"paste 4 s at the start", 0,
         [&] {
             highlight(1, 5);
             lvwin::typeKey(Qt::Key_C, Qt::ControlModifier);
             whenDialog<CChannelEditDlg>([](CChannelEditDlg* d) {
                 clickRadio(d->findChild<QRadioButton*>("rbBeginning"));
                 QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
             });
             lvwin::typeKey(Qt::Key_V, Qt::ControlModifier);
         },
         14, nullptr, {0, -1}, {0, 14}, {12, 13}, 0, 12.5},
        {"cut 3 s", 0,
         [&] {
             highlight(2, 5);
             lvwin::typeKey(Qt::Key_X, Qt::ControlModifier);
         },
         7, nullptr, {0, -1}, {0, 7}, {5, 6}, 0, 5.5},
        // The view [4.375, 7.625] stays; after the cut [6.75, 10] moves back inside the song.
        {"insert 10 s at the end, zoomed in at 6 s", 6,
         [] {
             answerInsertSilence("10", "rbEnd");
             lvwin::typeKey(Qt::Key_S, Qt::ShiftModifier);
         },
         20, "00:20.00", {4.375, 7.625}, {4.375, 7.625}, {8, 9}, 0, 0},
        {"cut the end, zoomed in at 9 s", 9,
         [&] {
             highlight(8.5, 9.9);
             lvwin::typeKey(Qt::Key_X, Qt::ControlModifier);
         },
         8.6, nullptr, {5.35, 8.6}, {5.35, 8.6}, {-1, -1}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(w.openSongFile(song, false));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        lvwin::settle();
        w.toggleFloatSwitch(false);  // page mode: the view stays while the cursor is in it
        LoopRecord loop;
        loop.start = 8;
        loop.end = 9;
        loop.tempo = 10000;
        ASSERT_EQ(w.getChart()->AddLoopRecord(loop, false), 0);
        // The play position (where "Current Position" would insert) away from both ends.
        click(at(r.zoomAt > 0 ? r.zoomAt : 3.0, BelowLoops));
        if (r.zoomAt > 0) {
            for (double span : {5.5, kZoomed}) {
                lvwin::activateWindow();
                lvwin::typeKey(Qt::Key_Up);
                ASSERT_TRUE(lvwin::waitFor([&] { return w.getZoomSpan() == span; }));
            }
        }
        const std::pair<double, double> viewBefore = chartView();
        const int steps = w.recordedChanges().size();
        for (QAction* a : w.getEditActions())
            if (QStringList({"Cut", "Copy", "Paste", "Insert Silence"}).contains(lvtest::MenuText(a)))
                ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();

        lvtest::MessageRecorder boxes;
        r.edit();
        ASSERT_TRUE(boxes.requests().empty()) << boxes.requests().front().title.toStdString();
        ASSERT_EQ(w.recordedChanges().size(), steps + 1);
        // (A highlight drawn with the mouse ends on a pixel.)
        const double pixel = 20.0 / w.getChart()->GetPlotRect().width();
        const double length = w.getEngine()->GetLengthSeconds();
        ASSERT_NEAR(length, r.length, 2 * pixel);
        // The chart, its view, the panel and the drawn sound: as the new song is.
        const auto expectNewSong = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_DOUBLE_EQ(w.getChart()->GetSongLength(), w.getEngine()->GetLengthSeconds());
            EXPECT_NEAR(chartView().first, r.view.first, 2 * pixel);
            EXPECT_NEAR(chartView().second, r.view.second < 0 ? length : r.view.second, 2 * pixel);
            EXPECT_EQ(lvwin::panelParam("time2").toString(), r.total ? QString(r.total) : MainWindow::formatTime(length));
            EXPECT_NEAR(panelRow("zoom", "max").toDouble(), length, 0.01);
            // (The panel's zoom slider shows the nearest of its 0.1 s steps.)
            EXPECT_NEAR(panelRow("zoom", "value").toDouble(), r.zoomAt > 0 ? kZoomed : length, 0.051);
            EXPECT_NEAR(w.getZoomSpan(), r.zoomAt > 0 ? kZoomed : -1.0, 1e-9);
            EXPECT_GT(soundingShare(r.sounding.first, r.sounding.second), 0.9);
            // The slider under the chart marks the part in view of the new
            // song (its band starts and ends on whole seconds).
            const double band = 1.0 + 2 * length / w.getPositionSlider()->width();
            EXPECT_NEAR(sliderMarkedPart().first, r.view.first, band);
            EXPECT_NEAR(sliderMarkedPart().second, r.view.second < 0 ? length : r.view.second, band);
            if (r.view.second < 0 && r.sounding.first > 0)
                EXPECT_LT(soundingShare(0, r.sounding.first), 0.1) << "the silence before the song";
            if (r.view.second < 0 && r.sounding.second < r.length)
                EXPECT_LT(soundingShare(r.sounding.second, length), 0.1) << "the silence after the song";
        };
        expectNewSong("after the edit");

        // Undo and redo keys reach the window through its panel.
        const QString after = w.getWorkFiles().GetWorkFilePath();
        lvwin::activateWindow();
        lvwin::typeKey(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(lvwin::waitFor([&] { return w.getWorkFiles().GetWorkFilePath() != after; }));
        {
            SCOPED_TRACE("after undo");
            EXPECT_NEAR(w.getEngine()->GetLengthSeconds(), 10.0, 1e-3);
            EXPECT_DOUBLE_EQ(w.getChart()->GetSongLength(), w.getEngine()->GetLengthSeconds());
            EXPECT_NEAR(chartView().first, viewBefore.first, 1e-3);
            EXPECT_NEAR(chartView().second, viewBefore.second, 1e-3);
            EXPECT_EQ(lvwin::panelParam("time2").toString(), "00:10.00");
            EXPECT_NEAR(panelRow("zoom", "max").toDouble(), 10.0, 0.01);
            EXPECT_NEAR(panelRow("zoom", "value").toDouble(), r.zoomAt > 0 ? kZoomed : 10.0, 0.051);
            EXPECT_NEAR(w.getZoomSpan(), r.zoomAt > 0 ? kZoomed : -1.0, 1e-9);
            EXPECT_GT(soundingShare(viewBefore.first, viewBefore.second), 0.9);
            EXPECT_EQ(firstLoop(), std::make_pair(8.0, 9.0));
        }
        lvwin::activateWindow();
        lvwin::typeKey(Qt::Key_Y, Qt::ControlModifier);
        ASSERT_TRUE(lvwin::waitFor([&] { return w.getWorkFiles().GetWorkFilePath() == after; }));
        expectNewSong("after redo");
        ASSERT_EQ(w.recordedChanges().size(), steps + 1);

        if (r.loop.first < 0) {
            EXPECT_EQ(w.getChart()->GetLoopCount(), 0);
            continue;
        }
        EXPECT_NEAR(firstLoop().first, r.loop.first, 2 * pixel);
        EXPECT_NEAR(firstLoop().second, r.loop.second, 2 * pixel);
        if (r.dragLoopEndTo > 0) {
            moveTo(at(r.loop.second, LoopBand));
            ASSERT_NE(w.getHoverItem(), nullptr) << "the loop's end under the mouse";
            drag(at(r.loop.second, LoopBand), at(r.dragLoopEndTo, LoopBand));
            EXPECT_NEAR(firstLoop().second, r.dragLoopEndTo, 2 * pixel);
        }
        if (r.clickAt > 0) {
            click(at(r.clickAt, BelowLoops));
            EXPECT_EQ(w.getCurrentLoop(), 0) << "the click took the loop";
            EXPECT_NEAR(w.playPositionSeconds(), r.clickAt, 2 * pixel);
        }
    }
}

// Where the play position is when an edit, an undo or a redo takes effect,
// as far as a test can know it: exactly while paused; while the song plays,
// from where the panel showed it just before the key to where it can have
// got to by the end of the command.
struct PositionWindow {
    double low = 0, high = 0;
};

// Runs act with the song playing (started with Space when it is not) or
// paused at where it stands.
PositionWindow whilePlaying(bool playing, const std::function<void()>& act)
{
    MainWindow& w = window();
    lvwin::activateWindow();
    if (!playing) {
        if (w.getEngine()->IsActive()) {
            lvwin::typeKey(Qt::Key_Space);
            EXPECT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsPaused(); }));
        }
        // A step on (Right), so that the position is not where the last
        // change was made.
        const double before = w.playPositionSeconds();
        lvwin::typeKey(Qt::Key_Right);
        EXPECT_TRUE(lvwin::waitFor([&] { return w.playPositionSeconds() > before + 0.05; }));
        const double p = w.playPositionSeconds();
        act();
        return {p, p};
    }
    if (!w.getEngine()->IsActive()) {
        const double from = w.playPositionSeconds();
        lvwin::typeKey(Qt::Key_Space);
        EXPECT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsPlaying(); }));
        // Play goes on from where the position stands, not from the start.
        EXPECT_GE(w.getEngine()->GetPositionSeconds(), from - 0.01);
    }
    // Heard a little further on, so that the song surely moves.
    const double started = w.playPositionSeconds();
    EXPECT_TRUE(lvwin::waitFor([&] { return w.playPositionSeconds() > started + 0.3; }));
    QElapsedTimer took;
    took.start();
    const double p = w.playPositionSeconds();
    act();
    return {p, p + took.elapsed() / 1000.0 + 0.25};
}

// An edit made while the song plays keeps the play position on the music it
// was on, as one made while paused does: moved by what the edit inserted or
// removed before it. Playback pauses for the edit and Play goes on from
// there; the undo and the redo move the position back and forth with the
// music, playing or not. A change without audio (a marker) keeps playing, and
// its undo and redo leave the position where it plays.
TEST_F(SongEditsTest, TheEditsKeepThePlayPositionPlayingOrNot)
{
    MainWindow& w = window();
    const QString song = lvwin::shared().dir + "/twenty seconds.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "20", "sine", "440", "vol", "0.5"}, 22050, 1));
    struct Row {
        const char* name;
        std::function<void()> prepare;  // before the edit, the song paused
        std::function<void()> edit;     // keys, with their dialog's answer
        double moved;                   // seconds the music after the edit's place moved
        bool audio = true;              // a change of the audio (it pauses playback)
    };
    const std::vector<Row> rows = {
        // A change without audio: undo and redo leave the position where it plays.
        {"a marker",
         {},
         [] {
             const int markers = window().getChart()->GetMarkerCount();
             lvwin::typeKey(Qt::Key_M);
             ASSERT_TRUE(lvwin::waitFor([&] { return window().getChart()->GetMarkerCount() == markers + 1; }));
         },
         0, false},
        {"insert 5 s of silence at the position", {},
         [] {
             answerInsertSilence("5", "rbCurPos");
             lvwin::typeKey(Qt::Key_S, Qt::ShiftModifier);
         },
         5},
        {"delete 1..3 s", [] { window().getChart()->SetSelectionWithChannel(1, 3, 3); },
         [] { lvwin::typeKey(Qt::Key_Delete); }, -2},
        {"paste 2 s at the beginning",
         [] {
             window().getChart()->SetSelectionWithChannel(1, 3, 3);
             lvwin::typeKey(Qt::Key_C, Qt::ControlModifier);
         },
         [] {
             whenDialog<CChannelEditDlg>([](CChannelEditDlg* d) {
                 clickRadio(d->findChild<QRadioButton*>("rbBeginning"));
                 QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
             });
             lvwin::typeKey(Qt::Key_V, Qt::ControlModifier);
         },
         2},
        {"change the volume of the whole song", [] { window().getChart()->SetSelection(-1, -1); },
         [] {
             whenDialog<CChangeVolumeDlg>([](CChangeVolumeDlg* d) {
                 d->slider()->setValue(500);
                 clickButton(d, "okButton");
             });
             lvwin::typeKey(Qt::Key_V, Qt::ShiftModifier);
         },
         0},
    };
    for (const Row& r : rows) {
        for (const bool playing : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (playing ? ", playing" : ", paused"));
            ASSERT_TRUE(w.openSongFile(song, false));
            ASSERT_TRUE(lvwin::waitForAnalyses());
            lvwin::settle();
            lvwin::activateWindow();
            lvchart::click(lvchart::at(6.0, lvchart::BelowLoops));
            ASSERT_NEAR(w.playPositionSeconds(), 6.0, 0.05);
            if (r.prepare) r.prepare();
            // Played for a moment either way: paused is paused after playing.
            whilePlaying(true, [] {});
            const int steps = w.recordedChanges().size();
            lvtest::MessageRecorder boxes;

            // The place after the command: paused there, shown in the panel.
            const auto expectAt = [&](const PositionWindow& at, double moved, const char* when) {
                SCOPED_TRACE(when);
                const bool plays = playing && !r.audio;
                EXPECT_EQ(w.getEngine()->IsActive(), plays);
                EXPECT_EQ(lvwin::panelParam("play").toInt(), plays ? 0 : 1) << "the panel offers Play or Pause";
                const double p = w.playPositionSeconds();
                EXPECT_GE(p, at.low + moved - 0.01);
                EXPECT_LE(p, at.high + moved + 0.01);
                // (The panel shows hundredths, the slider holds a little less.)
                double shown = 0;
                for (const QString& part : lvwin::panelParam("time1").toString().split(':'))
                    shown = shown * 60 + part.toDouble();
                EXPECT_NEAR(shown, p, 0.011);
                EXPECT_NEAR(w.getChart()->GetPlayPositionUnits() / PeaksPerSecond, p, 0.01);
            };
            const PositionWindow edited = whilePlaying(playing, r.edit);
            ASSERT_TRUE(boxes.requests().empty()) << boxes.requests().front().title.toStdString();
            ASSERT_EQ(w.recordedChanges().size(), steps + 1);
            expectAt(edited, r.moved, "after the edit");
            if (r.moved == 5) {
                // The silence lies where the position was; the position is
                // on the music that followed it.
                const Samples after = readSamples(w.getWorkFiles().GetWorkFilePath());
                size_t first = 0, end = 0;
                for (size_t i = 0; i < after.left.size() && end - first < 22050; ++i) {
                    if (after.left[i] != 0) first = i + 1;
                    end = i + 1;
                }
                while (end < after.left.size() && after.left[end] == 0) ++end;
                EXPECT_NEAR((end - first) / 22050.0, 5.0, 0.01);
                EXPECT_GE(w.playPositionSeconds(), end / 22050.0 - 0.01);
                EXPECT_LE(w.playPositionSeconds(), end / 22050.0 + (edited.high - edited.low) + 0.01);
            }

            const PositionWindow undone = whilePlaying(playing, [] { ASSERT_TRUE(lvwin::undoByKey()); });
            EXPECT_NEAR(w.getEngine()->GetLengthSeconds(), 20, 0.01);
            expectAt(undone, -r.moved, "after the undo");
            const PositionWindow redone = whilePlaying(playing, [] { ASSERT_TRUE(lvwin::redoByKey()); });
            EXPECT_NEAR(w.getEngine()->GetLengthSeconds(), 20 + r.moved, 0.01);
            expectAt(redone, r.moved, "after the redo");
        }
    }
}

}  // namespace
