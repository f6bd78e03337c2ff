// Field formatting and line splitting of the project text.
#include "projectformat.h"

#include <charconv>
#include <cmath>

namespace ProjectFormat {

void AppendReal(QString& text, double value)
{
    // NaN and infinities are written as 0.
    if (!std::isfinite(value)) value = 0.0;
    // Below 1e9 the millionths stay below 1e15, so they fit a long long. Example: 0.5 becomes
    // 500000, and the digits are written as "0.500000".
    if (std::fabs(value) < 1e9) {
        // Millionths as one integer: the common case, without a float formatter.
        const long long millionths = std::llround(value * 1e6);
        // The negation is done in unsigned arithmetic, so negating the most negative value cannot
        // overflow.
        const unsigned long long magnitude = millionths < 0 ? 0ULL - (unsigned long long)millionths : millionths;
        char buffer[32];
        char* p = buffer + sizeof buffer;
        unsigned long long rest = magnitude;
        // The six fraction digits are written from right to left, so leading zeros appear: 5
        // millionths gives "000005".
        for (int digit = 0; digit < 6; ++digit, rest /= 10) *--p = char('0' + rest % 10);
        *--p = '.';
        // The do-while writes at least one integer digit, so values below 1 start with "0".
        do {
            *--p = char('0' + rest % 10);
            rest /= 10;
        } while (rest);
        // A negative value that rounds to zero, such as -0.0000001, still writes "-0.000000".
        if (std::signbit(value)) *--p = '-';  // as "%f" writes it, "-0.000000" included
        text += QLatin1String(p, int(buffer + sizeof buffer - p));
        return;
    }
    // The largest double has 309 integer digits; with the sign, the point and six decimals it fits
    // in 400 bytes.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text += QLatin1String(buffer, int(result.ptr - buffer));
}

void AppendInteger(QString& text, int value)
{
    char buffer[16];
    // An int needs at most 11 characters, sign included.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text += QLatin1String(buffer, int(result.ptr - buffer));
}

void AppendIntegers(QString& text, std::initializer_list<int> values)
{
    // Every value is followed by a blank, the last one too: {1, 2} gives "1 2 ".
    for (int value : values) {
        AppendInteger(text, value);
        text += QLatin1Char(' ');
    }
}

QString Real(double value)
{
    QString text;
    AppendReal(text, value);
    return text;
}

QString ChordTime(double seconds)
{
    if (!std::isfinite(seconds)) seconds = 0.0;
    // 'g' with precision 6 switches to an exponent for large values, so 1234567 gives
    // "1.23457e+06".
    return QString::number(seconds, 'g', 6);
}

namespace {
// How a character of a text value is stored: the line format has no escapes.
QChar Stored(QChar c)
{
    // A double quote would end the field when the line is read back, so it becomes an apostrophe.
    if (c == QLatin1Char('"')) return QLatin1Char('\'');
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) return QLatin1Char(' ');
    return c;
}
}  // namespace

QString CleanText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) c = Stored(c);
    return out;
}

// Example: "a\tb" cleans to "a b", so this returns true.
bool HasForbiddenCharacters(const QString& text) { return CleanText(text) != text; }

QString Quoted(const QString& text) { return QLatin1Char('"') + CleanText(text) + QLatin1Char('"'); }

void AppendQuoted(QString& line, const QString& text)
{
    line += QLatin1Char('"');
    // Only the appended part is scanned; the line's earlier content is left as it is.
    const int from = line.size();
    line += text;
    for (int i = from; i < line.size(); ++i) {
        const QChar stored = Stored(line.at(i));
        // A character is written back only when Stored changes it.
        if (stored != line.at(i)) line[i] = stored;
    }
    line += QLatin1Char('"');
}

namespace {
int skipBlanks(QStringView s, int i)
{
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
    return i;
}
bool isDigit(QStringView s, int i) { return i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); }
}  // namespace

int ReadInteger(QStringView field)
{
    int i = skipBlanks(field, 0);
    bool negative = false;
    // A sign is accepted once, after any blanks; a sign with no digits after it reads 0.
    if (i < field.size() && (field[i] == QLatin1Char('-') || field[i] == QLatin1Char('+'))) {
        negative = field[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (isDigit(field, i)) {
        value = value * 10 + (field[i].unicode() - '0');
        // Capping at INT32_MAX + 1 keeps long digit strings from overflowing and still lets
        // "-2147483648" read exactly. Example: "99999999999" caps, then is bounded to INT32_MAX.
        if (value > qint64(INT32_MAX) + 1) value = qint64(INT32_MAX) + 1;
        ++i;
    }
    if (negative) value = -value;
    return int(qBound(qint64(INT32_MIN), value, qint64(INT32_MAX)));
}

double ReadReal(QStringView field)
{
    const int begin = skipBlanks(field, 0);
    int i = begin;
    if (i < field.size() && (field[i] == QLatin1Char('-') || field[i] == QLatin1Char('+'))) ++i;
    int digits = 0;
    while (isDigit(field, i)) ++i, ++digits;
    if (i < field.size() && field[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(field, i)) ++i, ++digits;
    }
    // A field with no digit, such as ".", "-" or "e5", reads 0.
    if (digits == 0) return 0.0;
    if (i < field.size() && (field[i] == QLatin1Char('e') || field[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < field.size() && (field[j] == QLatin1Char('-') || field[j] == QLatin1Char('+'))) ++j;
        // An exponent counts only when digits follow it, so "1e" reads as 1.
        if (isDigit(field, j)) {
            while (isDigit(field, j)) ++j;
            i = j;
        }
    }
    {
        // Up to 15 digits and no exponent: mantissa / 10^k is exact in its
        // parts, so the one division rounds correctly (what from_chars gives).
        static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        unsigned long long mantissa = 0;
        int used = 0, decimals = 0;
        bool afterPoint = false, fits = true;
        int k = begin;
        // digits > 0 here, so a character exists at begin.
        const bool negative = field[k] == QLatin1Char('-');
        if (field[k] == QLatin1Char('-') || field[k] == QLatin1Char('+')) ++k;
        for (; k < i && fits; ++k) {
            if (field[k] == QLatin1Char('.')) {
                afterPoint = true;
                continue;
            }
            if (!isDigit(field, k)) {
                // A character that is neither a digit nor a point means an exponent was scanned,
                // so the general parser below is used.
                fits = false;  // an exponent
                break;
            }
            mantissa = mantissa * 10 + (field[k].unicode() - '0');
            // Leading zeros are not counted toward the 15 digits: "0.000123" uses 3 digits and 6
            // decimals.
            if (mantissa) ++used;
            if (afterPoint) ++decimals;
            // Fifteen digits stay below 2^53, so the mantissa is exact as a double. Example:
            // "12.5" gives 125 / 10 = 12.5.
            fits = used <= 15 && decimals <= 15;
        }
        if (fits) {
            const double value = double(mantissa) / powers[decimals];
            return negative ? -value : value;
        }
    }
    char number[400];
    // Longer numbers are cut at 400 characters.
    const int length = qMin(i - begin, int(sizeof number));
    for (int k = 0; k < length; ++k) number[k] = char(field[begin + k].unicode());
    double value = 0.0;
    // from_chars does not accept a leading '+', so it is skipped.
    const int sign = length > 0 && number[0] == '+' ? 1 : 0;
    const auto result = std::from_chars(number + sign, number + length, value);
    // A parse error or an out-of-range result reads as 0.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}

}  // namespace ProjectFormat

ProjectLine ProjectLine::Split(const QString& line)
{
    ProjectLine out;
    out.source = line;
    const int n = line.size();
    int i = 0;
    // Only ' ' separates fields here; a tab is kept as part of a field.
    while (i < n) {
        while (i < n && line[i] == QLatin1Char(' ')) ++i;
        if (i >= n) break;
        if (line[i] == QLatin1Char('"')) {
            // A quote that is never closed makes its field run to the end of the line.
            const int close = line.indexOf(QLatin1Char('"'), i + 1);
            const int end = close < 0 ? n : close;
            // The span excludes both quotes, so "" gives an empty field.
            out.spans.append({i + 1, end - i - 1});
            // The next field starts right after the closing quote even without a blank: "a"b
            // splits into a and b.
            i = close < 0 ? n : close + 1;
        } else {
            int end = i;
            while (end < n && line[end] != QLatin1Char(' ')) ++end;
            out.spans.append({i, end - i});
            i = end;
        }
    }
    return out;
}
