// Asks for a volume change in percent of the current volume (0.0 to 500.0,
// in steps of 0.1 on a vertical slider; Up and Down move it by one percent).
#pragma once

#include <QDialog>

class QLabel;
class QSlider;

class CChangeVolumeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CChangeVolumeDlg(QWidget* parent = nullptr);
    double percent = 100.0;
    QSlider* slider() const { return verticalSlider; }
    QString percentText() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Up and Down reach the dialog's own step also while the slider has the
    // keyboard focus (the slider would move by one unit, 0.1 percent).
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void on_verticalSlider_sliderMoved(int value);
    void on_verticalSlider_valueChanged(int value);
    void on_okButton_clicked() { accept(); }
    void on_cancelButton_clicked() { reject(); }

private:
    // Up and Down move the slider by one percent; false for other keys.
    bool stepByKey(int key);

    QSlider* verticalSlider = nullptr;
    QLabel* lbPercents = nullptr;
};
