// The one road for every message box and question the program shows.
//
// Interactive runs show a real modal QMessageBox. Tests (and headless runs)
// install a responder, or set LORVANE_AUTO_ANSWER, so no run ever waits on a
// person: every request is answered at once and can be inspected.
#pragma once

#include <QMessageBox>
#include <QMap>
#include <QString>
#include <functional>

class QWidget;

struct MessageRequest {
    QString title;
    QString text;
    QString informativeText;  // a second paragraph under the text (the question itself)
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString checkBoxText;   // non-empty: the box carries a check box ("Don't show this message again")
    bool checkBoxDefault = false;
    // Buttons shown with texts of their own ("Use 75 BPM") instead of the standard ones.
    QMap<int, QString> buttonTexts;
    // The choice of Enter, and of runs where no person can answer (NoButton: the usual default).
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The answer when the box is closed without a button (NoButton: Qt's own choice).
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

struct MessageAnswer {
    int button = QMessageBox::Ok;  // the QMessageBox::StandardButton pressed
    bool checked = false;          // state of the check box, if any
};

class MessageService {
public:
    using Responder = std::function<MessageAnswer(const MessageRequest&)>;

    // Shows (or answers) one request. Must be called on the GUI thread.
    static MessageAnswer ask(QWidget* parent, const MessageRequest& request);

    // Tests: answer every request with this function; pass {} to go back to
    // real boxes. Returns the responder that was installed before.
    static Responder setResponder(Responder responder);
    static bool hasResponder();

    // The answer given when no person can answer: the box's default choice
    // (Ok, else Yes, else the first button offered) - or the button named by
    // LORVANE_AUTO_ANSWER ("ok", "yes", "no", "cancel", "save", "discard").
    static MessageAnswer automaticAnswer(const MessageRequest& request);
};
