// Widgets of the converter progress dialog.
#pragma once

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Holds the widgets that setupUi creates on a dialog. The pointers are null until then, and the
// widgets belong to that dialog through Qt's parent ownership.
class Ui_LorvaneImportProgressDlg {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lbType = nullptr;
    QLabel* lbFileInfo = nullptr;
    QProgressBar* progressBar = nullptr;
    QSpacerItem* spacer = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* pbCancel = nullptr;

    void setupUi(QDialog* dialog)
    {
        // A name the dialog already has is kept.
        if (dialog->objectName().isEmpty()) dialog->setObjectName("LorvaneImportProgressDlg");
        dialog->resize(600, 136);
        dialog->setMinimumSize(600, 0);
        // Minimum and maximum together fix the width at 600 while leaving the height free.
        dialog->setMaximumSize(600, 16777215);
        dialog->setFont(QFont("Arial", 10));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->setContentsMargins(20, 20, 20, 20);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName("horizontalLayout");
        lbType = new QLabel(dialog);
        lbType->setObjectName("lbType");
        horizontalLayout->addWidget(lbType);
        lbFileInfo = new QLabel(dialog);
        lbFileInfo->setObjectName("lbFileInfo");
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A stretch of 10 gives the file label most of the row next to the type label.
        policy.setHorizontalStretch(10);
        lbFileInfo->setSizePolicy(policy);
        horizontalLayout->addWidget(lbFileInfo);
        verticalLayout->addLayout(horizontalLayout);
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName("progressBar");
        // LorvaneImportProgressDlg::init later sets the maximum to 10000 and the value to 0.
        progressBar->setValue(24);
        verticalLayout->addWidget(progressBar);
        // The expanding spacer pushes the button row to the bottom when the dialog grows taller.
        spacer = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(spacer);
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName("horizontalLayout_2");
        // Expanding spacers on both sides keep Cancel centred.
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pbCancel = new QPushButton(dialog);
        pbCancel->setObjectName("pbCancel");
        horizontalLayout_2->addWidget(pbCancel);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout_2);
        retranslateUi(dialog);
    }

    // These texts are defaults. LorvaneImportProgressDlg::init replaces the title and both labels.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle("Form");
        lbType->setText("Downloading:");
        lbFileInfo->setText("Static");
        pbCancel->setText("Cancel");
    }
};
