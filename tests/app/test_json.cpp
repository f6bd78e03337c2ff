/*
 * Tests JsonParse against QVariant results and JsonSerialize/JsonSerializeToString against exact
 * bytes. Parsing checks which variant type each number gets, how the ok flag reports broken input,
 * and that deep nesting is refused. Writing checks the compact text for each kind of value and
 * that a value with no JSON form yields an empty result. A round trip ties the two together for
 * paths with spaces, non-ASCII characters and tabs.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QPoint>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <limits>

#include "json.h"

TEST(JsonReader, ParsesValuesIntoVariantTypes)
{
    bool ok = false;
    QVariantMap map = JsonParse(" {\"x\":1, \"y\":2.5, \"n\":null, \"t\":true, \"s\":\"a\\u00e9\\n\"} trailing", &ok).toMap();
    ASSERT_TRUE(ok);
    // A small non-negative integer is stored as UInt, not Int.
    EXPECT_EQ(map["x"].userType(), int(QMetaType::UInt));
    EXPECT_EQ(map["x"].toUInt(), 1u);
    EXPECT_EQ(map["y"].toDouble(), 2.5);
    EXPECT_TRUE(map.contains("n"));
    EXPECT_FALSE(map["n"].isValid());
    EXPECT_EQ(map["t"], QVariant(true));
    EXPECT_EQ(map["s"].toString(), QString::fromUtf8("a\xc3\xa9\n"));

    struct NumberCase {
        const char* text;
        int type;
        QVariant value;
    };
    // The type follows the value. A negative value that fits int gives Int. 4000000000 exceeds
    // 2147483647 but fits 32 unsigned bits, so it gives UInt. -4000000000 gives LongLong, and
    // 2^64-1 gives ULongLong. Exponent notation and malformed numbers come back as their own text
    // in a QString with ok still true, and a decimal point gives Double.
    const NumberCase numbers[] = {
        {"-3", QMetaType::Int, QVariant(-3)},
        {"4000000000", QMetaType::UInt, QVariant(4000000000u)},
        {"-4000000000", QMetaType::LongLong, QVariant(qlonglong(-4000000000LL))},
        {"18446744073709551615", QMetaType::ULongLong, QVariant(qulonglong(18446744073709551615ULL))},
        {"1e5", QMetaType::QString, QVariant(QString("1e5"))},
        {"1-2", QMetaType::QString, QVariant(QString("1-2"))},
        {"0.25", QMetaType::Double, QVariant(0.25)},
    };
    for (const NumberCase& c : numbers) {
        const QVariant v = JsonParse(QString::fromLatin1(c.text), &ok);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(v.userType(), c.type) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(JsonReader, ReportsBrokenInput)
{
    struct Case {
        QString text;
        bool ok;
    };
    const Case cases[] = {
        {QString(), true},                 // null string: nothing, but fine
        {QString(""), false},              // empty string
        {"{\"a\" 1}", false},              // member without its colon
        {"\"\\u00e\"", false},             // escape cut short by the end of the text
        {"[1,2", false},                   // unterminated array
        {"{\"a\":1", false},
        {"\"abc", false},
        {"@", false},
        {"[1 2,,3]", true},                // commas are optional separators
    };
    for (const Case& c : cases) {
        // ok starts opposite to the expected value, so a JsonParse that never wrote ok would fail
        // the check.
        bool ok = !c.ok;
        JsonParse(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text.toStdString();
    }
    bool ok = true;
    // A map that fails to parse comes back empty, not partly filled.
    EXPECT_EQ(JsonParse("{\"a\" 1}", &ok).toMap().size(), 0);
}

TEST(JsonReader, SurvivesHostileInput)
{
    // Deep nesting is refused instead of exhausting the stack.
    bool ok = true;
    // 200000 opening brackets must fail with ok false rather than recursing once per level, while
    // 100 levels stays within the limit.
    JsonParse(QString(200000, '['), &ok);
    EXPECT_FALSE(ok);
    ok = false;
    QString nested = QString(100, '[') + QString(100, ']');
    JsonParse(nested, &ok);
    EXPECT_TRUE(ok);
    // A long string with control characters inside.
    QString longText = "\"" + QString(1 << 20, 'a') + QChar(1) + "\"";
    const QVariant v = JsonParse(longText, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v.toString().size(), (1 << 20) + 1);
}

TEST(JsonWriter, WritesCompactText)
{
    QVariantMap map;
    map["a"] = 1.0;
    map["b"] = QVariantList{1, "x"};
    // A double always gets a fraction or an exponent ("1.0") while an int does not; members follow
    // QVariantMap's sorted key order.
    EXPECT_EQ(JsonSerialize(map), QByteArray("{\"a\":1.0,\"b\":[1,\"x\"]}"));

    struct Case {
        QVariant value;
        QByteArray text;
    };
    // Doubles use six significant digits and get ".0" when the text would look like an integer:
    // 1234567.0 gives "1.23457e+06", 100000.0 gives "100000.0", and 1000000.0 gives "1e+06". NaN
    // and infinity become null. Quote, backslash and control characters are escaped, while
    // non-ASCII text and '/' are written as they are.
    const Case cases[] = {
        {QVariant(3.0), "3.0"},
        {QVariant(0.5), "0.5"},
        {QVariant(1234567.0), "1.23457e+06"},
        {QVariant(100000.0), "100000.0"},
        {QVariant(1000000.0), "1e+06"},
        {QVariant(true), "true"},
        {QVariant(), "null"},
        {QVariant(qulonglong(18446744073709551615ULL)), "18446744073709551615"},
        {QVariant(-7), "-7"},
        {QVariant(QString("line\n\"q\"\\")), "\"line\\n\\\"q\\\"\\\\\""},
        {QVariant(QString(QChar(1))), "\"\\u0001\""},
        {QVariant(QString::fromUtf8("\xc3\xa9/")), "\"\xc3\xa9/\""},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), "null"},
        {QVariant(std::numeric_limits<double>::infinity()), "null"},
        {QVariant(QStringList{"a", "b"}), "[\"a\",\"b\"]"},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonSerialize(c.value), c.text) << c.text.toStdString();
}

TEST(JsonWriter, RoundTripsAndRefusesUnwritableValues)
{
    QVariantMap map;
    map["files"] = QVariantList{QString::fromUtf8("/tmp/j\xc3\xb6s\xc3\xa9/a b.mp3"), QString("tab\there")};
    map["rect"] = QVariantMap{{"x", 1.5}, {"w", 300}};
    bool ok = false;
    const QVariant back = JsonParse(JsonSerializeToString(map), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.toMap()["files"].toList(), map["files"].toList());
    EXPECT_EQ(back.toMap()["rect"].toMap()["x"].toDouble(), 1.5);

    // A QPoint has no JSON form, so the whole list gives a null QByteArray even though 1 is
    // writable, and the string form gives an empty string. A QDate is written as a quoted date
    // string.
    EXPECT_TRUE(JsonSerialize(QVariantList{1, QVariant(QPoint(1, 2))}).isNull());
    EXPECT_EQ(JsonSerializeToString(QVariantList{QVariant(QPoint(1, 2))}), QString(""));
    EXPECT_EQ(JsonSerialize(QVariant(QDate(2026, 12, 12))), QByteArray("\"Sat Dec 12 2026\""));
}
