/*
 * A modal dialog that fills a combo box from rates(mode), with each rate stored as the item's data
 * and its text from entryText. OK copies the chosen item's data into bitrate, sets confirmed and
 * accepts; Cancel rejects. The buttons reach their slots through connectSlotsByName, so the object
 * names pushButton and pushButton_2 must match the slot names.
 */
#include "lorvanebitratedlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QVector<int> LorvaneBitrateDlg::rates(int mode)
{
    // Any mode other than Wma or Aac gets the MP3 list.
    switch (mode) {
    case Wma:  // what the WMA (version 2) encoder takes for 44.1 kHz stereo
        return {192000, 160000, 128000, 96000, 80000, 64000, 48000, 32000};
    case Aac:
        return {218, 194, 158, 129, 103, 79, 62};
    default:
        return {320, 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32};
    }
}

QString LorvaneBitrateDlg::entryText(int mode, int rate)
{
    // WMA rates are held in bits per second, so 128000 is shown as "128 kbps".
    if (mode == Wma) return QString("%1 kbps").arg(rate / 1000);
    if (mode == Aac) return QString("%1 kbps").arg(rate);
    // MP3 entries show the bare number.
    return QString::number(rate);
}

LorvaneBitrateDlg::LorvaneBitrateDlg(int mode, QWidget* parent) : QDialog(parent), mode(mode)
{
    setObjectName("LorvaneBitrateDlg");
    resize(244, 132);
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);
    setWindowTitle("Bitrate");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* label = new QLabel("Please choose the output bitrate:", this);
    label->setObjectName("label");
    layout->addWidget(label);
    cbBitrate = new QComboBox(this);
    cbBitrate->setObjectName("cbBitrate");
    for (int rate : rates(mode)) cbBitrate->addItem(entryText(mode, rate), rate);
    layout->addWidget(cbBitrate);
    layout->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout");
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("pushButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("pushButton_2");
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // This call must follow setObjectName on both buttons, or their clicks reach no slot.
    QMetaObject::connectSlotsByName(this);

    // Index 0 is the highest rate of each list.
    cbBitrate->setCurrentIndex(0);
    cbBitrate->setFocus();
}

void LorvaneBitrateDlg::on_pushButton_clicked()
{
    // This is the stored rate, not the text: for example, 192000 for "192 kbps" in WMA mode.
    bitrate = cbBitrate->currentData().toInt();
    confirmed = true;
    accept();
}

void LorvaneBitrateDlg::on_pushButton_2_clicked() { reject(); }
