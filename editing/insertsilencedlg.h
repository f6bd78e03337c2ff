// Asks how many seconds of silence to insert and where: at the beginning, at
// the play position or at the end. OK is offered for 0 < seconds <= 3600.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

class CInsertSilenceDlg : public QDialog {
    Q_OBJECT
public:
    enum Where { Beginning = 0, CurrentPosition = 1, End = 2 };
    static constexpr double kMaxSeconds = 3600.0;

    explicit CInsertSilenceDlg(QWidget* parent = nullptr);
    double seconds = 10.0;
    int position = CurrentPosition;

private slots:
    void on_rbBeginning_clicked() { position = Beginning; }
    void on_rbCurPos_clicked() { position = CurrentPosition; }
    void on_rbEnd_clicked() { position = End; }
    void on_buttonBox_accepted();
    void on_lbAmountOfSilence_textChanged(const QString& text);

private:
    QLineEdit* amount = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
