// The updater's window on its own, offscreen: its layers, the progress bar's
// timer, the buttons, and the message dialog for every type; screenshots for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "backend.h"

namespace {

// Loads the QML window without the back end. Tests drive it through the "param" object, which the
// back end would set, and read the "messageBox" dialog.
class UpdaterWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The qrc resources must be registered before main.qml can load.
        initUpdaterResources();
        engine.load(QUrl("qrc:/qml/main.qml"));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(window);
        param = window->findChild<QObject*>("param");
        dialog = window->findChild<QObject*>("messageBox");
        ASSERT_TRUE(param && dialog);
        // These values fill the dialog texts: the folder for error2, and the installer address for
        // the error link.
        param->setProperty("programFolder", "/home/ann/.local/lib/lorvane5");
        param->setProperty("programName", "lorvane5");
        param->setProperty("installerAddress", "https://www.lorvane.com/download");
    }

    // Runs events for the whole span, whether or not anything happens.
    void pump(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Polls after each 10 ms pass of events. It gives up after 10 s and returns false.
    template <typename F>
    bool waitFor(F condition)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (condition()) return true;
        }
        return false;
    }

    // The dialog reads messageBoxShow and clears it back to "".
    void open(const QString& kind) { param->setProperty("messageBoxShow", kind); }
    bool dialogUp() const { return dialog->property("visible").toBool(); }
    void answer(const QString& button)
    {
        // Calls the dialog's QML answer function with a button name, then pumps 20 ms so its
        // signals arrive.
        QMetaObject::invokeMethod(dialog, "answer", Q_ARG(QVariant, button));
        pump(20);
    }
    // An item of the window by object name, searched through the visual tree.
    QQuickItem* item(const QString& name, QQuickItem* from = nullptr)
    {
        if (!from) from = window->contentItem();
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name) return child;
            if (QQuickItem* found = item(name, child)) return found;
        }
        return nullptr;
    }

    // A picture of the window (or of another one, such as the dialog) for a look.
    void screenshot(const QString& name, QQuickWindow* of = nullptr)
    {
        const QString dir = qEnvironmentVariable("LV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        if (!of) of = window;
        QDir().mkpath(dir);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(of));
        pump(100);
        QSharedPointer<QQuickItemGrabResult> grab = of->contentItem()->grabToImage();
        ASSERT_TRUE(grab);
        bool ready = false;
        QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
        ASSERT_TRUE(waitFor([&] { return ready; }));
        const QImage image = grab->image();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + "/" + name)) << name.toStdString();
    }

    // The message dialog is a window of its own.
    void dialogScreenshot(const QString& name) { screenshot(name, qobject_cast<QQuickWindow*>(dialog)); }

    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QObject* param = nullptr;
    QObject* dialog = nullptr;
};

}  // namespace

// show picks the layer. An empty value hides the window, "user" shows the buttons, and "no" shows
// the window with neither buttons nor progress bar. Equal minimum and maximum sizes make the
// window fixed at 310x150.
TEST_F(UpdaterWindow, LayersFollowShow)
{
    EXPECT_FALSE(window->isVisible());   // empty: hidden
    param->setProperty("show", "user");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->width(), 310);
    EXPECT_EQ(window->height(), 150);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(item("button_check")->isVisible());
    screenshot("updater_buttons.png");
    param->setProperty("show", "no");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(item("button_check")->isVisible());
    EXPECT_FALSE(item("progressBar")->isVisible());
    param->setProperty("show", "");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UpdaterWindow, ButtonsSendTheirActions)
{
    QSignalSpy actions(param, SIGNAL(doAction(QString)));
    param->setProperty("show", "user");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const QString name : {"check", "undo"}) {
        QQuickItem* button = item("button_" + name);
        ASSERT_TRUE(button);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        // A click at each button's centre must emit doAction with its name. The 60 s wait applies
        // only when the signal has not already arrived.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        if (actions.isEmpty()) actions.wait(60000);
        ASSERT_FALSE(actions.isEmpty());
        EXPECT_EQ(actions.takeLast().at(0).toString(), name);
    }
    EXPECT_EQ(item("button_check")->property("text").toString(), "Check for Updates");
    EXPECT_EQ(item("button_undo")->property("text").toString(), "Rollback");
}

TEST_F(UpdaterWindow, ProgressRestartsWhenShownAgain)
{
    param->setProperty("pgText", "checking for updates");
    // The timer steps pgValue once every 5 ms. The later value of 100000 all but freezes it for
    // the screenshot.
    param->setProperty("pgInterval", 5);
    param->setProperty("show", "progress");
    QObject* timer = window->findChild<QObject*>("progressTimer");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->property("running").toBool());
    ASSERT_TRUE(waitFor([&] { return param->property("pgValue").toInt() >= 3; }));
    param->setProperty("pgInterval", 100000);
    screenshot("updater_progress.png");

    param->setProperty("show", "user");
    // Leaving the progress layer and returning resets pgValue to 0 and starts the timer again.
    param->setProperty("show", "progress");
    EXPECT_EQ(param->property("pgValue").toInt(), 0);
    EXPECT_TRUE(timer->property("running").toBool());
    EXPECT_FALSE(item("progressBar")->property("indeterminate").toBool());

    // pgDone stops the creeping bar; the back end's value then stands.
    param->setProperty("pgDone", true);
    EXPECT_FALSE(timer->property("running").toBool());
    param->setProperty("pgValue", 42);
    EXPECT_DOUBLE_EQ(item("progressBar")->property("value").toDouble(), 42.0);
    // Shown again with pgDone still true: the timer runs until pgDone turns true again.
    param->setProperty("show", "user");
    param->setProperty("show", "progress");
    // The timer stops only when pgDone changes to true. Setting it to true again while it is
    // already true does nothing, so it must go false first.
    EXPECT_TRUE(timer->property("running").toBool());
    param->setProperty("pgDone", false);
    param->setProperty("pgDone", true);
    EXPECT_FALSE(timer->property("running").toBool());

    // At its end the bar turns busy; so does a download of unknown size.
    param->setProperty("pgInterval", 1);
    param->setProperty("show", "user");
    param->setProperty("show", "progress");
    ASSERT_TRUE(waitFor([&] { return item("progressBar")->property("indeterminate").toBool(); }));
    EXPECT_EQ(param->property("pgValue").toInt(), 100);
    param->setProperty("show", "user");
    param->setProperty("pgDone", false);
    param->setProperty("show", "progress");
    param->setProperty("pgDone", true);
    EXPECT_FALSE(item("progressBar")->property("indeterminate").toBool());
    param->setProperty("pgBusy", true);
    EXPECT_TRUE(item("progressBar")->property("indeterminate").toBool());
}

TEST_F(UpdaterWindow, DialogOfEveryType)
{
    QSignalSpy actions(param, SIGNAL(doAction(QString)));
    QSignalSpy done(param, SIGNAL(dialogDone(QString)));
    // The error "3" appears zero-padded as "code: #003" in the error2 and error3 texts.
    param->setProperty("messageBoxError", "3");
    struct Row {
        // A row gives the type, its title, the button pressed, the doAction it sends (empty for
        // none) and a piece of its text. canStart adds a start button, which sends "start".
        QString kind; QString title; QString button; QString action; QString textPart;
        bool canStart = false; QStringList buttons = {"close"};
    };
    const QStringList startOrClose{"start", "close"};
    const Row rows[] = {
        {"error", "The updater encountered an error and cannot run.", "close", "",
         "<a href=\"https://www.lorvane.com/download\">https://www.lorvane.com/download</a>"},
        {"error2", "The update was not successful", "close", "",
         "Please go here: /home/ann/.local/lib/lorvane5/ In this folder you should find two \"lorvane5\" files."},
        {"error2", "The update was not successful", "start", "start", "code: #003", true, startOrClose},
        {"error3", "We have attempted to roll back to the previous build and have not been successful.", "close", "",
         "Please contact the Help Desk.\n\ncode: #003"},
        {"last", "Your Machine is Up-To- Date.", "close", "", "Your machine is running the most recent build of Lorvane"},
        {"done", "Update Successful.", "close", "",
         "Help Button >> Rollback (or) the \"LV Updater\" entry of the desktop's application menu"},
        {"done", "Update Successful.", "start", "start", "Help Button >> Rollback (or)", true, startOrClose},
        {"done", "Update Successful.", "close", "", "Help Button >> Rollback (or)", true, startOrClose},
        {"done_undo", "Rollback Successful.", "close", "", "rolled back to the previous build"},
        {"done_undo", "Rollback Successful.", "start", "start", "rolled back to the previous build", true, startOrClose},
        {"new", "A version 5 update is available.", "yes", "download", "Do you want to install it now?", false, {"yes", "no"}},
        {"new", "A version 5 update is available.", "no", "cancel", "Do you want to install it now?", false, {"yes", "no"}},
        {"downloaded", "The updated file was downloaded successfully.", "apply", "replace", "please click 'Apply'", false,
         {"apply", "cancel"}},
        {"downloaded", "The updated file was downloaded successfully.", "cancel", "cancel", "please click 'Apply'", false,
         {"apply", "cancel"}},
        {"notsetup", "Updates are not set up in this build.", "close", "", "cannot check for updates"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.kind + " " + row.button).toStdString());
        actions.clear();
        done.clear();
        param->setProperty("canStart", row.canStart);
        open(row.kind);
        ASSERT_TRUE(waitFor([&] { return dialogUp(); }));
        EXPECT_EQ(dialog->property("buttons").toStringList(), row.buttons);
        EXPECT_EQ(param->property("messageBoxShow").toString(), "");
        EXPECT_EQ(dialog->property("title").toString(), row.title);
        EXPECT_TRUE(dialog->property("text").toString().contains(row.textPart))
            << dialog->property("text").toString().toStdString();
        EXPECT_FALSE(dialog->property("text").toString().contains("Lorvane 5.exe"));
        EXPECT_FALSE(dialog->property("text").toString().contains("Start Button"));
        // One screenshot is taken for each distinct look of a type.
        if (row.button == "start" || row.button == "yes" || (row.button == "close" && !row.canStart))
            dialogScreenshot("updater_dialog_" + row.kind + (row.canStart ? "_start" : "") + ".png");
        answer(row.button);
        ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }));
        // dialogDone carries the type of the dialog that closed.
        EXPECT_EQ(done.first().at(0).toString(), row.kind);
        EXPECT_FALSE(dialogUp());
        if (row.action.isEmpty()) EXPECT_TRUE(actions.isEmpty());
        else {
            ASSERT_EQ(actions.size(), 1);
            EXPECT_EQ(actions.first().at(0).toString(), row.action);
        }
    }
}

TEST_F(UpdaterWindow, ErrorWithoutInstallerAddressHasNoLink)
{
    param->setProperty("installerAddress", "");
    param->setProperty("messageBoxError", "No <route> & no luck");
    open("error");
    ASSERT_TRUE(waitFor([&] { return dialogUp(); }));
    const QString text = dialog->property("text").toString();
    EXPECT_FALSE(text.contains("<a ")) << text.toStdString();
    EXPECT_FALSE(text.contains("installer")) << text.toStdString();
    // Without an address the error text carries no link. The message follows two breaks, with its
    // <, > and & escaped as HTML.
    EXPECT_TRUE(text.endsWith("<br><br>No &lt;route&gt; &amp; no luck")) << text.toStdString();
    answer("close");
}

TEST_F(UpdaterWindow, ClosingTheDialogWindowIsItsCloseNoOrCancel)
{
    QSignalSpy actions(param, SIGNAL(doAction(QString)));
    QSignalSpy done(param, SIGNAL(dialogDone(QString)));
    struct Row { QString kind; QString action; };
    // Closing the dialog window sends cancel for new and downloaded, and no action for done or
    // error. In each case dialogDone still arrives.
    const Row rows[] = {{"new", "cancel"}, {"downloaded", "cancel"}, {"done", ""}, {"error", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind.toStdString());
        actions.clear();
        done.clear();
        open(row.kind);
        ASSERT_TRUE(waitFor([&] { return dialogUp(); }));
        QMetaObject::invokeMethod(dialog, "close");
        ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }));
        EXPECT_FALSE(dialogUp());
        if (row.action.isEmpty()) EXPECT_TRUE(actions.isEmpty());
        else {
            ASSERT_EQ(actions.size(), 1);
            EXPECT_EQ(actions.first().at(0).toString(), row.action);
        }
    }
}

TEST_F(UpdaterWindow, SameDialogOpensTwiceAndAskedWhileUpWaits)
{
    QSignalSpy done(param, SIGNAL(dialogDone(QString)));
    for (int i = 0; i < 2; ++i) {
        open("last");
        ASSERT_TRUE(waitFor([&] { return dialogUp(); })) << i;
        answer("close");
        ASSERT_TRUE(waitFor([&] { return done.size() == i + 1; })) << i;
    }
    // A type asked for while a dialog is up opens when it closes; only then is it done.
    open("downloaded");
    ASSERT_TRUE(waitFor([&] { return dialogUp(); }));
    // "done" is queued while "downloaded" is up. It opens once Apply closes the first dialog. The
    // done count stays at two while it is up and reaches three only after it closes.
    open("done");
    EXPECT_EQ(dialog->property("kind").toString(), "downloaded");
    answer("apply");
    ASSERT_TRUE(waitFor([&] { return dialogUp(); }));
    EXPECT_EQ(dialog->property("kind").toString(), "done");
    EXPECT_EQ(done.size(), 2);
    answer("close");
    ASSERT_TRUE(waitFor([&] { return done.size() == 3; }));
    // A dialog over the hidden window of a silent run.
    EXPECT_FALSE(window->isVisible());
    open("last");
    ASSERT_TRUE(waitFor([&] { return dialogUp(); }));
    EXPECT_FALSE(window->isVisible());
    answer("close");
}
