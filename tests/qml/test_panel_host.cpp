// The host widget: value routing, emit flags, scale and font tables on
// simulated screens, window geometry, the scale dialog, keys, a failed load,
// the fonts and qmllint over every QML file.
#include <QComboBox>
#include <QDirIterator>
#include <QFontDatabase>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "panelfixture.h"
#include "testsupport.h"

using paneltest::PanelTest;

namespace {

// Builds a screen from given sizes; for example, Screen(1920, 1080, 1040) gives a 1920x1080
// geometry whose available rect is 1920x1040 at 96 logical DPI.
QmlScreenInfo Screen(int width, int height, int availableHeight, double dpi = 96.0)
{
    QmlScreenInfo info;
    info.geometry = QRect(0, 0, width, height);
    info.available = QRect(0, 0, width, availableHeight);
    info.logicalDpiX = dpi;
    return info;
}

// The lambda captures info by value, so the host keeps getting this screen until another provider
// is installed.
void UseScreen(const QmlScreenInfo& info)
{
    InteractionWithQML::setScreenInfoProvider([info]() { return info; });
}

}  // namespace

// Each send() names a target, a field and a value. The "params" target sets a parameter property
// of that name. Other targets either set a field of the model row with that name, or set a
// parameter named target_field: pitch/chord becomes pitch_chord, while tempo/min lands in the
// tempo row.
TEST_F(PanelTest, ValuesAreRoutedToParametersOrModelRows)
{
    start();
    send("params", "info", "Ready");
    EXPECT_EQ(paramValue("info").toString(), "Ready");
    send("pitch", "value", 2.0);
    EXPECT_DOUBLE_EQ(row("pitch").toDouble(), 2.0);
    send("pitch", "chord", "Am");
    EXPECT_EQ(paramValue("pitch_chord").toString(), "Am");
    send("tempo", "min", 20);
    EXPECT_DOUBLE_EQ(row("tempo", "min").toDouble(), 20.0);
    send("fp", "units", 1.2);
    EXPECT_DOUBLE_EQ(paramValue("fp_units").toDouble(), 1.2);
    send("tempo", "preset", "[80,70,60,50,40]");
    EXPECT_EQ(paramValue("tempo_preset").toString(), "[80,70,60,50,40]");
    // Names the panel does not have are dropped quietly.
    send("nosuchrow", "value", 1);
    send("params", "nosuchproperty", 1);
    send("tempo", "nosuchfield", 1);
    send("pitch", "Value", 3.0);  // field names are case-sensitive: goes to a parameter that does not exist
    // The pitch row still holds 2.0, which shows that none of the unknown or miscased sends
    // touched it.
    EXPECT_DOUBLE_EQ(row("pitch").toDouble(), 2.0);
}

// The fourth send() argument says whether the change is reported. With false it is not, and with
// true a "newValue" line is recorded.
TEST_F(PanelTest, ProgramValuesAreNotReportedBackButUserChangesAre)
{
    start();
    send("tempo", "value", 75.0, false);
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 75.0);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_TRUE(row("tempo", "emit").toBool());  // the tempo control swallowed the one change

    // The plus button moves tempo from 75 to 76, and the user change is reported because the emit
    // flag was already set back to true.
    click("tempo_plus");
    EXPECT_EQ(take(), QStringList{"newValue tempo value 76.0"});

    send("tempo", "value", 50.0, true);
    EXPECT_EQ(take(), QStringList{"newValue tempo value 50.0"});

    // The value it already has: the flag stays as it is.
    send("tempo", "value", 50.0, false);
    EXPECT_TRUE(row("tempo", "emit").toBool());
    // Because the flag stayed true, this user click is reported, going from 50 down to 49.0.
    click("tempo_minus");
    EXPECT_EQ(take(), QStringList{"newValue tempo value 49.0"});
}

// start(false) starts with disableQML set, as the assert checks. Tempo stays at its starting 100
// and play stays true after the clicks.
TEST_F(PanelTest, WhileDisabledTheMouseChangesNothingButKeysStillArrive)
{
    start(false);
    ASSERT_TRUE(paramValue("disableQML").toBool());
    click("tempo_plus");
    click("button_undo");
    click("switcher_play");
    click("menu_save");
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 100.0);
    EXPECT_TRUE(paramValue("play").toBool());
    EXPECT_TRUE(take().isEmpty());
    // Without a song the menu's File, Open, Options and Help still answer.
    for (const char* entry : {"menu_file", "menu_open", "menu_option", "menu_help"}) {
        click(entry);
        EXPECT_EQ(take(), QStringList{QString("elementClicked ") + entry});
    }
    // A key event is recorded as "keyPressed <1 on press, 0 on release> <key code> 0".
    key(Qt::Key_H);
    EXPECT_EQ(take(), QStringList{QString("keyPressed 1 %1 0").arg(int(Qt::Key_H))});
    // A program value still reaches the rows.
    send("tempo", "value", 60.0);
    EXPECT_DOUBLE_EQ(row("tempo").toDouble(), 60.0);
}

TEST_F(PanelTest, KeysAreProcessedAndPassedOn)
{
    start();
    key(Qt::Key_Space);
    key(Qt::Key_Space, Qt::NoModifier, false);
    EXPECT_EQ(take(), (QStringList{QString("keyPressed 1 %1 0").arg(int(Qt::Key_Space)),
                                   QString("keyPressed 0 %1 0").arg(int(Qt::Key_Space))}));

    // An arrow key sets arrowKeyPressed to its key code while held and back to 0 on release.
    key(Qt::Key_Down);
    EXPECT_EQ(paramValue("arrowKeyPressed").toInt(), int(Qt::Key_Down));
    key(Qt::Key_Down, Qt::NoModifier, false);
    EXPECT_EQ(paramValue("arrowKeyPressed").toInt(), 0);
    // take() drains the recorded lines so later checks start empty.
    take();

    // Over the playlist Up and Down stay in the panel.
    setParam("playlist_inFocus", true);
    key(Qt::Key_Up);
    key(Qt::Key_Up, Qt::NoModifier, false);
    EXPECT_TRUE(take().isEmpty());
    setParam("playlist_inFocus", false);

    // Ctrl+Shift+Q asks for the scale once per press of Q.
    QSignalSpy scale(harness->root(), SIGNAL(changeScaleFactor()));
    // Cutting the host's own connection means only the spy sees the request and the host does not
    // act on it.
    QObject::disconnect(harness->root(), SIGNAL(changeScaleFactor()), &harness->host(), nullptr);
    key(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(paramValue("isCtrlPressed").toBool());
    key(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, false);
    key(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    // Two presses of Q with Ctrl+Shift held give two requests; the release in between adds none.
    EXPECT_EQ(scale.count(), 2);
    key(Qt::Key_Control, Qt::NoModifier, false);
    EXPECT_FALSE(paramValue("isCtrlPressed").toBool());
}

TEST_F(PanelTest, ScaleAndFontFollowTheScreen)
{
    // One screen and stored-factor combination with the scale, font size and stored value expected
    // after start(). The font sizes in the table match 10 × scale × 96 / dpi truncated; for
    // example, 1.25 at 96 dpi gives 12 and 1.0 at 120 dpi gives 8. A stored factor above the
    // maximum (5.0) is clamped but kept in settings, while 10.0 and 0.0 are replaced by 1.0.
    struct Case {
        int availableHeight;
        double dpi;
        double stored;
        double maxScale;
        double scale;
        int fontSize;
        double storedAfter;  // the user's choice stays stored while the screen allows less
    };
    const Case cases[] = {
        {1040, 96, 1.0, 1.24, 1.0, 10, 1.0},
        {1040, 120, 1.0, 1.24, 1.0, 8, 1.0},
        {1400, 96, 1.25, 1.68, 1.25, 12, 1.25},
        {1040, 96, 5.0, 1.24, 1.24, 12, 5.0},  // larger than the screen allows: the largest that fits
        {1040, 96, 10.0, 1.24, 1.0, 10, 1.0},  // out of range: reads as 1
        {1040, 96, 0.0, 1.24, 1.0, 10, 1.0},
        {600, 96, 1.0, 0.75, 0.75, 7, 1.0},    // small screen: the range never collapses
        {200, 96, 1.0, 0.75, 0.75, 7, 1.0},
        {728, 96, 1.0, 0.86, 0.86, 8, 1.0},    // a 1366x768 laptop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "available " << c.availableHeight << " dpi " << c.dpi << " stored "
                                        << c.stored);
        // The screen is never shorter than 1080, so the available area always fits inside its
        // geometry.
        UseScreen(Screen(1920, std::max(c.availableHeight, 1080), c.availableHeight, c.dpi));
        // The stored factor is written before start() so the host reads it while setting up.
        gsettings->setValue("Lorvane 5/scaleFactor", c.stored);
        start();
        InteractionWithQML& host = harness->host();
        EXPECT_DOUBLE_EQ(host.maxScale, c.maxScale);
        EXPECT_DOUBLE_EQ(host.scaleFactor, c.scale);
        EXPECT_GE(host.scaleFactor, host.minScale);
        EXPECT_LE(host.scaleFactor, host.maxScale);
        EXPECT_EQ(harness->root()->property("fontSizeDEF").toInt(), c.fontSize);
        EXPECT_DOUBLE_EQ(harness->root()->property("defScale").toDouble(), c.scale);
        // The minimum height is the base 666 times the scale, truncated; for example, 0.86 gives
        // 572.
        EXPECT_EQ(paramValue("defaultMinumumHeight").toInt(), int(666 * c.scale));
        EXPECT_DOUBLE_EQ(gsettings->value("Lorvane 5/scaleFactor").toDouble(), c.storedAfter);
        // Both base sizes scale together; at 0.86 this is 1096x572, from 1096.5 and 572.76
        // truncated.
        EXPECT_EQ(harness->minimumSize(), QSize(int(1275 * c.scale), int(666 * c.scale)));
        // Destroying the harness lets the next case start with a fresh host and screen.
        harness.reset();
    }
}

TEST_F(PanelTest, ScaleDialogClampsAndCancelGivesOne)
{
    UseScreen(Screen(1920, 1080, 1040));
    start();
    InteractionWithQML& host = harness->host();
    // scaleFactorResizeWindow() blocks in the modal dialog. The 50 ms timer therefore fires inside
    // that dialog's event loop and fills in or dismisses it.
    auto answer = [](const QString& text, bool accept) {
        QTimer::singleShot(50, [text, accept]() {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "%%");
            EXPECT_EQ(dialog->labelText(), "scale factor:");
            dialog->setTextValue(text);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    };
    // 1.5 is above this screen's maximum of 1.24, so the result is clamped to 1.24.
    answer("1.5", true);
    host.scaleFactorResizeWindow();
    EXPECT_DOUBLE_EQ(host.scaleFactor, 1.24);
    answer("1.2", true);
    host.scaleFactorResizeWindow();
    EXPECT_DOUBLE_EQ(host.scaleFactor, 1.2);
    EXPECT_EQ(harness->root()->property("fontSizeDEF").toInt(), 12);
    // The whole layer follows the scale: the controls bar is defS115 high.
    EXPECT_EQ(qRound(item("controlsBar")->height()), qRound(6.66 * 1.2 * 17.267));
    EXPECT_EQ(harness->size(), QSize(int(1275 * 1.2), int(666 * 1.2)));
    // Cancelling sets the scale to 1.0 rather than keeping the previous 1.2.
    answer("1.1", false);
    host.scaleFactorResizeWindow();
    EXPECT_DOUBLE_EQ(host.scaleFactor, 1.0);
    // Text that is not a number also gives 1.0.
    answer("abc", true);
    host.scaleFactorResizeWindow();
    EXPECT_DOUBLE_EQ(host.scaleFactor, 1.0);

    // The Options dialog's combo offers the range in steps of 0.01.
    QComboBox combo;
    QPushButton apply;
    // The combo lists 0.75 to 1.24 in steps of 0.01, which is (1.24 − 0.75) / 0.01 + 1 = 50
    // entries, each with two decimals and preselected at the current 1.00.
    host.connectScaleFactorButton(&combo, &apply, 0.01);
    EXPECT_EQ(combo.count(), 50);
    EXPECT_EQ(combo.itemText(0), "0.75");
    EXPECT_EQ(combo.itemText(combo.count() - 1), "1.24");
    EXPECT_EQ(combo.currentText(), "1.00");
    combo.setCurrentText("0.80");
    // Apply takes the combo's current text as the new scale.
    apply.click();
    EXPECT_DOUBLE_EQ(host.scaleFactor, 0.8);
}

TEST_F(PanelTest, WindowGeometryAndMaximizedState)
{
    UseScreen(Screen(1920, 1080, 1040));
    start();
    InteractionWithQML& host = harness->host();
    // A height far beyond the screen is cut down so that the frame fills exactly the 1040-pixel
    // available height.
    host.setWindowHeight(5000);
    // The window with its frame fills the available height, and no more.
    EXPECT_EQ(harness->frameGeometry().height(), 1040);
    EXPECT_EQ(harness->frameGeometry().top(), 0);
    EXPECT_EQ(harness->minimumHeight(), harness->height());

    // Each state is set twice, yet only two change signals are expected, so repeating the current
    // state emits nothing.
    QSignalSpy changes(harness->param(), SIGNAL(isMainWindowMaximizedChanged()));
    host.setMaximizedState(Qt::WindowMaximized);
    host.setMaximizedState(Qt::WindowMaximized);
    EXPECT_TRUE(paramValue("isMainWindowMaximized").toBool());
    host.setMaximizedState(Qt::WindowNoState);
    host.setMaximizedState(Qt::WindowNoState);
    EXPECT_FALSE(paramValue("isMainWindowMaximized").toBool());
    EXPECT_EQ(changes.count(), 2);

    // While maximized the host leaves the window alone.
    host.setMaximizedState(Qt::WindowMaximized);
    const QSize before = harness->size();
    host.setWindowHeight(800);
    host.resizeWindow(100, 100, true);
    // Neither setWindowHeight() nor resizeWindow() changes the size while the maximized flag is
    // set.
    EXPECT_EQ(harness->size(), before);
}

TEST_F(PanelTest, FailedLoadIsReportedAndNeverUsed)
{
    // The recorder captures user-facing messages; exactly one is expected for the failed load.
    lvtest::MessageRecorder recorder;
    QWidget window;
    window.resize(400, 300);
    InteractionWithQML host;
    QmlSurfaceSettings surface;
    surface.parentWidget = &window;
    surface.mainWindow = &window;
    surface.state = "LV";
    surface.source = QUrl("qrc:/qml/nosuchfile.qml");
    // A missing source makes load() return false and leaves both the root and parameter objects
    // null.
    EXPECT_FALSE(host.load(surface));
    EXPECT_EQ(host.rootObject, nullptr);
    EXPECT_EQ(host.paramObject, nullptr);
    ASSERT_EQ(recorder.requests().size(), 1u);
    EXPECT_TRUE(recorder.requests()[0].text.contains("control panel could not be loaded"));
    // Every entry point stays safe.
    host.sendValue("params", "info", "x", false);
    host.sendValue("tempo", "value", 50.0, false);
    host.setupScaling(1275, 666, gsettings);
    host.fitToWindow();
    host.updateFontSize();
    host.setMaximizedState(Qt::WindowMaximized);
    paneltest::CapturedWarnings().clear();  // the load failure itself was logged on purpose
}

TEST_F(PanelTest, EqualiserStateLoadsItsOwnLayer)
{
    QWidget window;
    window.resize(1000, 600);
    InteractionWithQML host;
    QmlSurfaceSettings surface{&window, &window, "EQ", QUrl("qrc:/qml/main.qml")};
    ASSERT_TRUE(host.load(surface));
    // The EQ state loads only layerEQ; layerMain is absent from the tree.
    EXPECT_NE(paneltest::FindItem(qobject_cast<QQuickItem*>(host.rootObject), "layerEQ"), nullptr);
    EXPECT_EQ(paneltest::FindItem(qobject_cast<QQuickItem*>(host.rootObject), "layerMain"), nullptr);
    EXPECT_FALSE(host.paramObject->property("disableQML").toBool());
    // The equalizer's params string is stored unparsed in the equalizer_params parameter.
    host.sendValue("equalizer", "params", "{\"action\":\"x\"}", false);
    EXPECT_EQ(host.paramObject->property("equalizer_params").toString(), "{\"action\":\"x\"}");
}

TEST(PanelResources, InterfaceFontsRegisterUnderTheirFamilies)
{
    LvInitPanelResources();
    const char* files[] = {"MyriadProBold", "MyriadProBoldItalic", "MyriadProItalic", "MyriadProRegular",
                           "MyriadProSemiBold", "MyriadProSemiBoldItalic"};
    QStringList families;
    for (const char* file : files) {
        // addApplicationFont() returns -1 when loading fails, so any id of 0 or more means the
        // font was registered.
        const int id = QFontDatabase::addApplicationFont(QString(":/fonts/%1.ttf").arg(file));
        ASSERT_GE(id, 0) << file;
        families << QFontDatabase::applicationFontFamilies(id);
    }
    EXPECT_TRUE(families.contains("Myriad Pro"));
    EXPECT_TRUE(families.contains("Myriad Pro Semibold"));
    // A fresh QFontDatabase also lists the family, so the fonts can be used across the
    // application.
    EXPECT_TRUE(QFontDatabase().families().contains("Myriad Pro Semibold"));
}

TEST(PanelResources, EveryQmlFilePassesQmllint)
{
    const QString qmllint = "/usr/lib/qt5/bin/qmllint";
    // The test is skipped, not failed, when qmllint is missing at this path.
    if (!QFile::exists(qmllint)) GTEST_SKIP() << "qmllint not installed";
    QDirIterator it(lvtest::SourceDir() + "/qml", {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        // Each file gets its own qmllint run with a 30-second limit.
        const lvtest::ProcessResult result = lvtest::Run(qmllint, {file}, 30000);
        EXPECT_EQ(result.exitCode, 0) << file.toStdString() << "\n" << result.err.toStdString()
                                      << result.out.toStdString();
        ++count;
    }
    // Requiring more than 40 files catches a wrong directory, where zero files would otherwise
    // pass silently.
    EXPECT_GT(count, 40);
}

TEST(PanelHarnessProgram, PrintsSignalsAndSendsValuesFromStandardInput)
{
    const QString program = lvtest::BinaryDir() + "/tools/panelharness/panelharness";
    if (!QFile::exists(program)) GTEST_SKIP() << "panelharness not built";
    QProcess harness;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh HOME means anything the program reads or writes under HOME starts from an empty
    // directory.
    env.insert("HOME", lvtest::MakeTempDir("harnesshome"));
    harness.setProcessEnvironment(env);
    harness.start(program, QStringList());
    ASSERT_TRUE(harness.waitForStarted(10000));
    // Each line is a target, a field and a value; the trailing "emit" asks for the change to be
    // reported. The nonsense line is ignored, and "quit" ends the program.
    harness.write("params disableQML false\n"
                  "tempo value 75 emit\n"
                  "pitch value 2.5\n"
                  "params info \"Ready\"\n"
                  "this line is not understood\n"
                  "quit\n");
    harness.closeWriteChannel();
    ASSERT_TRUE(harness.waitForFinished(20000));
    // The unparseable line does not cause a nonzero exit.
    EXPECT_EQ(harness.exitCode(), 0);
    const QString out = QString::fromUtf8(harness.readAllStandardOutput());
    EXPECT_TRUE(out.contains("newValue tempo value 75.0\n")) << out.toStdString();
    // Only the tempo line carried "emit", so pitch must not appear among the reported values.
    EXPECT_FALSE(out.contains("newValue pitch")) << out.toStdString();
}
