// The undo history over a recording fake of the undo target: scopes, the
// suppressed state, armed commands and shared snapshot lines.
#include <gtest/gtest.h>

#include <QUndoStack>

#include "projecthistory.h"
#include "undoscope.h"
#include "undotarget.h"

namespace {

class FakeTarget : public CUndoTarget {
public:
    QStringList lines{"version 5.0", "master_tempo 10000", "loop \"A\" 1 2"};
    QString work = "/tmp/w-000000.wav";
    QStringList applied;  // audio path and text of every state applied
    QList<TimelineChange> moves;  // how each state applied moved the timeline
    int recorded = 0;
    QString undoProjectText() override { return lines.join('\n'); }
    QString undoWorkFile() override { return work; }
    void undoApplyState(const QString& text, const QString& audio, const TimelineChange& moved) override
    {
        applied << audio + "|" + text;
        moves << moved;
        lines = text.split('\n');
    }
    void undoStepRecorded() override { ++recorded; }
};

}  // namespace

TEST(ProjectHistory, ScopesRecordOneStepOrNothing)
{
    FakeTarget target;
    QUndoStack stack;
    CProjectHistory history(target, stack);
    history.reset(target.undoProjectText());
    {
        CUndoScope dropped(history);
        target.lines[1] = "master_tempo 5000";
    }
    EXPECT_EQ(history.count(), 0) << "a dropped scope records nothing";
    target.lines[1] = "master_tempo 10000";
    {
        CUndoScope inactive(history, false);
        inactive.commit();
    }
    history.setSuppressed(true);
    {
        CUndoScope whileReading(history);
        whileReading.commit();
    }
    history.setSuppressed(false);
    EXPECT_EQ(history.count(), 0);
    {
        CUndoScope change(history);
        target.lines[1] = "master_tempo 7500";
        change.commit();
        change.commit();  // a second commit of one scope is no second step
    }
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(target.recorded, 1);
    EXPECT_TRUE(target.applied.isEmpty()) << "pushing a step does not apply its text again";
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(target.lines[1], "master_tempo 10000");
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(target.lines[1], "master_tempo 7500");
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(target.applied.last(), "/tmp/w-000000.wav|version 5.0\nmaster_tempo 7500\nloop \"A\" 1 2");
}

// An audio step switches between its work files and moves the timeline as
// its edit did: undo takes the change back, redo makes it again.
TEST(ProjectHistory, AudioStepsSwitchBetweenWorkFiles)
{
    FakeTarget target;
    QUndoStack stack;
    CProjectHistory history(target, stack);
    CUndoScope edit(history);
    target.work = "/tmp/w-000001.wav";
    edit.commitAudio("/tmp/w-000000.wav", "/tmp/w-000001.wav", TimelineChange::Insertion(3, 2));
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(target.applied.last().startsWith("/tmp/w-000000.wav|"));
    EXPECT_DOUBLE_EQ(target.moves.last().map(6), 4);
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(target.applied.last().startsWith("/tmp/w-000001.wav|"));
    EXPECT_DOUBLE_EQ(target.moves.last().map(4), 6);
    // A step without audio moves nothing.
    CUndoScope marker(history);
    target.lines[1] = "master_tempo 9000";
    marker.commit();
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(target.moves.last().movesTime());
}

// Where a time lies after an insertion or a removal, and after its undo.
TEST(ProjectHistory, TimelineChangesMoveTimesWithTheMusic)
{
    struct Row {
        TimelineChange change;
        double time, after;
    } rows[] = {
        {TimelineChange::Insertion(10, 5), 9.5, 9.5},   // before the place: stays
        {TimelineChange::Insertion(10, 5), 10, 15},     // at the place: with its music
        {TimelineChange::Insertion(0, 5), 0, 5},
        {TimelineChange::Insertion(10, 5), 12, 17},
        {TimelineChange::Removal(10, 14), 9, 9},
        {TimelineChange::Removal(10, 14), 10, 10},
        {TimelineChange::Removal(10, 14), 12, 10},      // inside the removed stretch: where it was
        {TimelineChange::Removal(10, 14), 14, 10},
        {TimelineChange::Removal(10, 14), 20, 16},
        {TimelineChange::Removal(10, 10), 20, 20},      // nothing removed
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.time);
        EXPECT_DOUBLE_EQ(r.change.map(r.time), r.after);
        // The undo brings a time outside the changed stretch back.
        if (r.time < r.change.at || r.time >= r.change.at + r.change.removed)
            EXPECT_DOUBLE_EQ(r.change.inverse().map(r.after), r.time);
    }
    // A position shown a step before the place it was put at counts as there.
    EXPECT_DOUBLE_EQ(TimelineChange::Insertion(10, 5).map(9.9995, 0.001), 15);
    EXPECT_DOUBLE_EQ(TimelineChange::Insertion(10, 5).map(9.99, 0.001), 9.99);
}

TEST(ProjectHistory, SnapshotsShareUnchangedLines)
{
    const QString a = "version 5.0\nmaster_tempo 10000\nloop \"A\" 1 2\n";
    const QString b = "version 5.0\nmaster_tempo 9000\nloop \"A\" 1 2\n";
    const CSharedSnapshot first(a, nullptr);
    const CSharedSnapshot second(b, &first);
    EXPECT_EQ(first.text(), a);
    EXPECT_EQ(second.text(), b);
    EXPECT_EQ(second.storedLines()[0].constData(), first.storedLines()[0].constData());
    EXPECT_EQ(second.storedLines()[2].constData(), first.storedLines()[2].constData());
    EXPECT_NE(second.storedLines()[1].constData(), first.storedLines()[1].constData());
}
