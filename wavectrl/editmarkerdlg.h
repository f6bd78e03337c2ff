// The "Edit Marker" dialog: a marker's label and position.
#pragma once

#include <QDialog>
#include <QString>

#include "secondsfield.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

class UiEditMarkerDlg {
public:
    QLabel* label = nullptr;
    QLineEdit* le_editLabel = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* sb_editPosition = nullptr;
    QPushButton* pb_ok = nullptr;
    QPushButton* pb_cancel = nullptr;
    void setupUi(QDialog* dialog);
};

// Works on copies of the label and position: OnOK overwrites them, and Cancel leaves them as they
// were passed in.
class CEditMarkerDlg : public QDialog {
    Q_OBJECT
public:
    CEditMarkerDlg(const QString& label, double position, double songLength, QWidget* parent);
    ~CEditMarkerDlg() override;
    // Puts the stored label and position back into the fields.
    virtual bool ReloadControls();
    QString GetLabel() const { return label; }
    double GetPosition() const { return position; }
    UiEditMarkerDlg* form() const { return ui; }

public slots:
    void OnOK();

private:
    QString label;
    double position;
    // Used only to limit the position box to 0..songLength.
    double songLength;
    // Owned by the dialog and deleted in its destructor; the widgets it points to belong to the
    // dialog.
    UiEditMarkerDlg* ui;
    CSecondsField positionField;
};
