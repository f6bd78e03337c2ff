// The insert silence dialog's form.
#include "insertsilencedlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// The amount as typed; 0 when it is not a number.
double amountOf(const QString& text)
{
    // The text is parsed as a float and then widened, so precision is a float's. "10.5 " gives
    // 10.5, while "abc" or an empty field gives 0, which keeps OK disabled.
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok ? double(value) : 0.0;
}
}  // namespace

CInsertSilenceDlg::CInsertSilenceDlg(QWidget* parent) : QDialog(parent)
{
    // The object names matter: connectSlotsByName at the end wires the on_<name>_<signal> slots by
    // them, so renaming a widget silently cuts its handler.
    setObjectName("CInsertSilenceDlg");
    setWindowTitle("Insert Silence");
    setFont(QFont("Arial", 10));
    resize(317, 208);
    auto* column = new QVBoxLayout(this);
    column->setObjectName("verticalLayout_2");
    column->setSpacing(10);
    column->setContentsMargins(20, 20, 20, 20);
    auto* grid = new QGridLayout;
    grid->setObjectName("gridLayout");
    auto* label = new QLabel("Amount of silence to insert(seconds):", this);
    label->setObjectName("label");
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0);
    amount = new QLineEdit("10.0", this);
    amount->setObjectName("lbAmountOfSilence");
    grid->addWidget(amount, 0, 1);
    auto* whereLabel = new QLabel("Where to insert:", this);
    whereLabel->setObjectName("label_2");
    grid->addWidget(whereLabel, 1, 0);
    auto* choices = new QVBoxLayout;
    choices->setObjectName("verticalLayout");
    const char* radios[][2] = {{"rbBeginning", "Beginning"}, {"rbCurPos", "Current Position"}, {"rbEnd", "End"}};
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(r[1], this);
        radio->setObjectName(r[0]);
        // Current Position starts checked, matching the default of position.
        radio->setChecked(QByteArray(r[0]) == "rbCurPos");
        choices->addWidget(radio);
    }
    grid->addLayout(choices, 1, 1);
    column->addLayout(grid);
    column->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setCenterButtons(true);
    column->addWidget(buttonBox);
    // accepted also reaches on_buttonBox_accepted through connectSlotsByName, which is connected
    // later. It therefore runs after accept() and stores seconds on OK.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

void CInsertSilenceDlg::on_buttonBox_accepted() { seconds = amountOf(amount->text()); }

void CInsertSilenceDlg::on_lbAmountOfSilence_textChanged(const QString& text)
{
    const double value = amountOf(text);
    // OK is enabled only for 0 < value <= kMaxSeconds: "0", "abc" and "3601" disable it, and
    // "3600" enables it. The initial "10.0" is set before the slots are connected, so no check
    // runs for it.
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(value > 0.0 && value <= kMaxSeconds);
}
