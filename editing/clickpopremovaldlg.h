// The parameters of click and pop removal: the threshold (lower is more
// sensitive) and the widest spike that counts as a click.
#pragma once

#include <QDialog>

class QSlider;
class QSpinBox;

class CClickPopRemovalDlg : public QDialog {
    Q_OBJECT
public:
    explicit CClickPopRemovalDlg(QWidget* parent = nullptr);
    int threshold() const;
    int maxSpikeWidth() const;
    QSlider* thresholdSlider() const { return sThreshold; }
    QSlider* widthSlider() const { return sMaxSpikeWidth; }

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    QSpinBox* sbThreshold = nullptr;
    QSpinBox* sbMaxSpikeWidth = nullptr;
    QSlider* sThreshold = nullptr;
    QSlider* sMaxSpikeWidth = nullptr;
};
