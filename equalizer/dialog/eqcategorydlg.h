// The preset categories dialog: one check box per category of the built-in
// presets and "Custom" for the user's own. OK stores the choice as the
// 18-character "EQProCategories/CategoriesPicked" ('1' shown, '0' hidden);
// turning it into the presets' shown flags is the equaliser dialog's work.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSettings;
class QVBoxLayout;

class Ui_EQCategoryDlg {
public:
    static constexpr int kCategoryCount = 18;

    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* label = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* btnCheckAll = nullptr;
    QPushButton* btnCheckNone = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    // In the order of the characters of "CategoriesPicked".
    QCheckBox* boxes[kCategoryCount] = {};
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class EQCategoryDlg : public QDialog {
    Q_OBJECT
public:
    // settings: the configuration to read and write (null: the program's own).
    explicit EQCategoryDlg(QWidget* parent = nullptr, QSettings* settings = nullptr);
    ~EQCategoryDlg() override;

    // The boxes as the 18 characters OK would store.
    QString pickedText() const;
    QCheckBox* categoryBox(int position) const;

public slots:
    void on_btnCheckAll_clicked();
    void on_btnCheckNone_clicked();
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    QSettings& settings() const;
    Ui_EQCategoryDlg* ui;
    QSettings* settingsObject;
};
