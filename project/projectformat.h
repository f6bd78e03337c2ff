// The field level of the project text: how numbers and quoted texts are
// written, and how one line is split into fields and read back. Every folder
// that contributes lines to the project text (loops and markers, chords, the
// equaliser, the composer itself) writes and reads its fields through these
// helpers, so the format has one definition.
//
// Plain Qt Core, no window: the equaliser data library below the foundation
// uses it too.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <initializer_list>

namespace ProjectFormat {

// A real number in fixed notation with six decimals and a "." whatever the
// locale ("0.500000", "-3.000000").
QString Real(double value);
// Appends Real(value) to text (no allocation of its own).
void AppendReal(QString& text, double value);
// Appends a decimal integer, and each of several integers followed by a blank.
void AppendInteger(QString& text, int value);
void AppendIntegers(QString& text, std::initializer_list<int> values);
// A chord time: up to six significant digits, shortest form ("12.5", "1234.57").
QString ChordTime(double seconds);
// A text value between double quotes. The line format has no escapes, so a
// double quote becomes "'" and line breaks and tabs become blanks.
QString Quoted(const QString& text);
// The same appended to `line` in place (no copy: a project of thousands of
// markers writes one per line).
void AppendQuoted(QString& line, const QString& text);
// The text as Quoted stores it, without the quotes.
QString CleanText(const QString& text);
// True when the text would be changed by CleanText (editors refuse it).
bool HasForbiddenCharacters(const QString& text);

// The decimal integer at the start of a field (leading blanks and a sign
// accepted, reading stops at the first other character; 0 without digits).
int ReadInteger(QStringView field);
// The decimal number at the start of a field (digits, optional point and
// fraction, optional exponent); 0 without a number. Never locale-dependent.
double ReadReal(QStringView field);

}  // namespace ProjectFormat

// One line of the project text split into fields: fields are separated by
// one or more blanks; a field that begins with a double quote runs to the next
// double quote (which is dropped) and the next field begins right after it.
struct ProjectLine {
    static ProjectLine Split(const QString& line);
    int count() const { return spans.size(); }
    bool isEmpty() const { return spans.isEmpty(); }
    QString key() const { return text(0); }
    // Field i, empty when the line has fewer fields.
    QStringView view(int i) const
    {
        if (i < 0 || i >= spans.size()) return QStringView();
        return QStringView(source).mid(spans[i].first, spans[i].second);
    }
    QString text(int i) const { return view(i).toString(); }
    int integer(int i) const { return ProjectFormat::ReadInteger(view(i)); }
    double real(int i) const { return ProjectFormat::ReadReal(view(i)); }
    // A flag field: true when it reads as the integer 1.
    bool flag(int i) const { return integer(i) == 1; }

private:
    QString source;
    QVector<QPair<int, int>> spans;  // start and length of each field in source
};
