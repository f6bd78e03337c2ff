// A window started by another one ("Open New Window", a recording opened in
// a new window) gets "--position" and "x,y" on its command line: it stands
// there (kept on the screen), not where every new window would stand.
#include <gtest/gtest.h>

#include <QApplication>

#include "configuration.h"
#include "generalfuncs.h"
#include "interactionwithqml.h"
#include "mainwindow.h"
#include "testsupport.h"

TEST(NewWindow, StandsWhereItsCommandLineSays)
{
    ASSERT_TRUE(InitConfiguration());
    gsettings->setValue("Lorvane 5/autoplayonopen", 0);
    gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
    InteractionWithQML::setScreenInfoProvider([] {
        QmlScreenInfo info;
        info.geometry = QRect(0, 0, 1920, 1080);
        info.available = QRect(0, 0, 1920, 1040);
        return info;
    });
    const QString song = lvtest::MakeTempDir("newwindow") + "/song.wav";
    ASSERT_TRUE(lvtest::MakeSox(song, {"synth", "2", "sine", "440"}));
    struct Case {
        const char* position;  // null: no "--position" at all
        QPoint expected;       // (-1, -1): where a window stands without one; (-2, -2): bottom right
    } cases[] = {
        {nullptr, {-1, -1}},
        {"150,130", {150, 130}},
        {"372,203", {372, 203}},
        {"5000,4000", {-2, -2}},  // the whole window (frame and all) at the screen's corner
        {"-80,-20", {0, 0}},
        {"12;40", {-1, -1}},
    };
    QPoint unplaced(-1, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position ? c.position : "none");
        QList<QByteArray> args{"lorvane5"};
        if (c.position) args << "--position" << c.position;
        args << "--open" << song.toUtf8();
        std::vector<char*> argv;
        for (QByteArray& a : args) argv.push_back(a.data());
        gargc = int(argv.size());
        gargv = argv.data();
        {
            MainWindow window;
            ASSERT_FALSE(window.constructionFailed());
            window.finishStartup();
            QCoreApplication::processEvents();
            ASSERT_TRUE(window.isVisible());
            EXPECT_EQ(window.getWorkFiles().GetSourceFilePath(), song) << "the file opens as well";
            if (!c.position) unplaced = window.pos();
            if (c.expected == QPoint(-2, -2)) EXPECT_EQ(window.frameGeometry().bottomRight(), QPoint(1919, 1039));
            else EXPECT_EQ(window.pos(), c.expected == QPoint(-1, -1) ? unplaced : c.expected);
        }
        gargc = 0;
        gargv = nullptr;
    }
    EXPECT_NE(unplaced, QPoint(150, 130));
    InteractionWithQML::setScreenInfoProvider({});
}
