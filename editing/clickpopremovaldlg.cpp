// The click and pop removal dialog's form.
#include "clickpopremovaldlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// A row: the label, a display-only spin box and the slider that drives it.
void addParameterRow(QDialog* dialog, QVBoxLayout* column, const char* labelName, const QString& text,
                     const char* spinName, const char* sliderName, int minimum, int maximum, int value,
                     QSpinBox** spin, QSlider** slider)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, dialog);
    label->setObjectName(labelName);
    // The label is fixed at 100 wide, at least 100 high, and wraps its long text.
    label->setMinimumSize(100, 100);
    label->setMaximumWidth(100);
    label->setWordWrap(true);
    row->addWidget(label);
    *spin = new QSpinBox(dialog);
    (*spin)->setObjectName(spinName);
    (*spin)->setMaximum(maximum);
    (*spin)->setReadOnly(true);
    (*spin)->setButtonSymbols(QAbstractSpinBox::NoButtons);
    (*spin)->setKeyboardTracking(false);
    (*spin)->setMaximumWidth(50);
    // The spin box only shows the value: read-only, without arrows, no wider than 50, with the
    // slider's maximum so values up to it can show.
    row->addWidget(*spin);
    *slider = new QSlider(Qt::Horizontal, dialog);
    (*slider)->setObjectName(sliderName);
    (*slider)->setRange(minimum, maximum);
    (*slider)->setValue(value);
    row->addWidget(*slider);
    // The spin box follows every slider change, and threshold() and maxSpikeWidth() read it; the
    // slider's start value was set before this connect, so it is copied over just after.
    QObject::connect(*slider, &QSlider::valueChanged, *spin, &QSpinBox::setValue);
    (*spin)->setValue((*slider)->value());
    column->addLayout(row);
}
}  // namespace

CClickPopRemovalDlg::CClickPopRemovalDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName("CClickPopRemovalDlg");
    setWindowTitle("Dialog");
    setFont(QFont("Arial", 10));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    auto* label = new QLabel("Please, select the Click/Pop removal parameters below:", this);
    label->setObjectName("label");
    label->setMinimumHeight(30);
    column->addWidget(label);
    // Threshold runs 1 to 900 and starts at 200.
    addParameterRow(this, column, "label_2", "Threshold (Lower values are more sensitive)", "sbThreshold",
                    "sThreshold", 1, 900, 200, &sbThreshold, &sThreshold);
    // Spike width runs 0 to 40 and starts at 20.
    addParameterRow(this, column, "leMaxSpikeValue", "Max Spike Width (Higher values are more sensitive)",
                    "sbMaxSpikeWidth", "sMaxSpikeWidth", 0, 40, 20, &sbMaxSpikeWidth, &sMaxSpikeWidth);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("pushButton");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("pushButton_2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    column->addLayout(buttons);
    resize(390, 318);
    setMinimumWidth(390);
    // Locks the window at the 390 by 318 size set just above.
    setFixedSize(size());
    // OK and Cancel reach their slots through the pushButton and pushButton_2 object names.
    QMetaObject::connectSlotsByName(this);
}

// Reads the spin box that mirrors the slider: moving the threshold slider to 350 makes this 350.
int CClickPopRemovalDlg::threshold() const { return sbThreshold->value(); }
int CClickPopRemovalDlg::maxSpikeWidth() const { return sbMaxSpikeWidth->value(); }
void CClickPopRemovalDlg::on_pushButton_clicked() { accept(); }
void CClickPopRemovalDlg::on_pushButton_2_clicked() { reject(); }
