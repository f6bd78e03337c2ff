import QtQuick 2.4

// One image button showing base + "on" or base + "off" after its row; a
// click writes the inverted value.
ButtonItem {
    id: switcher
    property string key
    property string imageBase: "switch-"
    ModelRow {
        id: modelRow
        key: switcher.key
    }
    base: imageBase + (modelRow.value === 1 ? "on" : "off")
    onButtonClicked: modelRow.write(modelRow.value === 1 ? 0 : 1)
}
