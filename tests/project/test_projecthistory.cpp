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
    int recorded = 0;
    QString undoProjectText() override { return lines.join('\n'); }
    QString undoWorkFile() override { return work; }
    void undoApplyState(const QString& text, const QString& audio) override
    {
        applied << audio + "|" + text;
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

TEST(ProjectHistory, AudioStepsSwitchBetweenWorkFiles)
{
    FakeTarget target;
    QUndoStack stack;
    CProjectHistory history(target, stack);
    CUndoScope edit(history);
    target.work = "/tmp/w-000001.wav";
    edit.commitAudio("/tmp/w-000000.wav", "/tmp/w-000001.wav");
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(target.applied.last().startsWith("/tmp/w-000000.wav|"));
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(target.applied.last().startsWith("/tmp/w-000001.wav|"));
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
