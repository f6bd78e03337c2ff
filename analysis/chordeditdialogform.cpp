// The widgets and layout of the chord edit dialog.
#include "chordeditdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The mask admits only digits, and the separators are fixed, which gives parseTime its fixed field
// offsets.
QLineEdit* TimeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask("99:99:99.99");
    edit->setText("00:00:00.00");
    return edit;
}

// Auto-default is off, so Enter reaches only the button made default below and not whichever
// button has focus.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, bool checkable)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setCheckable(checkable);
    return button;
}

}  // namespace

// Every widget gets the dialog or chordAreaWidget as its Qt parent and is deleted with it. The
// form object only holds the pointers.
void UiChordEditDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName("ChordEditDialog");
    dialog->resize(668, 487);
    dialog->setFont(QFont("Arial", 10));
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(20, 20, 20, 20);

    // The time fields sit in one widget so that edit mode can take them out of the layout and hide
    // them together.
    chordAreaWidget = new QWidget(dialog);
    chordAreaWidget->setObjectName("chordAreaWidget");
    auto* grid = new QGridLayout(chordAreaWidget);
    chordAreaLabel = new QLabel(chordAreaWidget);
    chordAreaLabel->setObjectName("chordAreaLabel");
    startChordTimeEdit = TimeEdit(chordAreaWidget, "startChordTimeEdit");
    endChordTimeEdit = TimeEdit(chordAreaWidget, "endChordTimeEdit");
    grid->addWidget(new QLabel("Empty Chord Area: ", chordAreaWidget), 0, 0);
    grid->addWidget(chordAreaLabel, 0, 1);
    grid->addWidget(new QLabel("Start Chord Time:", chordAreaWidget), 1, 0);
    grid->addWidget(startChordTimeEdit, 1, 1);
    grid->addWidget(new QLabel("End Chord Time:", chordAreaWidget), 2, 0);
    grid->addWidget(endChordTimeEdit, 2, 1);
    outer->addWidget(chordAreaWidget);

    auto* lists = new QHBoxLayout;
    listChords = new QListWidget(dialog);
    listChords->setObjectName("listChords");
    listChordSuffix = new QListWidget(dialog);
    listChordSuffix->setObjectName("listChordSuffix");
    // parseChordName matches these texts exactly. The "" row stands for no suffix. A type that the
    // pattern accepts but that has no row here, such as "aug" or "dim", leaves the type row as it
    // was.
    listChordSuffix->addItems({"", "M", "7", "7b5", "m", "m7", "m7b5", "maj7", "6", "m6", "sus2", "sus4", "5"});
    listAdd = new QListWidget(dialog);
    listAdd->setObjectName("listAdd");
    listAdd->setFixedWidth(100);
    listAdd->addItems({"", "9", "11", "12", "13"});
    // Starts at the empty row and disabled, and only a click on chbAdd enables it.
    listAdd->setCurrentRow(0);
    listAdd->setEnabled(false);
    chbAdd = new QCheckBox("Add", dialog);
    chbAdd->setObjectName("chbAdd");
    auto* addColumn = new QVBoxLayout;
    addColumn->addWidget(listAdd);
    addColumn->addWidget(chbAdd);
    lists->addWidget(listChords);
    lists->addWidget(listChordSuffix);
    lists->addLayout(addColumn);
    outer->addLayout(lists);

    auto* accidentals = new QHBoxLayout;
    accidentals->setSpacing(0);
    pbFlat = Button(dialog, "pbFlat", "b", true);
    pbSharp = Button(dialog, "pbSharp", "#", true);
    // This matches the flat spellings the constructor loads into listChords.
    pbFlat->setChecked(true);
    buttonGroup = new QButtonGroup(dialog);
    buttonGroup->setObjectName("buttonGroup");
    // Exclusive, so just one spelling button can be checked at a time.
    buttonGroup->setExclusive(true);
    label = new QLabel("Bass ", dialog);
    label->setObjectName("label");
    cbBass = new QComboBox(dialog);
    cbBass->setObjectName("cbBass");
    // 7 letters × 5 accidentals give 35 items, "Cbb", "Cb", "C", "C#", "C##" and so on. Every root
    // of both spellings is among them, so onCurrentChordChanged always finds a match.
    for (const char* letter : {"C", "D", "E", "F", "G", "A", "B"})
        for (const char* accidental : {"bb", "b", "", "#", "##"}) cbBass->addItem(QString(letter) + accidental);
    accidentals->addWidget(pbFlat);
    accidentals->addWidget(pbSharp);
    accidentals->addStretch();
    accidentals->addWidget(label);
    accidentals->addWidget(cbBass);
    outer->addLayout(accidentals);

    auto* nameRow = new QHBoxLayout;
    chordEdit = new QLineEdit(dialog);
    chordEdit->setObjectName("chordEdit");
    btnOK = Button(dialog, "btnOK", "OK", false);
    btnCancel = Button(dialog, "btnCancel", "Cancel", false);
    btnOK->setDefault(true);  // Enter presses OK
    nameRow->addWidget(chordEdit);
    nameRow->addWidget(btnOK);
    nameRow->addWidget(btnCancel);
    outer->addLayout(nameRow);
}
