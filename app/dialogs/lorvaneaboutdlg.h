// The About box: the program's title and version.
#pragma once

#include <QDialog>

// Declares the About box and the form class that builds its notice label and OK button; the dialog
// owns its form through ui and exposes the notice label for reading or changing.
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class UiLorvaneAboutDlg {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* lbNotice = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButton = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CLorvaneAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLorvaneAboutDlg(QWidget* parent = nullptr);
    ~CLorvaneAboutDlg() override;
    QLabel* noticeLabel() const;

public slots:
    void on_pushButton_clicked();

private:
    UiLorvaneAboutDlg* ui;
};
