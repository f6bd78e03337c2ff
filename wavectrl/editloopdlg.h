// The "Edit loop" dialog: label, on/off, edges, tempo, pitch, equaliser preset,
// vocal reduction, repeat count, delay and the speed trainer of one loop.
// Tempo is shown in percent or, in BPM mode, in beats per minute of the song's
// base BPM; the record always keeps percent.
#pragma once

#include <QDialog>
#include <QStringList>

#include "looprecord.h"
#include "secondsfield.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class UiEditLoopDlg {
public:
    QLabel* label = nullptr;
    QLineEdit* le_editLabel = nullptr;
    QCheckBox* chbLoopBypass = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* sb_editStartPosition = nullptr;
    QLabel* label_3 = nullptr;
    QDoubleSpinBox* sb_editEndPosition = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* sb_editPitch = nullptr;
    QDoubleSpinBox* sb_editTempo = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_9 = nullptr;
    QComboBox* cbEq = nullptr;
    QSpinBox* sb_VR = nullptr;
    QGroupBox* groupBox_3 = nullptr;
    QLabel* label_6 = nullptr;
    QSpinBox* sb_editLoopCount = nullptr;
    QLabel* label_7 = nullptr;
    QSpinBox* sb_editDelay = nullptr;
    QGroupBox* groupBox_4 = nullptr;
    QLabel* label_10 = nullptr;
    QDoubleSpinBox* sb_startTempo = nullptr;
    QLabel* label_11 = nullptr;
    QDoubleSpinBox* sb_EndTempo = nullptr;
    QLabel* label_12 = nullptr;
    QSpinBox* sb_tempoChangePercent = nullptr;
    QCheckBox* chbSpeedTrainerBypass = nullptr;
    QPushButton* pb_ok = nullptr;
    QPushButton* pb_cancel = nullptr;
    void setupUi(QDialog* dialog);
};

class CEditLoopDlg : public QDialog {
    Q_OBJECT
public:
    // The loop is edited in place when OK passes its checks; it must stay
    // valid while the dialog runs (callers hand in a copy).
    CEditLoopDlg(double songLength, bool bpmMode, double baseBpm, double tempoMin, double tempoMax, double tempoValue,
                 LoopRecord* loop, QWidget* parent);
    ~CEditLoopDlg() override;
    void SetEqPresetNames(const QStringList& names);
    void LoadLoop();
    // The preset combo box's text at OK.
    QString GetChosenPresetName() const { return chosenPresetName; }
    UiEditLoopDlg* form() const { return ui; }

public slots:
    virtual void OnOK();

private:
    double songLength;
    QString chosenPresetName;
    UiEditLoopDlg* ui;
    LoopRecord* loop;
    CSecondsField startField;
    CSecondsField endField;
    QStringList presetNames;
    double baseBpm;
    double tempoMin;
    double tempoMax;
    double tempoValue;
    bool bpmMode;
};
