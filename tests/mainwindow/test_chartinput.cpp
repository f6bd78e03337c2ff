// Mouse input on the real window's chart: markers, loops, selections, drags of
// loop edges and of the view, the wheel, the loop and marker dialogs and the
// loop and marker commands. Events go where the windowing system would send
// them: to the chart, or to the main window while it holds the mouse grab.
#include "chartmouse.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "editingwindow.h"
#include "editloopdlg.h"
#include "editmarkerdlg.h"
#include "peakspersecond.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "waveaxis.h"
#include "wavectrl.h"
#include "menutext.h"

using lvwin::window;

namespace {

using namespace lvchart;

// Fixture for chart mouse tests: every test of the suite shares one window, and SetUp puts it back
// to a known start so each test's positions and step counts begin from the same place: playback
// stopped, no loops or markers, no highlight, page mode, zoom reset and the play position at 0.
class ChartInputTest : public ::testing::Test {
public:
    // Runs once before the first test of the suite. The chord flag is set before the window opens,
    // so it already holds for the song the window loads.
    static void SetUpTestSuite()
    {
        // The tests count undo steps: a chord recognition finishing in the
        // middle of one would add its own.
        lvwin::shared().chordDetection = false;
        lvwin::openWindow("ch\xc3\xa4rt", 30);
    }
    // Runs once after the last test, so the window lives across all tests; any test that closes it
    // has to run last.
    static void TearDownTestSuite() { lvwin::closeWindow(); }

protected:
    void SetUp() override
    {
        // A test that failed halfway may leave a drag, a loop in making or playback behind; the
        // steps below clear that before the next test starts.
        MainWindow& w = window();
        ASSERT_TRUE(w.getEngine()->IsOpen());
        // The helpers turn seconds into pixels across the plot, so a chart narrower than this
        // would make nearby times land on the same pixel and the 2-pixel tolerances would be
        // meaningless.
        ASSERT_GT(chart()->width(), 300) << "the panel placed the chart";
        w.clickedInStopButton();
        chart()->ClearLoops(true);
        chart()->ClearMarkers(true);
        w.clearHighlight();
        w.toggleFloatSwitch(false);  // page mode
        // With the zoom reset in page mode the whole song fits the plot, which is what
        // secondsPerPixel below relies on.
        w.newValueInQML("zoom", "reset", QVariant());
        w.changePlayPosition(0.0);
        // Lets queued layout and repaint events run so the plot rect and axis reflect the reset
        // before a test computes screen positions.
        lvwin::settle();
    }

    // Song length over plot width in pixels. For example, a 30 s song over a 600-px plot gives
    // 0.05 s per pixel, so the "2 * secondsPerPixel()" tolerances allow 0.1 s. It holds only while
    // the whole song is in view.
    static double secondsPerPixel() { return window().getSongLength() / chart()->GetPlotRect().width(); }

    // Adds a loop straight to the chart store, bypassing the mouse, and returns the index the
    // store gave it; tests assert 0 for the first loop and 1 for the second to confirm the order.
    static int addLoop(double start, double end)
    {
        LoopRecord r;
        r.start = start;
        r.end = end;
        r.tempo = 10000;
        return chart()->AddLoopRecord(r, true);
    }

    // The number of project changes the window recorded; tests take it before an action and
    // compare after it to count undo steps.
    static int steps() { return window().recordedChanges().size(); }
    // A key typed into the window as a person types it: the window active, its panel holding the focus.
    static void typeKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        MainWindow& w = window();
        // Without an active window the key click would not reach the main window's handlers.
        lvwin::activateWindow();
        QTest::keyClick(&w, key, mods);
    }
    // Axis 1 maps screen x to values (see ScreenToValue in CtrlDragMovesTheView), so its minimum
    // is the left edge of the view, in the chart's units rather than seconds.
    static double viewMin() { return chart()->GetAxis(1)->GetMin(); }
    static double sliderSeconds()
    {
        MainWindow& w = window();
        // The slider value is multiplied by 100 and passed as a byte count to BytesToSeconds, so
        // the slider counts hundreds of bytes and this gives its position in seconds.
        return w.getEngine()->BytesToSeconds(qint64(w.getPositionSlider()->value() * 100));
    }
};

}  // namespace

TEST_F(ChartInputTest, ClickInTheMarkerBandMakesAMarker)
{
    const int before = steps();
    // at() turns a time and a chart band into a point in the chart; in the marker band a press and
    // release at the same point count as a click.
    const QPoint p = at(5.0, MarkerBand);
    press(p);
    release(p);
    ASSERT_EQ(chart()->GetMarkerCount(), 1);
    EXPECT_NEAR(chart()->GetMarkerPosition(0), 5.0, 2 * secondsPerPixel());
    ASSERT_EQ(steps(), before + 1);
    // The before text has no marker line and the after text has one, so the recorded step really
    // holds the new marker.
    EXPECT_FALSE(window().recordedChanges().last().beforeText.contains("marker "));
    EXPECT_TRUE(window().recordedChanges().last().afterText.contains("marker "));
    // After the release no widget may still hold the mouse grab, or later events would go to the
    // grabber instead of the chart.
    EXPECT_EQ(window().getMouseGrabber(), nullptr);
}

TEST_F(ChartInputTest, ClickThenRightClickFiveSecondsLaterMakesALoop)
{
    const int before = steps();
    // The left click in the wave starts a loop; it shows in the chart already but is not yet
    // recorded.
    press(at(10.0, Wave));
    release(at(10.0, Wave));
    ASSERT_EQ(chart()->GetLoopCount(), 1) << "a plain click sets a loop start";
    EXPECT_EQ(steps(), before) << "a loop in making is no change yet";
    press(at(15.0, Wave), Qt::RightButton);
    release(at(15.0, Wave), Qt::RightButton);
    ASSERT_EQ(chart()->GetLoopCount(), 1);
    const LoopRecord* loop = chart()->GetLoop(0);
    EXPECT_NEAR(loop->start, 10.0, 2 * secondsPerPixel());
    EXPECT_NEAR(loop->end, 15.0, 2 * secondsPerPixel());
    // These are the values the test expects on a loop made by mouse: a count of -1 and
    // trainerBypass on.
    EXPECT_EQ(loop->count, -1);
    EXPECT_TRUE(loop->trainerBypass);
    EXPECT_EQ(steps(), before + 1) << "the whole loop is one step";
    EXPECT_EQ(window().getCurrentLoop(), 0);
}

// A plain click leaves a loop in making that shows as such and is no change
// of the project; undo, Esc or a second plain click take it away again, each
// as a person reaches them, and undo says nothing about it.
TEST_F(ChartInputTest, ALoopInMakingGoesWithUndoEscOrASecondClick)
{
    MainWindow& w = window();
    const QString hint = " - right-click sets the end, Esc drops it";
    QObject* panel = w.getQmlHost()->rootObject;
    // Each row is one way a person drops a loop in making; all four rows run against the same
    // marker made before the loop.
    struct Row {
        const char* how;
        std::function<void()> drop;
    } rows[] = {
        {"Ctrl+Z", [&] { typeKey(Qt::Key_Z, Qt::ControlModifier); }},
        {"Undo button",
         [&] { QMetaObject::invokeMethod(panel, "emitElementClicked", Q_ARG(QVariant, "button_undo")); }},
        {"Esc", [&] { typeKey(Qt::Key_Escape); }},
        {"second plain click",
         [&] {
             press(at(12.0, Wave));
             release(at(12.0, Wave));
         }},
    };
    // A change of the user's before the loop: undo takes the loop in making
    // first, the change after it.
    typeKey(Qt::Key_M);
    // The key goes through the event loop, so the marker may appear a little later; waitFor polls
    // until it does.
    ASSERT_TRUE(lvwin::waitFor([] { return chart()->GetMarkerCount() == 1; }));
    // The undoable count taken after the marker step; each row must leave it as it is, because the
    // loop in making is not a step.
    const int undoable = w.undoHistory().undoableCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        // Records the message requests made during this row only; an undo that found no step would
        // show up here.
        lvtest::MessageRecorder messages;
        press(at(10.0, Wave));
        release(at(10.0, Wave));
        // Each row starts from no loops, because the row before dropped its loop, so the new one
        // is at index 0.
        ASSERT_EQ(chart()->GetLoopCount(), 1);
        EXPECT_TRUE(w.isLoopInMaking());
        EXPECT_EQ(w.undoHistory().undoableCount(), undoable) << "no change yet";
        EXPECT_FALSE(w.getProjectData().contains("loop \"")) << "nor a line of the project";
        // The band names what the loop waits for.
        const ChartOverlayLayout& layout = chart()->GetOverlayLayout();
        ASSERT_EQ(layout.loopItems.size(), 1);
        EXPECT_TRUE(layout.loopItems[0].label.endsWith(hint)) << layout.loopItems[0].label.toStdString();
        // For the "second plain click" row the click at 12 s falls inside no finished loop, and
        // the test expects it to drop the pending one rather than start another.
        row.drop();
        EXPECT_TRUE(lvwin::waitFor([] { return chart()->GetLoopCount() == 0; }));
        EXPECT_FALSE(w.isLoopInMaking());
        EXPECT_EQ(chart()->GetMarkerCount(), 1) << "the change before it stays";
        EXPECT_TRUE(messages.requests().empty()) << "no \"Nothing to Undo.\"";
    }
    // With no loop pending the next Ctrl+Z reaches the real undo history and removes the marker.
    typeKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(lvwin::waitFor([] { return chart()->GetMarkerCount() == 0; })) << "the next undo takes the marker";
    typeKey(Qt::Key_Y, Qt::ControlModifier);  // no step left to redo for the tests after this one
    EXPECT_TRUE(lvwin::waitFor([] { return chart()->GetMarkerCount() == 1; }));
}

TEST_F(ChartInputTest, SmallWobbleMakesNothingAndADragInTheTopThirdSelectsChannelOne)
{
    const QPoint p = at(20.0, WaveTop);
    press(p);
    // A move of 2 px with the button held, then a release there: too far to count as a click and
    // too short to count as a drag.
    moveTo(p + QPoint(2, 0), Qt::LeftButton);
    release(p + QPoint(2, 0));
    EXPECT_EQ(chart()->GetLoopCount(), 0) << "a 2-px wobble is neither click nor drag";

    press(p);
    // The first move passes the drag threshold; the second sets where the selection ends. WaveTop
    // puts the press in the top third of the wave, which selects channel 1.
    moveTo(at(20.5, WaveTop), Qt::LeftButton);
    moveTo(at(22.0, WaveTop), Qt::LeftButton);
    release(at(22.0, WaveTop));
    double s = 0, e = 0;
    int channel = 0;
    chart()->GetSelection(&s, &e, &channel);
    EXPECT_EQ(channel, 1);
    EXPECT_NEAR(s, 20.0, 2 * secondsPerPixel());
    EXPECT_NEAR(e, 22.0, 2 * secondsPerPixel());
    EXPECT_EQ(chart()->GetLoopCount(), 0) << "a drag sets no loop start";
}

TEST_F(ChartInputTest, DraggingASelectionEdgeAcrossTheOtherSwapsThemAndArrowsMoveTheHoveredEdge)
{
    MainWindow& w = window();
    chart()->SetSelectionWithChannel(20.0, 22.0, 3);
    chart()->RefreshCtrl(true);
    // Hovering first lets the window find the edge under the mouse; the press then starts dragging
    // that edge and does not start a new selection.
    moveTo(at(22.0, Wave));
    ASSERT_NE(w.getHoverItem(), nullptr);
    // In these tests hover type 2 is a selection edge, type 1 a loop edge and type 0 a marker;
    // edge 1 is the end edge.
    ASSERT_EQ(w.getHoverItem()->type, 2);
    ASSERT_EQ(w.getHoverItem()->edge, 1);
    press(at(22.0, Wave));
    // Dragging the end edge from 22 to 18 moves it past the fixed start at 20. The edges swap, and
    // the move to 19 then moves the new start, leaving 19 to 20.
    moveTo(at(18.0, Wave), Qt::LeftButton);
    moveTo(at(19.0, Wave), Qt::LeftButton);
    release(at(19.0, Wave));
    double s = 0, e = 0;
    int channel = 0;
    chart()->GetSelection(&s, &e, &channel);
    EXPECT_NEAR(s, 19.0, 2 * secondsPerPixel()) << "the drag goes on with the start edge";
    EXPECT_NEAR(e, 20.0, 2 * secondsPerPixel());

    // The arrow keys move the hovered edge, not the play position.
    moveTo(at(e, Wave));
    ASSERT_NE(w.getHoverItem(), nullptr);
    ASSERT_EQ(w.getHoverItem()->type, 2);
    const double position = sliderSeconds();
    // Right for an end edge and Left for a start edge both make the selection longer, so either
    // way its length grows by 0.1 s and the play position does not move.
    w.keyPressedInQML(true, w.getHoverItem()->edge == 1 ? Qt::Key_Right : Qt::Key_Left, 0);
    double s2 = 0, e2 = 0;
    chart()->GetSelection(&s2, &e2, &channel);
    EXPECT_NEAR((e2 - s2) - (e - s), 0.1, 1e-9);
    EXPECT_EQ(sliderSeconds(), position);
}

TEST_F(ChartInputTest, DraggingALoopEdgePastTheEndStopsJustBeforeItAndRecordsOneStepAtTheEnd)
{
    ASSERT_EQ(addLoop(10.0, 15.0), 0);
    const int before = steps();
    moveTo(at(15.0, LoopBand));
    ASSERT_NE(window().getHoverItem(), nullptr);
    EXPECT_EQ(window().getHoverItem()->type, 1);
    EXPECT_EQ(window().getHoverItem()->edge, 1);
    press(at(15.0, LoopBand));
    moveTo(at(20.0, LoopBand), Qt::LeftButton);
    EXPECT_EQ(steps(), before) << "nothing recorded while dragging";
    // A point 40 px beyond the plot's right edge, in the loop band's row, so the drag goes past
    // the song's end.
    const QPoint beyond(chart()->GetPlotRect().right() + 40, at(0, LoopBand).y());
    moveTo(beyond, Qt::LeftButton);
    release(beyond);
    // The end is clamped just short of the song's end: a 30 s song gives 29.99, which is what the
    // after text of the step shows.
    EXPECT_DOUBLE_EQ(chart()->GetLoop(0)->end, window().getSongLength() - 0.01);
    ASSERT_EQ(steps(), before + 1);
    const ProjectChange change = window().recordedChanges().last();
    // The before text keeps the loop as it was before the drag, 10 to 15, so undo restores the
    // state from before the press, not a point during the drag.
    EXPECT_TRUE(change.beforeText.contains(" 10.000000 15.000000 ")) << change.beforeText.toStdString();
    EXPECT_TRUE(change.afterText.contains(" 10.000000 29.990000 ")) << "redo gives the dragged result";
}

TEST_F(ChartInputTest, OneWheelNotchScrollsTheViewOnce)
{
    // Zoomed in to 10 and scrolled 5 s right, so the view has room to scroll in both directions.
    window().newValueInQML("zoom", "value", 10.0);
    chart()->ScrollViewBy(5.0 * PeaksPerSecond);
    const double span = chart()->GetAxis(1)->GetMax() - viewMin();
    const double min = viewMin();
    const QPoint p = at(12.0, Wave);
    // An angle delta of -120 is one whole notch in Qt's wheel convention; a negative value scrolls
    // the view toward the song's end.
    QWheelEvent wheel(QPointF(p), QPointF(chart()->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart(), &wheel);
    // A tolerance of 1.0 chart unit allows for rounding in the scroll; the check is that one notch
    // moves the view by one step, not two.
    EXPECT_NEAR(viewMin() - min, span / 100, 1.0) << "one notch scrolls right by 1 % of the view, once";
    // +60 is half a notch the other way; the test expects it to be stored up rather than acted on.
    QWheelEvent half(QPointF(p), QPointF(chart()->mapToGlobal(p)), QPoint(), QPoint(0, 60), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    const double after = viewMin();
    QApplication::sendEvent(chart(), &half);
    EXPECT_EQ(viewMin(), after) << "half a notch does nothing";
}

TEST_F(ChartInputTest, CtrlDragMovesTheView)
{
    window().newValueInQML("zoom", "value", 10.0);
    chart()->ScrollViewBy(5.0 * PeaksPerSecond);
    const double min = viewMin();
    const QPoint start(chart()->GetPlotRect().center().x(), at(0, Wave).y());
    // The axis span, in chart units, covered by 100 px at the plot's centre, so a 100-px drag can
    // be compared with the view's move.
    const double unitsPer100 =
        chart()->GetAxis(1)->ScreenToValue(start.x()) - chart()->GetAxis(1)->ScreenToValue(start.x() - 100);
    press(start, Qt::LeftButton, Qt::ControlModifier);
    // With Ctrl held, the press makes the main window grab the mouse for a view drag, so the moves
    // that follow go to it.
    ASSERT_NE(window().getMouseGrabber(), nullptr);
    moveTo(start - QPoint(100, 0), Qt::LeftButton, Qt::ControlModifier);
    release(start - QPoint(100, 0), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_NEAR(viewMin() - min, unitsPer100, 1.0) << "dragging left moves the view towards the end";
    EXPECT_EQ(chart()->GetLoopCount(), 0);
}

TEST_F(ChartInputTest, RightDragMovesTheViewOrThePositionAndNeverWhilePlaying)
{
    MainWindow& w = window();
    w.newValueInQML("zoom", "value", 10.0);
    chart()->ScrollViewBy(5.0 * PeaksPerSecond);
    const QPoint start(chart()->GetPlotRect().center().x(), at(0, Wave).y());
    const QPoint end = start - QPoint(80, 0);

    // Page mode: no loop waits for its end, so the right button drags the view.
    double min = viewMin();
    press(start, Qt::RightButton);
    moveTo(end, Qt::RightButton);
    release(end, Qt::RightButton);
    EXPECT_GT(viewMin(), min) << "dragging left moves the view towards the end";
    EXPECT_EQ(chart()->GetLoopCount(), 0) << "and sets no loop end";

    // Centred mode: the same drag moves the play position, and so does the wheel.
    w.toggleFloatSwitch(true);
    w.changePlayPosition(15.0);
    press(start, Qt::RightButton);
    moveTo(end, Qt::RightButton);
    release(end, Qt::RightButton);
    EXPECT_GT(sliderSeconds(), 15.0);
    const double before = sliderSeconds();
    // The width of the view in seconds: axis units divided by PeaksPerSecond; one notch should
    // move the position by 1 % of it.
    const double span = (chart()->GetAxis(1)->GetMax() - viewMin()) / PeaksPerSecond;
    QWheelEvent wheel(QPointF(start), QPointF(chart()->mapToGlobal(start)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart(), &wheel);
    EXPECT_NEAR(sliderSeconds() - before, span / 100, 0.01) << "one notch forward by 1 % of the view";
    w.toggleFloatSwitch(false);

    // While playing a view drag does nothing.
    w.playSong();
    // Playback starts asynchronously, so the view drag is tried only once the engine reports it is
    // active.
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsActive(); }));
    min = viewMin();
    press(start, Qt::LeftButton, Qt::ControlModifier);
    moveTo(end, Qt::LeftButton, Qt::ControlModifier);
    release(end, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(viewMin(), min);
    w.clickedInStopButton();
}

TEST_F(ChartInputTest, RightClickOnALoopFlagOpensItsMenuAndMakesItCurrent)
{
    MainWindow& w = window();
    ASSERT_EQ(addLoop(10.0, 15.0), 0);
    ASSERT_EQ(addLoop(20.0, 25.0), 1);
    moveTo(at(20.0, LoopBand));
    ASSERT_NE(w.getHoverItem(), nullptr);
    QStringList seen;
    // The context menu runs in its own event loop while the right press is handled, so a
    // single-shot timer inspects it from inside that loop and then closes it.
    QTimer::singleShot(150, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) seen << lvtest::MenuText(a);
        // Moving the mouse while the menu is open keeps the item it was opened for.
        QMouseEvent move(QEvent::MouseMove, QPointF(at(10.0, LoopBand)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart(), &move);
        menu->close();
    });
    press(at(20.0, LoopBand), Qt::RightButton);
    release(at(20.0, LoopBand), Qt::RightButton);
    // Menu entries are compared without separators, by their text as the menu shows it.
    EXPECT_EQ(seen, QStringList({"Edit...", "Delete", "Delete All", "Show Details", "Font Size"}));
    EXPECT_EQ(w.getCurrentLoop(), 1);
    ASSERT_NE(w.getHoverItem(), nullptr);
    // The hovered item keeps the index of the loop the menu was opened for (1), even though the
    // mouse moved over loop 0 while the menu was open.
    EXPECT_EQ(w.getHoverItem()->value, 1);
    EXPECT_EQ(chart()->GetLoopCount(), 2) << "no loop end was set";
}

TEST_F(ChartInputTest, LoopDialogValidation)
{
    // Each case fills the dialog's form, presses OK, and checks whether it was accepted and what
    // holds on the record and the dialog afterwards.
    struct Case {
        const char* what;
        bool bpm;
        double baseBpm;
        std::function<void(UiEditLoopDlg*)> input;
        bool accepted;
        std::function<bool(const LoopRecord&, CEditLoopDlg&)> holds;
    };
    const std::vector<Case> cases{
        {"start equals end", false, 116,
         [](UiEditLoopDlg* f) {
             f->sb_editStartPosition->setValue(12.5);
             f->sb_editEndPosition->setValue(12.5);
         },
         false,
         [](const LoopRecord& r, CEditLoopDlg& d) {
             // A rejected OK leaves the record as it was (start 10) and puts the focus on the
             // start field.
             return r.start == 10.0 && d.focusWidget() == d.form()->sb_editStartPosition;
         }},
        {"pitch keeps its cents", false, 116, [](UiEditLoopDlg* f) { f->sb_editPitch->setValue(2.7); }, true,
         [](const LoopRecord& r, CEditLoopDlg&) { return r.pitch == 270; }},
        {"pitch below zero keeps its cents", false, 116, [](UiEditLoopDlg* f) { f->sb_editPitch->setValue(-3.25); },
         true, [](const LoopRecord& r, CEditLoopDlg&) { return r.pitch == -325; }},
        {"positions typed to the millisecond", false, 116,
         [](UiEditLoopDlg* f) {
             f->sb_editStartPosition->setValue(11.2344);
             f->sb_editEndPosition->setValue(14.0016);
         },
         true, [](const LoopRecord& r, CEditLoopDlg&) { return r.start == 11.234 && r.end == 14.002; }},
        {"BPM tempo and trainer", true, 116,
         [](UiEditLoopDlg* f) {
             f->sb_editTempo->setValue(120);
             f->sb_startTempo->setValue(58);
         },
         true, [](const LoopRecord& r, CEditLoopDlg&) { return r.tempo == 10344 && r.trainerStart == 50; }},
        {"base BPM 0 counts as 100", true, 0, [](UiEditLoopDlg*) {}, true,
         [](const LoopRecord& r, CEditLoopDlg&) { return r.trainerStart == 100 && r.trainerEnd == 100; }},
        {"unknown preset name", false, 116, [](UiEditLoopDlg*) {}, true,
         [](const LoopRecord&, CEditLoopDlg& d) { return d.GetChosenPresetName().isEmpty(); }},
        {"loop off, count, delay, label", false, 116,
         [](UiEditLoopDlg* f) {
             f->chbLoopBypass->setChecked(false);
             f->sb_editLoopCount->setValue(3);
             f->sb_editDelay->setValue(2);
             f->le_editLabel->setText("Chorus");
         },
         true,
         [](const LoopRecord& r, CEditLoopDlg&) {
             return r.bypass && r.count == 3 && r.delay == 2 && r.label == "Chorus";
         }},
    };
    for (const Case& c : cases) {
        LoopRecord r;
        r.start = 10.0;
        r.end = 15.0;
        r.tempo = 10000;
        r.preset.name = "No such preset";
        // Mirrors the dialog's base: a base of 0 is treated as 100, so that case expects the
        // trainer limits at 100.
        const double base = c.baseBpm == 0 ? 100 : c.baseBpm;
        // In BPM mode the limits are 10 % and 400 % of the base: at 116 that is 11.6 to 464.
        // Otherwise they are 10 and 400.
        const double lo = c.bpm ? 10 * base / 100 : 10, hi = c.bpm ? 400 * base / 100 : 400;
        // The tempo passed in for display is in BPM times 100 in BPM mode (116 * 10000 / 100 =
        // 11600) and the raw tempo otherwise.
        CEditLoopDlg dialog(30.0, c.bpm, c.baseBpm, lo, hi, c.bpm ? base * r.tempo / 100 : r.tempo, &r, nullptr);
        dialog.SetEqPresetNames({"Flat", "Rock"});
        c.input(dialog.form());
        // OnOK is called directly without showing the dialog; result() then says whether it
        // accepted.
        dialog.OnOK();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.what;
        EXPECT_TRUE(c.holds(r, dialog)) << c.what;
    }

    // OK keeps positions the dialog was given to the last digit: the fields
    // show milliseconds, and a field left alone gives its own value back.
    for (const double start : {10.0, 10.0043, 10.0047, 12.345678}) {
        for (const double end : {15.0, 15.0049, 15.0051, 29.99995}) {
            LoopRecord r;
            r.start = start;
            r.end = end;
            r.tempo = 10000;
            r.pitch = 137;
            CEditLoopDlg dialog(30.0, false, 116, 10, 400, r.tempo, &r, nullptr);
            // A value within 0.0001 s of the song's end, such as 29.99995 in a 30 s song, is
            // changed when the dialog is built, so the expected end is read from the record after
            // construction.
            const double shownEnd = r.end;  // the dialog snaps an end by the song's end to it
            dialog.OnOK();
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(r.start, start);
            EXPECT_EQ(r.end, shownEnd) << end;
            EXPECT_EQ(r.pitch, 137);
        }
    }
    for (const double position : {3.0, 3.0004, 3.1237, 4.9996}) {
        CEditMarkerDlg marker("M", position, 5.0, nullptr);
        marker.OnOK();
        // Exact equality: a marker position left alone comes back with all its digits, 3.0004
        // included.
        EXPECT_EQ(marker.GetPosition(), position);
    }
    {
        CEditMarkerDlg marker("M", 3.1237, 5.0, nullptr);
        // A typed value is rounded to the millisecond: 2.50049 gives 2.500.
        marker.form()->sb_editPosition->setValue(2.50049);
        marker.OnOK();
        EXPECT_EQ(marker.GetPosition(), 2.5) << "a typed position to the millisecond";
    }

    // A loop ending within 0.0001 s of the song's end ends exactly there.
    LoopRecord r;
    r.start = 10.0;
    r.end = 29.99995;
    CEditLoopDlg dialog(30.0, false, 116, 10, 400, 10000, &r, nullptr);
    EXPECT_EQ(r.end, 30.0);

    // The marker dialog keeps a position inside the song and takes an empty label.
    CEditMarkerDlg marker("M1", 10.0, 5.0, nullptr);
    marker.form()->le_editLabel->clear();
    marker.OnOK();
    EXPECT_EQ(marker.GetPosition(), 5.0);
    EXPECT_TRUE(marker.GetLabel().isEmpty());
}

TEST_F(ChartInputTest, EditingALoopWorksOnACopyAndSurvivesAStoreChange)
{
    MainWindow& w = window();
    ASSERT_EQ(addLoop(10.0, 15.0), 0);
    // Set directly on the stored loop; the dialog has no fields for them, so they show whether its
    // result overwrites them.
    chart()->GetLoop(0)->passes = 2;
    chart()->GetLoop(0)->trainerTempo = 7000;

    // A label change keeps the pass counter and the trainer tempo; moving the
    // loop later goes through the store's edge rules.
    QTimer::singleShot(100, [] {
        auto* d = qobject_cast<CEditLoopDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->form()->le_editLabel->setText("Verse");
        d->form()->sb_editStartPosition->setValue(16.0);
        d->form()->sb_editEndPosition->setValue(18.0);
        d->form()->pb_ok->click();
    });
    const int before = steps();
    // Returns once the timer clicked OK; a single step with the whole change is expected.
    w.editLoopDetails(0);
    const LoopRecord* loop = chart()->GetLoop(0);
    EXPECT_EQ(loop->label, "Verse");
    EXPECT_EQ(loop->start, 16.0);
    EXPECT_EQ(loop->end, 18.0);
    EXPECT_EQ(loop->passes, 2);
    EXPECT_EQ(loop->trainerTempo, 7000);
    ASSERT_EQ(steps(), before + 1);
    // The store labelled the loop "L1" when addLoop added it without a label.
    EXPECT_TRUE(w.recordedChanges().last().beforeText.contains("\"L1\" 10.000000 15.000000"));
    EXPECT_TRUE(w.recordedChanges().last().afterText.contains("\"Verse\" 16.000000 18.000000"));

    // The loops change while the dialog is open: the edit is dropped, nothing breaks.
    QTimer::singleShot(100, [] {
        auto* d = qobject_cast<CEditLoopDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        chart()->ClearLoops(true);
        ASSERT_EQ(addLoop(1.0, 2.0), 0);
        d->form()->le_editLabel->setText("Gone");
        d->form()->pb_ok->click();
    });
    w.editLoopDetails(0);
    ASSERT_EQ(chart()->GetLoopCount(), 1);
    EXPECT_NE(chart()->GetLoop(0)->label, "Gone");
    EXPECT_EQ(chart()->GetLoop(0)->start, 1.0);
}

TEST_F(ChartInputTest, NavigationKeysAndButtons)
{
    MainWindow& w = window();
    ASSERT_EQ(addLoop(10.0, 15.0), 0);
    ASSERT_EQ(addLoop(20.0, 25.0), 1);
    // Markers at 5 and 8 with loops at 10–15 and 20–25 are the targets the navigation cases move
    // between.
    chart()->AddMarker(QString(), 5.0, true);
    chart()->AddMarker(QString(), 8.0, true);
    struct Case {
        double from;
        int key;
        const char* element;
        double expected;
    };
    const std::vector<Case> cases{
        {10.05, Qt::Key_Semicolon, nullptr, 20.05}, {10.05, Qt::Key_L, nullptr, 10.05},
        {10.05, Qt::Key_Comma, nullptr, 10.05},     {10.05, Qt::Key_Period, nullptr, 14.998},
        {20.05, Qt::Key_L, nullptr, 10.05},          {10.0, 0, "mark_back", 5.0},
        {8.03, 0, "mark_back", 5.0},                {6.0, 0, "mark_back", 6.0},
        {4.0, 0, "mark_next", 5.0},                 {9.9, 0, "mark_next", 9.9},
        {12.0, 0, "loop_next", 20.05},              {22.0, 0, "loop_forward-left", 20.05},
    };
    // Each case sets the position, then either clicks a panel element or sends a key. The slider
    // is compared within 0.0011 s, just over one millisecond.
    for (const Case& c : cases) {
        w.changePlayPosition(c.from);
        if (c.element) w.clickedInQML(c.element);
        else w.keyPressedInQML(true, c.key, 0);
        EXPECT_NEAR(sliderSeconds(), c.expected, 0.0011) << c.from << " " << (c.element ? c.element : "key");
    }
}

TEST_F(ChartInputTest, LoopButtonDeleteAllAndUndoSteps)
{
    MainWindow& w = window();
    int before = steps();
    w.changePlayPosition(3.0);
    // Two clicks on the loop button, at 3 s and 6 s, make loop L1 as one step.
    w.clickedInQML("button_loop");
    w.changePlayPosition(6.0);
    w.clickedInQML("button_loop");
    ASSERT_EQ(chart()->GetLoopCount(), 1);
    EXPECT_EQ(chart()->GetLoop(0)->label, "L1");
    EXPECT_EQ(steps(), before + 1);

    // Inside a loop the start is refused, and the button still flips to the end.
    before = steps();
    // 4 s lies inside L1, so the start click there is refused; the second click at 8 s is taken as
    // an end and leaves a loop in making.
    w.changePlayPosition(4.0);
    w.clickedInQML("button_loop");
    w.changePlayPosition(8.0);
    w.clickedInQML("button_loop");
    EXPECT_EQ(steps(), before) << "the end alone begins a loop in making, no change yet";
    EXPECT_EQ(chart()->GetLoop(0)->start, 3.0);
    EXPECT_EQ(chart()->GetLoop(0)->end, 6.0);
    EXPECT_TRUE(w.isLoopInMaking());

    before = steps();
    // Meta+Delete deletes all loops, the one in making too, as one undoable step.
    w.keyPressedInQML(true, Qt::Key_Delete, Qt::MetaModifier);
    EXPECT_EQ(chart()->GetLoopCount(), 0);
    ASSERT_EQ(steps(), before + 1) << "deleting all loops can be undone";
    EXPECT_TRUE(w.recordedChanges().last().beforeText.contains("loop \""));
    EXPECT_FALSE(w.recordedChanges().last().afterText.contains("loop \""));
}

TEST_F(ChartInputTest, MarkerMenuAndNudges)
{
    MainWindow& w = window();
    // 3725.5 s is 1 h, 2 min and 5.5 s, formatted as hours, two-digit minutes and seconds, and
    // hundredths.
    EXPECT_EQ(MainWindow::formatMarkerPosition(3725.5), "1:02:05.50");
    chart()->AddMarker(QString(), 5.0, true);
    moveTo(at(5.0, MarkerBand));
    ASSERT_NE(w.getHoverItem(), nullptr);
    ASSERT_EQ(w.getHoverItem()->type, 0);
    // The menu is built without being shown; hovering the marker first makes it the marker's menu
    // with a "Pos:" entry.
    std::unique_ptr<QMenu> menu(w.buildMarkerAreaMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << lvtest::MenuText(a);
    EXPECT_EQ(texts, QStringList({"Pos: 0:00:05.00", "Edit...", "Delete", "Delete All", "Show Tail", "Font Size"}));
    QMenu* sizes = menu->actions().last()->menu();
    ASSERT_NE(sizes, nullptr);
    sizes->actions().last()->trigger();  // "16"
    // Choosing a size stores it in the settings, and a menu built again shows it checked.
    EXPECT_EQ(gsettings->value("Lorvane 5/markerloop_fontsize").toInt(), 16);
    std::unique_ptr<QMenu> again(w.buildMarkerAreaMenu());
    EXPECT_TRUE(again->actions().last()->menu()->actions().last()->isChecked());

    const int before = steps();
    // V moves the hovered marker 0.1 s later, from 5.0 to 5.1, as one step.
    w.keyPressedInQML(true, Qt::Key_V, 0);
    EXPECT_NEAR(chart()->GetMarkerPosition(0), 5.1, 1e-9);
    EXPECT_EQ(steps(), before + 1);
    chart()->SetMarkerPosition(0, 0.05);
    moveTo(at(0.05, MarkerBand));
    ASSERT_NE(w.getHoverItem(), nullptr);
    // C moves it 0.1 s earlier but not below 0: from 0.05 it stops at 0.0. A second C then has
    // nothing to move and records no step.
    w.keyPressedInQML(true, Qt::Key_C, 0);
    EXPECT_EQ(chart()->GetMarkerPosition(0), 0.0);
    const int atZero = steps();
    w.keyPressedInQML(true, Qt::Key_C, 0);
    EXPECT_EQ(steps(), atZero) << "nothing to move: no step";

    std::unique_ptr<QMenu> m(w.buildMarkerAreaMenu());
    for (QAction* a : m->actions())
        if (lvtest::MenuText(a) == "Delete") a->trigger();
    EXPECT_EQ(chart()->GetMarkerCount(), 0);
    EXPECT_EQ(steps(), atZero + 1);
    // The font size setting is put back to 12, so it does not carry over to later tests.
    gsettings->setValue("Lorvane 5/markerloop_fontsize", 12);
}

TEST_F(ChartInputTest, PlaybackTicksGoOnDuringADrag)
{
    MainWindow& w = window();
    chart()->AddMarker(QString(), 25.0, true);
    w.changePlayPosition(2.0);
    w.playSong();
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsActive(); }));
    moveTo(at(25.0, MarkerBand));
    ASSERT_NE(w.getHoverItem(), nullptr);
    press(at(25.0, MarkerBand));
    // The press on the marker starts a drag, and the main window holds the grab while playback
    // runs.
    ASSERT_NE(w.getMouseGrabber(), nullptr);
    const double before = sliderSeconds();
    // The result is not checked here; the EXPECT below reports a timeout.
    lvwin::waitFor([&] { return sliderSeconds() > before + 0.3; });
    EXPECT_GT(sliderSeconds(), before + 0.3) << "the slider follows playback while the marker is held";
    release(at(25.0, MarkerBand));
    w.clickedInStopButton();
}

// Last: it closes the window.
TEST_F(ChartInputTest, DetailEditingOpensOnTheHighlightAndPausesPlayback)
{
    MainWindow& w = window();
    chart()->SetSelectionWithChannel(10.0, 12.0, 3);
    w.playSong();
    ASSERT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsActive(); }));
    double playStart = -1, editStart = -1, editEnd = -1;
    bool mainPaused = false;
    // The window runs modally: a timer looks at it once it is up (and closes
    // whatever modal window is there if it never comes).
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    bool seen = false;
    // The editor is inspected only once it reports "Ready", so its areas are set by then.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<EditingWindow*>(QApplication::activeModalWidget());
        if (!editor || editor->statusText() != "Ready") {
            // After 60 s without a ready editor, any modal dialog is rejected so that
            // onMenu_detailEditing returns and the test can fail instead of hanging.
            if (waited.elapsed() > 60000) {
                poll.stop();
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
            }
            return;
        }
        poll.stop();
        seen = true;
        mainPaused = !w.getEngine()->IsActive();
        // The editor's areas are in chart units; dividing by PeaksPerSecond gives seconds.
        playStart = editor->getGraph()->areas()->playStart / PeaksPerSecond;
        editStart = editor->getGraph()->areas()->editStart / PeaksPerSecond;
        editEnd = editor->getGraph()->areas()->editEnd / PeaksPerSecond;
        // Moving the edit end moves the main window's highlight.
        QPushButton* inc = editor->findChild<QPushButton*>("btnEndEditInc");
        QTest::mousePress(inc, Qt::LeftButton);
        QTest::mouseRelease(inc, Qt::LeftButton);
        // The scrub timer's slot is invoked directly so the end moved by the button reaches the
        // main window's highlight before the editor closes.
        QMetaObject::invokeMethod(editor, "on_scrubTimer");
        editor->reject();
    });
    poll.start(50);
    w.onMenu_detailEditing();
    ASSERT_TRUE(seen) << "the detail editing window opened";
    EXPECT_TRUE(mainPaused) << "the song pauses while the window plays its own preview";
    EXPECT_DOUBLE_EQ(playStart, 5.0);
    EXPECT_DOUBLE_EQ(editStart, 10.0);
    EXPECT_DOUBLE_EQ(editEnd, 12.0);
    double start = 0, end = 0;
    int channel = 0;
    ASSERT_TRUE(chart()->GetSelection(&start, &end, &channel));
    EXPECT_NEAR(start, 10.0, 1e-6);
    // One press of the end's increment button moved the end from 12.00 to 12.01.
    EXPECT_NEAR(end, 12.01, 1e-6);
    w.clickedInStopButton();
}

TEST_F(ChartInputTest, ClosingDuringADragEndsTheDragAndStillAsks)
{
    MainWindow& w = window();
    chart()->AddMarker(QString(), 5.0, true);
    moveTo(at(5.0, MarkerBand));
    ASSERT_NE(w.getHoverItem(), nullptr);
    press(at(5.0, MarkerBand));
    // Moving the marker with the button held makes this a real drag before the window is asked to
    // close.
    moveTo(at(7.0, MarkerBand), Qt::LeftButton);
    ASSERT_NE(w.getMouseGrabber(), nullptr);
    const int asked = w.getCloseConfirmations();
    const int before = steps();
    // close() must ask once for confirmation and end the drag, releasing both the window's grabber
    // and Qt's mouse grab.
    w.close();
    EXPECT_EQ(w.getCloseConfirmations(), asked + 1);
    EXPECT_EQ(w.getMouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(steps(), before + 1) << "the dragged marker's step is kept";
}
