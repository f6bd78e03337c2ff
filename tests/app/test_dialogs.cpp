/*
 * Drives the options dialog and the about box through their form widgets and checks what reaches
 * gsettings. Each options test first makes a fresh profile and calls InitConfiguration, because
 * values stored before a dialog is built show in its fields, and clicks on OK or Restore write
 * back into gsettings. Message boxes raised by a failed check are caught by
 * lvtest::MessageRecorder while it is in scope, so they come back as recorded requests instead of
 * blocking the test. typeInto stands for a user leaving a field, which is what makes the dialog
 * correct that field's value.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "configuration.h"
#include "defaultfilelocationsdlg.h"
#include "defaultfilelocationsdlgform.h"
#include "lorvaneaboutdlg.h"
#include "profile.h"
#include "testsupport.h"

namespace {
// setText alone does not emit editingFinished; emitting it runs the dialog's correction for that
// field, so "150" typed into leTempo1 reads back as "100".
void typeInto(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->editingFinished();
}
}  // namespace

TEST(OptionsDialog, ShowsTheStoredSettings)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    // -1 is the stored value that checks rbAlgo_V; after OK, rbAlgo_T is stored as 1 and no
    // checked algorithm button as 0.
    gsettings->setValue("Lorvane 5/performance_transcribe", -1);
    gsettings->setValue("Lorvane 5/formantOnStatus", 1);
    // The six numbers fill leZoom1 to leZoom6 in order, so the fourth, 6, and the sixth, 60, are
    // the ones checked below.
    gsettings->setValue("Lorvane 5/custom_zoom_values", "0.2 0.6 2 6 20 60");
    CDefaultFileLocationsDlg dlg(nullptr);
    UiDefaultFileLocationsDlg* ui = dlg.form();
    EXPECT_EQ(dlg.windowTitle(), "Lorvane 5: Options");
    EXPECT_EQ(ui->leAudioFiles->text(), profile.documents + "/audio") << "a Linux path with \"/\"";
    EXPECT_TRUE(ui->rbAlgo_V->isChecked());
    EXPECT_TRUE(ui->rbFormantOn->isChecked());
    // autoplayonopen keeps its first-start value here, which is 1, as the check after the failed
    // OK also shows.
    EXPECT_TRUE(ui->rbAutoPlayOn->isChecked());
    EXPECT_TRUE(ui->rbPreset_Percent->isChecked());
    // leTempo5 shows the fifth number of the stored tempo list, 90 in the first-start list.
    EXPECT_EQ(ui->leTempo5->text(), "90");
    EXPECT_EQ(ui->leZoom4->text(), "6");
    EXPECT_EQ(ui->leZoom6->text(), "60");
}

TEST(OptionsDialog, OkValidatesFoldersBeforeWritingAnything)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    lvtest::MessageRecorder messages;
    {
        CDefaultFileLocationsDlg dlg(nullptr);
        UiDefaultFileLocationsDlg* ui = dlg.form();
        ui->rbAutoPlayOff->setChecked(true);
        ui->leTempFiles->setText(profile.home + "/missing");
        dlg.show();
        ui->pbOk->click();
        // Exactly one box, since only the Temp folder is wrong; the failed check leaves the dialog
        // open with result 0 and moves the focus to the field at fault.
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_TRUE(messages.requests()[0].text.startsWith("The chosen Temp Files path was not found"));
        EXPECT_EQ(messages.requests()[0].title, "Lorvane 5");
        EXPECT_EQ(dlg.focusWidget(), ui->leTempFiles);
        EXPECT_EQ(dlg.result(), 0);
    }  // closed after the failed OK
    // The Off choice made before the failed OK was not saved, so the folder checks run before any
    // setting is written.
    EXPECT_EQ(gsettings->value("Lorvane 5/autoplayonopen").toInt(), 1) << "nothing written after a failed check";
    EXPECT_EQ(gsettings->value("Lorvane 5/TempFilePath").toString(), profile.documents + "/temp");

    // A folder with a non-ASCII name, typed below with backslashes, is stored back with forward
    // slashes, as the value of chosen shows.
    const QString chosen = lvtest::MakeTempDir(QString::fromUtf8("m\xc3\xbcsic"));
    CDefaultFileLocationsDlg dlg(nullptr);
    UiDefaultFileLocationsDlg* ui = dlg.form();
    ui->leAudioFiles->setText(QString(chosen).replace('/', '\\'));
    ui->rbAutoPlayOff->setChecked(true);
    ui->rbAlgo_T->setChecked(true);
    typeInto(ui->leTempo1, "150");
    typeInto(ui->leTempo2, "5");
    // 33.5 is not kept: the field falls back to 20, the same value the too-small 5 gets, while 150
    // is cut to 100.
    typeInto(ui->leTempo3, "33.5");
    // Zoom fields are checked here only through the saved list: "abc" is stored as 1 and 0.001 as
    // 0.01, the other four keep their first-start values.
    typeInto(ui->leZoom1, "abc");
    typeInto(ui->leZoom2, "0.001");
    EXPECT_EQ(ui->leTempo1->text(), "100");
    EXPECT_EQ(ui->leTempo2->text(), "20");
    EXPECT_EQ(ui->leTempo3->text(), "20");
    ui->pbOk->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(gsettings->value("Lorvane 5/AudioFilePath").toString(), chosen);
    EXPECT_EQ(gsettings->value("Lorvane 5/autoplayonopen").toInt(), 0);
    EXPECT_EQ(gsettings->value("Lorvane 5/performance_transcribe").toInt(), 1);
    // Fields 4 and 5 were not touched, so the stored 75 and 90 follow the three corrected values.
    EXPECT_EQ(gsettings->value("Lorvane 5/custom_tempo_values").toString(), "100 20 20 75 90");
    EXPECT_EQ(gsettings->value("Lorvane 5/custom_zoom_values").toString(), "1 0.01 1 5 10 50");
}

// Folders that exist but can not serve: each is refused with a message that
// names its field, the field gets the focus and nothing is written.
TEST(OptionsDialog, OkRefusesTheTopFolderAndRelativePaths)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    struct Case {
        const char* field;
        QString path;
        const char* message;
    } cases[] = {
        {"leTempFiles", "/", "The top folder \"/\" can not be used for Temp Files."},
        {"leTempFiles", "/.", "The top folder \"/\" can not be used for Temp Files."},
        {"leTempFiles", ".", "The Temp Files path \".\" is not a full path."},
        {"leTempFiles", "./.", "The Temp Files path \"./.\" is not a full path."},
        {"leProjectFiles", ".", "The Project Files path \".\" is not a full path."},
        {"leExportFiles", "..", "The Export Files path \"..\" is not a full path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.path.toStdString());
        lvtest::MessageRecorder messages;
        CDefaultFileLocationsDlg dlg(nullptr);
        // Fields are found by object name, so a line edit renamed in the form makes findChild
        // return null and stops that case.
        auto* field = dlg.findChild<QLineEdit*>(c.field);
        ASSERT_NE(field, nullptr);
        field->setText(c.path);
        dlg.show();
        dlg.form()->pbOk->click();
        // Each case has its own recorder and dialog, so one box per bad path; "/" and "/." both
        // count as the top folder, while ".", "./." and ".." are refused as not full paths.
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_TRUE(messages.requests()[0].text.startsWith(c.message)) << messages.requests()[0].text.toStdString();
        EXPECT_EQ(dlg.focusWidget(), field);
        EXPECT_EQ(dlg.result(), 0);
        // The paths written at first start remain, whichever field failed.
        EXPECT_EQ(gsettings->value("Lorvane 5/TempFilePath").toString(), profile.documents + "/temp");
        EXPECT_EQ(gsettings->value("Lorvane 5/ProjectFilePath").toString(), profile.documents + "/project");
    }
}

TEST(OptionsDialog, OddStoredListsAndRestoreDefaults)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/custom_tempo_values", "20 30 40 50");
    gsettings->setValue("Lorvane 5/custom_zoom_values", "0.1 0.5 1 5 20 50");
    gsettings->setValue("Lorvane 5/performance_transcribe", 7);
    CDefaultFileLocationsDlg dlg(nullptr);
    UiDefaultFileLocationsDlg* ui = dlg.form();
    // A stored tempo list of four numbers instead of five is not shown at all, so the tempo fields
    // start empty.
    EXPECT_EQ(ui->leTempo1->text(), "");
    EXPECT_FALSE(ui->rbAlgo_P->isChecked() || ui->rbAlgo_T->isChecked() || ui->rbAlgo_V->isChecked());
    ui->pbOk->click();
    // OK then writes the five empty fields joined by single spaces, which leaves four blanks.
    EXPECT_EQ(gsettings->value("Lorvane 5/custom_tempo_values").toString(), "    ");
    EXPECT_EQ(gsettings->value("Lorvane 5/custom_zoom_values").toString(), "0.1 0.5 1 5 10 50");
    // 7 matches no algorithm button, so none was checked and OK stores 0.
    EXPECT_EQ(gsettings->value("Lorvane 5/performance_transcribe").toInt(), 0);

    gsettings->setValue("Lorvane 5/waveformscroll", 1);
    gsettings->setValue("Lorvane 5/ProjectFilePath", "/tmp");
    CDefaultFileLocationsDlg again(nullptr);
    // Restore writes the program's default settings at once, so they stay although the dialog is
    // then cancelled; folder paths change only through OK.
    again.form()->restoreButton->click();
    again.form()->pbCancel->click();
    EXPECT_EQ(gsettings->value("Lorvane 5/waveformscroll").toInt(), 0) << "restored program settings stay";
    EXPECT_EQ(gsettings->value("Lorvane 5/custom_tempo_values").toString(), "20 30 50 75 90");
    EXPECT_EQ(gsettings->value("Lorvane 5/ProjectFilePath").toString(), "/tmp") << "folders only by OK";
}

TEST(OptionsDialog, ScaleFactorControlsGoToThePanel)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    QComboBox* combo = nullptr;
    double step = 0;
    // The optional callback receives the scale combo box, a button and the step; it has already
    // run when the constructor returns, since combo and step are set before the checks below.
    CDefaultFileLocationsDlg dlg(nullptr, [&](QComboBox* c, QPushButton*, double s) {
        combo = c;
        step = s;
    });
    EXPECT_EQ(combo, dlg.form()->resizeComboBox);
    EXPECT_EQ(step, 0.01);
}

TEST(AboutBox, ShowsTitleAndVersionAtAFixedSize)
{
    CLorvaneAboutDlg about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About Lorvane...");
    EXPECT_EQ(about.noticeLabel()->text(), "Lorvane 5 - Version 5.0.0.25");
    // Minimum and maximum size are equal, so the about box can not be resized.
    EXPECT_EQ(about.minimumSize(), QSize(422, 377));
    EXPECT_EQ(about.maximumSize(), QSize(422, 377));
    about.show();
    // Its button, found by object name, closes the box.
    about.findChild<QPushButton*>("pushButton")->click();
    EXPECT_FALSE(about.isVisible());
}

// Every text of every tab has the room its words need, at the dialog's first
// size and at the smallest the user can make it (a page too short scrolls).
TEST(OptionsDialog, NoTextIsClipped)
{
    FreshProfile profile;
    ASSERT_TRUE(InitConfiguration());
    CDefaultFileLocationsDlg dlg(nullptr);
    dlg.show();
    // Lets the dialog be laid out after show and after each tab change before any widget size is
    // read.
    QCoreApplication::processEvents();
    // The dialog is checked at the size it opens with and at minimumSizeHint, the smallest its
    // layout allows.
    const QSize sizes[] = {dlg.size(), dlg.minimumSizeHint()};
    for (const QSize& size : sizes) {
        dlg.resize(size);
        for (int tab = 0; tab < dlg.form()->tabWidget->count(); ++tab) {
            dlg.form()->tabWidget->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " tab " << tab);
            QWidget* page = dlg.form()->tabWidget->currentWidget();
            for (QLabel* label : page->findChildren<QLabel*>()) {
                // Labels hidden in the dialog take no room and are skipped.
                if (!label->isVisibleTo(&dlg)) continue;
                const std::string text = label->text().left(40).toStdString();
                // A wrapping label needs the height its text takes at its current width; any other
                // label needs its full hint width.
                if (label->wordWrap())
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
                else
                    EXPECT_GE(label->width(), label->sizeHint().width()) << text;
            }
            // Buttons (some of a fixed size): their text fits inside.
            for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
                if (!button->isVisibleTo(&dlg)) continue;
                const QFontMetrics fm = button->fontMetrics();
                // The button must hold its text's advance plus an 8-pixel margin, and at least one
                // line of its font's height.
                EXPECT_GE(button->width(), fm.horizontalAdvance(button->text()) + 8) << button->text().toStdString();
                EXPECT_GE(button->height(), fm.height()) << button->text().toStdString();
            }
        }
    }
}
