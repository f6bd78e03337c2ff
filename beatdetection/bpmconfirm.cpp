// The question whether half of a high BPM value is meant.
#include "bpmconfirm.h"

#include <QSettings>
#include <cmath>

#include "configuration.h"
#include "messageservice.h"

int ConfirmBpm(double estimate, bool failed, QWidget* parent)
{
    if (failed) return 0;
    const int n = int(std::floor(estimate + 0.5));
    if (n < 150) return n;
    const int m = n / 2;
    if (gsettings && gsettings->value("Lorvane 5/DontShowBPMPopup", false).toBool()) return m;

    MessageRequest request;
    request.icon = QMessageBox::Question;
    request.text = QString("<b>A BPM value of %1 has been detected</b><br><br>It is likely that the true value "
                           "is \u00bd this, but this cannot be known without the time signature. Do you want "
                           "to use the value of %1 or do you want to use %2?<br>")
                       .arg(n)
                       .arg(m);
    request.buttons = QMessageBox::No | QMessageBox::Yes;
    request.buttonTexts[QMessageBox::No] = QString("Use %1 BPM").arg(n);
    request.buttonTexts[QMessageBox::Yes] = QString("Use %1 BPM").arg(m);
    request.defaultButton = QMessageBox::No;
    request.checkBoxText = "Don't show this message again";
    const MessageAnswer answer = MessageService::ask(parent, request);
    if (gsettings) gsettings->setValue("Lorvane 5/DontShowBPMPopup", answer.checked);
    return answer.button == QMessageBox::Yes ? m : n;
}
