// The area rules of the detail editor: the clamps of the play and edit area
// ends, the order they keep over random changes, the area commands with
// undo, and where a new fade area goes.
#include <gtest/gtest.h>

#include <QUndoStack>
#include <random>

#include "areaclamps.h"
#include "editingmanager.h"
#include "editingwindow.h"
#include "graphctrl.h"
#include "peakspersecond.h"

namespace {

// Positions in SGraphAreas are counted in peaks, seconds times kPps, so the 60-second song ends at
// 60000.
constexpr int kPps = 1000;
constexpr double kSong = 60.0 * kPps;

// Areas in seconds: play 10-40, fade 14-33, edit 20-25, all on.
SGraphAreas Full()
{
    // The six points rise as play start 10, fade-out 14, edit start 20, edit end 25, fade-in 33,
    // play end 40, and both margins around the edit area are far wider than the half second
    // InOrder demands.
    SGraphAreas a;
    a.playStart = 10 * kPps;
    a.playEnd = 40 * kPps;
    a.fadeOutPoint = 14 * kPps;
    a.fadeInPoint = 33 * kPps;
    a.editStart = 20 * kPps;
    a.editEnd = 25 * kPps;
    a.playAreaOn = a.fadeAreaOn = a.editAreaOn = true;
    return a;
}

// One clamp call: value is the proposed position and expected is where the clamp leaves it, both
// in seconds; accepted is the clamp's return, and the three flags replace those of Full.
struct ClampRow {
    const char* what;
    bool play;  // play-area clamp, else edit-area clamp
    bool isEnd;
    bool fade, edit, playOn;
    double value, expected;  // seconds
    bool accepted;
};

class Clamp : public ::testing::TestWithParam<ClampRow> {};

TEST_P(Clamp, KeepsTheEndInItsPlace)
{
    const ClampRow& row = GetParam();
    SGraphAreas a = Full();
    a.fadeAreaOn = row.fade;
    a.editAreaOn = row.edit;
    a.playAreaOn = row.playOn;
    // The clamp rewrites v in place, so it goes in as peaks and is turned back into seconds for
    // the check.
    double v = row.value * kPps;
    const bool ok = row.play ? ClampPlayAreaEnd(a, kSong, kPps, v, row.isEnd) : ClampEditAreaEnd(a, kSong, kPps, v, row.isEnd);
    EXPECT_EQ(ok, row.accepted) << row.what;
    EXPECT_DOUBLE_EQ(v / kPps, row.expected) << row.what;
}

// In every row that moves the value, the clamp returns false; true comes only with the value left
// as proposed. One row keeps its value and still gets false: the play area is off. A play start of
// 41 falls back to the play end 40, but 39.8, within half a second of it, falls back to the old
// start 10.
INSTANTIATE_TEST_SUITE_P(Areas, Clamp, ::testing::Values(
    // play end
    ClampRow{"play end below start + 0.5", true, true, false, false, true, 10.2, 10.5, false},
    ClampRow{"play end past the song", true, true, false, false, true, 61, 60, false},
    ClampRow{"play end before the fade-in", true, true, true, true, true, 30, 33, false},
    ClampRow{"play end within 0.5 s of the edit end", true, true, false, true, true, 25.3, 25.5, false},
    ClampRow{"play end free", true, true, true, true, true, 35, 35, true},
    // play start
    ClampRow{"play start below 0", true, false, false, false, true, -1, 0, false},
    ClampRow{"play start past the end", true, false, false, false, true, 41, 40, false},
    ClampRow{"play start past the fade-out", true, false, true, true, true, 15, 14, false},
    ClampRow{"play start within 0.5 s of the edit start", true, false, false, true, true, 19.7, 19.5, false},
    ClampRow{"play start within 0.5 s of the play end", true, false, false, false, true, 39.8, 10, false},
    ClampRow{"play start free", true, false, true, true, true, 12, 12, true},
    ClampRow{"play area off", true, false, false, false, false, 12, 12, false},
    // edit ends
    ClampRow{"edit start within 0.5 s of the play start", false, false, false, true, true, 10.2, 10.5, false},
    ClampRow{"edit end within 0.5 s of the play end", false, true, false, true, true, 39.9, 39.5, false},
    ClampRow{"edit start below 0 without a play area", false, false, false, true, false, -2, 0, false},
    ClampRow{"edit end past the song without a play area", false, true, false, true, false, 70, 60, false},
    ClampRow{"edit start past its end", false, false, false, true, true, 26, 25, false},
    ClampRow{"edit start before the fade-out", false, false, true, true, true, 13, 14, false},
    ClampRow{"edit end before its start", false, true, false, true, true, 19, 20, false},
    ClampRow{"edit end past the fade-in", false, true, true, true, true, 34, 33, false},
    ClampRow{"edit start onto its end (zero length)", false, false, true, true, true, 25, 25, true}));

// The tolerance absorbs floating error. The fade points are checked in the chain even when a fade
// flag would be off, which Full never does.
bool InOrder(const SGraphAreas& a, double song)
{
    const double eps = 1e-9;
    bool ok = a.playStart >= -eps && a.playEnd <= song + eps && a.playStart <= a.fadeOutPoint + eps &&
              a.fadeOutPoint <= a.editStart + eps && a.editStart <= a.editEnd + eps &&
              a.editEnd <= a.fadeInPoint + eps && a.fadeInPoint <= a.playEnd + eps;
    // Half a second is 500 peaks: with play start 10 s, an edit start of 10.2 s fails this line.
    ok = ok && a.editStart - a.playStart >= 0.5 * kPps - eps && a.playEnd - a.editEnd >= 0.5 * kPps - eps;
    return ok;
}

// Random moves of random ends, each through its clamp (taking the limit, as a
// scrub step does), never break the order of the six points nor the half
// second between the play area and the edit area, even for steps that
// cross several neighbours at once.
TEST(Clamp, OrderHoldsOverRandomMoves)
{
    // A fixed seed makes any failing run and step repeat exactly. A standard deviation of 3 s
    // makes many steps jump past a neighbour.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> which(0, 5);
    std::normal_distribution<double> step(0, 3.0 * kPps);
    for (int run = 0; run < 50; ++run) {
        SGraphAreas a = Full();
        ASSERT_TRUE(InOrder(a, kSong));
        for (int i = 0; i < 400; ++i) {
            const int w = which(random);
            // Indices match which: 0 and 1 are play ends, 2 and 3 edit ends, 4 and 5 fade-out and
            // fade-in; the odd index of each pair is passed as the end.
            double* target[6] = {&a.playStart, &a.playEnd, &a.editStart, &a.editEnd, &a.fadeOutPoint, &a.fadeInPoint};
            double v = *target[w] + step(random);
            if (w < 2) {
                // The return value is dropped: v holds the limit whether or not the move was
                // accepted.
                ClampPlayAreaEnd(a, kSong, kPps, v, w == 1);
                if (v < 0 || v > kSong) continue;  // a limit outside the song is never taken
            } else if (w < 4) {
                ClampEditAreaEnd(a, kSong, kPps, v, w == 3);
            } else {
                bool refuse = false;
                ClampFadePoint(a, kSong, v, w == 4, &refuse);
                if (refuse) continue;
            }
            *target[w] = v;
            ASSERT_TRUE(InOrder(a, kSong)) << "run " << run << " step " << i << " end " << w;
        }
    }
}

// ---- the graph's area operations ----------------------------------------

struct GraphFixture : ::testing::Test {
    // The shared PeaksPerSecond is set to kPps so the graph turns seconds into the same peaks as
    // the tests. The song length is given in seconds.
    GraphFixture()
    {
        PeaksPerSecond = kPps;
        graph.setUndoStack(&stack);
        graph.createAxis(1);
        graph.setSongLength(60);
    }
    QUndoStack stack;
    // Declared after stack, graph is destroyed first and never outlives the undo stack it points
    // to.
    GraphCtrl graph{nullptr, nullptr};
};

TEST_F(GraphFixture, CommandsUndoAndRedo)
{
    // a points at the graph's live areas, so each command and undo shows through it.
    SGraphAreas* a = graph.areas();
    graph.setEditAreaDirect(20 * kPps, 25 * kPps);
    EXPECT_EQ(stack.count(), 0) << "set without an undo entry";
    // From edit area 20-25 s the new play area is 15-30 s, five seconds either side;
    // AddAreaClampsToTheSong shows 2-58 s cut to 0-60 s.
    graph.addArea();
    EXPECT_DOUBLE_EQ(a->playStart, 15 * kPps);
    EXPECT_DOUBLE_EQ(a->playEnd, 30 * kPps);
    graph.addFadeArea();
    graph.deleteEditArea();
    EXPECT_FALSE(a->editAreaOn);
    EXPECT_FALSE(a->fadeAreaOn) << "the fade area goes with the edit area";
    // One undo brings back both areas, so deleting the edit area and its fade area is a single
    // entry.
    stack.undo();
    EXPECT_TRUE(a->editAreaOn);
    EXPECT_TRUE(a->fadeAreaOn);
    EXPECT_DOUBLE_EQ(a->editStart, 20 * kPps);
    const int before = stack.index();
    // With the last argument true a move is committed; moving the end onto its own value pushes
    // nothing.
    graph.moveEditEnd(a->editEnd, a->editEnd, true);
    EXPECT_EQ(stack.index(), before) << "a move that changes nothing leaves no entry";
    graph.moveEditEnd(24 * kPps, a->editEnd, true);
    EXPECT_EQ(stack.index(), before + 1);
    EXPECT_EQ(stack.text(stack.index() - 1), "Move Edit End Position");
    stack.undo();
    EXPECT_DOUBLE_EQ(a->editEnd, 25 * kPps);
    // With the last argument false the value is written at once and the undo index stays at
    // before.
    graph.moveAreaStart(16 * kPps, 15 * kPps, false);
    EXPECT_DOUBLE_EQ(a->playStart, 16 * kPps) << "written at once";
    EXPECT_EQ(stack.index(), before) << "no entry while dragging";
}

TEST_F(GraphFixture, AddAreaClampsToTheSong)
{
    graph.setEditAreaDirect(2 * kPps, 58 * kPps);
    graph.addArea();
    EXPECT_DOUBLE_EQ(graph.areas()->playStart, 0);
    EXPECT_DOUBLE_EQ(graph.areas()->playEnd, 60 * kPps);
}

struct FadeRow {
    const char* what;
    double playStart, editStart, editEnd, playEnd, position;  // seconds
    double fadeOut, fadeIn;
};

class FadeArea : public GraphFixture, public ::testing::WithParamInterface<FadeRow> {};

TEST_P(FadeArea, MirrorsThePlayPosition)
{
    const FadeRow& r = GetParam();
    // Areas are set in peaks, but the play position is passed in seconds.
    graph.setAreaDirect(r.playStart * kPps, r.playEnd * kPps);
    graph.setEditAreaDirect(r.editStart * kPps, r.editEnd * kPps);
    graph.setPlayPosition(r.position, 0);
    graph.addFadeArea();
    const SGraphAreas* a = graph.areas();
    ASSERT_TRUE(a->fadeAreaOn) << r.what;
    // The zero-width margin rows must still give finite fade points.
    EXPECT_TRUE(std::isfinite(a->fadeOutPoint) && std::isfinite(a->fadeInPoint)) << r.what;
    EXPECT_NEAR(a->fadeOutPoint / kPps, r.fadeOut, 1e-6) << r.what;
    EXPECT_NEAR(a->fadeInPoint / kPps, r.fadeIn, 1e-6) << r.what;
}

// The quarter row: 12.5 s is a quarter into the left margin 10-20, so the fade-out sits there, and
// the fade-in a quarter in from the play end, 41 - 0.25 * 16 = 37.
INSTANTIATE_TEST_SUITE_P(Areas, FadeArea, ::testing::Values(
    FadeRow{"at the play start", 10, 20, 25, 40, 10, 10, 40},
    FadeRow{"at the edit end", 10, 20, 25, 40, 25, 20, 25},
    FadeRow{"inside the edit area", 10, 20, 25, 40, 22, 15, 32.5},
    FadeRow{"a quarter into the left margin", 10, 20, 25, 41, 12.5, 12.5, 37},
    FadeRow{"left margin of no width (song start)", 0, 0, 5, 10, 0, 0, 10},
    FadeRow{"right margin of no width (song end)", 0, 5, 10, 10, 10, 0, 10}));

// With a play area but no edit area, addFadeArea must leave no flag, no undo entry and no extra
// render.
TEST_F(GraphFixture, FadeAreaNeedsTheEditArea)
{
    graph.setAreaDirect(0, 10 * kPps);
    const int renders = graph.renderCount();
    graph.addFadeArea();
    EXPECT_FALSE(graph.areas()->fadeAreaOn);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(graph.renderCount(), renders);
}

struct SplitRow {
    int ms;
    int h, m, s, milli;
};

TEST(TimeDisplay, SplitsMilliseconds)
{
    // 3723500 ms splits as 3600000 + 120000 + 3000 + 500, giving 1 h 2 min 3 s 500 ms. 59999 stays
    // 59 s 999 ms, not rounded up.
    const SplitRow rows[] = {{0, 0, 0, 0, 0}, {3723500, 1, 2, 3, 500}, {8000, 0, 0, 8, 0}, {59999, 0, 0, 59, 999},
                             {36000000, 10, 0, 0, 0}};
    for (const SplitRow& r : rows) {
        // Starting at -1 makes a field the call never writes fail the check.
        int h = -1, m = -1, s = -1, milli = -1;
        EditingWindow::SplitMilliseconds(r.ms, h, m, s, milli);
        EXPECT_EQ(h, r.h) << r.ms;
        EXPECT_EQ(m, r.m) << r.ms;
        EXPECT_EQ(s, r.s) << r.ms;
        EXPECT_EQ(milli, r.milli) << r.ms;
    }
}

}  // namespace

// The detail window's files lie beside the song's working file: numbered
// after it from 1, in the order written, and one clipboard file.
TEST(DetailFiles, NamedAfterTheSongsWorkingFile)
{
    const QString base = "/tmp/x/20240101_120000.000-000002.wav";
    // The counter is advanced through the pointer before each name, so the first name carries
    // 000001. The number is six digits and goes before the extension.
    int counter = 0;
    EXPECT_EQ(EditingManager::NextWorkFileName(base, &counter), "/tmp/x/20240101_120000.000-000002-000001.wav");
    EXPECT_EQ(EditingManager::NextWorkFileName(base, &counter), "/tmp/x/20240101_120000.000-000002-000002.wav");
    EXPECT_EQ(counter, 2);
    // The clipboard name does not depend on the song's name; only the directory comes from base.
    EXPECT_EQ(EditingManager::ClipboardFileName(base, false), "/tmp/x/detail_editing_clipboard.wav");
}
