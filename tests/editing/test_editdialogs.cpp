// The Edit menu's dialogs on their own: the volume dialog's label and keys,
// the insert silence dialog's amounts and places, the channel delete answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "changevolumedlg.h"
#include "channeldeletedlg.h"
#include "insertsilencedlg.h"

namespace {

TEST(ChangeVolumeDialog, LabelFollowsTheSlider)
{
    const struct {
        int value;
        double percent;
        const char* label;
    } rows[] = {{1000, 100.0, "100.0%"},  {3000, 300.0, "300.0%"}, {3001, 300.1, "300.1% (may cause clipping)"},
                {0, 0.0, "0.0%"},         {5000, 500.0, "500.0% (may cause clipping)"}};
    for (const auto& r : rows) {
        CChangeVolumeDlg dialog;
        EXPECT_EQ(dialog.percent, 100.0);
        dialog.slider()->setValue(r.value);
        EXPECT_DOUBLE_EQ(dialog.percent, r.percent) << r.value;
        EXPECT_EQ(dialog.percentText(), r.label) << r.value;
    }
}

TEST(ChangeVolumeDialog, UpAndDownMoveOnePercentAndEscapeIsKept)
{
    CChangeVolumeDlg dialog;
    const struct {
        int key;
        double percent;
    } rows[] = {{Qt::Key_Up, 101.0}, {Qt::Key_Up, 102.0}, {Qt::Key_Down, 101.0}, {Qt::Key_Escape, 101.0}};
    dialog.show();
    for (const auto& r : rows) {
        QKeyEvent press(QEvent::KeyPress, r.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
        EXPECT_DOUBLE_EQ(dialog.percent, r.percent) << r.key;
    }
    EXPECT_TRUE(dialog.isVisible()) << "Escape does not close the dialog";
}

TEST(InsertSilenceDialog, OkOnlyForAnAmountUpToAnHour)
{
    const struct {
        const char* text;
        bool ok;
    } rows[] = {{"10.0", true}, {"0.5", true}, {"3600", true}, {"3600.5", false},
                {"0", false},   {"-2", false}, {"ten", false}, {"", false}};
    for (const auto& r : rows) {
        CInsertSilenceDlg dialog;
        auto* amount = dialog.findChild<QLineEdit*>("lbAmountOfSilence");
        auto* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        EXPECT_EQ(amount->text(), "10.0");
        amount->setText(r.text);
        EXPECT_EQ(ok->isEnabled(), r.ok) << r.text;
    }
}

TEST(InsertSilenceDialog, AnswersItsAmountAndPlace)
{
    const struct {
        const char* radio;
        int position;
    } rows[] = {{"rbBeginning", 0}, {"rbCurPos", 1}, {"rbEnd", 2}};
    for (const auto& r : rows) {
        CInsertSilenceDlg dialog;
        EXPECT_EQ(dialog.position, 1);
        dialog.findChild<QLineEdit*>("lbAmountOfSilence")->setText("2.5");
        dialog.findChild<QRadioButton*>(r.radio)->click();
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.seconds, 2.5);
        EXPECT_EQ(dialog.position, r.position);
    }
}

TEST(ChannelDeleteDialog, ResultOfEachButton)
{
    const struct {
        const char* button;
        int result;
    } rows[] = {{"btnDelete", 0}, {"btnSilenceSelection", 1}, {"btnCancel", -1}, {nullptr, -1}};
    for (const auto& r : rows) {
        ChannelDeleteDlg dialog;
        QTimer::singleShot(0, &dialog, [&dialog, &r] {
            if (r.button) dialog.findChild<QPushButton*>(r.button)->click();
            else dialog.close();
        });
        dialog.exec();
        EXPECT_EQ(dialog.result(), r.result) << (r.button ? r.button : "closed");
        EXPECT_EQ(dialog.size(), QSize(470, 176));
    }
}

}  // namespace
