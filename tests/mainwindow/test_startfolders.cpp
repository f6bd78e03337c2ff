// A Temp folder setting that cannot be used: the window still starts, says
// which setting it could not use, and opens the Options dialog with that
// field focused, holding the folder used instead: Ok keeps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "configuration.h"
#include "defaultfilelocationsdlg.h"
#include "generalfuncs.h"
#include "mainwindow.h"
#include "testsupport.h"

TEST(StartFolders, OptionsDialogOpensAtTheTempFolderItCouldNotUse)
{
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/TempFilePath", "/");
    lvtest::MessageRecorder messages;
    {
        MainWindow window;
        ASSERT_FALSE(window.constructionFailed());
        window.finishStartup();
        QCoreApplication::processEvents();

        bool told = false;
        for (const MessageRequest& r : messages.requests())
            told = told || r.text.startsWith("The Temp folder setting could not be used:\n\n   /\n\n");
        EXPECT_TRUE(told);
        EXPECT_EQ(GetFolderSetting("Temp"), GetStandardFolder(kDocumentsFolder) + "/temp");

        CDefaultFileLocationsDlg* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<CDefaultFileLocationsDlg*>(w); d && d->isVisible()) dialog = d;
        }
        ASSERT_NE(dialog, nullptr) << "the Options dialog is open";
        EXPECT_EQ(dialog->focusWidget(), dialog->folderField("Temp"));
        const QString fallback = GetStandardFolder(kDocumentsFolder) + "/temp";
        EXPECT_EQ(QString(dialog->folderField("Temp")->text()).replace('\\', '/'), fallback);
        const QString shot = QString::fromUtf8(qgetenv("LV_STARTFOLDERS_SCREENSHOT"));
        if (!shot.isEmpty()) dialog->grab().save(shot);
        dialog->on_pbOk_clicked();
        EXPECT_EQ(gsettings->value("Lorvane 5/TempFilePath").toString(), fallback);
        EXPECT_EQ(GetFolderSetting("Temp"), fallback);
    }
}
