import QtQuick 2.4
import ".."

// A label, one button per preset ("TP-L-preset", "TP-C-preset", "TP-R-preset")
// and a reset button for the row "key".
Row {
    id: presets
    property string label
    property var model
    property string key
    property string objectPrefix
    signal picked(real value)
    spacing: 2

    ItemText {
        anchors.verticalCenter: parent.verticalCenter
        text: presets.label
        color: "black"
        font.bold: true
    }
    Repeater {
        model: presets.model
        delegate: ButtonItem {
            objectName: presets.objectPrefix + index
            anchors.verticalCenter: parent.verticalCenter
            base: "TP-" + model.img + "-preset"
            width: mainLayer.defS40
            height: mainLayer.defS24
            text: model.value
            textSize: 0.8
            onButtonClicked: presets.picked(model.value)
        }
    }
    ButtonReset {
        objectName: presets.objectPrefix + "reset"
        anchors.verticalCenter: parent.verticalCenter
        width: mainLayer.defS24
        height: mainLayer.defS24
        key: presets.key
        code: presets.key
    }
}
