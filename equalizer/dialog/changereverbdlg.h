// "Change Reverb Parameters": asks for the four parameters of the reverb
// before it is rendered into the song (the edits own the rendering). The last
// accepted entries are remembered for the rest of the run and shown again by
// the next opening, from either window.
#pragma once

#include "effects.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Ui_ChangeReverbDlg {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCheckBox* chkInputGain = nullptr;
    QDoubleSpinBox* gainSpinBox = nullptr;
    QLabel* label = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QCheckBox* chkReverbMix = nullptr;
    QDoubleSpinBox* mixSpinBox = nullptr;
    QLabel* label_2 = nullptr;
    QFrame* line_2 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QCheckBox* chkReverbTime = nullptr;
    QDoubleSpinBox* timeSpinBox = nullptr;
    QLabel* label_3 = nullptr;
    QFrame* line_3 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QCheckBox* chkRatio = nullptr;
    QDoubleSpinBox* fqRatioSpinBox = nullptr;
    QLabel* label_4 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ChangeReverbDlg : public QDialog {
    Q_OBJECT
public:
    explicit ChangeReverbDlg(QWidget* parent = nullptr);
    ~ChangeReverbDlg() override;

    // The parameters of the checked rows (an unchecked row gives the
    // reverb's own default); none when no row is checked.
    std::optional<lvaudio::ReverbParameters> reverbParameters() const;
    const Ui_ChangeReverbDlg& form() const { return *ui; }

public slots:
    void on_chkInputGain_clicked();
    void on_chkReverbMix_clicked();
    void on_chkReverbTime_clicked();
    void on_chkRatio_clicked();
    void slotOKButtonClicked();

private:
    Ui_ChangeReverbDlg* ui;
};
