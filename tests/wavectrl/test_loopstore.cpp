// The loop store: making loops, refusals, queries, navigation, cuts,
// insertions, labels, limits, and a randomized invariant run.
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <limits>
#include <random>

#include "wavelooplist.h"

namespace {

// Default-constructed preset handed to every SetLoopStart and SetLoopEnd call made through the
// helpers below.
const LV_PRESET_DATA kFlat;

// Wraps SetLoopStart with fixed arguments so a case varies only the position, label, out slot and
// tempo. It returns the index of the record it touched, or -1 when refused. A start alone writes
// -1 to out; the default tempo 10000 is what GetTrainerTempo reports for a plain loop.
int Start(CWaveLoopList& l, double s, const QString& label = QString(), int* out = nullptr, int tempo = 10000) {
    return l.SetLoopStart(label, s, 0, tempo, 0, kFlat, -1, 0, out, false, 100, 100, 0, true, false);
}
int End(CWaveLoopList& l, double s, const QString& label = QString(), int* out = nullptr, int tempo = 10000) {
    return l.SetLoopEnd(label, s, 0, tempo, 0, kFlat, -1, 0, out, false, 100, 100, 0, true, false);
}
// Sets a start and then an end, and returns the index written to out by the completing end. That
// is -1 if either half was refused, so Loop(l, 10, 20) on an empty store gives 0.
int Loop(CWaveLoopList& l, double a, double b, const QString& label = QString()) {
    int out = -1;
    if (Start(l, a, label) < 0) return -1;
    End(l, b, label, &out);
    return out;
}

// A fresh store per case; the song length must be set, since length 0 makes every set call fail.
struct Store {
    CWaveLoopList list;
    explicit Store(double length = 600) { list.SetSongLength(length); }
};

TEST(LoopStore, MakingAndRefusals) {
    {
        SCOPED_TRACE("start 5 then end 3: refused, the start stays");
        Store s;
        // Seeded with 7 so the test proves that a lone start overwrites out with -1.
        int out = 7;
        EXPECT_EQ(Start(s.list, 5.0, {}, &out), 0);
        EXPECT_EQ(out, -1);
        // The end at 3 lies before the pending start at 5, so it is refused; record 0 keeps -1 as
        // its unset end.
        EXPECT_EQ(End(s.list, 3.0, {}, &out), -1);
        EXPECT_EQ(s.list.GetLoop(0)->start, 5.0);
        EXPECT_EQ(s.list.GetLoop(0)->end, -1);
    }
    {
        SCOPED_TRACE("end first, then a start after it is refused, one before completes");
        Store s;
        // An end alone makes record 0; a later start at 9 lies after that end and is refused,
        // while 2 completes the loop and writes 0 to out.
        EXPECT_EQ(End(s.list, 8.0), 0);
        EXPECT_EQ(Start(s.list, 9.0), -1);
        int out = -1;
        EXPECT_EQ(Start(s.list, 2.0, {}, &out), 0);
        EXPECT_EQ(out, 0);
        EXPECT_TRUE(s.list.IsLastLoopComplete());
    }
    {
        SCOPED_TRACE("0.02 s margins around [10, 20]");
        Store s;
        ASSERT_EQ(Loop(s.list, 10, 20), 0);
        EXPECT_EQ(Start(s.list, 15), -1);  // inside
        EXPECT_EQ(Start(s.list, 20.01), 1);
        EXPECT_EQ(End(s.list, 25), -1);  // 20 lies in [19.99, 25.02]
        // Re-setting the start of the still incomplete record 1 keeps index 1; 20.03 minus the
        // 0.02 margin is 20.01, which clears the end at 20.
        EXPECT_EQ(Start(s.list, 20.03), 1);
        int out = -1;
        EXPECT_EQ(End(s.list, 25, {}, &out), 1);
        EXPECT_EQ(out, 1);
        // A loop that would swallow another whole is refused.
        EXPECT_EQ(Start(s.list, 5), 2);
        EXPECT_EQ(End(s.list, 30), -1);
    }
    {
        SCOPED_TRACE("clamping");
        Store s(100);
        // With a song of 100, an end at 0.01 is raised to 0.02, a start at 150 is lowered to 100 -
        // 0.02 = 99.98, and a start at -4 is raised to 0.
        EXPECT_EQ(End(s.list, 0.01), 0);
        EXPECT_DOUBLE_EQ(s.list.GetLoopEnd(0), 0.02);
        s.list.Clear();
        EXPECT_EQ(Start(s.list, 150), 0);
        EXPECT_DOUBLE_EQ(s.list.GetLoopStart(0), 100 - 0.02);
        s.list.Clear();
        EXPECT_EQ(Start(s.list, -4), 0);
        EXPECT_DOUBLE_EQ(s.list.GetLoopStart(0), 0);
    }
    {
        SCOPED_TRACE("no number and no tempo are never stored");
        Store s;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(Start(s.list, nan), -1);
        EXPECT_EQ(End(s.list, std::numeric_limits<double>::infinity()), -1);
        // A tempo of 0 is refused like a non-finite position, and nothing is added.
        EXPECT_EQ(Start(s.list, 3, {}, nullptr, 0), -1);
        EXPECT_EQ(s.list.Count(), 0);
        Store none(0);  // no song
        EXPECT_EQ(Start(none.list, 3), -1);
        EXPECT_EQ(End(none.list, 3), -1);
        EXPECT_EQ(none.list.Count(), 0);
    }
}

TEST(LoopStore, RecordsFromOutsideAreValidated) {
    Store s(100);
    LoopRecord good;
    good.start = 10;
    good.end = 20;
    good.tempo = 8000;
    good.label = "Intro";
    good.preset.name = "Custom";
    good.preset.values[5] = -3.5;
    // An imported complete record keeps its label, preset values and tempo.
    EXPECT_EQ(s.list.AddLoopRecord(good), 0);
    EXPECT_EQ(s.list.GetLoop(0)->label, "Intro");
    EXPECT_EQ(s.list.GetLoop(0)->preset.values[5], -3.5);
    EXPECT_EQ(s.list.GetLoop(0)->tempo, 8000);

    // Each record is tried against a store holding [10, 20]. In the last row the start 20.01 is
    // acceptable alone, but the end 30 puts 20 inside [19.99, 30.02].
    struct Bad {
        const char* name;
        double start, end;
        int tempo;
    } bad[] = {
        {"tempo 0", 30, 40, 0},
        {"NaN start", std::nan(""), 40, 10000},
        {"NaN end", 30, std::nan(""), 10000},
        {"negative start", -1, 40, 10000},
        {"end before start", 40, 30, 10000},
        {"overlapping another loop", 15, 40, 10000},
        {"end swallows the loop", 5, 25, 10000},
        {"end refused after the start was taken", 20.01, 30, 10000},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        LoopRecord r;
        r.start = b.start;
        r.end = b.end;
        r.tempo = b.tempo;
        EXPECT_EQ(s.list.AddLoopRecord(r), -1);
        // A refused import removes any record it had begun, so the count stays 1 and the last
        // record stays complete.
        EXPECT_EQ(s.list.Count(), 1);  // nothing half-made is left behind
        EXPECT_TRUE(s.list.IsLastLoopComplete());
    }
    EXPECT_EQ(Loop(s.list, 30, 40), 1);
    // The second record gets L1: neither the labelled import nor the refused ones used a number.
    EXPECT_EQ(s.list.GetLoopName(1), "L1");
}

TEST(LoopStore, LimitAndLabels) {
    Store s(10000);
    // Loop i spans [10i, 10i + 5], so the gaps of 5 s are far wider than the 0.02 margins. The
    // last one, [2980, 2985], is well before 5000.
    for (int i = 0; i < MaxLoopCount - 1; ++i) ASSERT_GE(Loop(s.list, i * 10.0, i * 10.0 + 5), 0) << i;
    // The 300th loop can be made and completed; then every set is refused.
    EXPECT_EQ(Start(s.list, 5000), MaxLoopCount - 1);
    int out = -1;
    EXPECT_EQ(End(s.list, 5005, {}, &out), MaxLoopCount - 1);
    EXPECT_EQ(out, MaxLoopCount - 1);
    EXPECT_EQ(s.list.Count(), MaxLoopCount);
    // Once the store is full, both a new start and a new end are refused, not only the start.
    EXPECT_EQ(Start(s.list, 6000), -1);
    EXPECT_EQ(End(s.list, 6000), -1);
    QSet<QString> labels;
    for (int i = 0; i < MaxLoopCount; ++i) labels.insert(s.list.GetLoopName(i));
    EXPECT_EQ(labels.size(), MaxLoopCount);
    EXPECT_TRUE(labels.contains("L300"));

    Store t;
    EXPECT_EQ(Loop(t.list, 1, 2), 0);
    EXPECT_EQ(Loop(t.list, 3, 4), 1);
    EXPECT_EQ(t.list.GetLoopName(0), "L1");
    EXPECT_EQ(t.list.GetLoopName(1), "L2");
    // The automatic counter skips names already in use, so after this rename the next automatic
    // label is L4, not a second L3.
    t.list.GetLoop(1)->label = "L3";  // renamed by the user
    EXPECT_EQ(Loop(t.list, 5, 6), 2);
    EXPECT_EQ(t.list.GetLoopName(2), "L4");
    EXPECT_EQ(Loop(t.list, 7, 8, "Chorus"), 3);
    EXPECT_EQ(t.list.GetLoopName(3), "Chorus");
    // Clear also resets the counter, so the next automatic label is L1 again.
    t.list.Clear();
    EXPECT_EQ(Loop(t.list, 1, 2), 0);
    EXPECT_EQ(t.list.GetLoopName(0), "L1");
}

TEST(LoopStore, PositionQueries) {
    Store s(100);
    ASSERT_EQ(Loop(s.list, 10, 15), 0);
    ASSERT_EQ(Loop(s.list, 30, 40), 1);
    s.list.GetLoop(1)->bypass = true;
    s.list.GetLoop(0)->pitch = 200;
    struct Case {
        double t;
        bool includeBypassed;
        int index;
    } cases[] = {{15.0005, false, 0}, {9.9995, false, 0}, {9.998, false, -1}, {35, false, -1},
                 {35, true, 1},       {50, true, -1}};
    // IndexAt allows a little slack at the edges: 0.0005 outside [10, 15] still counts and 0.002
    // outside does not. Bypassed loop 1 is found only when includeBypassed is set.
    for (const Case& c : cases) EXPECT_EQ(s.list.IndexAt(c.t, c.includeBypassed), c.index) << c.t;
    int index = 5, pitch = 0;
    // GetLoopValuesAt is stricter than IndexAt: at 15.0005 it returns false and writes -1 to
    // index. A bypassed loop returns false as well.
    EXPECT_FALSE(s.list.GetLoopValuesAt(15.0005, &pitch, nullptr, nullptr, nullptr, &index, nullptr, nullptr,
                                        nullptr, nullptr));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(s.list.GetLoopValuesAt(12, &pitch, nullptr, nullptr, nullptr, &index, nullptr, nullptr, nullptr,
                                       nullptr));
    EXPECT_EQ(pitch, 200);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(s.list.GetLoopValuesAt(35, nullptr, nullptr, nullptr, nullptr, &index, nullptr, nullptr, nullptr,
                                        nullptr));
    // The current loop end is reported 0.002 before the stored end of 15.
    EXPECT_DOUBLE_EQ(s.list.GetCurrentLoopEnd(12), 14.998);

    // Loops switched off: nothing holds a position, navigation still works.
    s.list.SetEnabled(false);
    EXPECT_EQ(s.list.IndexAt(12, true), -1);
    EXPECT_FALSE(s.list.GetLoopValuesAt(12, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr));
    EXPECT_DOUBLE_EQ(s.list.GetCurrentLoopEnd(12), 14.998);
    EXPECT_DOUBLE_EQ(s.list.GetNextLoopStart(12), 30);
    s.list.SetEnabled(true);

    // A half-made loop with only an end holds no play position.
    ASSERT_EQ(End(s.list, 60), 2);
    // A record with only an end, at index 2, is invisible to every position query.
    EXPECT_EQ(s.list.IndexAt(55, true), -1);
    EXPECT_FALSE(s.list.GetLoopValuesAt(55, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr));
    EXPECT_DOUBLE_EQ(s.list.GetCurrentLoopEnd(55), -1);
    EXPECT_FALSE(s.list.IsInsideAnyLoop(55));
}

TEST(LoopStore, NavigationTable) {
    Store s(100);
    ASSERT_EQ(Loop(s.list, 10, 15), 0);
    ASSERT_EQ(Loop(s.list, 30, 40), 1);
    ASSERT_EQ(Loop(s.list, 2, 5), 2);
    s.list.GetLoop(1)->bypass = true;  // navigation looks at bypassed starts too
    struct Case {
        double from, next, prev;
    } cases[] = {
        {9.9, 10, 2},   {9.95, 30, 2}, {0, 2, -1},   {10.0005, 30, 2}, {10.01, 30, 10},
        {45, -1, 30},   {200, -1, 30}, {-1, -1, -1}, {99.95, -1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_DOUBLE_EQ(s.list.GetNextLoopStart(c.from), c.next);
        EXPECT_DOUBLE_EQ(s.list.GetPrevLoopPositionStart(c.from), c.prev);
    }
}

TEST(LoopStore, EdgeMovesValuesAndPasses) {
    Store s(100);
    ASSERT_EQ(Loop(s.list, 10, 20), 0);
    ASSERT_EQ(Loop(s.list, 30, 40), 1);
    struct Case {
        int index, edge;
        double t;
        bool ok;
    } moves[] = {{0, 0, 19.98, false}, {0, 0, 19.97, true}, {0, 0, 10, true},  {0, 1, 29.99, false},
                 {0, 1, 29.97, true},  {1, 0, 5, false},     {0, 0, -1, false}, {5, 0, 1, false},
                 {0, 2, 1, false},     {0, 1, std::nan(""), false}};
    // Edge 0 is the start and edge 1 the end. Moving the start to 19.98 comes within 0.02 of the
    // end at 20, and 29.99 comes within 0.02 of loop 1's start at 30. Loop 1's start at 5 would
    // enclose loop 0. Negative or NaN positions, an index past the count and edge 2 are all
    // refused.
    for (const Case& m : moves) EXPECT_EQ(s.list.SetLoopEdge(m.index, m.edge, m.t), m.ok) << m.index << m.edge << m.t;
    EXPECT_DOUBLE_EQ(s.list.GetLoopEnd(0), 29.97);
    EXPECT_TRUE(s.list.SetLoopEdgeOfRecord(s.list.GetLoop(1), 1, 50));
    LoopRecord outside;
    // A pointer to a record not held by the list is refused.
    EXPECT_FALSE(s.list.SetLoopEdgeOfRecord(&outside, 1, 50));

    int tempo = 5000, pitch = 300;
    s.list.GetLoop(0)->trainerBypass = false;  // a running speed trainer owns the tempo
    s.list.SetLoopValues(0, &pitch, &tempo, nullptr, nullptr);
    // With the trainer running, SetLoopValues leaves the tempo alone but still writes the pitch.
    EXPECT_EQ(s.list.GetLoop(0)->tempo, 10000);
    EXPECT_EQ(s.list.GetLoop(0)->pitch, 300);

    s.list.GetLoop(0)->count = 2;
    // The check comes before each increment, so with count 2 the passes 0, 1 and 2 are not reached
    // and the third pass reaches it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(s.list.IsCountReached(0));
        s.list.IncrementPasses(0);
    }
    EXPECT_TRUE(s.list.IsCountReached(0));
    for (int i = 0; i < 10; ++i) s.list.IncrementPasses(1);  // count -1: infinite
    EXPECT_FALSE(s.list.IsCountReached(1));
    s.list.ResetAllPasses();
    EXPECT_FALSE(s.list.IsCountReached(0));
    EXPECT_EQ(s.list.GetTrainerTempo(0), 10000);
    s.list.GetLoop(0)->trainerStart = 80;
    // trainerStart 80 gives 80% of the loop tempo 10000, that is 8000, until SetTrainerTempo
    // overrides it.
    EXPECT_EQ(s.list.GetTrainerTempo(0), 8000);
    s.list.SetTrainerTempo(0, 8500);
    EXPECT_EQ(s.list.GetTrainerTempo(0), 8500);
    // Out-of-range indexes give defaults (10000, 0, nullptr, an empty name) instead of failing.
    EXPECT_EQ(s.list.GetTrainerTempo(9), 10000);
    EXPECT_EQ(s.list.GetLoopDelay(9), 0);
    EXPECT_EQ(s.list.GetLoop(9), nullptr);
    EXPECT_EQ(s.list.GetLoopName(-1), "");
    EXPECT_FALSE(s.list.RemoveLoop(9, true));
    EXPECT_TRUE(s.list.RemoveLoop(0, true));
    EXPECT_EQ(s.list.Count(), 1);
}

TEST(LoopStore, CutAndInsertTable) {
    struct Case {
        const char* name;
        double start, end;
        bool cut;  // else insert
        double a, b;
        int remaining;
        double newStart, newEnd;
    } cases[] = {
        {"cut inside the loop", 10, 20, true, 12, 14, 1, 10, 18},
        {"cut takes the start", 13, 25, true, 12, 14, 0, 0, 0},
        {"cut takes the end", 5, 13, true, 12, 14, 0, 0, 0},
        {"loop after the cut", 15, 25, true, 12, 14, 1, 13, 23},
        {"loop before the cut", 5, 11, true, 12, 14, 1, 5, 11},
        {"insert inside", 10, 20, false, 12, 3, 1, 10, 23},
        {"insert before", 10, 20, false, 5, 3, 1, 13, 23},
        {"insert at the start", 10, 20, false, 10, 3, 1, 10, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s(100);
        ASSERT_EQ(Loop(s.list, c.start, c.end), 0);
        const bool changed = c.cut ? s.list.CutRange(c.a, c.b) : s.list.ShiftAfter(c.a, c.b);
        // The result is true exactly when the record moved or was removed.
        EXPECT_EQ(changed, !(c.newStart == c.start && c.newEnd == c.end && c.remaining == 1));
        ASSERT_EQ(s.list.Count(), c.remaining);
        if (c.remaining) {
            EXPECT_DOUBLE_EQ(s.list.GetLoopStart(0), c.newStart);
            EXPECT_DOUBLE_EQ(s.list.GetLoopEnd(0), c.newEnd);
        }
    }
    // An incomplete record goes only when its start lies in the cut; unset
    // edges never move on an insertion.
    Store s(100);
    ASSERT_EQ(End(s.list, 50), 0);
    // The unset start at -1 is not in the cut, so the record stays, and its end at 50 is not moved
    // back either. ShiftAfter then moves only the end, to 55.
    EXPECT_FALSE(s.list.CutRange(10, 20));
    EXPECT_TRUE(s.list.ShiftAfter(10, 5));
    EXPECT_DOUBLE_EQ(s.list.GetLoopStart(0), -1);
    EXPECT_DOUBLE_EQ(s.list.GetLoopEnd(0), 55);
}

// Many random operations: complete loops never overlap, the store never holds
// more than 300 records, automatic labels stay unique, only the last record
// can be incomplete.
TEST(LoopStore, RandomizedInvariants) {
    // A fixed seed makes a failing step reproducible. Positions run from -5 to 130 around the 120
    // s song so that clamping is exercised at both ends.
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<double> pos(-5, 130);
    std::uniform_int_distribution<int> op(0, 99);
    Store s(120);
    for (int step = 0; step < 20000; ++step) {
        const int o = op(rng);
        const int count = s.list.Count();
        // Includes -1 and count, so out-of-range indexes are tried as well.
        std::uniform_int_distribution<int> anyIndex(-1, count);
        // The mix is 35% starts, 35% ends, 15% edge moves, 5% removals, 3% cuts, 3% insertions, 1%
        // clears and 3% imports.
        if (o < 35) {
            Start(s.list, pos(rng));
        } else if (o < 70) {
            End(s.list, pos(rng));
        } else if (o < 85) {
            s.list.SetLoopEdge(anyIndex(rng), op(rng) % 2, pos(rng));
        } else if (o < 90) {
            s.list.RemoveLoop(anyIndex(rng), true);
        } else if (o < 93) {
            const double a = pos(rng);
            // Cuts are up to 130 / 20 = 6.5 s long.
            s.list.CutRange(a, a + std::abs(pos(rng)) / 20);
        } else if (o < 96) {
            s.list.ShiftAfter(pos(rng), std::abs(pos(rng)) / 50);
        } else if (o < 97) {
            s.list.Clear();
        } else {
            LoopRecord r;
            r.start = pos(rng);
            // The end lies up to 13 s after the start, and the start may fall outside the song, so
            // some imports must be refused.
            r.end = r.start + std::abs(pos(rng)) / 10;
            r.tempo = 10000;
            s.list.AddLoopRecord(r);
        }
        const int n = s.list.Count();
        ASSERT_LE(n, MaxLoopCount);
        QSet<QString> labels;
        for (int i = 0; i < n; ++i) {
            const LoopRecord* a = s.list.GetLoop(i);
            ASSERT_FALSE(std::isnan(a->start) || std::isnan(a->end));
            if (i + 1 < n) ASSERT_TRUE(a->IsComplete()) << "step " << step;
            if (a->IsComplete()) ASSERT_LT(a->start, a->end) << "step " << step;
            if (!a->label.isEmpty()) {
                ASSERT_FALSE(labels.contains(a->label)) << "step " << step << " " << a->label.toStdString();
                labels.insert(a->label);
            }
            for (int j = i + 1; j < n; ++j) {
                const LoopRecord* b = s.list.GetLoop(j);
                if (!a->IsComplete() || !b->IsComplete()) continue;
                // The comparison is strict, so complete loops may not even share an edge.
                ASSERT_TRUE(a->end < b->start || b->end < a->start)
                    << "step " << step << ": [" << a->start << "," << a->end << "] [" << b->start << ","
                    << b->end << "]";
            }
        }
    }
}

}  // namespace
