/*
 * Builds the fixed-size About box and shows the program's title and version in its notice label.
 * setupUi makes the label and a centred OK button and fills placeholder texts through
 * retranslateUi. The constructor then overwrites the notice with the real title and version, so
 * the placeholder never shows. The OK button is auto-connected by its object name to
 * on_pushButton_clicked, which closes the box.
 */
#include "lorvaneaboutdlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "generalfuncs.h"

void UiLorvaneAboutDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty()) dialog->setObjectName("LorvaneAboutDlg");
    dialog->resize(422, 377);
    dialog->setMinimumSize(422, 377);
    // Equal minimum and maximum sizes keep the box from being resized.
    dialog->setMaximumSize(422, 377);
    dialog->setFont(QFont("Arial", 10));
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(20, 20, 20, 20);
    lbNotice = new QLabel(dialog);
    lbNotice->setObjectName("lbNotice");
    lbNotice->setFont(QFont("Arial", 10));
    lbNotice->setTextFormat(Qt::RichText);
    lbNotice->setWordWrap(true);
    // Links in the notice open in the system's browser, while the text stays selectable for
    // copying.
    lbNotice->setOpenExternalLinks(true);
    lbNotice->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                      Qt::LinksAccessibleByMouse);
    verticalLayout->addWidget(lbNotice);
    verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->addItem(new QSpacerItem(67, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(dialog);
    pushButton->setObjectName("pushButton");
    pushButton->setDefault(true);  // Enter presses OK
    horizontalLayout->addWidget(pushButton);
    horizontalLayout->addItem(new QSpacerItem(61, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void UiLorvaneAboutDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("LorvaneAboutDlg", "About Lorvane..."));
    lbNotice->setText(QCoreApplication::translate("LorvaneAboutDlg", "Notice"));
    pushButton->setText(QCoreApplication::translate("LorvaneAboutDlg", "OK"));
}

// ui is owned here and deleted in the destructor; setupUi must run first since it creates
// lbNotice. E.g. title T and version V show as "T - Version V".
CLorvaneAboutDlg::CLorvaneAboutDlg(QWidget* parent) : QDialog(parent), ui(new UiLorvaneAboutDlg)
{
    ui->setupUi(this);
    ui->lbNotice->setText(QStringLiteral("%1 - Version %2").arg(kProgramTitle).arg(kProgramVersion));
}

CLorvaneAboutDlg::~CLorvaneAboutDlg() { delete ui; }

QLabel* CLorvaneAboutDlg::noticeLabel() const { return ui->lbNotice; }

void CLorvaneAboutDlg::on_pushButton_clicked() { close(); }
