import QtQuick 2.4

// An "on" and an "off" button for a 1/0 row; either toggles the row.
Column {
    id: pair
    property string key
    property string objectPrefix: ""
    property int buttonWidth: 40
    property int buttonHeight: 22
    spacing: 3

    ModelRow {
        id: modelRow
        key: pair.key
    }
    function toggle() {
        modelRow.write(modelRow.value === 1 ? 0 : 1)
    }

    ButtonItem {
        objectName: pair.objectPrefix + "on"
        base: "switch-on"
        isON: modelRow.value === 1
        width: pair.buttonWidth
        height: pair.buttonHeight
        onButtonClicked: pair.toggle()
    }
    ButtonItem {
        objectName: pair.objectPrefix + "off"
        base: "switch-off"
        isON: modelRow.value === 0
        width: pair.buttonWidth
        height: pair.buttonHeight
        onButtonClicked: pair.toggle()
    }
}
