// Small JSON reader and writer on Qt's variant types, used for the texts
// exchanged with the control panel. The writer's output is compact (no white
// space) and writes integral doubles with ".0".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

enum JsonToken {
    JsonTokenNone = 0,
    JsonTokenCurlyOpen = 1,
    JsonTokenCurlyClose = 2,
    JsonTokenSquaredOpen = 3,
    JsonTokenSquaredClose = 4,
    JsonTokenColon = 5,
    JsonTokenComma = 6,
    JsonTokenString = 7,
    JsonTokenNumber = 8,
    JsonTokenTrue = 9,
    JsonTokenFalse = 10,
    JsonTokenNull = 11
};

// Reader. A null string gives an invalid variant with success true; anything
// else is parsed as one value from its start (text after it is ignored).
QVariant JsonParse(const QString& json, bool* success = nullptr);
QVariant JsonParseValue(const QString& json, int& index, bool& success);
QVariant JsonParseObject(const QString& json, int& index, bool& success);
QVariant JsonParseArray(const QString& json, int& index, bool& success);
QVariant JsonParseString(const QString& json, int& index, bool& success);
QVariant JsonParseNumber(const QString& json, int& index);
int JsonNextToken(const QString& json, int& index);
int JsonLookAhead(const QString& json, int index);
void JsonEatWhitespace(const QString& json, int& index);
int JsonNumberEnd(const QString& json, int index);

// Nesting deeper than this is refused (success false) instead of exhausting the stack.
constexpr int kJsonMaxDepth = 256;

// Writer. A null QByteArray when some value cannot be written.
QByteArray JsonSerialize(const QVariant& data);
QByteArray JsonSerializeValue(const QVariant& data, bool& success);
QString JsonSerializeToString(const QVariant& data);
QString JsonEscapeString(const QString& text);
QByteArray JsonJoin(const QList<QByteArray>& pieces, const QByteArray& separator);
