import QtQuick 2.4
import QtQuick.Controls 1.3
import ".."

// Undo, redo, loop and marker buttons and the volume control.
ControlBox {
    id: control
    Row {
        anchors.top: parent.top
        anchors.topMargin: param.controlsTopMargin
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: mainLayer.defS8
        Repeater {
            // The third field: whether the button's work is built yet.
            model: [["undo", "Undo", true], ["redo", "Redo", true], ["loop", "Loop", true], ["marker", "Marker", true]]
            delegate: Column {
                spacing: 2
                ButtonItem {
                    objectName: "button_" + modelData[0]
                    anchors.horizontalCenter: parent.horizontalCenter
                    base: modelData[0]
                    isON: modelData[2]
                    width: mainLayer.defS40
                    height: mainLayer.defS40
                    onButtonClicked: {
                        if (modelData[2])
                            root.emitElementClicked("button_" + modelData[0])
                    }
                }
                ItemText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData[1]
                    size: 0.8
                }
            }
        }
    }

    ModelRow {
        id: volumeRow
        key: "volume"
        onValueChanged: root.emitNewValue("volume", "value", value)
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: mainLayer.defS8
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: mainLayer.defS4
        SwitcherItem {
            id: mute
            objectName: "volume_mute"
            anchors.verticalCenter: parent.verticalCenter
            width: mainLayer.defS20
            height: mainLayer.defS20
            sendSignal: false
            imageOn: root.svg("volume-On-D")
            imageOnPressed: root.svg("volume-On-P")
            imageOnHovered: root.svg("volume-On-H")
            imageOff: root.svg("volume-Off-D")
            onSwitched: {
                if (!on) {
                    param.volume_prev = volumeRow.value
                    volumeSlider.value = 0
                } else {
                    volumeSlider.value = param.volume_prev
                }
            }
        }
        ButtonSlider {
            id: volumeSlider
            objectName: "volume"
            key: "volume"
            orientation: Qt.Horizontal
            anchors.verticalCenter: parent.verticalCenter
            width: mainLayer.defS121
            handleImage: "volume-pointer"
        }
        ItemText {
            anchors.verticalCenter: parent.verticalCenter
            text: Math.round(volumeRow.value) + "%"
            size: 0.8
        }
    }
}
