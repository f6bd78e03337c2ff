// The Edit menu's dialogs on their own: the volume dialog's label and keys,
// the insert silence dialog's amounts and places, the channel delete answers,
// the channel edit dialog's choices and the click and pop removal parameters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "changevolumedlg.h"
#include "channeldeletedlg.h"
#include "channeleditdlg.h"
#include "clickpopremovaldlg.h"
#include "insertsilencedlg.h"

namespace {

// A fresh dialog is built for each row, so every row starts from the 100 percent default. The
// slider counts tenths of a percent: 3001 reads as 300.1. The clipping note appears only above 300
// percent, so 3000 shows a plain label while 3001 and 5000 carry the note.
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
        // This checks the default before the slider moves, so a later mismatch comes from the
        // slider handling and not from the starting value.
        EXPECT_EQ(dialog.percent, 100.0);
        dialog.slider()->setValue(r.value);
        EXPECT_DOUBLE_EQ(dialog.percent, r.percent) << r.value;
        EXPECT_EQ(dialog.percentText(), r.label) << r.value;
    }
}

TEST(ChangeVolumeDialog, UpAndDownMoveOnePercentAndEscapeIsKept)
{
    // The rows run in order on one dialog, so each expectation builds on the one before: 100 goes
    // to 101, then 102, then back to 101. Escape then leaves 101 in place.
    const struct {
        int key;
        double percent;
    } rows[] = {{Qt::Key_Up, 101.0}, {Qt::Key_Up, 102.0}, {Qt::Key_Down, 101.0}, {Qt::Key_Escape, 101.0}};
    // The keys reach the dialog itself, and the slider when it has the
    // keyboard focus (where it opens with it, or after a Tab).
    for (const bool toSlider : {false, true}) {
        SCOPED_TRACE(toSlider ? "slider focused" : "dialog");
        CChangeVolumeDlg dialog;
        dialog.show();
        // The window must be active before the slider can take the keyboard focus. qWaitFor is
        // used because the focus change arrives through the event loop.
        QApplication::setActiveWindow(&dialog);
        if (toSlider) {
            dialog.slider()->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog.slider(); }));
        }
        for (const auto& r : rows) {
            if (toSlider) {
                // The key is sent to whatever holds the focus, which tests the slider's own key
                // handling and not the dialog's.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(r.key));
            } else {
                // The event is sent straight to the dialog with no focus routing, so only the
                // dialog's own key handling sees it.
                QKeyEvent press(QEvent::KeyPress, r.key, Qt::NoModifier);
                QCoreApplication::sendEvent(&dialog, &press);
            }
            EXPECT_DOUBLE_EQ(dialog.percent, r.percent) << r.key;
            // The slider value is the percent times ten: 101.0 expects 1010 and 102.0 expects
            // 1020.
            EXPECT_EQ(dialog.slider()->value(), int(r.percent * 10)) << r.key;
        }
        EXPECT_TRUE(dialog.isVisible()) << "Escape does not close the dialog";
    }
}

// OK is enabled only for a number above 0 and no more than 3600. So 3600 passes while 3600.5, 0,
// -2, "ten" and an empty field disable it. The field starts at "10.0" in every fresh dialog.
TEST(InsertSilenceDialog, OkOnlyForAnAmountUpToAnHour)
{
    const struct {
        const char* text;
        bool ok;
    } rows[] = {{"10.0", true}, {"0.5", true}, {"3600", true}, {"3600.5", false},
                {"0", false},   {"-2", false}, {"ten", false}, {"", false}};
    for (const auto& r : rows) {
        CInsertSilenceDlg dialog;
        // The widgets are found by object name, and findChild returns null when the name does not
        // match.
        auto* amount = dialog.findChild<QLineEdit*>("lbAmountOfSilence");
        auto* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        EXPECT_EQ(amount->text(), "10.0");
        amount->setText(r.text);
        EXPECT_EQ(ok->isEnabled(), r.ok) << r.text;
    }
}

// The place starts at 1, the current position. The three radio buttons map to 0, 1 and 2, and the
// amount typed in the field comes back as seconds.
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
        // The zero-delay timer queues the OK click so that it runs inside the event loop that exec
        // starts. This lets exec return Accepted instead of waiting for a user.
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.seconds, 2.5);
        EXPECT_EQ(dialog.position, r.position);
    }
}

// Delete answers 0 and silencing the selection answers 1. Cancel answers -1, and so does closing
// the window with no button pressed.
TEST(ChannelDeleteDialog, ResultOfEachButton)
{
    const struct {
        const char* button;
        int result;
    } rows[] = {{"btnDelete", 0}, {"btnSilenceSelection", 1}, {"btnCancel", -1}, {nullptr, -1}};
    for (const auto& r : rows) {
        ChannelDeleteDlg dialog;
        // The row is captured by reference, which holds because exec blocks until the queued
        // lambda has run within the same loop pass.
        QTimer::singleShot(0, &dialog, [&dialog, &r] {
            if (r.button) dialog.findChild<QPushButton*>(r.button)->click();
            else dialog.close();
        });
        dialog.exec();
        EXPECT_EQ(dialog.result(), r.result) << (r.button ? r.button : "closed");
        EXPECT_EQ(dialog.size(), QSize(470, 176));
    }
}

// Preset 0 disables the channel buttons and fixes Both. Presets 1 and 2 pick Left and Right and
// enable the sync box. Preset 3 enables the buttons but starts on Both. A later click overrides
// the preset: choosing Both disables the sync box again.
TEST(ChannelEditDialog, PresetsAndTheSyncBox)
{
    const struct {
        int preset;
        const char* click;        // a channel button clicked afterwards, or null
        bool channelsEnabled;
        int channel;
        bool syncEnabled;
        bool maintainSync;        // with the box switched off
    } rows[] = {
        {0, nullptr, false, CChannelEditDlg::Both, false, true},
        {1, nullptr, true, CChannelEditDlg::Left, true, false},
        {2, nullptr, true, CChannelEditDlg::Right, true, false},
        {3, nullptr, true, CChannelEditDlg::Both, false, true},
        {3, "rbLeft", true, CChannelEditDlg::Left, true, false},
        {1, "rbBoth", true, CChannelEditDlg::Both, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.preset);
        CChannelEditDlg dialog("prompt", r.preset);
        EXPECT_EQ(dialog.windowTitle(), "prompt");
        EXPECT_EQ(dialog.size(), QSize(438, 280));
        if (r.click) dialog.findChild<QRadioButton*>(r.click)->click();
        auto* sync = dialog.findChild<QCheckBox*>("cbMantainSync");
        // With the box unchecked, maintainSync reads false wherever the box is enabled. Where it
        // is disabled (the Both cases), maintainSync stays true regardless of the box.
        sync->setChecked(false);
        EXPECT_EQ(dialog.findChild<QRadioButton*>("rbLeft")->isEnabled(), r.channelsEnabled);
        EXPECT_EQ(dialog.destinationChannel(), r.channel);
        EXPECT_EQ(sync->isEnabled(), r.syncEnabled);
        EXPECT_EQ(dialog.maintainSync(), r.maintainSync);
        // Every preset starts with the current position as the place.
        EXPECT_EQ(dialog.position(), CChannelEditDlg::CurrentPosition);
    }
    const struct {
        const char* button;
        int position;
    } places[] = {{"rbBeginning", CChannelEditDlg::Beginning}, {"rbEnd", CChannelEditDlg::End},
                  {"rbCurrentPosition", CChannelEditDlg::CurrentPosition}};
    // One dialog is reused across the loop, so each click replaces the place chosen by the click
    // before.
    CChannelEditDlg dialog("prompt", 0);
    for (const auto& p : places) {
        dialog.findChild<QRadioButton*>(p.button)->click();
        EXPECT_EQ(dialog.position(), p.position) << p.button;
    }
}

// The values start at a threshold of 200 and a width of 20, and both are read straight from the
// sliders. The threshold spin box is read-only, so the sliders are the only input. pushButton_2
// closes the dialog as rejected.
TEST(ClickPopRemovalDialog, SlidersDriveTheValues)
{
    CClickPopRemovalDlg dialog;
    EXPECT_EQ(dialog.threshold(), 200);
    EXPECT_EQ(dialog.maxSpikeWidth(), 20);
    EXPECT_EQ(dialog.size(), QSize(390, 318));
    dialog.thresholdSlider()->setValue(900);
    dialog.widthSlider()->setValue(0);
    EXPECT_EQ(dialog.threshold(), 900);
    EXPECT_EQ(dialog.maxSpikeWidth(), 0);
    EXPECT_TRUE(dialog.findChild<QSpinBox*>("sbThreshold")->isReadOnly());
    dialog.findChild<QPushButton*>("pushButton_2")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
