import QtQuick 2.4
import ".."

// One preset row; a click applies the preset and toggles its selection.
Rectangle {
    id: item
    objectName: "eq_preset_" + name
    height: hidden ? 0 : layerEQ.px(16)  // the list's row height
    visible: !hidden
    color: selected ? "#3f8f5c" : (mouse.containsMouse ? "#4a4a4e" : "transparent")
    ItemText {
        x: layerEQ.px(4)
        anchors.verticalCenter: parent.verticalCenter
        text: name
        size: 0.8
        elide: Text.ElideRight
        width: parent.width - x
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (!param.disableQML) layerEQ.clickPreset(index)
    }
}
