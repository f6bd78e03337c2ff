/*
 * Builds the compact JSON texts exchanged with the equaliser panel, each an object with "action"
 * and "data". Preset records become objects that map each slider label to a left or right dB
 * value, plus a "def" entry of 0. Panel texts for delete and update are parsed back from JSON to
 * recover their name and values. Each public builder chains three steps: EqJsonPreset assembles
 * the data, EqJsonMessage wraps it and EqJsonToString serialises it.
 */
#include "eqjson.h"

#include <QJsonArray>
#include <QJsonDocument>

const QStringList& EqSliderLabels()
{
    // Index 0 is "All" and indices 1..31 are the band centres, matching the slider numbers used by
    // EqSliderLeftValue and EqSliderRightValue.
    static const QStringList labels{"All",  "20",   "25",    "31.5", "40",   "50",   "63",    "80",
                                    "100",  "125",  "160",   "200",  "250",  "315",  "400",   "500",
                                    "630",  "800",  "1K",    "1.25K", "1.6K", "2K",  "2.5K",  "3.15K",
                                    "4K",   "5K",   "6.3K",  "8K",   "10K",  "12.5K", "16K",  "20K"};
    return labels;
}

QJsonObject EqJsonMessage(const QString& action, const QJsonValue& data)
{
    return QJsonObject{{"action", action}, {"data", data}};
}

QString EqJsonToString(const QJsonObject& message)
{
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QJsonObject EqJsonPreset(const QString& name, bool withShow, bool shown, const QJsonObject& valuesL,
                         const QJsonObject& valuesR)
{
    QJsonObject preset{{"name", name}};
    // "show" is written only when withShow is set, so update and set messages carry none.
    if (withShow) preset.insert("show", shown);
    // An empty value object is left out entirely rather than sent as {}.
    if (!valuesL.isEmpty()) preset.insert("valuesL", valuesL);
    if (!valuesR.isEmpty()) preset.insert("valuesR", valuesR);
    return preset;
}

QJsonObject EqJsonPresetOf(const LV_PRESET_DATA& preset, const QStringList& labels)
{
    QJsonObject left{{"def", 0}}, right{{"def", 0}};
    // At most 32 labels are used, and a shorter list writes only the leading sliders. Slider 0
    // reads values 0 and 1; slider 5 reads values 6 and 37.
    for (int k = 0; k < labels.size() && k < 32; ++k) {
        left.insert(labels[k], preset.values[EqSliderLeftValue(k)]);
        right.insert(labels[k], preset.values[EqSliderRightValue(k)]);
    }
    return EqJsonPreset(preset.name, true, preset.shown, left, right);
}

QString EqJsonSliders(const QStringList& labels)
{
    return EqJsonToString(EqJsonMessage("sliders", QJsonArray::fromStringList(labels)));
}

QString EqJsonPresets(const std::vector<LV_PRESET_DATA>& presets, const QStringList& labels)
{
    QJsonArray list;
    for (const LV_PRESET_DATA& p : presets) list.append(EqJsonPresetOf(p, labels));
    return EqJsonToString(EqJsonMessage("presets", list));
}

QString EqJsonAddPreset(const LV_PRESET_DATA& preset, const QStringList& labels)
{
    return EqJsonToString(EqJsonMessage("add", EqJsonPresetOf(preset, labels)));
}

QString EqPanelTextName(const QString& panelText)
{
    // Text that is not a JSON object gives an empty object, and a missing or non-string name then
    // gives an empty string.
    return QJsonDocument::fromJson(panelText.toUtf8()).object().value("name").toString();
}

QString EqJsonDeletePreset(const QString& panelText)
{
    return EqJsonToString(EqJsonMessage("delete", QJsonObject{{"name", EqPanelTextName(panelText)}}));
}

QString EqJsonUpdatePreset(const QString& panelText)
{
    const QJsonObject text = QJsonDocument::fromJson(panelText.toUtf8()).object();
    QJsonObject left{{"def", 0}}, right{{"def", 0}};
    const QJsonObject values = text.value("values").toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        left.insert(it.key(), pair.at(0).toDouble());
        right.insert(it.key(), pair.at(1).toDouble());
    }
    return EqJsonToString(
        EqJsonMessage("update", EqJsonPreset(text.value("name").toString(), false, false, left, right)));
}

QString EqJsonUsePreset(const QString& name)
{
    return EqJsonToString(EqJsonMessage("use_preset", QJsonObject{{"name", name}}));
}

QString EqJsonSet(const QJsonObject& valuesL, const QJsonObject& valuesR)
{
    // The name is empty and there is no "show"; only the rows passed in are sent, with no "def"
    // added.
    return EqJsonToString(EqJsonMessage("set", EqJsonPreset(QString(), false, false, valuesL, valuesR)));
}
