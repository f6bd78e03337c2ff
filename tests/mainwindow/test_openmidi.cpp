// Opening a long MIDI song in the real window: it renders on a worker while
// the window keeps repainting and a progress dialog counts up; Cancel leaves
// the song that was open, with no working copy of the MIDI song behind.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "lvaudio.h"
#include "midifixtures.h"
#include "songopener.h"
#include "windowfixture.h"

namespace {

class OpenMidi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lvwin::openWindow("openmidi", 2.0); }
    static void TearDownTestSuite() { lvwin::closeWindow(); }
};

QProgressDialog* VisibleProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(w);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Counts what the GUI thread does while an open runs: timer ticks, paint
// events, and the highest progress shown.
struct GuiWatch : QObject {
    int ticks = 0;
    int paints = 0;
    int progress = -1;
    int cancelAt = -1;  // per mille; Cancel is pressed once progress reaches it
    bool dialogEnabled = true;
    QString screenshot;
    QTimer timer;

    GuiWatch()
    {
        qApp->installEventFilter(this);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            ++ticks;
            QProgressDialog* dialog = VisibleProgress();
            if (!dialog) return;
            progress = std::max(progress, dialog->value());
            dialogEnabled = dialogEnabled && dialog->isEnabled();
            if (!screenshot.isEmpty() && progress > 100) {
                dialog->grab().save(screenshot);
                screenshot.clear();
            }
            if (cancelAt < 0 || dialog->value() < cancelAt) return;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == "Cancel") button->click();
            }
        });
        timer.start(20);
    }
    ~GuiWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

QStringList TempSongFiles()
{
    return QDir(GetFolderSetting("Temp")).entryList({"2*.wav"}, QDir::Files, QDir::Name);
}

}  // namespace

TEST_F(OpenMidi, ATwentyMinuteSongOpensWithProgressWhileTheWindowRepaints)
{
    const QString song = lvtest::MakeTempDir("midi") + "/twenty minutes.mid";
    ASSERT_TRUE(midifixture::Write(song, midifixture::LongNote(20 * 60)));
    lvtest::MessageRecorder messages;
    GuiWatch watch;
    watch.screenshot = QString::fromUtf8(qgetenv("LV_OPENMIDI_SCREENSHOT"));
    ASSERT_TRUE(lvwin::window().openFileByType(song));
    // Only a missing helper program may speak up (the key finder is not beside the test).
    for (const MessageRequest& r : messages.requests())
        if (!r.text.startsWith("Couldn't find")) ADD_FAILURE() << r.title.toStdString() << ": " << r.text.toStdString();
    // The song's analyses (and the BPM question they may ask) end within this test.
    ASSERT_TRUE(lvwin::waitForAnalyses());
    EXPECT_GT(watch.progress, 0) << "a progress dialog counted up";
    EXPECT_TRUE(watch.dialogEnabled) << "the dialog takes input while the window is disabled";
    EXPECT_GE(watch.ticks, 10) << "the GUI thread ran its timers during the render";
    EXPECT_GT(watch.paints, 0) << "the window repainted during the render";
    EXPECT_EQ(lvwin::window().getSongOpener()->stats().sampleRate, 44100);
    EXPECT_NEAR(lvwin::window().getSongOpener()->stats().lengthSeconds, 20 * 60 + lvaudio::kMidiReleaseSeconds, 0.1);
    EXPECT_TRUE(lvwin::window().isEnabled());
}

TEST_F(OpenMidi, CancelKeepsTheOpenSongAndLeavesNoWorkingCopy)
{
    ASSERT_TRUE(lvwin::window().openFileByType(lvwin::shared().song));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    const QString before = lvwin::window().getSongOpener()->getWorkFilePath();
    const QStringList files = TempSongFiles();
    const QString song = lvtest::MakeTempDir("midi") + "/long.mid";
    ASSERT_TRUE(midifixture::Write(song, midifixture::LongNote(20 * 60)));
    lvtest::MessageRecorder messages;
    GuiWatch watch;
    watch.cancelAt = 300;
    EXPECT_FALSE(lvwin::window().openFileByType(song));
    EXPECT_GE(watch.progress, 300);
    EXPECT_LT(watch.progress, 1000) << "cancelled before the end";
    EXPECT_TRUE(messages.requests().empty()) << "a cancel is no failure to report";
    EXPECT_EQ(lvwin::window().getSongOpener()->getWorkFilePath(), before);
    EXPECT_EQ(TempSongFiles(), files) << "no working copy of the cancelled song stays";
    EXPECT_TRUE(lvwin::window().isEnabled());
}
