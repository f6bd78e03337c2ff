// The volume dialog's form and slider.
#include "changevolumedlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

// A tool window whose slider works in tenths of a percent, while the public percent field holds
// the chosen value in percent.
CChangeVolumeDlg::CChangeVolumeDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName("CChangeVolumeDlg");
    setWindowTitle("Change Volume");
    setFont(QFont("Arial", 10));
    resize(201, 202);
    auto* column = new QVBoxLayout(this);
    column->setObjectName("verticalLayout");
    column->setContentsMargins(20, 20, 20, 20);
    column->setAlignment(Qt::AlignHCenter);
    auto* title = new QLabel("Change volume by(percent):", this);
    title->setObjectName("lblTitle");
    column->addWidget(title);
    lbPercents = new QLabel(this);
    lbPercents->setObjectName("lbPercents");
    lbPercents->setAlignment(Qt::AlignCenter);
    column->addWidget(lbPercents);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setObjectName("horizontalLayout_2");
    sliderRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalSlider = new QSlider(Qt::Vertical, this);
    verticalSlider->setObjectName("verticalSlider");
    // Units are tenths of a percent: 0 to 5000 is 0.0 to 500.0 percent, 1000 is the 100.0 percent
    // start, and a page step moves by 100 percent.
    verticalSlider->setRange(0, 5000);
    verticalSlider->setPageStep(1000);
    verticalSlider->setValue(1000);
    verticalSlider->setTickPosition(QSlider::TicksBothSides);
    verticalSlider->installEventFilter(this);
    sliderRow->addWidget(verticalSlider);
    sliderRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(sliderRow);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("horizontalLayout");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("okButton");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancelButton");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    // Wires the on_<object name>_<signal> slots, so the object names set above must stay as they
    // are; the slider's value was set before this, so no slot ran for it.
    QMetaObject::connectSlotsByName(this);
    // Fills the label for the starting value, 100.0%, by hand.
    on_verticalSlider_sliderMoved(1000);
    QFont small("Arial");
    small.setPixelSize(12);
    // The slider keeps the dialog's 10 point font; the labels and buttons get 12 pixels.
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(lbPercents),
                       static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        w->setFont(small);
    // Replaces the 201 by 202 size with one fitted to the changed fonts.
    resize(sizeHint());
}

QString CChangeVolumeDlg::percentText() const { return lbPercents->text(); }

void CChangeVolumeDlg::on_verticalSlider_sliderMoved(int value)
{
    percent = value / 10.0;
    // Above 300 percent the text warns of clipping: 3000 shows 300.0%, 3001 shows 300.1% (may
    // cause clipping).
    lbPercents->setText(percent > 300.0 ? QString::asprintf("%.1f%% (may cause clipping)", percent)
                                        : QString::asprintf("%.1f%%", percent));
}

// valueChanged also comes from keys and setValue, which sliderMoved does not report, so both
// update percent and the label the same way.
void CChangeVolumeDlg::on_verticalSlider_valueChanged(int value) { on_verticalSlider_sliderMoved(value); }

bool CChangeVolumeDlg::stepByKey(int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    // Ten units are one percent, so Up takes 1000 to 1010, 101.0%; setValue keeps the result
    // within 0 to 5000, and the valueChanged slot updates the label.
    verticalSlider->setValue(verticalSlider->value() + (key == Qt::Key_Up ? 10 : -10));
    return true;
}

void CChangeVolumeDlg::keyPressEvent(QKeyEvent* e)
{
    // Up and Down move by one percent; every other key is kept from the
    // dialog's own handling (Escape does not close it).
    stepByKey(e->key());
    e->accept();
}

bool CChangeVolumeDlg::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses on the slider reach stepByKey, so the cast is to a real key event;
    // returning true stops the slider's own step, and other keys go on to it.
    if (watched == verticalSlider && e->type() == QEvent::KeyPress && stepByKey(static_cast<QKeyEvent*>(e)->key()))
        return true;
    return QDialog::eventFilter(watched, e);
}
