// The small modal "Bitrate" dialog that asks for the bitrate of a lossy
// output file: WMA rates (mode 1, stored in bits per second), AAC rates
// (mode 2) or MP3 rates (mode 3, both stored in kbps).
#pragma once

#include <QDialog>
#include <QVector>

class QComboBox;

class LorvaneBitrateDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { Wma = 1, Aac = 2, Mp3 = 3 };

    LorvaneBitrateDlg(int mode, QWidget* parent);

    // The rates offered in a mode, in the order shown.
    static QVector<int> rates(int mode);
    // The entry text of a rate in a mode ("320", "218 kbps", "128 kbps").
    static QString entryText(int mode, int rate);

    int mode;
    int bitrate = 0;         // after OK: kbps (modes 2, 3) or bits per second (mode 1)
    bool confirmed = false;  // set by OK, never cleared
    QComboBox* cbBitrate = nullptr;

private slots:
    void on_pushButton_clicked();    // OK
    void on_pushButton_2_clicked();  // Cancel
};
