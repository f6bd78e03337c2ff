// The detail editing window as a user meets it: what it shows when it opens,
// drags on its graph, the scrub buttons, its time displays and status line.
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QUndoStack>

#include "editingmanager.h"
#include "graphaxis.h"
#include "mousegrabbers.h"
#include "stretchplayer.h"
#include "testsupport.h"

namespace {

// Each row describes one opening case. Start and end give the highlight in seconds, with -1
// meaning none. Channel and channels go to Open; areas says whether the play and edit areas exist;
// shown and leftChecked give the expected channel. The displays hold the Start, End and Total
// strings.
struct FirstShowRow {
    const char* what;
    double start, end;
    int channel, channels;
    bool areas;
    double playStart, playEnd;
    int shown;
    bool leftChecked;
    const char* playDisplays[3];
    const char* editDisplays[3];
};

class FirstShow : public WindowFixture, public ::testing::WithParamInterface<FirstShowRow> {};

// The play area spans 5 s on each side of the highlight, clamped to the 10 s song. So 2 to 3 gives
// 0 to 8, and 6 to 7.5 gives 1 to 10, with 12.5 clamped down to 10. The edit area equals the
// highlight.
TEST_P(FirstShow, AreasChannelAndDisplays)
{
    const FirstShowRow& r = GetParam();
    Open(10.0, r.start, r.end, r.channel, r.channels);
    const SGraphAreas* a = areas();
    EXPECT_EQ(a->playAreaOn, r.areas);
    EXPECT_EQ(a->editAreaOn, r.areas);
    EXPECT_FALSE(a->fadeAreaOn);
    if (r.areas) {
        EXPECT_DOUBLE_EQ(Sec(a->playStart), r.playStart);
        EXPECT_DOUBLE_EQ(Sec(a->playEnd), r.playEnd);
        EXPECT_DOUBLE_EQ(Sec(a->editStart), r.start);
        EXPECT_DOUBLE_EQ(Sec(a->editEnd), r.end);
    }
    EXPECT_EQ(graph()->shownChannel(), r.shown);
    EXPECT_EQ(ui()->btnLeft->isChecked(), r.leftChecked);
    EXPECT_EQ(ui()->btnRight->isChecked(), !r.leftChecked);
    // The play position opens at the play area start, 5 s before the highlight clamped at 0. The
    // row with no highlight has start -1, so max(0, -6) gives 0. The tolerance is 2 ms.
    EXPECT_NEAR(Sec(graph()->playPosition()), std::max(0.0, r.start - 5), 0.002);
    EXPECT_EQ(window->statusText(), "Ready");
    EXPECT_EQ(window->windowTitle(), "Detail Editing");
    EXPECT_EQ(ui()->chkStartPoint->isChecked(), r.areas);
    EXPECT_EQ(ui()->chkStartEdit->isChecked(), r.areas);
    const char* rows[3] = {"Start", "End", "Total"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Display("Play", rows[i]), r.playDisplays[i]) << r.what << " play " << rows[i];
        EXPECT_EQ(Display("Edit", rows[i]), r.editDisplays[i]) << r.what << " edit " << rows[i];
        EXPECT_EQ(Display("Fade", rows[i]), "00:00:00:000") << r.what;
    }
    int separators = 0;
    for (QLabel* l : window->findChildren<QLabel*>()) separators += l->text() == ":";
    EXPECT_EQ(separators, 27) << "three frames of three rows of three separators";
    EXPECT_EQ(window->getUndoStack()->count(), 0) << "the first areas leave no undo entry";
}

INSTANTIATE_TEST_SUITE_P(Window, FirstShow, ::testing::Values(
    FirstShowRow{"highlight 2-3 s", 2, 3, 3, 2, true, 0, 8, 1, true,
                 {"00:00:00:000", "00:00:08:000", "00:00:08:000"},
                 {"00:00:02:000", "00:00:03:000", "00:00:01:000"}},
    FirstShowRow{"no highlight", -1, -1, 3, 2, false, 0, 0, 1, true,
                 {"00:00:00:000", "00:00:00:000", "00:00:00:000"},
                 {"00:00:00:000", "00:00:00:000", "00:00:00:000"}},
    FirstShowRow{"right channel", 6, 7.5, 2, 2, true, 1, 10, 2, false,
                 {"00:00:01:000", "00:00:10:000", "00:00:09:000"},
                 {"00:00:06:000", "00:00:07:500", "00:00:01:500"}},
    FirstShowRow{"mono song", 2, 3, 3, 1, true, 0, 8, 1, true,
                 {"00:00:00:000", "00:00:08:000", "00:00:08:000"},
                 {"00:00:02:000", "00:00:03:000", "00:00:01:000"}}));

// Channel 2 opens on the right channel. A click on each button then switches the shown channel and
// leaves exactly one of the two buttons checked.
TEST_F(WindowFixture, ChannelButtonsSwitchTheShownChannel)
{
    Open(10.0, 2, 3, 2);
    QTest::mouseClick(ui()->btnLeft, Qt::LeftButton);
    EXPECT_EQ(graph()->shownChannel(), 1);
    EXPECT_TRUE(ui()->btnLeft->isChecked());
    EXPECT_FALSE(ui()->btnRight->isChecked());
    QTest::mouseClick(ui()->btnRight, Qt::LeftButton);
    EXPECT_EQ(graph()->shownChannel(), 2);
    EXPECT_FALSE(ui()->btnLeft->isChecked());
}

// ---- drags --------------------------------------------------------------

struct DragRow {
    // End 0 means the start of an area and end 1 its end. deleteEdit removes the edit area first
    // by clicking its box, and addFade adds a fade area before the drag.
    const char* what;
    int type;  // 2 play area, 3 fade, 4 edit
    int end;
    double to;                   // seconds the mouse goes to
    double limit;                // where the end must stop (seconds)
    bool deleteEdit, addFade;
    double slack;                // pixels the end may stop short (edge scrolling)
};

class Drags : public WindowFixture, public ::testing::WithParamInterface<DragRow> {};

// For the fade (type 3, or any other code), end 0 maps to fadeOutPoint and end 1 to fadeInPoint.
// This is the reverse of the in/out order the names might suggest.
double EndOf(const SGraphAreas* a, int type, int end)
{
    switch (type) {
    case 2: return end ? a->playEnd : a->playStart;
    case 4: return end ? a->editEnd : a->editStart;
    default: return end ? a->fadeInPoint : a->fadeOutPoint;
    }
}

// Each row presses on the current position of one area end and drags it toward a target past its
// limit. The end must stop on the near side of the limit within 1.5 pixels plus the row's slack.
// The drag must leave exactly one undo entry, and undoing it must restore the pressed position.
TEST_P(Drags, StopAtTheirLimit)
{
    const DragRow& r = GetParam();
    Open(10.0, 2, 3);
    if (r.deleteEdit) QTest::mouseClick(ui()->chkStartEdit, Qt::LeftButton);
    if (r.addFade) {
        window->seekTo(2.5, 0);  // inside the edit area: the fade points go to the middles of the margins
        QTest::mouseClick(ui()->chkFadeOut, Qt::LeftButton);
    }
    QUndoStack* stack = window->getUndoStack();
    // The index is used rather than the count, because undo moves the index while the count stays
    // the same.
    const int entries = stack->index();
    const double pressed = Sec(EndOf(areas(), r.type, r.end));
    const int y = graph()->plotRectangle().top() + 40;
    // One step per pixel of distance gives the window a move event for every pixel crossed.
    const int steps = std::abs(X(r.to) - X(pressed));
    Drag(QPoint(X(pressed), y), QPoint(X(r.to), y), steps);
    const double now = Sec(EndOf(areas(), r.type, r.end));
    const double pixel = PixelSeconds();
    // The direction of the drag decides which side of the limit the end must stay on. Dragging to
    // the right, the end may not pass the limit and may stop at most 1.5 + slack pixels short of
    // it.
    if (r.to > pressed) {
        EXPECT_LE(now, r.limit + 1e-9) << r.what;
        EXPECT_GE(now, r.limit - (1.5 + r.slack) * pixel) << r.what;
    } else {
        EXPECT_GE(now, r.limit - 1e-9) << r.what;
        EXPECT_LE(now, r.limit + (1.5 + r.slack) * pixel) << r.what;
    }
    // After the release, any grabber left in the window must be inactive.
    EXPECT_EQ(window->activeGrabber() ? window->activeGrabber()->isActive() : false, false);
    EXPECT_EQ(stack->index(), entries + 1) << r.what << ": one undo entry per drag";
    stack->undo();
    EXPECT_NEAR(Sec(EndOf(areas(), r.type, r.end)), pressed, 1e-9) << r.what;
}

INSTANTIATE_TEST_SUITE_P(Window, Drags, ::testing::Values(
    DragRow{"edit start past its end stops at the end", 4, 0, 6.0, 3.0, false, false, 0},
    DragRow{"edit end toward the play start stops at the edit start", 4, 1, 0.0, 2.0, false, false, 0},
    DragRow{"play end toward its start stops 0.5 s after it", 2, 1, 0.0, 0.5, true, false, 0},
    DragRow{"play end past the song stops at its end", 2, 1, 11.0, 10.0, true, false, 20},
    DragRow{"fade-out past the edit start stops before it", 3, 0, 6.0, 2.0, false, true, 0},
    DragRow{"fade-in before the edit end stops at it", 3, 1, 0.5, 3.0, false, true, 0}));

// A drag that never moves, pressed on the play end at 8 s, changes neither the end nor the undo
// stack.
TEST_F(WindowFixture, PressWithoutMoveLeavesNoEntry)
{
    Open(10.0, 2, 3);
    const int entries = window->getUndoStack()->index();
    const int y = graph()->plotRectangle().top() + 40;
    Drag(QPoint(X(8.0), y), QPoint(X(8.0), y), 0);
    EXPECT_EQ(window->getUndoStack()->index(), entries);
    EXPECT_DOUBLE_EQ(Sec(areas()->playEnd), 8.0);
}

TEST_F(WindowFixture, ClickSeeksAndDragMovesThePlayLine)
{
    Open(10.0, 2, 3);
    const int y = graph()->plotRectangle().top() + 40;
    QTest::mouseClick(graph(), Qt::LeftButton, Qt::NoModifier, QPoint(X(5.0), y));
    EXPECT_NEAR(Sec(graph()->playPosition()), 5.0, 2 * PixelSeconds());
    const int entries = window->getUndoStack()->index();
    Drag(QPoint(X(Sec(graph()->playPosition())), y), QPoint(graph()->width() + 50, y), 40);
    EXPECT_NEAR(Sec(graph()->playPosition()), 10.0, 0.002) << "held at the song's end";
    EXPECT_EQ(window->getUndoStack()->index(), entries) << "moving the play line is not undoable";
}

// ---- moving the view ---------------------------------------------------------

// The view zoomed to 2.5 s around the edit area, as the zoom button leaves it.
void ZoomIn(Ui_EditingWindow* ui)
{
    QTest::mouseClick(ui->btnZoomIn, Qt::LeftButton);
    QTest::mouseClick(ui->btnZoomIn, Qt::LeftButton);
}

// The scroll bar shows where the view stands in the song.
void ExpectScrollBarFollows(EditingWindow* window, const char* what)
{
    // GetScrollMetrics gives the extent and the position in pixels. The bar's maximum is one less
    // than the extent, because the bar's range starts at 0.
    int extent = 0, position = 0;
    window->getGraph()->timeAxis()->GetScrollMetrics(&extent, &position);
    EXPECT_EQ(window->form()->scrollBar->maximum(), extent - 1) << what;
    // The same place counted in whole pixels either way.
    EXPECT_NEAR(window->form()->scrollBar->value(), position, 1) << what;
}

struct PanRow {
    const char* what;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    // modifiersUpFirst is passed to Drag so that the modifier is released before the mouse button.
    int direction;  // 1: a drag to the right shows later times; -1: the song follows the mouse
    bool modifiersUpFirst = false;
};

class Pans : public WindowFixture, public ::testing::WithParamInterface<PanRow> {};

// A drag in the waveform moves the view by the time distance the mouse
// covered, shows it at once, leaves the play position and the undo stack
// alone and ends with the button.
TEST_P(Pans, MoveTheViewByTheDistanceCovered)
{
    const PanRow& r = GetParam();
    Open(10.0, 2, 3);
    ZoomIn(ui());
    const GraphAxis* t = graph()->timeAxis();
    const double span = t->GetMax() - t->GetMin();
    const QRect plot = graph()->plotRectangle();
    const QPoint middle = plot.center();
    const double playPosition = graph()->playPosition();
    const int entries = window->getUndoStack()->count();
    // Three drags of different size and direction run one after another. Each is checked against
    // the time its own pixel distance covers.
    for (const int dx : {120, -200, 35}) {
        SCOPED_TRACE(dx);
        const double before = t->GetMin();
        // The pixel distance is converted to time through the axis and then given the sign of dx.
        // With direction 1, a drag of -200 lowers GetMin by 200 pixels' worth of time, within one
        // pixel.
        const double covered = t->ScreenSpanToValue(std::abs(dx)) * (dx < 0 ? -1 : 1);
        // The plot is copied before the drag, so the comparison afterwards proves that a redraw
        // happened.
        const QImage shown = graph()->renderedImage().copy(plot);
        Drag(middle, middle + QPoint(dx, 0), 10, r.button, r.modifiers, r.modifiersUpFirst);
        EXPECT_NEAR(t->GetMin() - before, r.direction * covered, t->ScreenSpanToValue(1)) << r.what;
        EXPECT_NEAR(t->GetMax() - t->GetMin(), span, 1e-6) << r.what << ": the span stays";
        EXPECT_NE(graph()->renderedImage().copy(plot), shown) << r.what << ": the new view shows at once";
        EXPECT_FALSE(window->activeGrabber() && window->activeGrabber()->isActive()) << r.what << ": the drag ended";
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << r.what;
        ExpectScrollBarFollows(window.get(), r.what);
    }
    EXPECT_EQ(graph()->playPosition(), playPosition) << r.what << ": no seek";
    EXPECT_EQ(window->getUndoStack()->count(), entries) << r.what << ": no undo entry";
}

INSTANTIATE_TEST_SUITE_P(Window, Pans, ::testing::Values(
    PanRow{"right drag", Qt::RightButton, Qt::NoModifier, 1},
    PanRow{"Ctrl with the left button", Qt::LeftButton, Qt::ControlModifier, 1},
    PanRow{"Alt with the left button", Qt::LeftButton, Qt::AltModifier, -1},
    PanRow{"Alt let go of before the button: no seek", Qt::LeftButton, Qt::AltModifier, -1, true}));

// While the preview plays, a right or Ctrl drag starts no move of the view.
TEST_F(WindowFixture, NoViewDragWhileThePreviewPlays)
{
    Open(10.0, 2, 3);
    ZoomIn(ui());
    QTest::mouseClick(ui()->btnPlay, Qt::LeftButton);
    // This waits up to 5 s for the preview to start, because the press on a grabber is only
    // meaningful while playback is running.
    ASSERT_TRUE(enginetest::PumpUntil([&] { return window->isPlaying(); }, 5000));
    const QPoint middle = graph()->plotRectangle().center();
    for (const auto& [button, modifiers] : {std::make_pair(Qt::RightButton, Qt::KeyboardModifiers(Qt::NoModifier)),
                                            std::make_pair(Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier))}) {
        QTest::mousePress(graph(), button, modifiers, middle);
        EXPECT_FALSE(window->activeGrabber() && window->activeGrabber()->isActive());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        QTest::mouseRelease(graph(), button, modifiers, middle);
    }
    // A second click stops the preview, so the fixture does not tear down with audio still
    // playing.
    QTest::mouseClick(ui()->btnPlay, Qt::LeftButton);
}

// The scroll bar's arrow, its page area and its handle move the view by as
// many pixels of the window as the bar's value moved.
TEST_F(WindowFixture, ScrollBarMovesTheView)
{
    Open(10.0, 2, 3);
    ZoomIn(ui());
    QScrollBar* bar = ui()->scrollBar;
    ExpectScrollBarFollows(window.get(), "zoomed");
    const GraphAxis* t = graph()->timeAxis();
    const double span = t->GetMax() - t->GetMin();
    const double pixel = span / graph()->width();  // a pixel of the window: the bar's unit
    // The subcontrol rectangle is computed from the bar's live state (range, position, steps and
    // orientation). This lets the clicks land on the arrow, page area and handle where the style
    // draws them.
    auto part = [bar](QStyle::SubControl control) {
        QStyleOptionSlider o;
        o.initFrom(bar);
        o.subControls = QStyle::SC_All;
        o.orientation = bar->orientation();
        o.minimum = bar->minimum();
        o.maximum = bar->maximum();
        o.sliderPosition = bar->sliderPosition();
        o.sliderValue = bar->value();
        o.singleStep = bar->singleStep();
        o.pageStep = bar->pageStep();
        o.upsideDown = bar->invertedAppearance();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, control, bar);
    };
    const int entries = window->getUndoStack()->count();
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a click on the arrow", [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, part(QStyle::SC_ScrollBarAddLine).center()); }},
        {"a click in the page area", [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, part(QStyle::SC_ScrollBarAddPage).center()); }},
        {"the handle dragged",
         [&] {
             const QPoint from = part(QStyle::SC_ScrollBarSlider).center();
             QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
             // The moves are sent directly in 10-pixel steps with the left button marked as held,
             // so the scroll bar treats them as a handle drag.
             for (int dx = 10; dx <= 60; dx += 10) {
                 QMouseEvent move(QEvent::MouseMove, from + QPoint(dx, 0), bar->mapToGlobal(from + QPoint(dx, 0)),
                                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(bar, &move);
             }
             QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
         }},
        {"the handle dragged back", [&] {
             const QPoint from = part(QStyle::SC_ScrollBarSlider).center();
             QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
             QMouseEvent move(QEvent::MouseMove, from - QPoint(30, 0), bar->mapToGlobal(from - QPoint(30, 0)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(bar, &move);
             QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, from - QPoint(30, 0));
         }},
    };
    // Each action must change the bar's value, and the view must move by the change in value times
    // one window pixel of time. A value rise of 12, for example, moves GetMin by 12 × pixel. The
    // span stays the same throughout.
    for (const Step& step : steps) {
        const int value = bar->value();
        const double before = t->GetMin();
        step.act();
        EXPECT_NE(bar->value(), value) << step.what;
        EXPECT_NEAR(t->GetMin() - before, (bar->value() - value) * pixel, 1e-6) << step.what;
        EXPECT_NEAR(t->GetMax() - t->GetMin(), span, 1e-6) << step.what;
        ExpectScrollBarFollows(window.get(), step.what);
    }
    EXPECT_EQ(window->getUndoStack()->count(), entries);
}

// ---- scrub buttons -----------------------------------------------------------

TEST_F(WindowFixture, HeldScrubButtonMovesInHundredths)
{
    // Holding the button repeats steps until the undo stack reaches 3 entries. After the release,
    // 250 ms with no new entry shows that the repeat stopped.
    Open(10.0, 2, 3);
    QUndoStack* stack = window->getUndoStack();
    QTest::mousePress(ui()->btnStartEditInc, Qt::LeftButton);
    ASSERT_TRUE(enginetest::PumpUntil([&] { return stack->index() >= 3; }, 10000));
    QTest::mouseRelease(ui()->btnStartEditInc, Qt::LeftButton);
    const int steps = stack->index();
    enginetest::Pump(250);
    EXPECT_EQ(stack->index(), steps) << "releasing the button stops the steps";
    // Each step adds 0.01 s, taken as a float and widened, so the start sits at 2 s plus steps ×
    // 0.01 s in peaks. Three steps give about 2.03 s.
    EXPECT_NEAR(areas()->editStart, 2.0 * PeaksPerSecond + steps * double(0.01f) * PeaksPerSecond, 1e-6);
    EXPECT_EQ(Display("Edit", "Start"), QString::asprintf("00:00:02:%03d", int(Sec(areas()->editStart) * 1000) % 1000))
        << "milliseconds truncated";
    // handedBack records what the window passed to the host. Its last first element must match the
    // edit start in seconds.
    ASSERT_FALSE(host.handedBack.empty());
    EXPECT_NEAR(std::get<0>(host.handedBack.back()), Sec(areas()->editStart), 1e-9)
        << "the main window's highlight follows the edit area";
}

// Steps is the number of presses to make. The type and endFlag pick an end through EndOf, and
// limit is where that end must settle.
struct ScrubRow {
    const char* what;
    const char* button;
    double start, end;  // highlight (seconds)
    bool deletePlay;
    int steps;
    int type, endFlag;  // which end (as in the drags)
    double limit;
};

class ScrubLimits : public WindowFixture, public ::testing::WithParamInterface<ScrubRow> {};

// The presses are enough to overshoot, but the end must settle exactly on the limit. The presses
// made at the limit record nothing, so there are fewer entries than presses, and five more presses
// add none. In the first row, the play start begins at 1 s, and 500 steps of 0.01 s would reach 6
// s, but it stops at 5.5 s.
TEST_P(ScrubLimits, StepsStopAtTheLimit)
{
    const ScrubRow& r = GetParam();
    Open(10.0, r.start, r.end);
    if (r.deletePlay) QTest::mouseClick(ui()->chkStartPoint, Qt::LeftButton);
    // As in the drags, the fade area is added by seeking inside the highlight and then checking
    // the fade-out box.
    if (r.type == 3) {
        window->seekTo((r.start + r.end) / 2, 0);
        QTest::mouseClick(ui()->chkFadeOut, Qt::LeftButton);
    }
    QUndoStack* stack = window->getUndoStack();
    const int before = stack->index();
    Scrub(window->findChild<QAbstractButton*>(r.button), r.steps);
    EXPECT_NEAR(Sec(EndOf(areas(), r.type, r.endFlag)), r.limit, 1e-9) << r.what;
    const int entries = stack->index() - before;
    EXPECT_LT(entries, r.steps) << r.what << ": steps at the limit leave no entry";
    Scrub(window->findChild<QAbstractButton*>(r.button), 5);
    EXPECT_EQ(stack->index() - before, entries) << r.what;
}

INSTANTIATE_TEST_SUITE_P(Window, ScrubLimits, ::testing::Values(
    ScrubRow{"play start up to 0.5 s before the edit start", "btnStartPointInc", 6, 7, false, 500, 2, 0, 5.5},
    ScrubRow{"play end down to 0.5 s after the edit end", "btnEndPointDec", 2, 5, false, 600, 2, 1, 5.5},
    ScrubRow{"fade-out up to the edit start", "btnFadeOutInc", 2, 3, false, 200, 3, 0, 2.0},
    ScrubRow{"edit start down to 0 without a play area", "btnStartEditDec", 2, 3, true, 300, 4, 0, 0.0}));

// With no highlight there is no area at all. So scrubbing the edit, fade and play ends moves
// nothing and leaves the undo stack empty.
TEST_F(WindowFixture, ScrubOfAnAreaThatIsOffChangesNothing)
{
    Open(10.0, -1, -1);
    Scrub(ui()->btnEndEditInc, 5);
    Scrub(ui()->btnFadeInInc, 5);
    Scrub(ui()->btnEndPointInc, 5);
    EXPECT_EQ(window->getUndoStack()->count(), 0);
    EXPECT_FALSE(areas()->editAreaOn || areas()->fadeAreaOn || areas()->playAreaOn);
}

// Unchecking the box deletes the edit area. Checking it again adds a new one at 8 × 0.2 = 1.6 s
// inside the 0 to 8 s play area, which is entry 1 after the deletion. The first undo removes the
// new area; the second brings back the original one at 2 s, with the box checked again.
TEST_F(WindowFixture, CheckBoxesAddAndDeleteAreasWithUndo)
{
    Open(10.0, 2, 3);
    QTest::mouseClick(ui()->chkStartEdit, Qt::LeftButton);
    EXPECT_FALSE(areas()->editAreaOn);
    EXPECT_EQ(Display("Edit", "Start"), "00:00:00:000");
    QTest::mouseClick(ui()->chkStartEdit, Qt::LeftButton);
    EXPECT_TRUE(areas()->editAreaOn);
    EXPECT_NEAR(Sec(areas()->editStart), 8.0 * double(0.2f), 1e-6) << "a fifth inside the play area";
    EXPECT_EQ(window->getUndoStack()->text(1), "Add Edit Area");
    EXPECT_TRUE(ui()->btnUndo->isEnabled());
    QTest::mouseClick(ui()->btnUndo, Qt::LeftButton);
    EXPECT_FALSE(areas()->editAreaOn);
    EXPECT_FALSE(ui()->chkStartEdit->isChecked()) << "the check boxes follow the undo";
    QTest::mouseClick(ui()->btnUndo, Qt::LeftButton);
    EXPECT_TRUE(areas()->editAreaOn);
    EXPECT_DOUBLE_EQ(Sec(areas()->editStart), 2.0);
    EXPECT_TRUE(ui()->chkStartEdit->isChecked());
}

// ---- status, keys, actions ---------------------------------------------------

TEST_F(WindowFixture, StatusKeysAndApply)
{
    // Values from 1 to 99 show "Processing" with their absolute value, so -37 also shows 37%.
    // Values of 100 and above, and -1, show "Ready".
    Open(10.0, 2, 3);
    const std::pair<int, const char*> progress[] = {
        {37, "Processing... 37%"}, {-37, "Processing... 37%"}, {100, "Ready"}, {250, "Ready"}, {-1, "Ready"}};
    for (const auto& [value, text] : progress) {
        window->setProgress(value);
        EXPECT_EQ(window->statusText(), text) << value;
    }
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible()) << "Escape leaves the window open";

    lvtest::MessageRecorder messages;
    QTest::mouseClick(ui()->btnApplyEdit, Qt::LeftButton);
    EXPECT_TRUE(messages.requests().empty()) << "nothing chosen: nothing to apply";
    // The current action is the triggered action's index plus one: Cut at 0 gives 1, and Delete at
    // 2 gives 3.
    window->getActions()[0]->trigger();  // Cut
    EXPECT_EQ(window->currentAction(), 1);
    EXPECT_FALSE(window->isPreviewValid());
    window->getActions()[2]->trigger();  // Delete
    EXPECT_EQ(window->currentAction(), 3);
    EXPECT_FALSE(window->getActions()[0]->isChecked()) << "one action at a time";
    // This host takes no edit over: the window records nothing and keeps
    // showing the song's own file.
    const int entries = window->getUndoStack()->count();
    QTest::mouseClick(ui()->btnApplyEdit, Qt::LeftButton);
    EXPECT_EQ(window->getUndoStack()->count(), entries);
    EXPECT_EQ(window->getManager()->currentFilePath(), host.path);
    EXPECT_EQ(window->statusText(), "Ready");
    // Removing the edit area resets the chosen action to 0.
    QTest::mouseClick(ui()->chkStartEdit, Qt::LeftButton);
    EXPECT_EQ(window->currentAction(), 0) << "no edit area, no action";
}

// Twelve halvings of the zoom would go far below a tenth of a second, yet the view holds at 0.1 s
// centred on the edit area at 2.5 s. Twelve doublings return zoomSeconds to -1, and the axis again
// ends at the song's 10 s.
TEST_F(WindowFixture, ZoomStopsAtATenthAndTheWholeSong)
{
    Open(10.0, 2, 3);
    for (int i = 0; i < 12; ++i) window->zoom(0.5);
    EXPECT_NEAR(graph()->zoomSeconds(), 0.1, 1e-9);
    const GraphAxis* t = graph()->timeAxis();
    EXPECT_NEAR(Sec(t->GetMax() - t->GetMin()), 0.1, 1e-9);
    EXPECT_NEAR(Sec(t->GetMin() + t->GetMax()) / 2, 2.5, 1e-6) << "centred on the edit area";
    for (int i = 0; i < 12; ++i) window->zoom(2.0);
    EXPECT_EQ(graph()->zoomSeconds(), -1);
    EXPECT_NEAR(Sec(t->GetMax()), 10.0, 1e-9);
}

}  // namespace
