// The menus of the control panel's menu bar as a person works them: each
// opens under its entry of the bar, and Left and Right in an open menu go on
// to the menu of the entry before or after it, as in a menu bar of the
// platform. Alt and an entry's letter, and F10, are shortcuts of the window
// that the panel's menu bar answers (menu/MenuBar.qml), so they work wherever
// the keyboard focus is in the window.
#include "mainwindow.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QShortcut>
#include <QTimer>
#include <iterator>

#include "interactionwithqml.h"

namespace {

// The entries of the bar that open a menu, in the order of the bar.
const char* const kBarMenus[] = {"file", "export", "edit", "kr", "help"};

QQuickItem* FindItem(QQuickItem* from, const QString& name)
{
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = FindItem(child, name)) return found;
    return nullptr;
}

// Left and Right on a menu of the bar: the neighbour's menu instead of it.
class BarMenuKeys : public QObject {
public:
    BarMenuKeys(MainWindow* window, const QString& name, QMenu* menu)
        : QObject(menu), window(window), name(name), menu(menu)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != menu || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        int step = 0;
        if (key->key() == Qt::Key_Left) step = -1;
        else if (key->key() == Qt::Key_Right) step = 1;
        // Right on an entry with a submenu opens that submenu.
        if (step == 0 || (step > 0 && menu->activeAction() && menu->activeAction()->menu())) return false;
        const int count = int(std::size(kBarMenus));
        int at = 0;
        while (at < count && name != QLatin1String(kBarMenus[at])) ++at;
        const QString next = QString::fromLatin1(kBarMenus[(at + step + count) % count]);
        QPointer<MainWindow> target(window);
        menu->close();
        // Opened once this menu is gone (a menu that runs its own loop returns first).
        QTimer::singleShot(0, window, [target, next] {
            if (target) target->clickedInQML("menu_" + next);
        });
        return true;
    }

private:
    MainWindow* window;
    QString name;
    QMenu* menu;
};

}  // namespace

void MainWindow::initMenuKeys()
{
    auto menuBar = [this]() -> QObject* { return qmlRoot ? qmlRoot->property("menuBar").value<QObject*>() : nullptr; };
    auto activate = [this, menuBar](int key, bool alt) {
        QObject* bar = menuBar();
        QVariant taken;
        if (bar)
            QMetaObject::invokeMethod(bar, "activateByKey", Q_RETURN_ARG(QVariant, taken), Q_ARG(QVariant, key),
                                      Q_ARG(QVariant, alt));
    };
    QVariant keys;
    if (QObject* bar = menuBar()) QMetaObject::invokeMethod(bar, "menuKeys", Q_RETURN_ARG(QVariant, keys));
    for (const QChar letter : keys.toString()) {
        const int key = Qt::Key_A + (letter.toUpper().unicode() - 'A');
        if (key < Qt::Key_A || key > Qt::Key_Z) continue;
        auto* shortcut = new QShortcut(QKeySequence(int(Qt::ALT) | key), this);
        connect(shortcut, &QShortcut::activated, this, [activate, key] { activate(key, true); });
    }
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [activate] { activate(Qt::Key_F10, false); });
}

QPoint MainWindow::barMenuPosition(const QString& name) const
{
    QQuickWidget* surface = qmlHost ? qmlHost->surface() : nullptr;
    QQuickItem* entry = surface ? FindItem(surface->rootObject(), "menu_" + name) : nullptr;
    if (!entry) return QCursor::pos();
    const QPointF bottomLeft = entry->mapToScene(QPointF(0, entry->height()));
    return surface->mapToGlobal(bottomLeft.toPoint());
}

void MainWindow::prepareBarMenu(QMenu* menu, const QString& name)
{
    if (!menu->property("barMenuKeys").toBool()) {
        menu->installEventFilter(new BarMenuKeys(this, name, menu));
        menu->setProperty("barMenuKeys", true);
    }
}

void MainWindow::execBarMenu(QMenu* menu, const QString& name)
{
    if (!menu) return;
    prepareBarMenu(menu, name);
    menu->exec(barMenuPosition(name));
}

void MainWindow::popupBarMenu(QMenu* menu, const QString& name)
{
    if (!menu) return;
    prepareBarMenu(menu, name);
    menu->popup(barMenuPosition(name));
}
