// Every dialog and panel shows its whole texts with the fonts this machine
// really has (the program asks for "Arial" and "Myriad Pro"; fontconfig gives
// what it has): each label, button, check box, group box title, tab, read-out
// and combo box entry is measured against the room its widget gives it, and
// every text of the control panel against its item, its frame and the window,
// at scale 1 and at each window's smallest size.
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "changereverbdlg.h"
#include "changevolumedlg.h"
#include "channeldeletedlg.h"
#include "channeleditdlg.h"
#include "chordeditdialog.h"
#include "clickpopremovaldlg.h"
#include "editingwindow.h"
#include "editloopdlg.h"
#include "editmarkerdlg.h"
#include "eqcategorydlg.h"
#include "exportprojectdlg.h"
#include "insertsilencedlg.h"
#include "lorvaneaboutdlg.h"
#include "lorvanebitratedlg.h"
#include "lorvaneimportprogressdlg.h"
#include "quickfind.h"
#include "ripcdtrackdlg.h"
#include "riptrackprogressdlg.h"
#include "textfit.h"
#include "wavectrl.h"

using lvwin::pump;
using lvwin::window;

namespace {

class TextFitTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // A full HD desktop: the window opens at scale 1.
        InteractionWithQML::setScreenInfoProvider([] {
            QmlScreenInfo info;
            info.geometry = QRect(0, 0, 1920, 1080);
            info.available = QRect(0, 0, 1920, 1040);
            info.logicalDpiX = 96;
            return info;
        });
        // The program's own application font.
        QApplication::setFont(QFont("Arial", 10));
        lvwin::shared().chordDetection = false;
        lvwin::openWindow("textfit", 20);
    }
    static void TearDownTestSuite()
    {
        lvwin::closeWindow();
        InteractionWithQML::setScreenInfoProvider({});
    }
};

QQuickItem* panelRoot() { return qobject_cast<QQuickItem*>(window().getQmlHost()->rootObject); }

// A message of the control panel, as its items send it.
void panelClick(const QString& element)
{
    QMetaObject::invokeMethod(panelRoot(), "emitElementClicked", Q_ARG(QVariant, element));
}

// A click on a ribbon tab, where a person clicks it.
void clickTab(const char* name)
{
    QQuickItem* tab = lvtest::FindQuickItem(panelRoot(), QString("tab_") + name);
    ASSERT_NE(tab, nullptr) << name;
    const QPoint at = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint();
    QTest::mouseClick(window().getQmlHost()->surface(), Qt::LeftButton, Qt::NoModifier, at);
}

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

// Opens a window with `open` (which may run a modal loop of its own), checks
// the first window that comes up and was not there before, then closes it.
// Popup menus on the way are answered by choosing the entry `menuEntry`;
// `wanted` tells the window to check from others that come and go.
QStringList problemsOfNewWindow(const std::function<void()>& open, const QString& menuEntry = QString(),
                                const std::function<bool(QWidget*)>& wanted = [](QWidget* w) {
                                    return qobject_cast<QDialog*>(w) != nullptr;
                                })
{
    QWidgetList before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before << w;
    QStringList problems;
    bool seen = false;
    QList<QMenu*> answered;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible() && !answered.contains(menu)) {
            // The entry is chosen with the keyboard, as a person may.
            answered << menu;
            QPointer<QMenu> shown(menu);
            QPointer<QAction> entry;
            for (QAction* a : menu->actions())
                if (QString(a->text()).remove('&') == menuEntry && a->isEnabled()) entry = a;
            QTimer::singleShot(0, [shown, entry] {
                if (!shown) return;
                if (!entry) {
                    QTest::keyClick(shown, Qt::Key_Escape);
                    return;
                }
                shown->setActiveAction(entry);
                QTest::keyClick(shown, Qt::Key_Return);
            });
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || !wanted(w)) continue;
            poll.stop();
            seen = true;
            pump(200);
            problems = windowProblems(w);
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
            return;
        }
        if (waited.elapsed() > 20000) {
            poll.stop();
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        }
    });
    poll.start(50);
    open();
    for (int i = 0; i < 400 && poll.isActive(); ++i) pump(50);
    if (!seen) problems << "no window came up";
    return problems;
}

// A dialog made as the program makes it, shown and checked.
QStringList problemsOfDialog(QDialog* dialog)
{
    dialog->show();
    pump(200);
    const QStringList problems = windowProblems(dialog);
    dialog->reject();
    delete dialog;
    return problems;
}

}  // namespace

TEST_F(TextFitTest, ControlPanelWithEachRibbonPanelAtScaleOneAndTheSmallestWindow)
{
    MainWindow& w = window();
    const char* panels[] = {"playlist", "zoom", "tempo", "pitch", "fp", "loop", "algorithms"};
    w.resize(w.minimumSize());
    pump(300);
    EXPECT_EQ(describe(lvtest::QuickTextProblems(panelRoot())), std::string()) << "no panel open";
    for (const char* name : panels) {
        SCOPED_TRACE(name);
        clickTab(name);
        pump(400);
        EXPECT_EQ(describe(lvtest::QuickTextProblems(panelRoot())), std::string()) << name << " open";
        clickTab(name);
        pump(300);
    }
}

TEST_F(TextFitTest, WindowsOfTheProgram)
{
    MainWindow& w = window();
    struct Case {
        const char* name;
        std::function<QStringList()> problems;
    };
    const Case cases[] = {
        {"Options", [] { return problemsOfNewWindow([] { panelClick("menu_option"); }); }},
        {"Record", [] { return problemsOfNewWindow([] { panelClick("menu_record"); }); }},
        {"Equalizer", [] { return problemsOfNewWindow([] { clickTab("equalizer"); }); }},
        {"About", [] { return problemsOfNewWindow([] { panelClick("menu_help"); }, "About Lorvane..."); }},
        {"Detail Editing",
         [&w] {
             w.getChart()->SetSelectionWithChannel(2.0, 5.0, 3);
             return problemsOfNewWindow([&w] { w.showDetailEditingMenu(); }, "Detail Editing", [](QWidget* shown) {
                 auto* editor = qobject_cast<EditingWindow*>(shown);
                 return editor && editor->statusText() == "Ready";
             });
         }},
        {"Change Volume", [&w] { return problemsOfDialog(new CChangeVolumeDlg(&w)); }},
        {"Insert Silence", [&w] { return problemsOfDialog(new CInsertSilenceDlg(&w)); }},
        {"Click/Pop Removal", [&w] { return problemsOfDialog(new CClickPopRemovalDlg(&w)); }},
        {"Channel Delete", [&w] { return problemsOfDialog(new ChannelDeleteDlg(&w)); }},
        {"Channel Edit", [&w] { return problemsOfDialog(new CChannelEditDlg("Paste into which channel?", 3, &w)); }},
        {"Reverb", [&w] { return problemsOfDialog(new ChangeReverbDlg(&w)); }},
        {"Categories", [&w] { return problemsOfDialog(new EQCategoryDlg(&w, gsettings)); }},
        {"About box", [&w] { return problemsOfDialog(new CLorvaneAboutDlg(&w)); }},
        {"Project Export", [&w] { return problemsOfDialog(new ExportProject(&w)); }},
        {"Rip", [&w] { return problemsOfDialog(new CLorvaneRipCDTrackDlg(&w)); }},
        {"Bitrate", [&w] { return problemsOfDialog(new LorvaneBitrateDlg(0, &w)); }},
        {"Chord", [&w] { return problemsOfDialog(new ChordEditDialog("Am", true, &w)); }},
        {"Marker", [&w] { return problemsOfDialog(new CEditMarkerDlg("M1", 12.345, 20.0, &w)); }},
        {"Loop",
         [&w] {
             static LoopRecord loop;
             loop.start = 2.5;
             loop.end = 7.25;
             loop.label = "L1";
             return problemsOfDialog(new CEditLoopDlg(20.0, false, 116.0, 10.0, 400.0, 100.0, &loop, &w));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.problems()), std::string()) << c.name;
    }
}
