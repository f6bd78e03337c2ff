// The chord edit dialog's behaviour: reading a name back into the lists,
// composing a name from them, and checking a new chord's place.
#include "chordeditdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

#include "generalfuncs.h"

namespace {

// Index i names the same pitch in both spellings, counting from C, so a row of listChords keeps
// its pitch when chordTypeChanged swaps one list for the other, and parseChordName can look a root
// up in either list.
const QStringList kFlatRoots{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
const QStringList kSharpRoots{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Makes current the last row whose text equals text. With no match the current row stays as it
// was. An empty text picks the "" row that the suffix and add lists both start with.
void SelectRowsWithText(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) list->setCurrentRow(i);
}

}  // namespace

ChordEditDialog::ChordEditDialog(const QString& chord, bool editMode, QWidget* parent)
    : QDialog(parent), ui(new UiChordEditDialog), editMode(editMode)
{
    ui->setupUi(this);
    // Removing the time area from the layout as well as hiding it means it takes no space. In edit
    // mode on_btnOK_clicked accepts without checking any times.
    if (editMode) {
        layout()->removeWidget(ui->chordAreaWidget);
        ui->chordAreaWidget->hide();
        setWindowTitle("Edit Chord");
    } else {
        setWindowTitle("Create Chord");
    }
    // The ids are the ones chordTypeChanged and parseChordName use: 0 is flat and 1 is sharp.
    ui->buttonGroup->addButton(ui->pbFlat, 0);
    ui->buttonGroup->addButton(ui->pbSharp, 1);

    // This is connected before updateChordName on the same signal, and Qt calls slots in
    // connection order, so the list is respelled before the name is composed.
    connect(ui->buttonGroup, &QButtonGroup::idClicked, this,
            &ChordEditDialog::chordTypeChanged);
    // This is connected before the currentRowChanged connection in the loop below, so the bass
    // follows the new root before the name is composed.
    connect(ui->listChords, &QListWidget::currentRowChanged, this, &ChordEditDialog::onCurrentChordChanged);
    connect(ui->chbAdd, &QCheckBox::clicked, ui->listAdd, &QWidget::setEnabled);
    // onCurrentChordChanged blocks this signal, so only a change of bass made by the user composes
    // the name from here.
    connect(ui->cbBass, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ChordEditDialog::updateChordName);
    // A mouse press makes the clicked item current before it selects it, and
    // the name takes only selected items: it is composed again once the
    // selection follows, so a click composes what the keys compose.
    for (QListWidget* list : {ui->listChords, ui->listAdd, ui->listChordSuffix}) {
        connect(list, &QListWidget::currentRowChanged, this, &ChordEditDialog::updateChordName);
        connect(list, &QListWidget::itemSelectionChanged, this, &ChordEditDialog::updateChordName);
    }
    connect(ui->chbAdd, &QCheckBox::clicked, this, &ChordEditDialog::updateChordName);
    connect(ui->buttonGroup, &QButtonGroup::idClicked, this,
            &ChordEditDialog::updateChordName);
    connect(ui->btnOK, &QPushButton::clicked, this, &ChordEditDialog::on_btnOK_clicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &ChordEditDialog::on_btnCancel_clicked);

    // Starts with flat spellings, which matches pbFlat being checked by setupUi.
    ui->listChords->addItems(kFlatRoots);
    // Setting rows here fires updateChordName, which overwrites chordEdit. The next line then puts
    // back the given chord text exactly as it was passed.
    parseChordName(chord);
    ui->chordEdit->setText(chord);
}

ChordEditDialog::~ChordEditDialog() { delete ui; }

void ChordEditDialog::parseChordName(const QString& name)
{
    // Group 1 is the letter, 2 the accidental, 3 the chord type, 5 the added tone and 7 the bass.
    // For example, "Ebm7add9/G" gives "E", "b", "m7", "9" and "G". The pattern is anchored, so a
    // name such as "N" does not match as a whole and leaves every list untouched.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        "([A-H])([b#]?)([mM]?[567]?[b#]?[567]?|aug|dim[7]?|sus[24]?|maj7)?(add(9|11|12|13))?(/([A-H][b#]?))?"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return;
    // "E"+"b" gives "Eb", which equals kFlatRoots[3], so row 3 is chosen. A root found in neither
    // list, such as "H" or "Cb", leaves the row unchanged.
    const QString root = m.captured(1) + m.captured(2);
    for (int i = 0; i < 12; ++i) {
        if (kSharpRoots[i] == root || kFlatRoots[i] == root) {
            ui->listChords->setCurrentRow(i);
            break;
        }
    }
    // setChecked does not emit idClicked, so the respelling is called directly. A root with no
    // accidental keeps whichever spelling is already checked.
    if (m.captured(2) == "b") {
        ui->pbFlat->setChecked(true);
        chordTypeChanged(0);
    } else if (m.captured(2) == "#") {
        ui->pbSharp->setChecked(true);
        chordTypeChanged(1);
    }
    SelectRowsWithText(ui->listChordSuffix, m.captured(3));
    // The checkbox is only ever set here, never cleared. setChecked does not emit clicked, so the
    // next line syncs listAdd by hand.
    if (!m.captured(5).isEmpty()) ui->chbAdd->setChecked(true);
    ui->listAdd->setEnabled(ui->chbAdd->isChecked());
    SelectRowsWithText(ui->listAdd, m.captured(5));
    if (!m.captured(7).isEmpty()) ui->cbBass->setCurrentIndex(ui->cbBass->findText(m.captured(7), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The blocker stops clear, addItems and setCurrentRow from emitting currentRowChanged into
// updateChordName and onCurrentChordChanged while the list is half rebuilt. The bass is then
// resynced by the direct call at the end. If no row was current, the row is -1 and that call
// returns at once.
void ChordEditDialog::chordTypeChanged(int id)
{
    const int row = ui->listChords->currentRow();
    const QSignalBlocker quiet(ui->listChords);  // the row is the same chord, only respelled
    ui->listChords->clear();
    ui->listChords->addItems(id == 1 ? kSharpRoots : kFlatRoots);
    ui->listChords->setCurrentRow(row);
    onCurrentChordChanged(row);
}

// Gives the bass the same spelling as the root, so updateChordName finds bass equal to root and
// adds no slash. For example, row 1 of the sharp list is "C#", so the combo is set to "C#". The
// blocker keeps currentIndexChanged from composing the name a second time.
void ChordEditDialog::onCurrentChordChanged(int row)
{
    if (row < 0 || !ui->listChords->item(row)) return;
    const int bass = ui->cbBass->findText(ui->listChords->item(row)->text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QSignalBlocker quiet(ui->cbBass);  // the name is composed once, by the caller's signal
    ui->cbBass->setCurrentIndex(bass);
}

// Only items that are both current and selected count, and without a selected root the text is
// left as it is. For example, root "Eb", type "m7", Add checked with "9", and bass "G" compose
// "Ebm7add9/G". An empty added tone adds nothing, so a bare "add" never appears.
void ChordEditDialog::updateChordName()
{
    const QListWidgetItem* root = ui->listChords->currentItem();
    if (!root || !root->isSelected()) return;
    QString name = root->text();
    if (const QListWidgetItem* type = ui->listChordSuffix->currentItem(); type && type->isSelected())
        name += type->text();
    if (ui->chbAdd->isChecked()) {
        const QListWidgetItem* added = ui->listAdd->currentItem();
        if (added && added->isSelected() && !added->text().isEmpty()) name += "add" + added->text();
    }
    if (ui->cbBass->currentText() != root->text()) name += "/" + ui->cbBass->currentText();
    ui->chordEdit->setText(name);
}

QString ChordEditDialog::chordName() const { return ui->chordEdit->text(); }

void ChordEditDialog::setStartTime(double seconds)
{
    qDebug() << "Seconds" << seconds;
    areaStart = seconds;
}

void ChordEditDialog::setEndTime(double seconds)
{
    qDebug() << "Seconds" << seconds;
    areaEnd = seconds;
}

void ChordEditDialog::setChordArea()
{
    ui->chordAreaLabel->setText(QString("%1 - %2").arg(formatTime(areaStart), formatTime(areaEnd)));
}

// Truncates rather than rounds. For example, 3725.678 gives total 3725, so 01:02:05, and
// hundredths int(67.8) = 67, giving "01:02:05.67".
QString ChordEditDialog::formatTime(double x)
{
    const int total = int(x);
    const int hundredths = int((x - std::floor(x)) * 100);
    return QString::asprintf("%02d:%02d:%02d.%02d", total / 3600, (total % 3600) / 60, (total % 3600) % 60,
                             hundredths);
}

// Reads fixed offsets 0, 3, 6 and 9, which fit the "99:99:99.99" input mask of the time edits. For
// example, "00:01:30.25" gives 90.25. Hours have no upper check.
double ChordEditDialog::parseTime(const QString& text)
{
    const int hours = text.mid(0, 2).toInt();
    const int minutes = text.mid(3, 2).toInt();
    const int seconds = text.mid(6, 2).toInt();
    const int hundredths = text.mid(9, 2).toInt();
    if (minutes > 59 || seconds > 59) return -1;
    return hours * 3600 + minutes * 60 + seconds + hundredths / 100.0;
}

void ChordEditDialog::refuse(const QString& text, QWidget* focus)
{
    ShowMessageBox(this, kProgramTitle, text);
    focus->setFocus();
}

void ChordEditDialog::on_btnOK_clicked()
{
    if (editMode) {
        accept();
        return;
    }
    // "N" is the name for no chord, so it is refused as a new chord just like an empty name.
    if (chordName() == "N" || chordName().isEmpty()) return refuse("Please input chord name.", ui->chordEdit);
    // The bounds go through the same truncation as the typed times. Without it, an area start of
    // 12.345 is shown as 00:00:12.34, and typing exactly that parses to 12.34 < 12.345, which
    // would be refused.
    const double aS = parseTime(formatTime(areaStart));
    const double aE = parseTime(formatTime(areaEnd));
    const double s = parseTime(ui->startChordTimeEdit->text());
    const double e = parseTime(ui->endChordTimeEdit->text());
    if (s == -1 || s < aS || s > aE) return refuse("Please input correct time.", ui->startChordTimeEdit);
    if (e == -1 || e > aE || e < aS) return refuse("Please input correct time.", ui->endChordTimeEdit);
    // A start equal to the end passes these checks.
    if (s > e)
        return refuse("Start time can not be larger than End time.\n\nPlease input correct time.",
                      ui->startChordTimeEdit);
    // A time counts as on a bound when it formats like that bound. For example, in an area 10–20,
    // s = 10.00 and e = 15 give atStart only, so position is 1.
    const bool atStart = formatTime(s) == formatTime(areaStart);
    const bool atEnd = formatTime(e) == formatTime(areaEnd);
    position = atStart ? (atEnd ? 0 : 1) : (atEnd ? 2 : 3);
    // On a bound the exact area value is kept, not the truncated typed one, so the new chord meets
    // its neighbours with no gap.
    chosenStartTime = atStart ? areaStart : s;
    chosenEndTime = atEnd ? areaEnd : e;
    accept();
}

void ChordEditDialog::on_btnCancel_clicked() { reject(); }
