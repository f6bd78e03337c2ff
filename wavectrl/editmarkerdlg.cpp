// The "Edit Marker" dialog.
#include "editmarkerdlg.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "labeledit.h"
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Lays out a two-row grid (label, then position) above an expanding spacer that pushes the buttons
// to the bottom. A second spacer keeps the OK and Cancel buttons at the right. The widgets are
// children of the dialog.
void UiEditMarkerDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName("UiEditMarkerDlg");
    dialog->resize(249, 140);
    dialog->setFont(QFont("Arial", 10));
    auto* verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(20, 20, 20, 20);
    auto* gridLayout = new QGridLayout();
    gridLayout->setObjectName("gridLayout");
    label = new QLabel(dialog);
    label->setObjectName("label");
    gridLayout->addWidget(label, 0, 0);
    le_editLabel = new QLineEdit(dialog);
    le_editLabel->setObjectName("le_editLabel");
    // Refuses double quotes, tabs and line breaks in the marker label.
    RefuseProjectTextBreakers(le_editLabel);
    gridLayout->addWidget(le_editLabel, 0, 1);
    label_4 = new QLabel(dialog);
    label_4->setObjectName("label_4");
    gridLayout->addWidget(label_4, 1, 0);
    sb_editPosition = new QDoubleSpinBox(dialog);
    sb_editPosition->setObjectName("sb_editPosition");
    sb_editPosition->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Uses the same seconds decimals as the loop dialog's edge fields.
    sb_editPosition->setDecimals(kSecondsDecimals);
    gridLayout->addWidget(sb_editPosition, 1, 1);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pb_ok = new QPushButton(dialog);
    pb_ok->setObjectName("pb_ok");
    horizontalLayout->addWidget(pb_ok);
    pb_cancel = new QPushButton(dialog);
    pb_cancel->setObjectName("pb_cancel");
    horizontalLayout->addWidget(pb_cancel);
    verticalLayout->addLayout(horizontalLayout);
    dialog->setWindowTitle(QCoreApplication::translate("UiEditMarkerDlg", "Edit Marker"));
    label->setText(QCoreApplication::translate("UiEditMarkerDlg", "Label:"));
    label_4->setText(QCoreApplication::translate("UiEditMarkerDlg", "Position:"));
    pb_ok->setText(QCoreApplication::translate("UiEditMarkerDlg", "OK"));
    pb_cancel->setText(QCoreApplication::translate("UiEditMarkerDlg", "Cancel"));
    QMetaObject::connectSlotsByName(dialog);
}

// The range is set before ReloadControls because setValue clamps to the current range: under the
// default range of 0..99.99, a marker at 150 s would show as 99.99.
CEditMarkerDlg::CEditMarkerDlg(const QString& label, double position, double songLength, QWidget* parent)
    : QDialog(parent), label(label), position(position), songLength(songLength), ui(new UiEditMarkerDlg)
{
    ui->setupUi(this);
    ui->sb_editPosition->setRange(0, songLength);
    connect(ui->pb_ok, &QPushButton::clicked, this, &CEditMarkerDlg::OnOK);
    connect(ui->pb_cancel, &QPushButton::clicked, this, &QDialog::reject);
    ReloadControls();
}

CEditMarkerDlg::~CEditMarkerDlg() { delete ui; }

// Always returns false.
bool CEditMarkerDlg::ReloadControls()
{
    ui->le_editLabel->setText(label);
    ui->le_editLabel->setFocus(Qt::OtherFocusReason);
    // Shows the stored position through the seconds field, the same way the loop dialog shows its
    // start.
    positionField.Show(ui->sb_editPosition, position, position);
    return false;
}

// Takes both fields without any check and stores them for GetLabel and GetPosition. If the dialog
// is cancelled, the values passed to the constructor stay as they were.
void CEditMarkerDlg::OnOK()
{
    label = ui->le_editLabel->text();
    position = positionField.Value();
    accept();
}
