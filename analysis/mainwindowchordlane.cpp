// The chord lane's context menu and its commands: edit a chord's name, remove
// a chord (to the right, to the left, blank), create a chord in an empty
// stretch, and the lane's font size. The commands change the song's own
// (untransposed) chord list; each change is one undo step.
#include "mainwindow.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "chordeditdialog.h"
#include "chordlistedits.h"
#include "chordtranspose.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "logging.h"
#include "undoscope.h"
#include "wavectrl.h"

namespace {

// The time of the menu the triggering action belongs to; false without one.
bool ActionTime(QObject* sender, double* t, QString* name = nullptr)
{
    // The slots below recover the clicked time from the data that buildChordLaneMenu stored on
    // each action. A call that does not come from a QAction leaves t untouched and returns false.
    const auto* action = qobject_cast<QAction*>(sender);
    if (!action) return false;
    *t = action->data().toDouble();
    // The object name tells the three Remove entries apart; the other entries have an empty one.
    if (name) *name = action->objectName();
    return true;
}

}  // namespace

// Keeps the sign of the song's pitch, so 14 semitones give 2 and -14 give -2, and the lane is
// shifted by -11..11.
int MainWindow::chordPitchShift() const { return int(pitchSemitones) % 12; }

// Returns null outside the song or where no chord covers t; otherwise the caller owns the new
// menu.
QMenu* MainWindow::buildChordLaneMenu(double t)
{
    if (t < 0 || t > songLength) return nullptr;
    const int i = chordlist::ChordAt(chordList, t, songLength);
    if (i < 0) return nullptr;
    auto* menu = new QMenu;
    // Every action carries t, so its slot finds the chord again by time rather than by an index
    // kept from when the menu was built.
    auto add = [&](QMenu* into, const QString& text, void (MainWindow::*slot)(), const char* name = nullptr) {
        QAction* action = into->addAction(text, this, slot);
        action->setData(t);
        if (name) action->setObjectName(name);
        return action;
    };
    add(menu, "&Edit", &MainWindow::on_chord_edit);
    menu->addSeparator();
    // A stretch named "N" holds no chord, so it offers Create; a chord offers Remove instead.
    if (chordList[i].name() != "N") {
        QMenu* remove = menu->addMenu("&Remove");
        // Taking the value from the right needs a following chord, and from the left a preceding
        // one; the blank entry is always offered.
        if (i + 1 < chordList.size())
            add(remove, "Replace with chord value to the &right", &MainWindow::on_chord_remove, "replace_right_action");
        if (i > 0)
            add(remove, "Replace with chord value to the &left", &MainWindow::on_chord_remove, "replace_left_action");
        add(remove, "Leave space &blank", &MainWindow::on_chord_remove, "fill_blank_action");
    } else {
        add(menu, "&Create", &MainWindow::on_chord_create);
    }
    menu->addSeparator();
    QMenu* sizes = menu->addMenu("&Font Size");
    for (int size : {8, 10, 12, 14, 16}) {
        QAction* action = add(sizes, MenuNumberEntry(size), &MainWindow::on_chord_font_size);
        // on_chord_font_size reads this property; the entry that matches the chart's current size
        // shows checked.
        action->setProperty("fontSize", size);
        action->setCheckable(true);
        action->setChecked(size == chart->GetChordFontSize());
    }
    return menu;
}

void MainWindow::showChordLaneMenu(double seconds)
{
    // Made for this click only, and gone once it has run.
    std::unique_ptr<QMenu> menu(buildChordLaneMenu(seconds));
    // The slots run inside exec, while their sender still exists; the menu and its actions are
    // deleted only after exec returns.
    if (menu) menu->exec(QCursor::pos());
}

void MainWindow::commitChordEdit(const QList<ChordEntry>& chords)
{
    // Everything installChordList changes between opening the scope and commit forms the single
    // undo step.
    CUndoScope change(*history);
    installChordList(chords);
    change.commit();
}

void MainWindow::on_chord_edit()
{
    double t = 0;
    if (!ActionTime(sender(), &t)) return;
    const int i = chordlist::ChordAt(chordList, t, songLength);
    if (i < 0) return;
    // The user sees, and types, names as the lane shows them.
    const int shift = chordPitchShift();
    ChordEditDialog dialog(chordlist::TransposeChordName(chordList[i].name(), shift), true, this);
    dialog.setFixedSize(dialog.size());
    if (dialog.exec() != QDialog::Accepted) return;
    QList<ChordEntry> edited = chordList;
    // Shifted back so the stored list stays untransposed: with a shift of 2 a stored "C" shows as
    // "D", and typing "E" stores "D".
    edited[i].setName(chordlist::TransposeChordName(dialog.chordName(), -shift));
    commitChordEdit(edited);
}

void MainWindow::on_chord_create()
{
    double t = 0;
    if (!ActionTime(sender(), &t)) return;
    const int i = chordlist::ChordAt(chordList, t, songLength);
    if (i < 0) return;
    // The dialog limits the new chord to the empty stretch around index i, from area.start to
    // area.end.
    const chordlist::EmptyArea area = chordlist::EmptyAreaAround(chordList, i, songLength);
    ChordEditDialog dialog(chordList[i].name(), false, this);
    dialog.setFixedSize(dialog.size());
    dialog.setStartTime(area.start);
    dialog.setEndTime(area.end);
    dialog.setChordArea();
    if (dialog.exec() != QDialog::Accepted) return;
    LV_DEBUGV("Begin Index", area.first);
    LV_DEBUGV("End Index", area.last);
    LV_DEBUGV("positionCreated", dialog.positionCreated());
    // As in an edit, the typed name is in the lane's transposition and is shifted back before it
    // is stored.
    const QString name = chordlist::TransposeChordName(dialog.chordName(), -chordPitchShift());
    commitChordEdit(chordlist::CreateChord(chordList, area, name, dialog.positionCreated(), dialog.chosenStart(),
                                           dialog.chosenEnd()));
}

void MainWindow::on_chord_remove()
{
    double t = 0;
    QString kind;
    if (!ActionTime(sender(), &t, &kind)) return;
    const int i = chordlist::ChordAt(chordList, t, songLength);
    if (i < 0) return;
    // Any object name other than the two replace names leaves the stretch blank.
    const chordlist::RemoveKind how = kind == "replace_right_action"  ? chordlist::RemoveKind::Right
                                      : kind == "replace_left_action" ? chordlist::RemoveKind::Left
                                                                      : chordlist::RemoveKind::Blank;
    commitChordEdit(chordlist::RemoveChord(chordList, i, how));
}

void MainWindow::on_chord_font_size()
{
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    const int size = action->property("fontSize").toInt();
    // A display setting only: it goes to the chart and to the stored settings, not through the
    // undo history.
    chart->SetChordFontSize(size, true);
    gsettings->setValue("Lorvane 5/ChordFontSize", size);
}
