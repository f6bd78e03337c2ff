// Label fields of the loop and marker dialogs: a label is stored between
// double quotes on one line of the project text, so the field refuses double
// quotes, tabs and line breaks as they are typed or pasted.
#pragma once

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

inline void RefuseProjectTextBreakers(QLineEdit* edit)
{
    static const QRegularExpression allowed(QStringLiteral("[^\"\\t\\r\\n]*"));
    edit->setValidator(new QRegularExpressionValidator(allowed, edit));
}
