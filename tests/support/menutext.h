// A menu entry's text as a person reads it: without its mnemonic marks ("&"),
// a doubled "&&" read as one "&".
#pragma once

#include <QAction>
#include <QString>

namespace lvtest {

inline QString MenuText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("&&"), QString(QChar(0x1)));
    t.remove('&');
    t.replace(QChar(0x1), '&');
    return t;
}

inline QString MenuText(const QAction* action) { return action ? MenuText(action->text()) : QString(); }

}  // namespace lvtest
