// The chord list's edits and transposition as plain functions, row by row:
// the lane's remove and create commands, cut, silence and insertion, and
// transposed names.
#include <gtest/gtest.h>

#include "chordlistedits.h"
#include "chordtranspose.h"

using namespace chordlist;

namespace {

// "A@0 B@10" <-> list.
Chords L(const QString& text)
{
    // Parses space-separated name@time items, such as "B@10" into ChordEntry(10, "B");
    // SkipEmptyParts makes "" an empty list.
    Chords out;
    for (const QString& item : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList p = item.split('@');
        out << ChordEntry(p[1].toDouble(), p[0]);
    }
    return out;
}

// Inverse of L, so results compare as text; QString::number drops a zero fraction, so a time of
// 10.0 prints as "10".
QString T(const Chords& chords)
{
    QStringList out;
    for (const ChordEntry& c : chords) out << c.name() + "@" + QString::number(c.time());
    return out.join(' ');
}

}  // namespace

TEST(ChordListEdits, ChordAtATime)
{
    const Chords abc = L("A@0 B@10 C@20");
    struct Row { double t; int expected; };
    // Song length 30: a time on a boundary still belongs to the earlier chord (10 gives 0, 20
    // gives 1), the last chord lasts up to the length, and past it the answer is -1.
    const Row rows[] = {{0, 0}, {5, 0}, {10, 0}, {10.01, 1}, {20, 1}, {25, 2}, {30, 2}, {30.5, -1}};
    for (const Row& r : rows) EXPECT_EQ(ChordAt(abc, r.t, 30), r.expected) << r.t;
    // Before the first chord's start, or in an empty list, no chord is found.
    EXPECT_EQ(ChordAt(L("A@5"), 2, 30), -1);
    EXPECT_EQ(ChordAt(Chords(), 0, 30), -1);
}

TEST(ChordListEdits, RemoveRightLeftBlank)
{
    struct Row { const char* list; int index; RemoveKind kind; const char* expected; };
    // Right lets the next chord take the removed start (C moves to 10), Left lets the previous
    // chord run on (C keeps 20), Blank puts "N" in its place; with no neighbour on that side, or
    // an index past the end, the list is unchanged.
    const Row rows[] = {
        {"A@0 B@10 C@20", 1, RemoveKind::Right, "A@0 C@10"},
        {"A@0 B@10 C@20", 1, RemoveKind::Left, "A@0 C@20"},
        {"A@0 B@10 C@20", 1, RemoveKind::Blank, "A@0 N@10 C@20"},
        {"A@0 B@10 C@20", 2, RemoveKind::Right, "A@0 B@10 C@20"},  // the last has no right
        {"A@0 B@10 C@20", 0, RemoveKind::Left, "A@0 B@10 C@20"},   // the first has no left
        {"A@0 B@10", 5, RemoveKind::Blank, "A@0 B@10"},
    };
    for (const Row& r : rows) EXPECT_EQ(T(RemoveChord(L(r.list), r.index, r.kind)), r.expected) << r.list;
}

TEST(ChordListEdits, CreateInEmptyRun)
{
    const Chords list = L("A@0 N@10 N@12 N@14 B@20");
    // Index 2 lies in the run of "N" at indices 1 to 3; the area runs from the run's first start,
    // 10, to the next chord's start, 20.
    const EmptyArea area = EmptyAreaAround(list, 2, 30);
    EXPECT_EQ(area.first, 1);
    EXPECT_EQ(area.last, 3);
    EXPECT_DOUBLE_EQ(area.start, 10);
    EXPECT_DOUBLE_EQ(area.end, 20);
    struct Row { int position; double s, e; const char* expected; };
    // As the rows show, position 1 keeps "N" after the new chord, 2 keeps "N" before it, 3 keeps
    // both, and 0 fills the whole area.
    const Row rows[] = {
        {0, 10, 20, "A@0 G@10 B@20"},
        {1, 10, 15, "A@0 G@10 N@15 B@20"},
        {2, 12, 20, "A@0 N@10 G@12 B@20"},
        {3, 12, 15, "A@0 N@10 G@12 N@15 B@20"},
        {3, 13, 13, "A@0 N@10 G@13 N@13 B@20"},  // zero length, surrounded by "N"
    };
    for (const Row& r : rows) EXPECT_EQ(T(CreateChord(list, area, "G", r.position, r.s, r.e)), r.expected);
    // A run of "N" at the list's end takes the song length, 30, as its end.
    const EmptyArea tail = EmptyAreaAround(L("A@0 N@10"), 1, 30);
    EXPECT_DOUBLE_EQ(tail.end, 30);
}

TEST(ChordListEdits, AudioEditsFollow)
{
    enum Op { Cut, Silence, Insert };
    struct Row { Op op; const char* list; double a, b; const char* expected; };
    // Cut: later chords move back by the cut's length (D 30 to 20), and a chord reaching past the
    // cut resumes at its start (C 20 to 15); in the third row B@22 resumes at 15 and merges into
    // B@10. Silence puts "N" over the range and lets the chord sounding at its end resume there.
    // Insert splits the chord it falls in with "N" and shifts the rest.
    const Row rows[] = {
        {Cut, "A@0 B@10 C@20 D@30", 15, 25, "A@0 B@10 C@15 D@20"},
        {Cut, "A@0 B@10 C@30", 15, 20, "A@0 B@10 C@25"},
        {Cut, "A@0 B@10 C@20 B@22 D@30", 15, 25, "A@0 B@10 D@20"},
        {Cut, "A@0 B@10 C@20", 25, 28, "A@0 B@10 C@20"},  // after the last chord's start
        {Cut, "N@2 A@5 B@10", 0, 7, "A@0 B@3"},           // before the first chord: trimmed and shifted
        {Cut, "A@5 B@10", 0, 2, "A@3 B@8"},
        {Silence, "A@0 B@10 C@20 D@30", 15, 25, "A@0 B@10 N@15 C@25 D@30"},
        {Silence, "A@0 B@10 C@30", 15, 20, "A@0 B@10 N@15 B@20 C@30"},
        {Silence, "A@0 B@10", 12, 14, "A@0 B@10"},
        {Insert, "A@0 B@10 C@20", 15, 5, "A@0 B@10 N@15 B@20 C@25"},
        {Insert, "A@0 B@10 C@20", 20, 5, "A@0 B@10 N@20 C@25"},  // on a boundary: only "N"
        {Insert, "A@0 B@10 C@20", 0, 5, "N@0 A@5 B@15 C@25"},
        {Insert, "A@2 B@10", 1, 5, "A@7 B@15"},  // before the first chord: shifted
        {Insert, "A@0 B@10 C@20", 25, 5, "A@0 B@10 C@20"},
        {Insert, "", 1, 5, ""},
    };
    for (const Row& r : rows) {
        const Chords in = L(r.list);
        const Chords out = r.op == Cut ? CutRange(in, r.a, r.b)
                         : r.op == Silence ? SilenceRange(in, r.a, r.b)
                                           : InsertAt(in, r.a, r.b);
        // The operation and operands go into the failure message, so a failing row can be told
        // apart.
        EXPECT_EQ(T(out), r.expected) << int(r.op) << " " << r.list << " " << r.a << " " << r.b;
    }
}

TEST(ChordTranspose, NamesAndRoots)
{
    struct Row { const char* name; int n; const char* expected; };
    // Results are spelled with flats (C#m up 2 gives Ebm), and root and bass both move while the
    // suffix stays. Shifts work modulo 12 (14 acts as 2, 12 as none). Cb, E#, B#, Fbb and C## are
    // read by their semitone, but a shift of 0 keeps the name as written. "N", "" and the
    // unrecognised root "H" stay unchanged.
    const Row rows[] = {
        {"Am7", 2, "Bm7"},        {"C#m/G#", 2, "Ebm/Bb"}, {"F/A", 2, "G/B"},   {"C", -3, "A"},
        {"Am7", 14, "Bm7"},       {"Am7", 12, "Am7"},      {"N", 5, "N"},       {"", 3, ""},
        {"Cb", 2, "Db"},          {"C/Fb", 2, "D/Gb"},     {"E#m", 1, "Gbm"},   {"B#7", 1, "Db7"},
        {"Fbb", 0, "Fbb"},        {"Fbb", 1, "E"},         {"C##", 1, "Eb"},     {"Hm", 3, "Hm"},
        {"Bbm7b5", 1, "Bm7b5"},   {"Dm7add9/F#", -2, "Cm7add9/E"},
    };
    for (const Row& r : rows) EXPECT_EQ(TransposeChordName(r.name, r.n), r.expected) << r.name << " " << r.n;
    // Roots come back in order, root first and then bass, as written.
    EXPECT_EQ(GetChordRoots("C#m/Bb"), QStringList({"C#", "Bb"}));
    EXPECT_EQ(GetChordRoot(""), "");
    EXPECT_EQ(RootSemitone("X"), -1);
    EXPECT_EQ(T(TransposeChords(L("N@0 Cb@1 C/Fb@2"), 2)), "N@0 Db@1 D/Gb@2");
    // -14 acts as -2: A becomes G.
    EXPECT_EQ(T(TransposeChords(L("A@0"), -14)), "G@0");
    // Typed while transposed by n, stored transposed back.
    EXPECT_EQ(TransposeChordName(TransposeChordName("Em", 3), -3), "Em");
}
