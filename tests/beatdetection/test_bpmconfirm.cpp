// The BPM a detection gives: none, the chosen value, or the question between
// two octaves (only where the detection is in doubt), its buttons, its
// default (the better value, also when the box is closed) and its "don't
// show" setting.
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
        {"not to be asked, higher better", Choice(true, 176, true, 88), true, QMessageBox::Yes, false, 176, false,
         QMessageBox::NoButton, true},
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

}  // namespace
