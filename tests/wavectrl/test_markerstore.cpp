// The marker store: adding, names, navigation, cuts and insertions.
#include <gtest/gtest.h>

#include <cmath>

#include "wavemarkerlist.h"

namespace {

TEST(MarkerStore, AddingAndNames) {
    CWaveMarkerList m;
    // Without a song length the add is refused, and it uses no name number.
    EXPECT_FALSE(m.AddMarker("", 3));  // no song
    m.SetSongLength(100);
    EXPECT_TRUE(m.AddMarker("", 3));
    EXPECT_EQ(m.GetMarker(0)->label, "M0");  // the refused add used no number
    EXPECT_TRUE(m.AddMarker("Verse", 5));
    EXPECT_TRUE(m.AddMarker("", 7));
    // The counter also advances for the named marker Verse, so the third marker is M2.
    EXPECT_EQ(m.GetMarker(2)->label, "M2");
    // Only an exactly equal position counts as taken; one representable step later is accepted.
    EXPECT_FALSE(m.AddMarker("", 7));                              // same position
    EXPECT_TRUE(m.AddMarker("", std::nextafter(7.0, 8.0)));        // one bit later
    EXPECT_FALSE(m.AddMarker("", std::nan("")));
    // Positions are clamped into the song: -3 becomes 0 and 300 becomes 100.
    EXPECT_TRUE(m.AddMarker("", -3));
    EXPECT_EQ(m.GetMarkerPosition(4), 0);
    EXPECT_TRUE(m.AddMarker("", 300));
    EXPECT_EQ(m.GetMarkerPosition(5), 100);
    EXPECT_EQ(m.Count(), 6);
    m.Clear();
    EXPECT_TRUE(m.AddMarker("", 1));
    EXPECT_EQ(m.GetMarker(0)->label, "M0");

    // SetMarkerPosition refuses negative and NaN positions but, unlike adding, does not clamp to
    // the song length.
    EXPECT_FALSE(m.SetMarkerPosition(0, -0.1));
    EXPECT_FALSE(m.SetMarkerPosition(0, std::nan("")));
    EXPECT_TRUE(m.SetMarkerPosition(0, 150));  // no upper bound here
    EXPECT_EQ(m.GetMarkerPosition(0), 150);
    EXPECT_FALSE(m.SetMarkerPosition(3, 1));
    EXPECT_EQ(m.GetMarker(3), nullptr);
    EXPECT_EQ(m.GetMarkerPosition(-1), -1);
    // Removing at an index past the count leaves the store unchanged.
    m.RemoveMarker(7);
    m.RemoveMarker(0);
    EXPECT_EQ(m.Count(), 0);
}

// A project's markers go in at once: the same store as adding each in turn
// (names, refusals, clamps), whatever the list holds.
TEST(MarkerStore, AddingAListIsAddingEachInTurn) {
    // The list mixes duplicates, NaN, -0.0 against 0, values far outside the song and 42, which
    // repeats the hand-added marker.
    const QList<MarkerRecord> list{
        {"", 3},  {"Verse", 5},  {"", 7},   {"", 7},     {"Again", 3}, {"", std::nextafter(7.0, 8.0)},
        {"", std::nan("")},      {"", -3},  {"", -0.0},  {"", 0},      {"", 300},
        {"End", 100},            {"", 1e308}, {"", -1e308}, {"", 42},
    };
    for (const bool withOne : {false, true}) {
        SCOPED_TRACE(withOne ? "after a marker added by hand" : "into an empty store");
        CWaveMarkerList eachInTurn, atOnce;
        for (CWaveMarkerList* m : {&eachInTurn, &atOnce}) {
            m->SetSongLength(100);
            if (withOne) m->AddMarker("Hand", 42);
        }
        int added = 0;
        for (const MarkerRecord& r : list) added += eachInTurn.AddMarker(r.label, r.position) ? 1 : 0;
        EXPECT_EQ(atOnce.AddMarkers(list), added);
        ASSERT_EQ(atOnce.Count(), eachInTurn.Count());
        for (int i = 0; i < atOnce.Count(); ++i) {
            EXPECT_EQ(atOnce.GetMarker(i)->label, eachInTurn.GetMarker(i)->label) << i;
            EXPECT_EQ(atOnce.GetMarkerPosition(i), eachInTurn.GetMarkerPosition(i)) << i;
        }
        // The name counter went on the same way.
        EXPECT_TRUE(eachInTurn.AddMarker("", 50));
        EXPECT_TRUE(atOnce.AddMarker("", 50));
        EXPECT_EQ(atOnce.GetMarker(atOnce.Count() - 1)->label, eachInTurn.GetMarker(eachInTurn.Count() - 1)->label);
    }
    CWaveMarkerList noSong;
    EXPECT_EQ(noSong.AddMarkers(list), 0);
    EXPECT_EQ(noSong.Count(), 0);
}

TEST(MarkerStore, NavigationTable) {
    CWaveMarkerList m;
    m.SetSongLength(100);
    for (double t : {30.0, 10.0, 20.0}) ASSERT_TRUE(m.AddMarker("", t));  // store order kept
    EXPECT_EQ(m.GetMarkerPosition(0), 30);
    struct Case {
        double from, next, prev;
    } cases[] = {{9.95, 20, -1}, {9.9, 10, -1}, {10.0005, 20, -1}, {10.01, 20, 10},
                 {25, 30, 20},   {35, -1, 30},  {-1, -1, -1},      {150, -1, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_DOUBLE_EQ(m.GetNextMarkerPosition(c.from), c.next);
        EXPECT_DOUBLE_EQ(m.GetPrevMarkerPosition(c.from), c.prev);
    }
}

TEST(MarkerStore, CutAndInsert) {
    CWaveMarkerList m;
    m.SetSongLength(100);
    for (double t : {12.0, 14.0, 15.0, 11.0, 13.0}) ASSERT_TRUE(m.AddMarker("", t));
    // The cut [12, 14] removes 12, 13 and 14, both ends included, moves 15 back to 13 and leaves
    // 11.
    EXPECT_TRUE(m.CutRange(12, 14));
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetMarkerPosition(0), 13);  // was 15
    EXPECT_EQ(m.GetMarkerPosition(1), 11);
    EXPECT_FALSE(m.CutRange(50, 60));

    CWaveMarkerList s;
    s.SetSongLength(100);
    ASSERT_TRUE(s.AddMarker("", 12));
    ASSERT_TRUE(s.AddMarker("", 12.5));
    // The marker at 12 stays at the insertion point, and 12.5 moves to 15.5. Nothing lies after
    // 20, so the second shift returns false.
    EXPECT_TRUE(s.ShiftAfter(12, 3));
    EXPECT_EQ(s.GetMarkerPosition(0), 12);
    EXPECT_EQ(s.GetMarkerPosition(1), 15.5);
    EXPECT_FALSE(s.ShiftAfter(20, 3));
}

}  // namespace
