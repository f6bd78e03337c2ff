// The chord edit dialog: names read back into its lists, names composed from
// them, time fields, and the checks and position codes of create mode.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "chordeditdialog.h"
#include "testsupport.h"

namespace {

QString Selected(QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QStringLiteral("<none>");
}

}  // namespace

TEST(ChordEditDialog, NamesAreReadBackIntoTheLists)
{
    // Each row pairs the name the dialog opens with and the expected state of the root list,
    // sharp/flat buttons, type list, add box and list, and bass box.
    struct Row { const char* name; const char* root; bool sharp; const char* type; bool add; const char* added;
                 const char* bass; };
    const Row rows[] = {
        {"Dbm7/Ab", "Db", false, "m7", false, "", "Ab"},
        {"C#m", "C#", true, "m", false, "", "C#"},
        {"Cadd9", "C", false, "", true, "9", "C"},
        {"Cdim7", "C", false, "<none>", false, "", "C"},
        {"N", "<none>", false, "<none>", false, "", "Cbb"},
        {"C|E", "<none>", false, "<none>", false, "", "Cbb"},
        {"", "<none>", false, "<none>", false, "", "Cbb"},
    };
    // Names that do not parse ("N", "C|E", "") leave every list unselected with "Cbb" in the bass
    // box. chordName() still returns the name unchanged.
    for (const Row& r : rows) {
        // The true argument is edit mode: the title reads "Edit Chord" and the chord area stays
        // hidden.
        ChordEditDialog dialog(r.name, true, nullptr);
        UiChordEditDialog* ui = dialog.form();
        EXPECT_EQ(dialog.windowTitle(), "Edit Chord");
        EXPECT_TRUE(ui->chordAreaWidget->isHidden());
        EXPECT_EQ(Selected(ui->listChords), r.root) << r.name;
        EXPECT_EQ(ui->pbSharp->isChecked(), r.sharp) << r.name;
        EXPECT_EQ(ui->pbFlat->isChecked(), !r.sharp) << r.name;
        EXPECT_EQ(Selected(ui->listChordSuffix), r.type) << r.name;
        EXPECT_EQ(ui->chbAdd->isChecked(), r.add) << r.name;
        EXPECT_EQ(ui->listAdd->isEnabled(), r.add) << r.name;
        if (r.add) EXPECT_EQ(Selected(ui->listAdd), r.added) << r.name;
        // Without a slash the bass box shows the root, as with "C#m" giving "C#".
        EXPECT_EQ(ui->cbBass->currentText(), r.bass) << r.name;
        EXPECT_EQ(dialog.chordName(), r.name);
    }
}

TEST(ChordEditDialog, ChoicesComposeTheName)
{
    ChordEditDialog dialog("C", true, nullptr);
    UiChordEditDialog* ui = dialog.form();
    // Clicking the sharp button relabels the root list, so row 1 becomes "C#".
    ui->pbSharp->click();
    EXPECT_EQ(ui->listChords->item(1)->text(), "C#");
    ui->listChords->setCurrentRow(2);                  // D
    ui->listChordSuffix->setCurrentRow(5);             // m7
    ui->chbAdd->click();
    ui->listAdd->setCurrentRow(1);                     // 9
    ui->cbBass->setCurrentIndex(ui->cbBass->findText("F#"));
    EXPECT_EQ(dialog.chordName(), "Dm7add9/F#");
    ui->pbFlat->click();
    // After the flat click, row 10 is "Bb". With the bass following the root, suffix row 0 and the
    // second add click unchecking add, nothing is appended to "Bb".
    ui->listChords->setCurrentRow(10);  // Bb: the bass follows the root
    ui->listChordSuffix->setCurrentRow(0);
    ui->chbAdd->click();
    EXPECT_EQ(dialog.chordName(), "Bb");
}

TEST(ChordEditDialog, TimesAreFormattedAndParsed)
{
    // 3723.456 s is 1 h, 2 min, 3 s; the hundredths are cut, not rounded. 12.34, stored as
    // slightly less in binary, gives "12.33".
    EXPECT_EQ(ChordEditDialog::formatTime(3723.456), "01:02:03.45");
    EXPECT_EQ(ChordEditDialog::formatTime(12.34), "00:00:12.33");
    // A minutes or seconds field of 60 is out of range, and parseTime() returns -1.
    EXPECT_EQ(ChordEditDialog::parseTime("00:60:00.00"), -1);
    EXPECT_EQ(ChordEditDialog::parseTime("00:00:60.00"), -1);
    EXPECT_DOUBLE_EQ(ChordEditDialog::parseTime("01:02:03.45"), 3723.45);
}

TEST(ChordEditDialog, CreateModeChecksAndClassifies)
{
    lvtest::MessageRecorder messages;
    struct Row { const char* name; const char* start; const char* end; int code; double s, e; const char* message;
                 const char* focus; };
    // The dialog's area is 10.5 to 20 s. Code 0 covers the whole area, 1 keeps the start, 2 keeps
    // the end and 3 lies strictly inside. A zero-length span (13 to 13) is still accepted as 3.
    const Row rows[] = {
        {"G", "00:00:10.50", "00:00:20.00", 0, 10.5, 20, nullptr, nullptr},
        {"G", "00:00:10.50", "00:00:15.00", 1, 10.5, 15, nullptr, nullptr},
        {"G", "00:00:12.00", "00:00:20.00", 2, 12, 20, nullptr, nullptr},
        {"G", "00:00:12.00", "00:00:15.00", 3, 12, 15, nullptr, nullptr},
        {"G", "00:00:13.00", "00:00:13.00", 3, 13, 13, nullptr, nullptr},
        {"G", "00:00:09.00", "00:00:15.00", -1, 0, 0, "Please input correct time.", "startChordTimeEdit"},
        {"G", "00:00:12.00", "00:00:21.00", -1, 0, 0, "Please input correct time.", "endChordTimeEdit"},
        {"G", "00:00:15.00", "00:00:12.00", -1, 0, 0,
         "Start time can not be larger than End time.\n\nPlease input correct time.", "startChordTimeEdit"},
        {"N", "00:00:12.00", "00:00:15.00", -1, 0, 0, "Please input chord name.", "chordEdit"},
        {"", "00:00:12.00", "00:00:15.00", -1, 0, 0, "Please input chord name.", "chordEdit"},
    };
    for (const Row& r : rows) {
        messages.clear();
        // The false argument is create mode; "N" is the initial name, which the rows overwrite.
        ChordEditDialog dialog("N", false, nullptr);
        UiChordEditDialog* ui = dialog.form();
        EXPECT_EQ(dialog.windowTitle(), "Create Chord");
        dialog.setStartTime(10.5);
        dialog.setEndTime(20);
        dialog.setChordArea();
        EXPECT_EQ(ui->chordAreaLabel->text(), "00:00:10.50 - 00:00:20.00");
        dialog.show();
        ui->chordEdit->setText(r.name);
        ui->startChordTimeEdit->setText(r.start);
        ui->endChordTimeEdit->setText(r.end);
        ui->btnOK->click();
        if (r.message) {
            ASSERT_EQ(messages.requests().size(), 1u) << r.start;
            EXPECT_EQ(messages.requests()[0].text, r.message);
            // A result of 0 means the dialog stayed open and was not accepted after the message.
            EXPECT_EQ(dialog.result(), 0);
            EXPECT_TRUE(dialog.isVisible());
            dialog.activateWindow();
            // The rejected field gets the focus: the start edit for an early or reversed start,
            // the end edit for a late end, the name edit for "N" or an empty name.
            EXPECT_EQ(dialog.focusWidget()->objectName(), r.focus) << r.start;
        } else {
            EXPECT_TRUE(messages.requests().empty()) << r.start;
            EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
            // positionCreated(), chosenStart() and chosenEnd() are only checked for accepted rows.
            EXPECT_EQ(dialog.positionCreated(), r.code) << r.start << " " << r.end;
            EXPECT_DOUBLE_EQ(dialog.chosenStart(), r.s);
            EXPECT_DOUBLE_EQ(dialog.chosenEnd(), r.e);
        }
    }
}
