/*
 * Routes every message box through one of three answerers, in this order: a responder installed
 * with setResponder, an automatic answer when no person can answer, or a real modal QMessageBox.
 * The responder lives in one function-local static that all calls share. automaticAnswer picks a
 * button from the request alone, and ask reads the pressed button and the check box state back
 * into a MessageAnswer.
 */
#include "messageservice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>

namespace {
// Function-local static, so it is built on first use; setResponder replaces it, and an empty
// function means there is no responder.
MessageService::Responder& responder()
{
    static MessageService::Responder r;
    return r;
}

// Case and surrounding blanks are ignored, so " Yes " gives Yes; an empty or unknown name gives
// NoButton.
QMessageBox::StandardButton buttonByName(const QByteArray& name)
{
    const QByteArray n = name.trimmed().toLower();
    if (n == "ok") return QMessageBox::Ok;
    if (n == "yes") return QMessageBox::Yes;
    if (n == "no") return QMessageBox::No;
    if (n == "cancel") return QMessageBox::Cancel;
    if (n == "save") return QMessageBox::Save;
    if (n == "discard") return QMessageBox::Discard;
    return QMessageBox::NoButton;
}

// Any non-empty value counts, even one that buttonByName does not know; automaticAnswer then falls
// back to the default choice.
bool noPersonCanAnswer()
{
    if (!qEnvironmentVariableIsEmpty("LORVANE_AUTO_ANSWER")) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}
}  // namespace

MessageService::Responder MessageService::setResponder(Responder r)
{
    Responder previous = responder();
    responder() = std::move(r);
    return previous;
}

bool MessageService::hasResponder() { return bool(responder()); }

MessageAnswer MessageService::automaticAnswer(const MessageRequest& request)
{
    MessageAnswer answer;
    answer.checked = request.checkBoxDefault;
    const QMessageBox::StandardButton wanted = buttonByName(qgetenv("LORVANE_AUTO_ANSWER"));
    // With no usable name, the request's default wins if it is offered. A named button that is not
    // offered skips this step and goes on to the fixed order below.
    if (wanted == QMessageBox::NoButton && (request.buttons & request.defaultButton)) {
        answer.button = request.defaultButton;
        return answer;
    }
    if (wanted != QMessageBox::NoButton && (request.buttons & wanted)) {
        answer.button = wanted;
        return answer;
    }
    // Example: Yes|No with no default and no name gives Yes.
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Save}) {
        if (request.buttons & b) {
            answer.button = b;
            return answer;
        }
    }
    // Otherwise the lowest offered standard button bit is the answer; Ok is used if none is
    // offered at all.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (request.buttons & bit) {
            answer.button = int(bit);
            return answer;
        }
    }
    answer.button = QMessageBox::Ok;
    return answer;
}

MessageAnswer MessageService::ask(QWidget* parent, const MessageRequest& request)
{
    if (responder()) return responder()(request);
    if (noPersonCanAnswer()) {
        MessageAnswer a = automaticAnswer(request);
        // Headless runs still tell what they would have shown.
        std::fprintf(stderr, "Message box: %s: %s%s%s -> %d\n", request.title.toUtf8().constData(),
                     request.text.toUtf8().constData(), request.informativeText.isEmpty() ? "" : " ",
                     request.informativeText.toUtf8().constData(), a.button);
        return a;
    }
    QMessageBox box(parent);
    box.setIcon(request.icon);
    box.setText(request.text);
    if (!request.informativeText.isEmpty()) box.setInformativeText(request.informativeText);
    box.setStandardButtons(request.buttons);
    box.setWindowTitle(request.title);
    for (auto it = request.buttonTexts.constBegin(); it != request.buttonTexts.constEnd(); ++it)
        if (QAbstractButton* b = box.button(QMessageBox::StandardButton(it.key()))) b->setText(it.value());
    if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
    if (request.escapeButton != QMessageBox::NoButton) box.setEscapeButton(request.escapeButton);
    QCheckBox* check = nullptr;
    if (!request.checkBoxText.isEmpty()) {
        check = new QCheckBox(request.checkBoxText, &box);
        check->setChecked(request.checkBoxDefault);
        box.setCheckBox(check);
    }
    MessageAnswer answer;
    // For a box with only standard buttons, exec returns the one pressed; checked stays false when
    // the request had no check box text.
    answer.button = box.exec();
    answer.checked = check ? check->isChecked() : false;
    return answer;
}
