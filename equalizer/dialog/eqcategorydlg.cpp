/*
 * Shows the preset category check boxes in three columns of six beside Check All and Check None
 * buttons. The choices are stored as one character per box, '1' for checked and '0' otherwise,
 * under kPickedKey. They are read in the constructor and written and synced on OK. The settings
 * object comes from the constructor, or gsettings when none is given.
 */
#include "eqcategorydlg.h"

#include "configuration.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
const char* const kPickedKey = "EQProCategories/CategoriesPicked";

// The entry order sets each box's index and its character in the stored string, so reordering the
// entries reinterprets strings saved earlier.
const struct {
    const char* objectName;
    const char* text;
} kBoxes[Ui_EQCategoryDlg::kCategoryCount] = {
    {"chkBasic", "Basic"},         {"chkBass", "Bass"},         {"chkClarinet", "Clarinet"},
    {"chkCymbals", "Cymbals"},     {"chkDrums", "Drums"},       {"chkFlute", "Flute"},
    {"chkFiddle", "Fiddle/Banjo"}, {"chkGuitar", "Guitar"},     {"chkHarmonica", "Harmonica"},
    {"chkOboe", "Oboe"},           {"chkOrgan", "Organ"},       {"chkPiano", "Piano"},
    {"chkSax", "Sax"},             {"chkTrombone", "Trombone"}, {"chkTrumbet", "Trumpet"},
    {"chkVioline", "Violin"},      {"chkVocals", "Vocals"},     {"chkCustom", "Custom"},
};
}  // namespace

void Ui_EQCategoryDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("EQCategoryDlg"));
    dialog->resize(433, 302);
    verticalLayout_5 = new QVBoxLayout(dialog);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(12);
    verticalLayout_5->setContentsMargins(12, 12, 12, 12);
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout_5->addWidget(label);

    groupBox = new QGroupBox(dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    gridLayout = new QGridLayout(groupBox);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(20, 20, 20, 20);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Expanding spacers above and below centre the two buttons vertically, with a fixed gap of 0
    // between them.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    btnCheckAll = new QPushButton(groupBox);
    btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
    btnCheckAll->setAutoDefault(false);
    verticalLayout->addWidget(btnCheckAll);
    verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    btnCheckNone = new QPushButton(groupBox);
    btnCheckNone->setObjectName(QStringLiteral("btnCheckNone"));
    btnCheckNone->setAutoDefault(false);
    verticalLayout->addWidget(btnCheckNone);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2->addLayout(verticalLayout);
    horizontalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(16);
    // Column c holds boxes c*6 to c*6+5; column 1 is boxes 6 to 11, Fiddle/Banjo through Piano.
    QVBoxLayout** columns[3] = {&verticalLayout_2, &verticalLayout_3, &verticalLayout_4};
    for (int c = 0; c < 3; ++c) {
        *columns[c] = new QVBoxLayout();
        (*columns[c])->setObjectName(QStringLiteral("verticalLayout_%1").arg(c + 2));
        for (int i = c * 6; i < c * 6 + 6; ++i) {
            boxes[i] = new QCheckBox(groupBox);
            boxes[i]->setObjectName(QLatin1String(kBoxes[i].objectName));
            (*columns[c])->addWidget(boxes[i]);
        }
        horizontalLayout->addLayout(*columns[c]);
    }
    horizontalLayout_2->addLayout(horizontalLayout);
    // Item 2 is the box columns, which take any extra width over the button column and the spacer.
    horizontalLayout_2->setStretch(2, 1);
    gridLayout->addLayout(horizontalLayout_2, 0, 0, 1, 1);
    verticalLayout_5->addWidget(groupBox);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnOk = new QPushButton(dialog);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    horizontalLayout_3->addWidget(btnOk);
    btnCancel = new QPushButton(dialog);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout_3->addWidget(btnCancel);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_5->addLayout(horizontalLayout_3);

    retranslateUi(dialog);
    // Connects the on_btn*_clicked slots by object name.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_EQCategoryDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    label->setText(QStringLiteral("Please select the VO Zaz Preset Categories that you would like to see.\n"
                                  "Note: This will reset view customizations made using the Show/Hide Menu."));
    groupBox->setTitle(QStringLiteral("Preset Categories"));
    btnCheckAll->setText(QStringLiteral("Check All"));
    btnCheckNone->setText(QStringLiteral("Check None"));
    for (int i = 0; i < kCategoryCount; ++i) boxes[i]->setText(QLatin1String(kBoxes[i].text));
    btnOk->setText(QStringLiteral("OK"));
    btnCancel->setText(QStringLiteral("Cancel"));
}

EQCategoryDlg::EQCategoryDlg(QWidget* parent, QSettings* settings)
    : QDialog(parent), ui(new Ui_EQCategoryDlg), settingsObject(settings)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // A missing or empty value checks every box; otherwise box i is checked only if character i is
    // '1', so "101" checks boxes 0 and 2 and no others.
    const QString picked = this->settings().value(QLatin1String(kPickedKey)).toString();
    for (int i = 0; i < Ui_EQCategoryDlg::kCategoryCount; ++i)
        ui->boxes[i]->setChecked(picked.isEmpty() || (i < picked.size() && picked.at(i) == QLatin1Char('1')));
    setWindowTitle(QStringLiteral("VO Zaz Categoreis"));
}

EQCategoryDlg::~EQCategoryDlg() { delete ui; }

// Uses the settings passed in, otherwise the global gsettings.
QSettings& EQCategoryDlg::settings() const { return settingsObject ? *settingsObject : *gsettings; }

QCheckBox* EQCategoryDlg::categoryBox(int position) const
{
    // Returns nullptr for a position outside the boxes.
    return position >= 0 && position < Ui_EQCategoryDlg::kCategoryCount ? ui->boxes[position] : nullptr;
}

QString EQCategoryDlg::pickedText() const
{
    QString text;
    // One character per box, in index order, matching how the constructor reads the string.
    for (QCheckBox* box : ui->boxes) text += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void EQCategoryDlg::on_btnCheckAll_clicked()
{
    // The category boxes are the only check boxes this dialog creates.
    for (QCheckBox* box : findChildren<QCheckBox*>()) box->setChecked(true);
}

void EQCategoryDlg::on_btnCheckNone_clicked()
{
    for (QCheckBox* box : findChildren<QCheckBox*>()) box->setChecked(false);
}

void EQCategoryDlg::on_btnOk_clicked()
{
    settings().setValue(QLatin1String(kPickedKey), pickedText());
    // The selection is synced immediately, before the dialog closes.
    settings().sync();
    accept();
}

void EQCategoryDlg::on_btnCancel_clicked() { reject(); }
