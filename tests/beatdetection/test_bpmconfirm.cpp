// The BPM a detection gives: rounding, the question about half of a high
// value, its buttons and its "don't show" setting.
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

TEST_F(BpmConfirm, RoundsAndAsksFrom150)
{
    const struct {
        double estimate;
        bool failed;
        bool dontShow;
        int answer;  // button pressed when asked
        bool tick;   // the check box ticked when asked
        int result;
        bool asked;
        bool dontShowAfter;
    } rows[] = {
        {149.4, false, false, QMessageBox::Yes, false, 149, false, false},
        {149.5, false, false, QMessageBox::No, false, 150, true, false},
        {151.0, false, false, QMessageBox::Yes, false, 75, true, false},
        {151.0, false, false, QMessageBox::No, true, 151, true, true},
        {151.0, false, false, QMessageBox::Escape, false, 151, true, false},  // box closed
        {151.0, false, true, QMessageBox::No, false, 75, false, true},
        {199.8, true, false, QMessageBox::Yes, false, 0, false, false},      // failed analysis
        {0.0, false, false, QMessageBox::Yes, false, 0, false, false},
    };
    for (const auto& row : rows) {
        gsettings->setValue("Lorvane 5/DontShowBPMPopup", row.dontShow);
        lvtest::MessageRecorder recorder([&row](const MessageRequest&) {
            MessageAnswer a;
            a.button = row.answer;
            a.checked = row.tick;
            return a;
        });
        EXPECT_EQ(ConfirmBpm(row.estimate, row.failed, nullptr), row.result) << row.estimate;
        ASSERT_EQ(recorder.requests().size(), row.asked ? 1u : 0u) << row.estimate;
        EXPECT_EQ(gsettings->value("Lorvane 5/DontShowBPMPopup").toBool(), row.dontShowAfter) << row.estimate;
        if (!row.asked) continue;
        const MessageRequest& r = recorder.requests().front();
        const int n = int(row.estimate + 0.5);
        EXPECT_TRUE(r.text.startsWith(QString("<b>A BPM value of %1 has been detected</b>").arg(n)));
        EXPECT_EQ(r.buttonTexts.value(QMessageBox::No), QString("Use %1 BPM").arg(n));
        EXPECT_EQ(r.buttonTexts.value(QMessageBox::Yes), QString("Use %1 BPM").arg(n / 2));
        EXPECT_EQ(r.checkBoxText, "Don't show this message again");
        EXPECT_EQ(r.icon, QMessageBox::Question);
    }
}

TEST_F(BpmConfirm, NoPersonToAskKeepsTheDetectedValue)
{
    EXPECT_EQ(MessageService::automaticAnswer([] {
                  MessageRequest r;
                  r.buttons = QMessageBox::No | QMessageBox::Yes;
                  r.defaultButton = QMessageBox::No;
                  return r;
              }())
                  .button,
              QMessageBox::No);
}

}  // namespace
