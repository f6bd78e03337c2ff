// The detail editing window over the real main window: each edit applied in
// the window lands in the song sample for sample (the reverb: the audio
// around its area untouched) as one undo step of the song; undo and redo in the window take the song's step along; the song's
// own Undo restores the original file exactly. Chords, loops and markers
// follow a cut; copy, a hand-back that fails and closing the window without
// applying change nothing.
#include "../mainwindow/windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUndoStack>

#include "changereverbdlg.h"
#include "changevolumedlg.h"
#include "editingmanager.h"
#include "editingwindow.h"
#include "editingwindowform.h"
#include "looprecord.h"
#include "peakspersecond.h"
#include "projecthistory.h"
#include "rampsong.h"
#include "undoscope.h"
#include "wavectrl.h"

using lvwin::window;
using namespace rampsong;

namespace {

// The window's action menu in its order.
enum Item { CutItem, CopyItem, DeleteItem, SilenceItem, VolumeItem, FadeInItem, FadeOutItem, ReverbItem };

class DetailEditsTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::openWindow("detailedits", 1);
        // Chord recognition would add undo steps of its own after each edit.
        gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
        lvwin::window().loadSettings(false);
        ramp() = makeRamp(lvwin::shared().dir + "/ramp.wav", 2);
        monoRamp() = makeRamp(lvwin::shared().dir + "/monoramp.wav", 1);
    }
    static void TearDownTestSuite() { lvwin::closeWindow(); }
    static QString& ramp()
    {
        static QString path;
        return path;
    }
    static QString& monoRamp()
    {
        static QString path;
        return path;
    }

protected:
    void TearDown() override { detail.reset(); }

    // The ramp opened with markers at 0.1 and 0.8 s and a highlight.
    static void openRamp(int channel, bool mono = false)
    {
        MainWindow& w = window();
        ASSERT_TRUE(w.openSongFile(mono ? monoRamp() : ramp(), false));
        ASSERT_TRUE(lvwin::waitForAnalyses());
        w.getChart()->AddMarker("m", 0.1, false);
        w.getChart()->AddMarker("m", 0.8, false);
        w.getChart()->SetSelectionWithChannel(kStart, kEnd, channel);
    }
    // The detail window over the main window, shown and ready.
    void openDetail()
    {
        detail = std::make_unique<EditingWindow>(&window(), &window());
        detail->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(detail.get()));
        for (int i = 0; i < 200 && detail->statusText() != "Ready"; ++i) lvwin::pump(10);
        ASSERT_EQ(detail->statusText(), "Ready");
        ASSERT_NE(detail->getPlayer(), nullptr);
    }
    void apply() { QTest::mouseClick(detail->form()->btnApplyEdit, Qt::LeftButton); }
    void undoInDetail() { QTest::mouseClick(detail->form()->btnUndo, Qt::LeftButton); }
    void redoInDetail() { QTest::mouseClick(detail->form()->btnRedo, Qt::LeftButton); }
    QUndoStack* detailStack() const { return detail->getUndoStack(); }
    static QString workFile() { return window().getWorkFiles().GetWorkFilePath(); }
    // The song's steps that undo can take back.
    static int steps() { return window().undoHistory().undoableCount(); }
    // The files of the detail window beside the song's working file.
    static QStringList detailFiles(const QString& base)
    {
        const QFileInfo b(base);
        return QDir(b.absolutePath()).entryList({b.completeBaseName() + "-??????.wav"}, QDir::Files, QDir::Name);
    }

    std::unique_ptr<EditingWindow> detail;
};

void expectSamples(const Samples& got, const Samples& want, const char* what)
{
    ASSERT_EQ(got.left.size(), want.left.size()) << what;
    ASSERT_EQ(got.right.size(), want.right.size()) << what;
    for (size_t i = 0; i < want.left.size(); ++i) {
        ASSERT_NEAR(got.left[i], want.left[i], 1) << what << " left frame " << i;
        ASSERT_NEAR(got.right[i], want.right[i], 1) << what << " right frame " << i;
    }
}

// The frames outside the highlight as wanted, and the highlight changed.
void expectOutsideOnly(const Samples& got, const Samples& want, const char* what)
{
    ASSERT_EQ(got.left.size(), want.left.size()) << what;
    ASSERT_EQ(got.right.size(), want.right.size()) << what;
    bool changed = false;
    for (const auto& [g, w] : {std::pair(&got.left, &want.left), std::pair(&got.right, &want.right)}) {
        for (size_t i = 0; i < w->size(); ++i) {
            if (int(i) >= kFirst && int(i) < kLast) changed = changed || (*g)[i] != (*w)[i];
            else ASSERT_EQ((*g)[i], (*w)[i]) << what << " frame " << i;
        }
    }
    EXPECT_TRUE(changed) << what << ": the highlight did not change";
}

// Answers the reverb dialog with a 500 ms reverb at full mix.
void answerReverb()
{
    whenDialog<ChangeReverbDlg>([](ChangeReverbDlg* d) {
        const Ui_ChangeReverbDlg& f = d->form();
        if (!f.chkReverbTime->isChecked()) f.chkReverbTime->click();
        f.timeSpinBox->setValue(500.0);
        if (!f.chkReverbMix->isChecked()) f.chkReverbMix->click();
        f.mixSpinBox->setValue(0.0);
        f.okButton->click();
    });
}

// Each edit of the action menu on the highlight 0.2..0.5 s: the song gets
// the result as one step, the window's undo and redo move the song between
// the two files, and the song's Undo after the window closed restores the
// original samples exactly.
TEST_F(DetailEditsTest, EachEditIsOneStepOfTheSongAndUndoesInBothWindows)
{
    struct Row {
        const char* name;
        int channel;
        Item item;
        std::function<void()> answer;
        std::function<void(Samples&)> expected;
        std::vector<double> markers;
        // The edit's samples inside the highlight are not predicted: only
        // the frames around it are compared, and the highlight must change.
        bool outsideOnly = false;
        bool mono = false;
    };
    auto both = [](std::function<void(std::vector<int>&)> f) { return [f](Samples& s) { f(s.left); f(s.right); }; };
    auto zero = [](std::vector<int>& v) { scaled(v, 0.0, kFirst, kLast); };
    // A linear fade over first..last - 1 that steps once per faded sample
    // (both channels interleaved when both are faded).
    auto fade = [](bool in, int channel) {
        return [in, channel](Samples& s) {
            const int n = kLast - kFirst, per = channel == 3 ? 2 : 1;
            for (int c = 1; c <= 2; ++c) {
                if (channel != 3 && channel != c) continue;
                std::vector<int>& v = c == 1 ? s.left : s.right;
                for (int i = 0; i < n; ++i) {
                    const double k = per * i + (per == 2 && c == 2 ? 1 : 0);
                    const double level = in ? k / (n * per) : 1.0 - k / (n * per);
                    v[size_t(kFirst + i)] = int(std::round(v[size_t(kFirst + i)] * level));
                }
            }
        };
    };
    const std::vector<Row> rows = {
        {"cut both channels", 3, CutItem, {}, both([](std::vector<int>& v) { v = removed(v, false); }), {0.1, 0.5}},
        {"delete the left channel", 1, DeleteItem, {}, [](Samples& s) { s.left = removed(s.left, true); },
         {0.1, 0.8}},
        {"silence both channels", 3, SilenceItem, {}, both(zero), {0.1, 0.8}},
        {"silence the right channel", 2, SilenceItem, {}, [zero](Samples& s) { zero(s.right); }, {0.1, 0.8}},
        {"fade in both channels", 3, FadeInItem, {}, fade(true, 3), {0.1, 0.8}},
        {"fade out the left channel", 1, FadeOutItem, {}, fade(false, 1), {0.1, 0.8}},
        {"volume 50 % of the right channel", 2, VolumeItem,
         [] {
             whenDialog<CChangeVolumeDlg>([](CChangeVolumeDlg* d) {
                 d->slider()->setValue(500);
                 clickButton(d, "okButton");
             });
         },
         [](Samples& s) { scaled(s.right, 0.5, kFirst, kLast); }, {0.1, 0.8}},
        // The stereo ramp's channels cancel in the reverb's input: a mono ramp.
        {"reverb", 3, ReverbItem, answerReverb, [](Samples&) {}, {0.1, 0.8}, true, true},
    };
    MainWindow& w = window();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        openRamp(r.channel, r.mono);
        const QString before = workFile();
        const Samples original = readSamples(before);
        Samples want = original;
        r.expected(want);
        const int songSteps = steps();
        w.changePlayPosition(0.4);
        openDetail();
        lvtest::MessageRecorder boxes;
        if (r.answer) r.answer();
        detail->getActions()[r.item]->trigger();
        ASSERT_TRUE(detail->getActions()[r.item]->isChecked());
        apply();
        EXPECT_TRUE(boxes.requests().empty()) << boxes.requests().front().text.toStdString();

        const QString after = workFile();
        ASSERT_NE(after, before);
        const auto expect = r.outsideOnly ? expectOutsideOnly : expectSamples;
        expect(readSamples(after), want, "the song");
        expect(readSamples(detail->getManager()->currentFilePath()), want, "the window");
        EXPECT_EQ(steps(), songSteps + 1);
        ASSERT_EQ(detailStack()->count(), 1);
        EXPECT_EQ(detailStack()->command(0)->text(), "Apply Command");
        EXPECT_EQ(w.getEngine()->GetLengthFrames(), quint64(want.left.size()));
        EXPECT_NEAR(detail->getSongLength(), double(want.left.size()) / kRate, 1e-3);
        expectChartFollowsTheSong("after the apply");
        // A cut or delete clears the highlight; from both channels it takes
        // the position inside the range to the range's start. Every other
        // edit keeps both.
        const bool removes = r.item == CutItem || r.item == DeleteItem;
        EXPECT_NEAR(w.playPositionSeconds(), removes && r.channel == 3 ? kStart : 0.4, 0.01);
        double a = -1, b = -1;
        int channel = 0;
        EXPECT_EQ(w.getChart()->GetSelection(&a, &b, &channel), !removes);
        if (!removes) EXPECT_EQ(channel, r.channel);
        const std::vector<double> cutMarkers = markers();
        ASSERT_EQ(cutMarkers.size(), r.markers.size());
        for (size_t i = 0; i < r.markers.size(); ++i) EXPECT_NEAR(cutMarkers[i], r.markers[i], 1e-3);

        undoInDetail();
        EXPECT_EQ(workFile(), before);
        EXPECT_EQ(readSamples(workFile()), original);
        EXPECT_EQ(detail->getManager()->currentFilePath(), before);
        EXPECT_NEAR(detail->getSongLength(), double(kFrames) / kRate, 1e-3);
        expectChartFollowsTheSong("after undo in the window");
        redoInDetail();
        EXPECT_EQ(workFile(), after);
        expectChartFollowsTheSong("after redo in the window");
        EXPECT_TRUE(detail->isPreviewValid()) << "the player holds the applied result";
        EXPECT_TRUE(boxes.requests().empty());

        detail.reset();
        ASSERT_TRUE(w.processUndo(true));
        EXPECT_EQ(workFile(), before);
        EXPECT_EQ(readSamples(workFile()), original);
        EXPECT_EQ(markers(), (std::vector<double>{0.1, 0.8}));
    }
}

// A cut of 10..12 s of a 30 s song with chords, a loop and a marker: the
// song's newest file is 28 s long, what lay after 12 s moved 2 s earlier,
// one step; undo in the window brings the 30 s back with everything.
TEST_F(DetailEditsTest, CutMovesChordsLoopsAndMarkers)
{
    MainWindow& w = window();
    const QString song = lvwin::shared().dir + "/thirty.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "30", "sine", "300", "sine", "500"}, 22050, 2));
    ASSERT_TRUE(w.openSongFile(song, false));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    const QString chordsBefore = "Am@0 G@8 Em@11 D@15";
    QList<ChordEntry> chords = {ChordEntry(0, "Am"), ChordEntry(8, "G"), ChordEntry(11, "Em"), ChordEntry(15, "D")};
    LoopRecord loop;
    loop.start = 14;
    loop.end = 16;
    loop.tempo = 10000;
    w.getChart()->AddLoopRecord(loop, false);
    w.getChart()->AddMarker("m", 20, false);
    ASSERT_TRUE(openWithChords(w, song, chords, lvwin::shared().dir + "/thirty.lvp"));
    ASSERT_EQ(chordText(w.getChordList()), chordsBefore);
    w.getChart()->SetSelectionWithChannel(10, 12, 3);
    const QString before = workFile();
    const int songSteps = steps();

    openDetail();
    detail->getActions()[CutItem]->trigger();
    apply();
    EXPECT_NEAR(w.getEngine()->GetLengthSeconds(), 28.0, 1e-3);
    EXPECT_EQ(steps(), songSteps + 1);
    EXPECT_EQ(chordText(w.getChordList()), "Am@0 G@8 Em@10 D@13");
    EXPECT_EQ(chordText(w.getChart()->GetChordList()->mid(0)), "Am@0 G@8 Em@10 D@13");
    ASSERT_NE(w.getChart()->GetLoop(0), nullptr);
    EXPECT_NEAR(w.getChart()->GetLoop(0)->start, 12, 1e-3);
    EXPECT_NEAR(w.getChart()->GetLoop(0)->end, 14, 1e-3);
    EXPECT_NEAR(markers().at(0), 18, 1e-3);
    const SGraphAreas* a = detail->getGraph()->areas();
    EXPECT_NEAR(a->editStart / PeaksPerSecond, 10, 1e-6);
    EXPECT_NEAR(a->editEnd / PeaksPerSecond, 10, 1e-6) << "the edit area collapses to its start";
    EXPECT_EQ(chordText(detail->getManager()->chordList()), "Am@0 G@8 Em@10 D@13");
    EXPECT_EQ(QApplication::clipboard()->text(),
              "LV3Copy: " + EditingManager::ClipboardFileName(before, false));
    EXPECT_NEAR(readSamples(EditingManager::ClipboardFileName(before, false)).left.size() / double(22050), 2.0,
                1e-3);

    // Apply again on the collapsed edit area: nothing to cut, nothing recorded.
    {
        lvtest::MessageRecorder boxes;
        apply();
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(steps(), songSteps + 1);
        EXPECT_EQ(detailStack()->count(), 1);
    }

    undoInDetail();
    EXPECT_EQ(workFile(), before);
    EXPECT_NEAR(w.getEngine()->GetLengthSeconds(), 30.0, 1e-3);
    EXPECT_EQ(chordText(w.getChordList()), chordsBefore);
    EXPECT_NEAR(w.getChart()->GetLoop(0)->start, 14, 1e-3);
    EXPECT_NEAR(markers().at(0), 20, 1e-3);
    EXPECT_NEAR(a->editEnd / PeaksPerSecond, 12, 1e-6) << "the edit area regains its 2 s";
}

// The fade area with Silence: three files written, the two intermediate
// ones deleted at once, one entry in each window.
TEST_F(DetailEditsTest, FadeAreaAndSilenceAreOneStep)
{
    openRamp(3);
    const QString before = workFile();
    const Samples original = readSamples(before);
    const int songSteps = steps();
    openDetail();
    detail->seekTo(0.1, 1);
    detail->getGraph()->addFadeArea();
    const SGraphAreas a = *detail->getGraph()->areas();
    ASSERT_TRUE(a.fadeAreaOn);
    ASSERT_LT(a.fadeOutPoint, a.editStart);
    ASSERT_GT(a.fadeInPoint, a.editEnd);
    const int entries = detailStack()->count();
    detail->getActions()[SilenceItem]->trigger();
    apply();
    EXPECT_EQ(steps(), songSteps + 1);
    EXPECT_EQ(detailStack()->count(), entries + 1);
    EXPECT_EQ(detailFiles(before), QStringList{QFileInfo(detail->getManager()->currentFilePath()).fileName()});

    const Samples got = readSamples(workFile());
    const int fadeFrom = int(a.fadeOutPoint / PeaksPerSecond * kRate);
    const int fadeTo = int(a.fadeInPoint / PeaksPerSecond * kRate);
    for (size_t i = 0; i < got.left.size(); ++i) {
        const int f = int(i);
        if (f >= kFirst && f < kLast) ASSERT_EQ(got.left[i], 0) << f;
        else if (f < fadeFrom || f > fadeTo) ASSERT_EQ(got.left[i], original.left[i]) << f;
        else ASSERT_LE(std::abs(got.left[i]), std::abs(original.left[i])) << f;
    }
    EXPECT_LT(std::abs(got.left[size_t(kFirst - 2)]), std::abs(original.left[size_t(kFirst - 2)]) / 10 + 2)
        << "faded out just before the edit area";
}

// Copy puts the edit area in the window's clipboard file and names it on
// the clipboard; neither window records anything and the song stays.
TEST_F(DetailEditsTest, CopyFillsTheClipboardOnly)
{
    openRamp(1);
    const QString before = workFile();
    const Samples original = readSamples(before);
    const int songSteps = steps();
    openDetail();
    detail->getActions()[CopyItem]->trigger();
    apply();
    const QString clip = EditingManager::ClipboardFileName(before, false);
    EXPECT_EQ(QApplication::clipboard()->text(), "LV3Copy: " + clip);
    const Samples copied = readSamples(clip);
    EXPECT_TRUE(copied.right.empty()) << "the left channel alone is a mono file";
    EXPECT_EQ(copied.left, std::vector<int>(original.left.begin() + kFirst, original.left.begin() + kLast));
    EXPECT_EQ(steps(), songSteps);
    EXPECT_EQ(detailStack()->count(), 0);
    EXPECT_EQ(workFile(), before);
}

// A hand-back that cannot make the song's next working file: one box, and
// both windows as they were (file, chords, entries); the window's result
// file is gone. Closing the window without applying changes nothing either.
TEST_F(DetailEditsTest, AFailedHandBackOrClosingChangesNothing)
{
    MainWindow& w = window();
    openRamp(3);
    const QString before = workFile();
    const Samples original = readSamples(before);
    const int songSteps = steps();
    openDetail();
    detail->getActions()[SilenceItem]->trigger();
    const CWorkFileVersions& v = w.getWorkFiles().GetVersions();
    const QString blocked = v.FilePath(v.GetHighest() + 1);
    ASSERT_TRUE(QDir().mkpath(blocked + "/in the way"));
    {
        lvtest::MessageRecorder boxes;
        apply();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].title, "Copy File Error");
        EXPECT_TRUE(boxes.requests()[0].text.startsWith("Was not able to copy file:"));
    }
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    EXPECT_EQ(workFile(), before);
    EXPECT_EQ(steps(), songSteps);
    EXPECT_EQ(detailStack()->count(), 0);
    EXPECT_EQ(detail->getManager()->currentFilePath(), before);
    EXPECT_TRUE(detailFiles(before).isEmpty());
    EXPECT_EQ(readSamples(before), original);

    // The same apply once the way is free goes through.
    apply();
    EXPECT_EQ(steps(), songSteps + 1);
    EXPECT_EQ(detailStack()->count(), 1);
    ASSERT_TRUE(w.processUndo(true));

    // The reverb dialog cancelled, or accepted with no parameter checked:
    // the item stays unchecked and the chosen action stays.
    openDetail();
    detail->getActions()[SilenceItem]->trigger();
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "nothing checked");
        whenDialog<ChangeReverbDlg>([cancel](ChangeReverbDlg* d) {
            const Ui_ChangeReverbDlg& f = d->form();
            for (QCheckBox* c : {f.chkInputGain, f.chkReverbMix, f.chkReverbTime, f.chkRatio})
                if (c->isChecked()) c->click();
            (cancel ? f.cancelButton : f.okButton)->click();
        });
        detail->getActions()[ReverbItem]->trigger();
        EXPECT_FALSE(detail->getActions()[ReverbItem]->isChecked());
        EXPECT_TRUE(detail->getActions()[SilenceItem]->isChecked());
        EXPECT_EQ(detail->currentAction(), 4);
    }
    EXPECT_EQ(detailStack()->count(), 0);
    EXPECT_EQ(workFile(), before);

    // Chosen, previewed and closed without Apply.
    openDetail();
    detail->getActions()[FadeOutItem]->trigger();
    detail->seekTo(0.3, 1);
    QTest::mouseClick(detail->form()->btnPlay, Qt::LeftButton);
    EXPECT_TRUE(detail->isPreviewValid());
    EXPECT_NE(detail->getManager()->previewFilePath(), before) << "the fade rendered a preview";
    QTest::mouseClick(detail->form()->btnPlay, Qt::LeftButton);
    QTest::mouseClick(detail->form()->btnClose, Qt::LeftButton);
    detail.reset();
    EXPECT_EQ(workFile(), before);
    EXPECT_EQ(steps(), songSteps);
    EXPECT_EQ(readSamples(workFile()), original);
}

// Ten applies (two of them undone and replaced), then the window closes: of
// the window's own work files nothing is left, and of the song's only those
// its undo history switches between; closing the song leaves nothing.
TEST_F(DetailEditsTest, AppliedEditsLeaveOnlyWhatTheUndoHistoryNeeds)
{
    MainWindow& w = window();
    openRamp(3);
    const QString before = workFile();
    const QDir temp = QFileInfo(before).dir();
    const QStringList filesBefore = temp.entryList(QDir::Files);
    openDetail();
    const Item items[] = {SilenceItem, FadeInItem, FadeOutItem};
    for (int i = 0; i < 10; ++i) {
        if (i == 5) {
            undoInDetail();
            undoInDetail();
        }
        detail->getActions()[items[i % 3]]->trigger();
        apply();
    }
    EXPECT_EQ(detailStack()->count(), 8);
    QTest::mouseClick(detail->form()->btnClose, Qt::LeftButton);
    detail.reset();

    EXPECT_TRUE(detailFiles(before).isEmpty()) << detailFiles(before).join(", ").toStdString();
    const QSet<QString> named = w.undoHistory().namedAudioFiles();
    QStringList added;
    for (const QString& name : temp.entryList(QDir::Files))
        if (!filesBefore.contains(name)) added << name;
    for (const QString& name : added)
        EXPECT_TRUE(named.contains(temp.filePath(name))) << name.toStdString() << " is named by no undo step";
    EXPECT_EQ(added.size(), 8) << added.join(", ").toStdString();

    w.markClean();  // closing asks nothing
    w.onMenu_closeFile();
    ASSERT_FALSE(w.getEngine()->IsOpen());
    QStringList left;
    for (const QString& name : temp.entryList(QDir::Files))
        if (!filesBefore.contains(name) || name == QFileInfo(before).fileName()) left << name;
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// The window's undo takes along only the song's step it was paired with: a
// step the song recorded in between stays.
TEST_F(DetailEditsTest, UndoFollowsThePairedStepOnly)
{
    MainWindow& w = window();
    openRamp(3);
    openDetail();
    detail->getActions()[SilenceItem]->trigger();
    apply();
    const QString after = workFile();
    {
        CUndoScope change(w.undoHistory());
        w.getChart()->AddMarker("later", 0.9, false);
        change.commit();
    }
    const int songSteps = steps();
    undoInDetail();
    EXPECT_EQ(workFile(), after);
    EXPECT_EQ(markers().size(), 3u);
    EXPECT_EQ(steps(), songSteps);
    EXPECT_TRUE(w.undoHistory().canUndo());
    EXPECT_FALSE(w.undoHistory().canRedo()) << "nothing of the song was undone";
}

}  // namespace
