// The question which of two octaves of the BPM is meant.
#include "bpmconfirm.h"

#include <QSettings>
#include <algorithm>

#include "configuration.h"
#include "messageservice.h"

int ConfirmBpm(const BpmChoice& choice, QWidget* parent)
{
    if (!choice.known) return 0;
    if (!choice.ask || choice.alternative <= 0) return choice.bpm;
    // The box names the higher value and offers its half; the better of the
    // two is the default, also when the box is closed.
    const int n = std::max(choice.bpm, choice.alternative);
    const int m = std::min(choice.bpm, choice.alternative);
    if (gsettings && gsettings->value("Lorvane 5/DontShowBPMPopup", false).toBool())
        return n >= kAskHalfFrom ? m : choice.bpm;
    const QMessageBox::StandardButton better = choice.bpm == m ? QMessageBox::Yes : QMessageBox::No;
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
    request.defaultButton = better;
    request.escapeButton = better;
    request.checkBoxText = "Don't show this message again";
    const MessageAnswer answer = MessageService::ask(parent, request);
    if (gsettings) gsettings->setValue("Lorvane 5/DontShowBPMPopup", answer.checked);
    if (answer.button == QMessageBox::Yes) return m;
    if (answer.button == QMessageBox::No) return n;
    return choice.bpm;
}
