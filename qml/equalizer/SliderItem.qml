import QtQuick 2.4
import ".."

// One vertical slider from -60 to 30 dB in steps of 1, its label below and a
// tool tip with the value for a second after each change. Left drag moves it;
// Ctrl and a press on the handle gathers it for the arrow keys; a right click
// switches placement by pointer height on or off for the row.
Item {
    id: slider
    property int column: 0
    property string row: "L"
    property string label: ""
    property int value: 0
    property int valueBeforePress: 0
    readonly property bool disabled: param.equalizer_bypass
    readonly property real labelHeight: layerEQ.px(14)
    readonly property real trackHeight: height - labelHeight - layerEQ.px(2)
    readonly property real handleHeight: layerEQ.px(8)

    function valueAt(y) {
        var v = Math.max(0, y) * 90 / Math.max(1, trackHeight)
        return Math.trunc(v <= 30 ? Math.max(0, 30 - v) : Math.max(-60, -(v - 30)))
    }

    onValueChanged: { tip.visible = true; tipTimer.restart() }

    Image {
        x: (parent.width - width) / 2
        width: layerEQ.px(4)
        height: slider.trackHeight
        source: root.svg(slider.disabled ? "svg_EQ/groove-X" : "svg_EQ/groove")
        sourceSize.width: Math.max(1, width)
        sourceSize.height: Math.max(1, height)
    }
    Image {
        id: handle
        objectName: "handle"
        width: Math.min(layerEQ.px(14), slider.width - 2)
        height: slider.handleHeight
        x: (slider.width - width) / 2
        y: (30 - slider.value) / 90 * (slider.trackHeight - height)
        sourceSize.width: Math.max(1, width)
        sourceSize.height: Math.max(1, height)
        source: root.svg("svg_EQ/handle-" + (slider.disabled ? "X" : layerEQ.isGathered(slider.column, slider.row) ? "A"
                                             : mouse.containsMouse ? "H" : "D"))
    }
    ItemText {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        text: slider.label
        color: "#1a1a1b"
        size: 0.6
    }
    Rectangle {
        id: tip
        visible: false
        z: 2
        color: "#ffffe1"
        border.color: "#6a6a6a"
        width: tipText.width + layerEQ.px(6)
        height: tipText.height + layerEQ.px(2)
        x: (slider.width - width) / 2
        y: Math.max(0, handle.y - height - layerEQ.px(2))
        ItemText { id: tipText; anchors.centerIn: parent; text: slider.value; color: "black"; size: 0.7 }
        Timer { id: tipTimer; interval: 1000; onTriggered: tip.visible = false }
    }
    MouseArea {
        id: mouse
        objectName: "mouse"
        width: slider.width
        height: slider.trackHeight
        hoverEnabled: true
        enabled: !slider.disabled
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: {
            slider.valueBeforePress = slider.value
            if (mouse.button === Qt.RightButton) {
                layerEQ.placing = layerEQ.placing === slider.row ? "" : slider.row
                if (layerEQ.placing !== "") layerEQ.setValue(slider.column, slider.row, slider.valueAt(mouse.y))
                return
            }
            if (mouse.modifiers & Qt.ControlModifier) {
                if (mouse.y >= handle.y && mouse.y <= handle.y + handle.height) {
                    layerEQ.setValue(slider.column, slider.row, slider.valueBeforePress)
                    layerEQ.gather(slider.column, slider.row)
                }
                return
            }
            layerEQ.setValue(slider.column, slider.row, slider.valueAt(mouse.y - handle.height / 2))
        }
        onPositionChanged: {
            if (pressed && (mouse.buttons & Qt.LeftButton) && !(mouse.modifiers & Qt.ControlModifier))
                layerEQ.setValue(slider.column, slider.row, slider.valueAt(mouse.y - handle.height / 2))
        }
        onEntered: {
            if (layerEQ.placing === slider.row)
                layerEQ.setValue(slider.column, slider.row, slider.valueAt(mouseY))
        }
    }
}
