import QtQuick 2.4
import ".."

// On/off pair for the "fp" or "loop" row; every change of the row sends
// "switcher_" + key + "_on" or "_off".
ControlBox {
    id: control
    property string key
    property string title

    ModelRow {
        id: switchRow
        key: control.key
        onValueChanged: root.emitElementClicked("switcher_" + control.key + (value === 1 ? "_on" : "_off"))
    }
    Column {
        anchors.centerIn: parent
        spacing: mainLayer.defS6
        ButtonOnOff {
            objectPrefix: control.key + "_"
            key: control.key
            buttonWidth: mainLayer.defS40
            buttonHeight: mainLayer.defS22
        }
    }
}
