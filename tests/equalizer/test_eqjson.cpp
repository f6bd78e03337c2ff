// The panel messages as texts.
#include "eqjson.h"

#include <gtest/gtest.h>

// The texts are compared exactly, so key order and number formatting are part of what is tested.
// "update" splits each two-element array into valuesL (first element) and valuesR (second) and
// adds "def":0. An unparsable "delete" argument yields an empty name.
TEST(EqJson, MessagesAreCompactWithTheirActions)
{
    struct {
        QString text;
        QString expected;
    } cases[] = {
        {EqJsonSliders({"All", "20"}), R"({"action":"sliders","data":["All","20"]})"},
        {EqJsonUsePreset("Rock Bass +"), R"({"action":"use_preset","data":{"name":"Rock Bass +"}})"},
        {EqJsonUsePreset(""), R"({"action":"use_preset","data":{"name":""}})"},
        {EqJsonDeletePreset(R"({"name":"Mine"})"), R"({"action":"delete","data":{"name":"Mine"}})"},
        {EqJsonDeletePreset("not json"), R"({"action":"delete","data":{"name":""}})"},
        {EqJsonUpdatePreset(R"({"values":{"All":[1,2],"1K":[-3,4]},"name":"Mine"})"),
         R"({"action":"update","data":{"name":"Mine","valuesL":{"1K":-3,"All":1,"def":0},"valuesR":{"1K":4,"All":2,"def":0}}})"},
        {EqJsonSet({{"63", 2}}, {{"63", -1.5}}),
         R"({"action":"set","data":{"name":"","valuesL":{"63":2},"valuesR":{"63":-1.5}}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text.toStdString(), c.expected.toStdString());
}

// values holds the left volume at 0 and the right volume at 1. Left band b is at b + 2 and right
// band b at b + 33, so band 17 sits at 19 and at 50.
TEST(EqJson, PresetObjectsCarryAllLabelsAndDef)
{
    LV_PRESET_DATA p;
    p.name = "Mine";
    p.shown = true;
    p.values[0] = -3;   // left volume -> L "All"
    p.values[1] = 2;    // right volume -> R "All"
    p.values[19] = 6;   // left band 17 (1 kHz) -> L "1K"
    p.values[50] = -7;  // right band 17 -> R "1K"
    const QJsonObject o = EqJsonPresetOf(p, EqSliderLabels());
    EXPECT_TRUE(o.value("show").toBool());
    const QJsonObject l = o.value("valuesL").toObject(), r = o.value("valuesR").toObject();
    // The 32 slider labels plus "def".
    EXPECT_EQ(l.size(), 33);
    EXPECT_EQ(l.value("All").toDouble(), -3);
    EXPECT_EQ(r.value("All").toDouble(), 2);
    EXPECT_EQ(l.value("1K").toDouble(), 6);
    EXPECT_EQ(r.value("1K").toDouble(), -7);
    EXPECT_EQ(l.value("def").toInt(), 0);
    EXPECT_EQ(EqSliderLabels().size(), 32);
}
