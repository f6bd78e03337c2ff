// Answers what the real window shows while a command runs, as a person
// would: every popup menu is read (its entries, submenus and enabled states)
// and closed, or one of its entries chosen; every modal dialog is noted and
// closed (a progress window is left to end by itself); every message is
// noted and answered (No or Cancel when offered,
// else OK); the project save dialog answers a new file name in the test's
// folder. What was seen is kept for the test to compare.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "menutext.h"
#include "messageservice.h"
#include "projectsavedialog.h"

namespace lvwin {

class CommandDriver {
public:
    // dir: where the project save dialog's answers go.
    explicit CommandDriver(const QString& dir) : folder(dir)
    {
        previousResponder = MessageService::setResponder([this](const MessageRequest& r) {
            messages << r.title + "|" + r.text;
            MessageAnswer a;
            if (messageAnswer) {
                a.button = messageAnswer(r);
                return a;
            }
            a.button = r.buttons & QMessageBox::No       ? QMessageBox::No
                       : r.buttons & QMessageBox::Cancel ? QMessageBox::Cancel
                                                         : QMessageBox::Ok;
            return a;
        });
        previousSaveAnswer = SetProjectSaveDialogAnswer([this](const QString&) {
            lastSavePath = folder + QString("/saved%1.lvp").arg(++saves);
            dialogs << "ProjectSaveDialog 'Save Lorvane Project As...'";
            return lastSavePath;
        });
        schedule();
    }
    ~CommandDriver()
    {
        MessageService::setResponder(previousResponder);
        SetProjectSaveDialogAnswer(previousSaveAnswer);
    }

    // The entry of the next popup menu to choose: its text, or a prefix of
    // it; "Sub::Entry" chooses in a submenu. Empty: the menu is only read.
    QString choose;
    // A dialog the test handles itself (true: taken care of); others are rejected.
    std::function<bool(QDialog*)> onDialog;
    // The answer to a message (a QMessageBox::StandardButton); unset: No, Cancel or OK.
    std::function<int(const MessageRequest&)> messageAnswer;

    QStringList dialogs;   // "Class 'title'"
    QStringList popups;    // each popup's entries, "Entry", "Sub::Entry", with " (off)" when disabled
    QStringList messages;  // "title|text"
    QString lastSavePath;  // the last file the project save dialog answered

    void clear()
    {
        dialogs.clear();
        popups.clear();
        messages.clear();
    }
    bool sawAnything() const { return !dialogs.isEmpty() || !popups.isEmpty() || !messages.isEmpty(); }

    // A file dialog answered as a person does: the folder and the name typed
    // in, the filter chosen (when given), then accepted.
    static void chooseFile(QFileDialog* files, const QString& path, const QString& filter = QString())
    {
        if (!filter.isEmpty()) files->selectNameFilter(filter);
        files->setDirectory(QFileInfo(path).absolutePath());
        if (auto* edit = files->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QFileInfo(path).fileName());
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    }

private:
    static void readMenu(QMenu* menu, const QString& prefix, bool enabled, QStringList* entries)
    {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const QString text = prefix + lvtest::MenuText(a);
            const bool on = enabled && a->isEnabled();
            if (a->menu()) readMenu(a->menu(), text + "::", on && a->menu()->isEnabled(), entries);
            else entries->append(on ? text : text + " (off)");
        }
    }

    static QAction* findEntry(QMenu* menu, const QString& path)
    {
        const int split = path.indexOf("::");
        const QString head = split < 0 ? path : path.left(split), rest = split < 0 ? QString() : path.mid(split + 2);
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !lvtest::MenuText(a).startsWith(head)) continue;
            if (rest.isEmpty()) return a;
            if (a->menu()) return findEntry(a->menu(), rest);
        }
        return nullptr;
    }

    // Each look is a timer of its own: a command chosen in a menu runs inside
    // a look, and the dialogs it opens must still be seen (a timer is not
    // run again while its own handler runs).
    void schedule()
    {
        QTimer::singleShot(15, &context, [this] {
            schedule();
            tick();
        });
    }

    void tick()
    {
        // A dialog shown again (the record dialog is kept) is a new sighting.
        for (int i = shown.size() - 1; i >= 0; --i) {
            if (shown[i] && shown[i]->isVisible()) continue;
            if (shown[i]) shown[i]->setProperty("lvSeenByDriver", 0);
            shown.removeAt(i);
        }
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (!menu->isVisible()) return;
            QStringList entries;
            readMenu(menu, QString(), true, &entries);
            popups << entries.join('|');
            QAction* entry = choose.isEmpty() ? nullptr : findEntry(menu, choose);
            choose.clear();
            // As a click does: the menu goes, then the entry's command runs.
            menu->hide();
            if (entry && entry->isEnabled()) entry->trigger();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog || !dialog->isVisible()) return;
        // Noted when it shows; answered one tick later, once it has settled
        // (a file dialog loads its folder in the background).
        const int sightings = dialog->property("lvSeenByDriver").toInt();
        if (sightings >= 2) return;
        dialog->setProperty("lvSeenByDriver", sightings + 1);
        if (sightings == 0) {
            dialogs << QString("%1 '%2'").arg(dialog->metaObject()->className(), dialog->windowTitle());
            shown << dialog;
            return;
        }
        if (onDialog && onDialog(dialog)) return;
        // A progress window ends by itself when its work is done.
        if (QString(dialog->metaObject()->className()).contains("Progress")) return;
        dialog->reject();
    }

    QString folder;
    int saves = 0;
    QObject context;  // ends the looks when the driver goes
    QList<QPointer<QDialog>> shown;
    MessageService::Responder previousResponder;
    ProjectSaveDialogAnswer previousSaveAnswer;
};

}  // namespace lvwin
