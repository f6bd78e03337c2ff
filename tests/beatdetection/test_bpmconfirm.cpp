// The BPM a detection gives: none, the chosen value, or the question between
// two octaves (where the detection is in doubt, and for every value of 150
// or more), its buttons, its default (the better value, also when the box
// is closed) and its "don't show" setting.
#include <gtest/gtest.h>

#include "bpmconfirm.h"
#include "configuration.h"
#include "testsupport.h"

namespace {

class BpmConfirm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitConfiguration());
        gsettings->setValue("Lorvane 5/DontShowBPMPopup", false);
    }
};

BpmChoice Choice(bool known, int bpm, bool ask = false, int alternative = 0)
{
    BpmChoice c;
    c.known = known;
    c.bpm = bpm;
    c.ask = ask;
    c.alternative = alternative;
    return c;
}

TEST_F(BpmConfirm, AsksOnlyWhenInDoubtWithTheBetterValueAsDefault)
{
    const struct {
        const char* what;
        BpmChoice choice;
        bool dontShow;
        int answer;  // button pressed when asked
        bool tick;   // the check box ticked when asked
        int result;
        bool asked;
        QMessageBox::StandardButton defaultButton;
        bool dontShowAfter;
    } rows[] = {
        {"no estimate", Choice(false, 0), false, QMessageBox::Yes, false, 0, false, QMessageBox::NoButton, false},
        {"a clear slow value", Choice(true, 60), false, QMessageBox::Yes, false, 60, false, QMessageBox::NoButton, false},
        {"a clear fast value", Choice(true, 180), false, QMessageBox::Yes, false, 180, false, QMessageBox::NoButton,
         false},
        {"lower better, taken", Choice(true, 80, true, 160), false, QMessageBox::Yes, false, 80, true, QMessageBox::Yes,
         false},
        {"lower better, higher chosen", Choice(true, 80, true, 160), false, QMessageBox::No, true, 160, true,
         QMessageBox::Yes, true},
        {"lower better, box closed", Choice(true, 80, true, 160), false, QMessageBox::Escape, false, 80, true,
         QMessageBox::Yes, false},
        {"higher better, taken", Choice(true, 151, true, 75), false, QMessageBox::No, false, 151, true, QMessageBox::No,
         false},
        {"higher better, half chosen", Choice(true, 151, true, 75), false, QMessageBox::Yes, false, 75, true,
         QMessageBox::No, false},
        {"higher better, box closed", Choice(true, 151, true, 75), false, QMessageBox::Escape, false, 151, true,
         QMessageBox::No, false},
        {"not to be asked: the better value", Choice(true, 88, true, 176), true, QMessageBox::No, false, 88, false,
         QMessageBox::NoButton, true},
        {"not to be asked, higher better: the half of 150 or more", Choice(true, 176, true, 88), true,
         QMessageBox::Yes, false, 88, false, QMessageBox::NoButton, true},
        {"not to be asked, both under 150: the better value", Choice(true, 140, true, 70), true, QMessageBox::Yes,
         false, 140, false, QMessageBox::NoButton, true},
    };
    for (const auto& row : rows) {
        gsettings->setValue("Lorvane 5/DontShowBPMPopup", row.dontShow);
        lvtest::MessageRecorder recorder([&row](const MessageRequest&) {
            MessageAnswer a;
            a.button = row.answer;
            a.checked = row.tick;
            return a;
        });
        EXPECT_EQ(ConfirmBpm(row.choice, nullptr), row.result) << row.what;
        ASSERT_EQ(recorder.requests().size(), row.asked ? 1u : 0u) << row.what;
        EXPECT_EQ(gsettings->value("Lorvane 5/DontShowBPMPopup").toBool(), row.dontShowAfter) << row.what;
        if (!row.asked) continue;
        const MessageRequest& r = recorder.requests().front();
        const int n = std::max(row.choice.bpm, row.choice.alternative);
        const int m = std::min(row.choice.bpm, row.choice.alternative);
        EXPECT_TRUE(r.text.startsWith(QString("<b>A BPM value of %1 has been detected</b>").arg(n))) << row.what;
        EXPECT_EQ(r.buttonTexts.value(QMessageBox::No), QString("Use %1 BPM").arg(n)) << row.what;
        EXPECT_EQ(r.buttonTexts.value(QMessageBox::Yes), QString("Use %1 BPM").arg(m)) << row.what;
        EXPECT_EQ(r.defaultButton, row.defaultButton) << row.what;
        EXPECT_EQ(r.escapeButton, row.defaultButton) << row.what;
        EXPECT_EQ(r.checkBoxText, "Don't show this message again");
        EXPECT_EQ(r.icon, QMessageBox::Question);
        // With nobody to answer, the better value is taken.
        EXPECT_EQ(MessageService::automaticAnswer(r).button, row.defaultButton) << row.what;
    }
}

// The choice a detection gives: a value of 150 or more always asks whether
// its half is meant, also where the detection is sure of it (an estimate
// of 149.5 rounds to 150 and asks; 149.4 gives 149 without asking); a
// question the detection already asks keeps its other octave.
TEST(BpmChoiceRule, FastValuesAskForTheirHalf)
{
    const struct {
        double bpm;
        bool close;
        double alternative;
        int shown;
        bool asks;
        int offered;
    } rows[] = {
        {149.4, false, 0, 149, false, 0}, {149.5, false, 0, 150, true, 75}, {160.2, false, 0, 160, true, 80},
        {171, false, 85.5, 171, true, 85},  {96, true, 192, 96, true, 192},  {120, false, 60, 120, false, 0},
        {198, true, 99, 198, true, 99},     {99, true, 198, 99, true, 198},
        // Below 66 the double is always offered: the rival's figure where it
        // is the double, else twice the beat.
        {55, false, 110.2, 55, true, 110},  {54.9, false, 0, 55, true, 110}, {65.4, false, 130.8, 65, true, 131},
        {65.5, false, 131, 66, false, 0},   {45, false, 30, 45, true, 90},   {60, true, 120, 60, true, 120},
    };
    for (const auto& row : rows) {
        BeatDetector::Result result;
        result.finished = true;
        result.estimate = row.bpm;
        result.level.beat = true;
        result.level.bpm = row.bpm;
        result.level.close = row.close;
        result.level.alternative = row.alternative;
        const BpmChoice choice = ChooseBpm(result);
        EXPECT_TRUE(choice.known) << row.bpm;
        EXPECT_EQ(choice.bpm, row.shown) << row.bpm;
        EXPECT_EQ(choice.ask, row.asks) << row.bpm;
        if (row.asks) EXPECT_EQ(choice.alternative, row.offered) << row.bpm;
    }
    // Asked with nobody to answer, the value stands; with "Don't show this
    // message again" set, the half is taken.
    ASSERT_TRUE(InitConfiguration());
    BeatDetector::Result result;
    result.finished = true;
    result.estimate = result.level.bpm = 166;
    result.level.beat = true;
    gsettings->setValue("Lorvane 5/DontShowBPMPopup", false);
    {
        lvtest::MessageRecorder recorder;
        EXPECT_EQ(ConfirmBpm(ChooseBpm(result), nullptr), 166);
        ASSERT_EQ(recorder.requests().size(), 1u);
        EXPECT_TRUE(recorder.requests().front().text.startsWith("<b>A BPM value of 166 has been detected</b>"));
        EXPECT_EQ(recorder.requests().front().buttonTexts.value(QMessageBox::Yes), "Use 83 BPM");
    }
    gsettings->setValue("Lorvane 5/DontShowBPMPopup", true);
    lvtest::MessageRecorder recorder;
    EXPECT_EQ(ConfirmBpm(ChooseBpm(result), nullptr), 83);
    EXPECT_TRUE(recorder.requests().empty());
}

// A slow beat asks whether its double is meant; the slow beat is the
// default, and "Don't show this message again" keeps it.
TEST(BpmChoiceRule, SlowValuesOfferTheirDouble)
{
    ASSERT_TRUE(InitConfiguration());
    BeatDetector::Result result;
    result.finished = true;
    result.estimate = result.level.bpm = 55.2;
    result.level.beat = true;
    result.level.alternative = 110.4;
    gsettings->setValue("Lorvane 5/DontShowBPMPopup", false);
    {
        lvtest::MessageRecorder recorder;
        EXPECT_EQ(ConfirmBpm(ChooseBpm(result), nullptr), 55);
        ASSERT_EQ(recorder.requests().size(), 1u);
        const MessageRequest& asked = recorder.requests().front();
        EXPECT_TRUE(asked.text.startsWith("<b>A BPM value of 110 has been detected</b>"));
        EXPECT_EQ(asked.buttonTexts.value(QMessageBox::No), "Use 110 BPM");
        EXPECT_EQ(asked.buttonTexts.value(QMessageBox::Yes), "Use 55 BPM");
        EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);
    }
    {
        lvtest::MessageRecorder recorder([](const MessageRequest&) {
            MessageAnswer answer;
            answer.button = QMessageBox::No;
            return answer;
        });
        EXPECT_EQ(ConfirmBpm(ChooseBpm(result), nullptr), 110);
    }
    gsettings->setValue("Lorvane 5/DontShowBPMPopup", true);
    lvtest::MessageRecorder recorder;
    EXPECT_EQ(ConfirmBpm(ChooseBpm(result), nullptr), 55);
    EXPECT_TRUE(recorder.requests().empty());
}

}  // namespace
