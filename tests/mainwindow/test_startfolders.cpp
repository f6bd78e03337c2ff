// A Temp folder setting that cannot be used: the window still starts, says
// which setting it could not use, and opens the Options dialog with that
// field focused, holding the folder used instead: Ok keeps it. What killed
// saves and exports left in the program's folders goes at start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <memory>
#include <vector>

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

// The program started on a HOME whose folders hold what a killed save,
// export and rip left, a temporary file that another running program still
// writes (it holds the file's lock), and files of other programs and of the
// user (some named much like a temporary): only the leftovers nobody holds
// are gone once it has started.
TEST(StartFolders, LeftoversNobodyHoldsGoAtStart)
{
    const QString home = lvtest::MakeTempDir("start home");
    const QString documents = home + "/Documents/Lorvane 5";
    const std::vector<lvtest::LeftoverRow> rows = {
        {"project/.lvsave-0badf00d.tmp", false, false},  {"project/.lvsave-1234abcd.tmp", true, true},
        {"export/.lvexport-a1b2c3d4.wav", false, false}, {"export/.lvpart-deadbeef.m4a", false, false},
        {"recording/.lvrip-0e1d2c3b.mp3", false, false}, {"temp/.lvsave-00c0ffee.tmp", false, false},
        {"audio/.lvpart-5eed5eed.backup", false, false}, {"project/.lvsave-notes", false, true},
        {"project/Song-Copy000001.wav", false, true},    {"export/take.tmp", false, true},
        {"export/.lvexport-master.wav", false, true},    {"recording/.lvrip-q1W2e3.mp3", false, true},
    };
    const auto holders = lvtest::PlaceLeftovers(documents, rows);
    for (const auto& holder : holders) ASSERT_TRUE(holder->holding());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] :
         {std::pair<QString, QString>{"HOME", home}, {"XDG_DATA_HOME", home + "/.local/share"},
          {"XDG_CONFIG_HOME", home + "/.config"}, {"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
          {"LORVANE_AUTO_ANSWER", "Ok"}, {"LORVANE_QUIT_AFTER_START", "1"}})
        env.insert(name, value);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(lvtest::BinaryDir() + "/bin/lorvane5", QStringList());
    ASSERT_TRUE(program.waitForStarted(20000));
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    EXPECT_EQ(lvtest::MisplacedLeftovers(documents, rows).join(", ").toStdString(), "");
}
