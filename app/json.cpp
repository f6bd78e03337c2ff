/*
 * A recursive-descent JSON reader and writer over QVariant. JsonParse starts JsonParseValue at
 * index 0; it peeks at the next token with JsonLookAhead and hands off to the object, array,
 * string or number parser, and every parser moves one shared index forward. A success flag passed
 * by reference turns false at the first error, and the parser that finds it returns an empty
 * value. Nesting depth is counted per thread and capped at kJsonMaxDepth. Serializing picks a form
 * from the variant's type, recursing through lists, hashes and maps, and a null QByteArray stands
 * for failure at every level.
 */
#include "json.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>
#include <cmath>

namespace {
// Nesting depth of JsonParseValue calls on this thread; thread_local so parses on different
// threads keep separate counts.
thread_local int g_depth = 0;

struct DepthGuard {
    bool ok;
    // The count is raised even when the limit is passed, so the destructor's decrement always
    // brings it back to where it started.
    DepthGuard() : ok(++g_depth <= kJsonMaxDepth) {}
    ~DepthGuard() { --g_depth; }
};

// Keys and values are paired by index, so both lists must come from the same container. At the
// first value that fails it stops and clears success; the partial text it still returns is dropped
// by JsonSerializeValue.
QByteArray serializeMembers(const QList<QString>& keys, const QList<QVariant>& values, bool& success)
{
    QList<QByteArray> members;
    for (int i = 0; i < keys.size(); ++i) {
        QByteArray value = JsonSerialize(values[i]);
        if (value.isNull()) {
            success = false;
            break;
        }
        members << JsonEscapeString(keys[i]).toUtf8() + ":" + value;
    }
    return "{" + JsonJoin(members, ",") + "}";
}
}  // namespace

// A null string gives an invalid QVariant with success true. Text after the first complete value
// is not looked at, so "1 x" parses as 1.
QVariant JsonParse(const QString& json, bool* success)
{
    bool ok = true;
    QVariant result;
    if (!json.isNull()) {
        int index = 0;
        result = JsonParseValue(json, index, ok);
    }
    if (success) *success = ok;
    return result;
}

void JsonEatWhitespace(const QString& json, int& index)
{
    const int n = json.size();
    while (index < n) {
        const QChar c = json[index];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++index;
    }
}

// Works on a copy of index, so a token can be peeked without being consumed.
int JsonLookAhead(const QString& json, int index)
{
    int saved = index;
    return JsonNextToken(json, saved);
}

// Punctuation and the first character of a string or number advance one character. Literals match
// by prefix, so "trueish" yields true and leaves "ish". Characters at 256 or above can only end as
// JsonTokenNone.
int JsonNextToken(const QString& json, int& index)
{
    JsonEatWhitespace(json, index);
    const int n = json.size();
    if (index >= n) return JsonTokenNone;
    const ushort c = json[index].unicode();
    if (c < 256) {
        int kind = JsonTokenNone;
        switch (c) {
        case '{': kind = JsonTokenCurlyOpen; break;
        case '}': kind = JsonTokenCurlyClose; break;
        case '[': kind = JsonTokenSquaredOpen; break;
        case ']': kind = JsonTokenSquaredClose; break;
        case ':': kind = JsonTokenColon; break;
        case ',': kind = JsonTokenComma; break;
        case '"': kind = JsonTokenString; break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) kind = JsonTokenNumber;
        }
        if (kind != JsonTokenNone) {
            ++index;
            return kind;
        }
    }
    const int remaining = n - index;
    if (remaining >= 4 && json.midRef(index, 4) == QLatin1String("true")) {
        index += 4;
        return JsonTokenTrue;
    }
    if (remaining >= 5 && json.midRef(index, 5) == QLatin1String("false")) {
        index += 5;
        return JsonTokenFalse;
    }
    if (remaining >= 4 && json.midRef(index, 4) == QLatin1String("null")) {
        index += 4;
        return JsonTokenNull;
    }
    return JsonTokenNone;
}

QVariant JsonParseValue(const QString& json, int& index, bool& success)
{
    // Declared first so the depth is released only after the nested parse has returned.
    DepthGuard guard;
    if (!guard.ok) {
        success = false;
        return QVariant();
    }
    switch (JsonLookAhead(json, index)) {
    case JsonTokenCurlyOpen: return JsonParseObject(json, index, success);
    case JsonTokenSquaredOpen: return JsonParseArray(json, index, success);
    case JsonTokenString: return JsonParseString(json, index, success);
    case JsonTokenNumber: return JsonParseNumber(json, index);
    // Consumes the literal that was only peeked at.
    case JsonTokenTrue: JsonNextToken(json, index); return QVariant(true);
    case JsonTokenFalse: JsonNextToken(json, index); return QVariant(false);
    case JsonTokenNull: JsonNextToken(json, index); return QVariant();
    default: success = false; return QVariant();
    }
}

QVariant JsonParseObject(const QString& json, int& index, bool& success)
{
    QVariantMap map;
    JsonNextToken(json, index);  // "{"
    // Commas are skipped wherever they appear, so extra commas are accepted, and so are members
    // with no comma between them.
    while (true) {
        const int token = JsonLookAhead(json, index);
        if (token == JsonTokenNone) {
            success = false;
            return QVariantMap();
        }
        if (token == JsonTokenComma) {
            JsonNextToken(json, index);
            continue;
        }
        if (token == JsonTokenCurlyClose) {
            JsonNextToken(json, index);
            return map;
        }
        const QString key = JsonParseString(json, index, success).toString();
        if (!success) return QVariantMap();
        if (JsonNextToken(json, index) != JsonTokenColon) {
            success = false;
            return QVariantMap();
        }
        const QVariant value = JsonParseValue(json, index, success);
        if (!success) return QVariantMap();
        // A repeated key keeps its last value. QVariantMap orders keys by name, not by input
        // order.
        map[key] = value;
    }
}

QVariant JsonParseArray(const QString& json, int& index, bool& success)
{
    QVariantList list;
    JsonNextToken(json, index);  // "["
    // Commas are handled as in objects: skipped wherever they appear.
    while (true) {
        const int token = JsonLookAhead(json, index);
        if (token == JsonTokenNone) {
            success = false;
            return QVariantList();
        }
        if (token == JsonTokenComma) {
            JsonNextToken(json, index);
            continue;
        }
        if (token == JsonTokenSquaredClose) {
            JsonNextToken(json, index);
            return list;
        }
        const QVariant value = JsonParseValue(json, index, success);
        if (!success) return QVariantList();
        list.append(value);
    }
}

QVariant JsonParseString(const QString& json, int& index, bool& success)
{
    QString s;
    JsonEatWhitespace(json, index);
    // The opening quote is not checked; callers reach here only after a string token was peeked.
    ++index;  // the opening quote
    const int n = json.size();
    while (true) {
        if (index >= n) {
            success = false;
            return QVariant();
        }
        const QChar c = json[index++];
        if (c == '"') return QVariant(s);
        if (c != '\\') {
            s.append(c);
            continue;
        }
        if (index >= n) {
            success = false;
            return QVariant();
        }
        const QChar e = json[index++];
        switch (e.unicode()) {
        case '"': s.append('"'); break;
        case '\\': s.append('\\'); break;
        case '/': s.append('/'); break;
        case 'b': s.append(QChar(0x08)); break;
        case 'f': s.append(QChar(0x0c)); break;
        case 'n': s.append(QChar(0x0a)); break;
        case 'r': s.append(QChar(0x0d)); break;
        case 't': s.append(QChar(0x09)); break;
        case 'u': {
            if (n - index < 4) {
                success = false;
                return QVariant();
            }
            bool ok = false;
            const int code = json.mid(index, 4).toInt(&ok, 16);
            s.append(QChar(ushort(ok ? code : 0)));
            index += 4;
            break;
        }
        // Both the backslash and the letter are lost, so "\x" contributes nothing.
        default: break;  // unknown escape: dropped
        }
    }
}

// Returns the index of the last number character, or index - 1 when there is none. From index 0 of
// "12.5e3," the scan stops at the comma (6) and returns 5.
int JsonNumberEnd(const QString& json, int index)
{
    static const QString kNumberChars = QStringLiteral("0123456789+-.eE");
    int last = index;
    for (; last < json.size(); ++last) {
        if (!kNumberChars.contains(json[last])) break;
    }
    return last - 1;
}

QVariant JsonParseNumber(const QString& json, int& index)
{
    JsonEatWhitespace(json, index);
    const int last = JsonNumberEnd(json, index);
    const QString run = json.mid(index, last - index + 1);
    index = last + 1;
    bool ok = false;
    if (run.contains('.')) return QVariant(run.toDouble());
    if (run.startsWith('-')) {
        const int i = run.toInt(&ok);
        if (ok) return QVariant(i);
        const qlonglong ll = run.toLongLong(&ok);
        if (ok) return QVariant(ll);
        return QVariant(run);
    }
    const uint u = run.toUInt(&ok);
    if (ok) return QVariant(u);
    const qulonglong ull = run.toULongLong(&ok);
    if (ok) return QVariant(ull);
    return QVariant(run);
}

QByteArray JsonJoin(const QList<QByteArray>& pieces, const QByteArray& separator)
{
    QByteArray out;
    for (int i = 0; i < pieces.size(); ++i) {
        if (i) out += separator;
        out += pieces[i];
    }
    return out;
}

QString JsonEscapeString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    // The result includes its surrounding quotes. Non-ASCII characters pass through unchanged and
    // become UTF-8 when callers call toUtf8.
    out += '"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case 0x08: out += QLatin1String("\\b"); break;
        case 0x0c: out += QLatin1String("\\f"); break;
        case 0x0a: out += QLatin1String("\\n"); break;
        case 0x0d: out += QLatin1String("\\r"); break;
        case 0x09: out += QLatin1String("\\t"); break;
        default:
            // Other control characters would make the text invalid JSON.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray JsonSerialize(const QVariant& data)
{
    bool success = true;
    return JsonSerializeValue(data, success);
}

QByteArray JsonSerializeValue(const QVariant& data, bool& success)
{
    success = true;
    QByteArray str;
    // Order matters. Bool comes before the integer branch so it prints true/false, not 1/0.
    // ULongLong comes before it so values above the qlonglong range keep their digits. Date types
    // are kept out of it so they reach their text branches, and QTime goes on to the QString
    // branch.
    const int type = data.userType();
    if (!data.isValid()) {
        str = "null";
    } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QList<QByteArray> values;
        for (const QVariant& v : data.toList()) {
            QByteArray serialized = JsonSerialize(v);
            if (serialized.isNull()) {
                success = false;
                break;
            }
            values << serialized;
        }
        str = "[" + JsonJoin(values, ",") + "]";
    } else if (type == QMetaType::QVariantHash) {
        const QVariantHash hash = data.toHash();
        str = serializeMembers(hash.keys(), hash.values(), success);
    } else if (type == QMetaType::QVariantMap) {
        const QVariantMap map = data.toMap();
        str = serializeMembers(map.keys(), map.values(), success);
    } else if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        str = JsonEscapeString(data.toString()).toUtf8();
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        bool ok = false;
        const double value = data.toDouble(&ok);
        if (!ok) {
            success = false;
        } else if (!std::isfinite(value)) {
            str = "null";  // JSON has no NaN or infinity
        } else {
            // With six significant digits, 3.14159265 gives "3.14159" and 1234567.0 gives
            // "1.23457e+06". 2.0 gives "2", which then becomes "2.0" so it reads back as a double.
            str = QByteArray::number(value, 'g', 6);
            if (!str.contains('.') && !str.contains('e')) str += ".0";
        }
    } else if (type == QMetaType::Bool) {
        str = data.toBool() ? "true" : "false";
    } else if (type == QMetaType::ULongLong) {
        str = QByteArray::number(data.toULongLong());
    } else if (data.canConvert<qlonglong>() && type != QMetaType::QDateTime &&
               type != QMetaType::QDate && type != QMetaType::QTime) {
        str = QByteArray::number(data.toLongLong());
    } else if (type == QMetaType::QDateTime) {
        str = JsonEscapeString(data.toDateTime().toString(Qt::TextDate)).toUtf8();
    } else if (type == QMetaType::QDate) {
        str = JsonEscapeString(data.toDate().toString(Qt::TextDate)).toUtf8();
    } else if (data.canConvert<QString>()) {
        str = JsonEscapeString(data.toString()).toUtf8();
    } else {
        success = false;
    }
    // On failure the result is null, which the list and member loops test with isNull.
    return success ? str : QByteArray();
}

QString JsonSerializeToString(const QVariant& data)
{
    const QByteArray bytes = JsonSerialize(data);
    // An empty result means failure, because every successful output has at least one character
    // ("0" at the shortest).
    return bytes.isNull() ? QString("") : QString::fromUtf8(bytes);
}
