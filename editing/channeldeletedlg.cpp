// The channel delete question's form.
#include "channeldeletedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ChannelDeleteDlg::ChannelDeleteDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName("ChannelDeleteDlg");
    setWindowTitle("Dialog");
    setFont(QFont("Arial", 10));
    auto* column = new QVBoxLayout(this);
    column->setObjectName("verticalLayout");
    column->setSpacing(10);
    column->setContentsMargins(20, 20, 20, 20);
    auto* label = new QLabel(
        "Deleting the select section will cause the synchronization between the two channels to be lost.\n\n"
        "Do you want to continue with this operation, or do you want to keep the synchronization by silencing "
        "the selection?",
        this);
    label->setObjectName("label");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    column->addWidget(label);
    // The expanding spacer keeps the buttons at the bottom of the fixed 470 by 176 window.
    column->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout");
    // Each pair is an object name and its caption; connectSlotsByName below finds the
    // on_<name>_clicked slots by these names.
    const char* buttons[][2] = {{"btnDelete", "Delete and Loose Sync"},
                                {"btnSilenceSelection", "Silence the selection"},
                                {"btnCancel", "Cancel"}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b[1], this);
        button->setObjectName(b[0]);
        // Without auto-default, pressing Enter does not press whichever button has focus.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    column->addLayout(row);
    setFixedSize(470, 176);
    QMetaObject::connectSlotsByName(this);
}

void ChannelDeleteDlg::on_btnDelete_clicked()
{
    // The only choice that makes exec return Accepted.
    choice = DeleteLosingSync;
    accept();
}

void ChannelDeleteDlg::on_btnSilenceSelection_clicked()
{
    choice = SilenceSelection;
    // Silencing rejects like Cancel, so exec returns Rejected for both and callers tell them apart
    // by result().
    reject();
}

void ChannelDeleteDlg::on_btnCancel_clicked()
{
    choice = Cancel;
    reject();
}
