// The preset categories dialog on a configuration file of the test's own,
// and the reverb dialog with the state it keeps for the run.
#include "changereverbdlg.h"
#include "eqcategorydlg.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <memory>

namespace {

// Settings key holding the category choice as a string with one character per check box, 18 boxes
// in all; the dialog reads it when built and OK writes it back.
const char* const kPicked = "EQProCategories/CategoriesPicked";

class CategoriesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a settings object on an INI file in a directory of its own from
        // lvtest::MakeTempDir and hands it to the dialog, so each row controls exactly what the
        // dialog finds.
        settings = std::make_unique<QSettings>(lvtest::MakeTempDir("eqcat") + "/Lorvane5.ini", QSettings::IniFormat);
    }
    // The "<missing>" default keeps an absent key apart from an empty stored string when
    // comparing.
    QString stored() { return settings->value(kPicked, "<missing>").toString(); }
    std::unique_ptr<QSettings> settings;
};

}  // namespace

TEST_F(CategoriesDialogTest, BoxesFollowTheStoredChoice)
{
    struct Row {
        const char* name;
        QVariant stored;  // null: no such key
        QString shown;    // the boxes, as OK would store them
    } rows[] = {
        {"missing", QVariant(), QString(18, '1')},
        {"empty", QString(""), QString(18, '1')},
        {"first start", QString(18, '1'), QString(18, '1')},
        {"custom off", QString(17, '1') + "0", QString(17, '1') + "0"},
        {"only basic", QString("1"), "1" + QString(17, '0')},
        {"other characters", QString("1x2 1") + QString(13, '1'), "10001" + QString(13, '1')},
        {"longer", QString(18, '0') + "111", QString(18, '0')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A null row removes the key so the dialog meets no value at all; an empty string is a row
        // of its own, and both show every box checked.
        if (r.stored.isNull()) settings->remove(kPicked);
        else settings->setValue(kPicked, r.stored);
        // Built anew for each row after the key is written, since the dialog reads the choice when
        // it is built.
        EQCategoryDlg dialog(nullptr, settings.get());
        // Only '1' checks a box: in "other characters" the 'x', '2' and space read as unchecked,
        // giving "10001"; a short string such as "1" leaves the rest unchecked, and characters
        // past the 18th are dropped.
        EXPECT_EQ(dialog.pickedText(), r.shown);
        EXPECT_EQ(dialog.windowTitle(), "VO Zaz Categoreis");
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(dialog.categoryBox(6)->text(), "Fiddle/Banjo");
        EXPECT_EQ(dialog.categoryBox(14)->objectName(), "chkTrumbet");
        // Boxes are counted from 0, so box 17 is the last, the one the last character controls, as
        // the "custom off" row shows.
        EXPECT_EQ(dialog.categoryBox(17)->text(), "Custom");
    }
}

TEST_F(CategoriesDialogTest, OkStoresEighteenCharactersCancelNothing)
{
    struct Row {
        const char* name;
        QString before;
        const char* press;  // a button of the dialog before the closing one
        const char* close;  // "btnOk" or "btnCancel"
        QString after;
        int result;
    } rows[] = {
        {"only basic, OK", "1", nullptr, "btnOk", "1" + QString(17, '0'), QDialog::Accepted},
        {"check none, OK", QString(18, '1'), "btnCheckNone", "btnOk", QString(18, '0'), QDialog::Accepted},
        {"check all, OK", "1", "btnCheckAll", "btnOk", QString(18, '1'), QDialog::Accepted},
        {"check none, Cancel", QString(17, '1') + "0", "btnCheckNone", "btnCancel", QString(17, '1') + "0",
         QDialog::Rejected},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        settings->setValue(kPicked, r.before);
        EQCategoryDlg dialog(nullptr, settings.get());
        // The optional press comes first; both buttons are found by object name.
        if (r.press) dialog.findChild<QPushButton*>(r.press)->click();
        dialog.findChild<QPushButton*>(r.close)->click();
        // With Cancel the result is Rejected and the stored string stays as it was, even though
        // Check None had already cleared the boxes.
        EXPECT_EQ(dialog.result(), r.result);
        // OK writes all 18 characters, so a stored "1" becomes "1" followed by 17 zeros.
        EXPECT_EQ(stored(), r.after);
    }
}

// The four blocks share the state the dialog keeps for the run, so they must run in this order,
// and the first expects no earlier opening of the dialog in this process.
TEST(ReverbDialog, DefaultsStateForTheRunAndItsParameters)
{
    {
        // The first opening of the run: nothing checked, the reverb's defaults.
        ChangeReverbDlg dialog;
        const Ui_ChangeReverbDlg& f = dialog.form();
        EXPECT_EQ(dialog.windowTitle(), "Change Reverb Parameters");
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
        // Each row's check box and spin box go together: with the box unchecked, its spin box is
        // disabled.
        for (QCheckBox* box : {f.chkInputGain, f.chkReverbMix, f.chkReverbTime, f.chkRatio}) EXPECT_FALSE(box->isChecked());
        for (QDoubleSpinBox* spin : {f.gainSpinBox, f.mixSpinBox, f.timeSpinBox, f.fqRatioSpinBox})
            EXPECT_FALSE(spin->isEnabled());
        EXPECT_EQ(f.gainSpinBox->value(), 0.0);
        EXPECT_EQ(f.mixSpinBox->value(), 0.0);
        EXPECT_EQ(f.timeSpinBox->value(), 1000.0);
        EXPECT_EQ(f.fqRatioSpinBox->value(), 0.001);
        // Empty both before and after OK, since no row is checked.
        EXPECT_FALSE(dialog.reverbParameters().has_value()) << "none when nothing is checked";
        f.okButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.reverbParameters().has_value());
    }
    {
        // Reverb time 2500 and a gain that is unchecked again: OK remembers both.
        ChangeReverbDlg dialog;
        const Ui_ChangeReverbDlg& f = dialog.form();
        // Clicking the box is what enables its spin box for the value below.
        f.chkReverbTime->click();
        EXPECT_TRUE(f.timeSpinBox->isEnabled());
        f.timeSpinBox->setValue(2500);
        f.chkInputGain->click();
        f.gainSpinBox->setValue(-20);
        f.chkInputGain->click();
        EXPECT_EQ(f.gainSpinBox->value(), 0.0) << "unchecking resets the row";
        EXPECT_FALSE(f.gainSpinBox->isEnabled());
        f.timeSpinBox->setValue(5000);  // beyond the range: kept at 3000
        EXPECT_EQ(f.timeSpinBox->value(), 3000.0);
        f.timeSpinBox->setValue(2500);
        f.okButton->click();
        const auto p = dialog.reverbParameters();
        ASSERT_TRUE(p.has_value());
        // The unchecked gain and the never checked mix come back as 0 and the untouched ratio as
        // its default 0.001; only the checked time carries the entered 2500.
        EXPECT_EQ(p->inGainDb, 0.0f);
        EXPECT_EQ(p->reverbMixDb, 0.0f);
        EXPECT_EQ(p->reverbTimeMs, 2500.0f);
        EXPECT_EQ(p->highFreqRtRatio, 0.001f);
        lvaudio::ReverbEffect reverb;
        EXPECT_TRUE(reverb.setParameters(*p)) << "the record is the audio layer's own";
    }
    {
        // The next opening (from any window) shows it; Cancel keeps the state.
        QWidget otherWindow;
        // A different parent does not give a fresh state; the choice made in the block before is
        // shown.
        ChangeReverbDlg dialog(&otherWindow);
        const Ui_ChangeReverbDlg& f = dialog.form();
        EXPECT_TRUE(f.chkReverbTime->isChecked());
        EXPECT_EQ(f.timeSpinBox->value(), 2500.0);
        EXPECT_FALSE(f.chkInputGain->isChecked());
        EXPECT_EQ(f.gainSpinBox->value(), 0.0);
        // The ratio is checked and set to 0.5, then thrown away by Cancel.
        f.chkRatio->click();
        f.fqRatioSpinBox->setValue(0.5);
        f.cancelButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        ChangeReverbDlg dialog;
        const Ui_ChangeReverbDlg& f = dialog.form();
        EXPECT_FALSE(f.chkRatio->isChecked()) << "Cancel left the remembered state";
        // The ratio shows its default again, and the parameters still hold the time stored by OK
        // in the second block.
        EXPECT_EQ(f.fqRatioSpinBox->value(), 0.001);
        const auto p = dialog.reverbParameters();
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->reverbTimeMs, 2500.0f);
    }
}
