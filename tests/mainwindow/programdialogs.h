// The dialogs of the program, each reached as a person reaches it (a panel
// message, a menu chosen with the keyboard) or, for those a chart item or a
// running edit brings up, made as the program makes them; and the driver
// that hands each one, once it is up, to a check. Used with the window of
// windowfixture.h.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <vector>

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
#include "interactionwithqml.h"
#include "lorvaneaboutdlg.h"
#include "lorvanebitratedlg.h"
#include "menutext.h"
#include "quickfind.h"
#include "ripcdtrackdlg.h"
#include "wavectrl.h"
#include "windowfixture.h"

namespace lvdlg {

using Inspect = std::function<void(QWidget*)>;

inline QQuickItem* panelRoot() { return qobject_cast<QQuickItem*>(lvwin::window().getQmlHost()->rootObject); }

// A message of the control panel, as its items send it.
inline void panelClick(const QString& element)
{
    QMetaObject::invokeMethod(panelRoot(), "emitElementClicked", Q_ARG(QVariant, element));
}

// A click on a ribbon tab, where a person clicks it.
inline void clickTab(const char* name)
{
    QQuickItem* tab = lvtest::FindQuickItem(panelRoot(), QString("tab_") + name);
    if (!tab) return;
    const QPoint at = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint();
    QTest::mouseClick(lvwin::window().getQmlHost()->surface(), Qt::LeftButton, Qt::NoModifier, at);
}

// The popup menu that is up, when it is not `answered` (the one answered
// last, while it is still up; a menu of the window may come up again later,
// and a new one at the address of one gone); it becomes `answered`.
inline QMenu* newPopupMenu(QPointer<QMenu>& answered)
{
    if (answered && !answered->isVisible()) answered = nullptr;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible() || menu == answered) return nullptr;
    answered = menu;
    return menu;
}

inline bool isDialog(QWidget* w) { return qobject_cast<QDialog*>(w) != nullptr; }

// Runs `open` (which may run a modal loop of its own) and hands the first
// window that comes up, was not up before and is `wanted`, to `inspect`;
// then closes it if it is still up. Given a `menuEntry`, popup menus on the
// way are answered by choosing that entry with the keyboard (Esc where they
// have none); without one they are left to `open`. False when no window came.
inline bool withNewWindow(const std::function<void()>& open, const Inspect& inspect,
                          const QString& menuEntry = QString(),
                          const std::function<bool(QWidget*)>& wanted = isDialog)
{
    QWidgetList before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before << w;
    bool seen = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QPointer<QMenu> answered;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QMenu* menu = menuEntry.isEmpty() ? nullptr : lvdlg::newPopupMenu(answered)) {
            QPointer<QMenu> shown(menu);
            QPointer<QAction> entry;
            for (QAction* a : menu->actions())
                if (lvtest::MenuText(a) == menuEntry && a->isEnabled()) entry = a;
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
            lvwin::pump(200);
            QPointer<QWidget> up(w);
            inspect(w);
            if (up && up->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(up.data())) d->reject();
                else up->close();
            }
            return;
        }
        if (waited.elapsed() > 20000) {
            poll.stop();
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        }
    });
    poll.start(50);
    open();
    for (int i = 0; i < 400 && poll.isActive(); ++i) lvwin::pump(50);
    return seen;
}

// A dialog made as the program makes it: shown, inspected, closed, deleted.
inline bool withMadeDialog(QDialog* dialog, const Inspect& inspect)
{
    dialog->show();
    QApplication::setActiveWindow(dialog);
    lvwin::pump(200);
    QPointer<QDialog> up(dialog);
    inspect(dialog);
    if (up && up->isVisible()) up->reject();
    delete up.data();
    return true;
}

// How a dialog is worked from the keyboard.
enum class Keys {
    EnterAccepts,  // Tab, Esc, and Enter presses its OK button (it accepts)
    EnterCloses,   // Tab, Esc, and Enter presses its OK button (which closes it)
    EscCloses,     // Tab and Esc (no OK button: its buttons do their work at once)
    ItsOwn,        // the window takes every key itself (Esc leaves it open, no key presses a button)
};

struct DialogCase {
    const char* name;
    // Brings the dialog up, hands it to the check and closes it; false when it never came.
    std::function<bool(const Inspect&)> run;
    Keys keys;
};

// Every dialog of the program, on the window of windowfixture.h with a song open.
inline std::vector<DialogCase> programDialogs()
{
    MainWindow& w = lvwin::window();
    MainWindow* window = &w;
    return {
        {"Options", [](const Inspect& i) { return withNewWindow([] { panelClick("menu_option"); }, i); }, Keys::EscCloses},
        {"Record", [](const Inspect& i) { return withNewWindow([] { panelClick("menu_record"); }, i); }, Keys::EscCloses},
        {"Equalizer", [](const Inspect& i) { return withNewWindow([] { clickTab("equalizer"); }, i); }, Keys::EscCloses},
        {"About (Help menu)",
         [](const Inspect& i) { return withNewWindow([] { panelClick("menu_help"); }, i, "About Lorvane..."); },
         Keys::EnterCloses},
        {"Detail Editing",
         [window](const Inspect& i) {
             window->getChart()->SetSelectionWithChannel(2.0, 5.0, 3);
             return withNewWindow([window] { window->showDetailEditingMenu(); }, i, "Detail Editing",
                                  [](QWidget* shown) {
                                      auto* editor = qobject_cast<EditingWindow*>(shown);
                                      return editor && editor->statusText() == "Ready";
                                  });
         },
         Keys::ItsOwn},
        {"Change Volume", [window](const Inspect& i) { return withMadeDialog(new CChangeVolumeDlg(window), i); },
         Keys::ItsOwn},
        {"Insert Silence", [window](const Inspect& i) { return withMadeDialog(new CInsertSilenceDlg(window), i); }, Keys::EnterAccepts},
        {"Click/Pop Removal", [window](const Inspect& i) { return withMadeDialog(new CClickPopRemovalDlg(window), i); },
         Keys::EnterAccepts},
        {"Channel Delete", [window](const Inspect& i) { return withMadeDialog(new ChannelDeleteDlg(window), i); },
         Keys::EscCloses},
        {"Channel Edit",
         [window](const Inspect& i) {
             return withMadeDialog(new CChannelEditDlg("Paste into which channel?", 3, window), i);
         },
         Keys::EnterAccepts},
        {"Reverb", [window](const Inspect& i) { return withMadeDialog(new ChangeReverbDlg(window), i); }, Keys::EnterAccepts},
        {"Categories", [window](const Inspect& i) { return withMadeDialog(new EQCategoryDlg(window, gsettings), i); },
         Keys::EnterAccepts},
        {"About box", [window](const Inspect& i) { return withMadeDialog(new CLorvaneAboutDlg(window), i); },
         Keys::EnterCloses},
        {"Project Export", [window](const Inspect& i) { return withMadeDialog(new ExportProject(window), i); }, Keys::EscCloses},
        {"Rip", [window](const Inspect& i) { return withMadeDialog(new CLorvaneRipCDTrackDlg(window), i); }, Keys::EscCloses},
        {"Bitrate", [window](const Inspect& i) { return withMadeDialog(new LorvaneBitrateDlg(0, window), i); }, Keys::EnterAccepts},
        {"Chord", [window](const Inspect& i) { return withMadeDialog(new ChordEditDialog("Am", true, window), i); },
         Keys::EnterAccepts},
        {"Marker",
         [window](const Inspect& i) { return withMadeDialog(new CEditMarkerDlg("M1", 12.345, 20.0, window), i); },
         Keys::EnterAccepts},
        {"Loop",
         [window](const Inspect& i) {
             static LoopRecord loop;
             loop.start = 2.5;
             loop.end = 7.25;
             loop.label = "L1";
             return withMadeDialog(new CEditLoopDlg(20.0, false, 116.0, 10.0, 400.0, 100.0, &loop, window), i);
         },
         Keys::EnterAccepts},
    };
}

}  // namespace lvdlg
