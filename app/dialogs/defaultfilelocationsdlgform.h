// Widget set of the Options dialog.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

// Holds pointers to every widget and layout of the Options dialog, created and named by setupUi
// and given their texts by retranslateUi. The widgets belong to the dialog through Qt parenting;
// this class only points at them and deletes nothing.
class UiDefaultFileLocationsDlg {
public:
    // Only these containers start null; the widget pointers below have no initializer and hold
    // indeterminate values until setupUi assigns them.
    QVBoxLayout* verticalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* defaultTab = nullptr;
    QWidget* programTab = nullptr;
    QScrollArea* programScroll = nullptr;
    QWidget* programPage = nullptr;
    QWidget* resizingTab = nullptr;

    QLabel *label_2, *label_3, *label_4, *label_91, *label, *label_10, *label_6;
    QLineEdit *leProjectFiles, *leAudioFiles, *leExportFiles, *leRecordFiles, *lePlaylistFiles,
        *leCrashLogFiles, *leTempFiles;
    QPushButton *pbProjectFiles, *pbAudioFiles, *pbExportedFiles, *pbRecordFiles, *pbPlaylistFiles,
        *pbCrashLogFiles, *pbTempFiles;

    QGroupBox *groupBox_2, *groupBox_3, *groupBox_4, *groupBox_6, *groupBox_7, *groupBox_8, *groupBox_9;
    QRadioButton *rbAlgo_P, *rbAlgo_T, *rbAlgo_V;
    QRadioButton *rbPreset_Percent, *rbPreset_BPM;
    QLineEdit *leTempo1, *leTempo2, *leTempo3, *leTempo4, *leTempo5;
    QLabel* label_9;
    QLineEdit *leZoom1, *leZoom2, *leZoom3, *leZoom4, *leZoom6;
    QRadioButton *rbAutoPlayOn, *rbAutoPlayOff, *rbWaveformOn, *rbWaveformOff, *rbFormantOn, *rbFormantOff,
        *rbChordDetectionOn, *rbChordDetectionOff;

    QLabel* label_5;
    QComboBox* resizeComboBox;
    QPushButton* resizeButtonOk;

    QHBoxLayout* horizontalLayout_8;
    QPushButton *pbOk, *pbCancel, *restoreButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

private:
    // Helpers that setupUi uses to build the repeated folder rows, groups, radio buttons and
    // number fields; they write the new pointers back through their reference parameters.
    QLineEdit* folderRow(QVBoxLayout* layout, QLabel*& labelOut, const char* labelName, QLineEdit*& edit,
                         const char* editName, QPushButton*& button, const char* buttonName);
    QGroupBox* group(QVBoxLayout* layout, const char* name, const char* explanation, QHBoxLayout*& row);
    QRadioButton* radio(QGroupBox* box, QHBoxLayout* row, const char* name, const char* text);
    QLineEdit* numberField(QHBoxLayout* row, QWidget* parent, const char* name, const char* text);
};
