// Every dialog and panel shows its whole texts with the fonts this machine
// really has (the program asks for "Arial" and "Myriad Pro"; fontconfig gives
// what it has): each label, button, check box, group box title, tab, read-out
// and combo box entry is measured against the room its widget gives it, and
// every text of the control panel against its item, its frame and the window,
// at scale 1 and at each window's smallest size.
#include "programdialogs.h"

#include <QTabWidget>

#include "textfit.h"

using lvwin::pump;
using lvwin::window;

namespace {

class TextFitTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // A full HD desktop: the window opens at scale 1.
        lvwin::useScreen(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        // The program's own application font.
        QApplication::setFont(QFont("Arial", 10));
        lvwin::shared().chordDetection = false;
        lvwin::openWindow("textfit", 20);
    }
    static void TearDownTestSuite()
    {
        lvwin::closeWindow();
        lvwin::useScreen({}, {});
    }
};

std::string describe(const QStringList& problems) { return problems.join("\n").toStdString(); }

// Texts of a window at its size now and at its smallest size, for each page
// of its tab widgets.
QStringList windowProblems(QWidget* w)
{
    QStringList out;
    auto check = [&](const QString& when) {
        pump(50);
        for (const QString& p : lvtest::WindowTextProblems(w)) out << when + ": " + p;
    };
    auto checkPages = [&](const QString& when) {
        const QList<QTabWidget*> tabs = w->findChildren<QTabWidget*>();
        if (tabs.isEmpty()) {
            check(when);
            return;
        }
        for (QTabWidget* t : tabs) {
            const int current = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                t->setCurrentIndex(i);
                check(when + " page \"" + t->tabText(i) + "\"");
            }
            t->setCurrentIndex(current);
        }
    };
    checkPages("as opened " + QString::number(w->width()) + "x" + QString::number(w->height()));
    QSize smallest = w->minimumSize();
    if (smallest.isEmpty()) smallest = w->minimumSizeHint();
    if (smallest.isValid() && smallest != w->size()) {
        w->resize(smallest);
        checkPages("smallest " + QString::number(w->width()) + "x" + QString::number(w->height()));
    }
    return out;
}

}  // namespace

TEST_F(TextFitTest, ControlPanelWithEachRibbonPanelAtScaleOneAndTheSmallestWindow)
{
    MainWindow& w = window();
    const char* panels[] = {"playlist", "zoom", "tempo", "pitch", "fp", "loop", "algorithms"};
    w.resize(w.minimumSize());
    pump(300);
    EXPECT_EQ(describe(lvtest::QuickTextProblems(lvdlg::panelRoot())), std::string()) << "no panel open";
    for (const char* name : panels) {
        SCOPED_TRACE(name);
        lvdlg::clickTab(name);
        pump(400);
        EXPECT_EQ(describe(lvtest::QuickTextProblems(lvdlg::panelRoot())), std::string()) << name << " open";
        lvdlg::clickTab(name);
        pump(300);
    }
}

TEST_F(TextFitTest, WindowsOfTheProgram)
{
    for (const lvdlg::DialogCase& c : lvdlg::programDialogs()) {
        SCOPED_TRACE(c.name);
        QStringList problems;
        EXPECT_TRUE(c.run([&problems](QWidget* w) { problems = windowProblems(w); })) << c.name << " came up";
        EXPECT_EQ(describe(problems), std::string()) << c.name;
    }
}
