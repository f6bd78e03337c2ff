// The program worked from the keyboard, with real key events through the
// window system: Alt and a letter, and F10, open the menus of the menu bar
// under their entries; Left and Right go on to the neighbouring menus; each
// menu's entries have mnemonics of their own; and every dialog is worked
// with Tab (which reaches every control), Enter (its OK button) and Esc.
#include "programdialogs.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTabBar>

#include "editingwindowform.h"
#include "eqdlg.h"

using lvwin::pump;
using lvwin::window;

namespace {

class KeyboardTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::useScreen(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        lvwin::shared().chordDetection = false;
        lvwin::openWindow("keyboard", 20);
    }
    static void TearDownTestSuite()
    {
        lvwin::closeWindow();
        lvwin::useScreen({}, {});
    }
};

// A key typed into a window: through the window system to its focus widget.
// (A window the press closes and deletes gets no release.)
void typeInto(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QPointer<QWindow> handle(w->windowHandle());
    QTest::keyPress(handle.data(), key, mods);
    if (handle) QTest::keyRelease(handle.data(), key, mods);
}

QString firstEntry(const QMenu* menu)
{
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) return lvtest::MenuText(a);
    return QString();
}

// Types `key` on the main window, then runs a step for each popup menu that
// comes up (in turn); a step returns the key to type into its menu. Returns
// the first entries of the menus seen, in order.
QStringList menusAfter(Qt::Key key, Qt::KeyboardModifiers mods, const std::vector<std::function<Qt::Key(QMenu*)>>& steps)
{
    QStringList seen;
    size_t next = 0;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QPointer<QMenu> answered;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QMenu* menu = lvdlg::newPopupMenu(answered)) {
            seen << firstEntry(menu);
            const Qt::Key typed = next < steps.size() ? steps[next++](menu) : Qt::Key_Escape;
            QPointer<QMenu> shown(menu);
            QTimer::singleShot(0, [shown, typed] {
                if (shown) QTest::keyClick(shown, typed);
            });
        }
        if ((next >= steps.size() && !QApplication::activePopupWidget()) || waited.elapsed() > 15000) poll.stop();
    });
    poll.start(30);
    lvwin::typeKey(key, mods);
    for (int i = 0; i < 500 && poll.isActive(); ++i) pump(30);
    if (auto* left = qobject_cast<QMenu*>(QApplication::activePopupWidget())) left->close();
    return seen;
}

// The mnemonic letters of a menu's entries; "" for an entry without one.
QStringList mnemonics(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator() || a->text().isEmpty() || !a->isEnabled()) continue;
        const QString text = QString(a->text()).replace("&&", "");
        const int at = text.indexOf('&');
        out << (at >= 0 && at + 1 < text.size() && text.count('&') == 1 ? text.mid(at + 1, 1).toLower() : QString());
    }
    return out;
}

// Entries without a mnemonic, or sharing theirs with another entry.
QStringList mnemonicProblems(const QString& where, const QMenu* menu)
{
    QStringList out;
    const QStringList keys = mnemonics(menu);
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && !a->text().isEmpty() && a->isEnabled()) texts << a->text();
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i].isEmpty()) out << where + ": \"" + texts[i] + "\" has no mnemonic";
        else if (keys.count(keys[i]) > 1) out << where + ": \"" + texts[i] + "\" shares its mnemonic";
    }
    // (The recent files are listed by their paths, without mnemonics.)
    for (const QAction* a : menu->actions())
        if (a->menu() && lvtest::MenuText(a) != "Recently Opened Files")
            out << mnemonicProblems(where + " > " + lvtest::MenuText(a), a->menu());
    return out;
}

// The controls of a window a person works: buttons, fields, lists, sliders,
// tabs (the parts of a spin box or combo box count as the box).
QList<QWidget*> operable(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != window) continue;
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                             (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QAbstractScrollArea*>(w->parentWidget()) &&
                              !qobject_cast<QAbstractScrollArea*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) ||
                             qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w);
        if (control) out << w;
    }
    return out;
}

// A control stands for itself, or for its exclusive group (Tab enters a
// group of radio buttons once; the arrow keys move in it).
QObject* tabStop(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p)) return p;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->group() && b->group()->exclusive()) return b->group();
        if (qobject_cast<QRadioButton*>(b) && b->autoExclusive()) return b->parentWidget();
    }
    return w;
}

// Controls that Tab, pressed round the window, never reaches.
QStringList unreachedByTab(QWidget* window)
{
    QSet<QObject*> wanted;
    QMap<QObject*, QString> names;
    for (QWidget* w : operable(window)) {
        QObject* stop = tabStop(w);
        wanted.insert(stop);
        QString name = stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className()) : stop->objectName();
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) name += " \"" + lvtest::MenuText(b->text()) + "\"";
        names[stop] = name;
    }
    QSet<QObject*> reached;
    for (int i = 0; i < 3 * wanted.size() + 4; ++i) {
        if (QWidget* f = QApplication::focusWidget()) reached.insert(tabStop(f));
        typeInto(window, Qt::Key_Tab);
        pump(10);
    }
    QStringList out;
    for (QObject* o : wanted)
        if (!reached.contains(o)) out << names[o];
    out.sort();
    return out;
}

}  // namespace

TEST_F(KeyboardTest, AltAndALetterOrF10OpenTheMenusUnderTheirEntries)
{
    MainWindow& w = window();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* entry;  // of the menu bar
        const char* first;  // the menu's first entry
    } cases[] = {
        {Qt::Key_F, Qt::AltModifier, "file", "Open New Window"},
        {Qt::Key_F10, Qt::NoModifier, "file", "Open New Window"},
        {Qt::Key_X, Qt::AltModifier, "export", "Current Loop [none]"},
        {Qt::Key_E, Qt::AltModifier, "edit", "Cut"},
        {Qt::Key_M, Qt::AltModifier, "kr", "Kelvo Rin"},
        {Qt::Key_H, Qt::AltModifier, "help", "User Guide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        QPoint at, wanted;
        bool fits = true;  // below the entry on the screen (a long menu goes up as far as it must)
        const QStringList seen = menusAfter(c.key, c.mods, {[&](QMenu* m) {
                                                   at = m->pos();
                                                   wanted = w.barMenuPosition(c.entry);
                                                   fits = wanted.y() + m->height() <= m->screen()->availableGeometry().bottom() + 1;
                                                   return Qt::Key_Escape;
                                               }});
        ASSERT_EQ(seen, QStringList{c.first});
        if (fits) EXPECT_EQ(at.y(), wanted.y()) << c.entry << ": the menu opens under its entry of the bar";
        else EXPECT_LT(at.y(), wanted.y()) << c.entry;
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(KeyboardTest, LeftAndRightGoOnToTheNeighbouringMenus)
{
    const QStringList seen = menusAfter(Qt::Key_F, Qt::AltModifier,
                                        {[](QMenu*) { return Qt::Key_Right; }, [](QMenu*) { return Qt::Key_Right; },
                                         [](QMenu*) { return Qt::Key_Left; }, [](QMenu*) { return Qt::Key_Left; },
                                         [](QMenu*) { return Qt::Key_Left; }, [](QMenu*) { return Qt::Key_Escape; }});
    EXPECT_EQ(seen, QStringList({"Open New Window", "Current Loop [none]", "Cut", "Current Loop [none]",
                                 "Open New Window", "User Guide"}));
}

TEST_F(KeyboardTest, EveryMenuHasItsMnemonics)
{
    MainWindow& w = window();
    QStringList problems;
    w.updateRecentFilesMenu();
    problems << mnemonicProblems("File", w.getFileMenu());
    w.enableEditingActions(true);
    std::unique_ptr<QMenu> edit(w.buildEditMenu());
    problems << mnemonicProblems("Edit", edit.get());
    problems << mnemonicProblems("Help", w.buildHelpMenu());  // the window's own
    std::unique_ptr<QMenu> chordLane(w.buildChordLaneMenu(1.0));
    if (chordLane) problems << mnemonicProblems("Chord lane", chordLane.get());
    std::unique_ptr<QMenu> markers(w.buildMarkerAreaMenu());
    problems << mnemonicProblems("Marker band", markers.get());
    // The menus that come up from the keyboard: Export and Music Doc.
    for (Qt::Key key : {Qt::Key_X, Qt::Key_M})
        menusAfter(key, Qt::AltModifier, {[&problems](QMenu* m) {
                       problems << mnemonicProblems(firstEntry(m), m);
                       return Qt::Key_Escape;
                   }});
    EXPECT_EQ(problems.join('\n').toStdString(), "");
}

TEST_F(KeyboardTest, EveryDialogIsWorkedWithTabEnterAndEsc)
{
    using lvdlg::Keys;
    for (const lvdlg::DialogCase& c : lvdlg::programDialogs()) {
        SCOPED_TRACE(c.name);
        if (c.keys == Keys::ItsOwn) continue;
        QStringList unreached;
        bool closedByEsc = false;
        ASSERT_TRUE(c.run([&](QWidget* shown) {
            QApplication::setActiveWindow(shown);
            pump(50);
            unreached = unreachedByTab(shown);
            QPointer<QWidget> up(shown);
            typeInto(shown, Qt::Key_Escape);
            pump(100);
            closedByEsc = !up || !up->isVisible();
        }));
        EXPECT_EQ(unreached.join(", ").toStdString(), "") << c.name << ": controls Tab never reaches";
        EXPECT_TRUE(closedByEsc) << c.name << " closes with Esc";
        if (c.keys == Keys::EscCloses) continue;
        bool closedByEnter = false;
        int result = -1;
        ASSERT_TRUE(c.run([&](QWidget* shown) {
            QApplication::setActiveWindow(shown);
            pump(50);
            QPointer<QWidget> up(shown);
            typeInto(shown, Qt::Key_Return);
            pump(100);
            closedByEnter = !up || !up->isVisible();
            if (auto* d = qobject_cast<QDialog*>(up.data()); d && closedByEnter) result = d->result();
        }));
        EXPECT_TRUE(closedByEnter) << c.name << ": Enter presses its OK button";
        if (c.keys == Keys::EnterAccepts) EXPECT_EQ(result, int(QDialog::Accepted)) << c.name;
    }
}

TEST_F(KeyboardTest, AnEntryIsChosenByItsMnemonicAndTheDialogClosesWithEsc)
{
    bool about = false, closed = false;
    // Alt+H, then "a" in the Help menu: the About box; Esc closes it.
    EXPECT_TRUE(lvdlg::withNewWindow(
        [] {
            lvwin::typeKey(Qt::Key_H, Qt::AltModifier);
            // The Help menu stays up without a loop of its own: "a" is typed into it.
            for (int i = 0; i < 500 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i) pump(20);
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) QTest::keyClick(menu, Qt::Key_A);
        },
        [&](QWidget* shown) {
            about = qobject_cast<CLorvaneAboutDlg*>(shown) != nullptr;
            typeInto(shown, Qt::Key_Escape);
            pump(100);
            closed = !shown->isVisible();
        }));
    EXPECT_TRUE(about);
    EXPECT_TRUE(closed);
}
