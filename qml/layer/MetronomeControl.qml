import QtQuick 2.4
import QtQuick.Controls 1.3
import ".."

// Metronome volume, and its BPM: locked to the song's BPM or its own interval.
ControlBox {
    id: control
    objectName: "metronomeControl"

    ModelRow {
        id: volumeRow
        key: "metronome"
        onValueChanged: root.emitValueChanged(id, "metronome", "value", value)
    }
    ModelRow {
        id: intervalRow
        key: "metronome_interval"
        onValueChanged: root.emitValueChanged(id, "metronome", "interval", value)
    }
    ModelRow {
        id: bpmRow
        key: "bpm"
        onValueChanged: root.emitValueChanged(id, "bpm", "value", value)
    }
    readonly property bool locked: lock.on

    ButtonLock {
        id: lock
        objectName: "metronome_lock"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 2
        width: mainLayer.defS16
        height: mainLayer.defS16
        code: "metronome"
        on: true
        onOnChanged: {
            if (!on && intervalRow.value !== bpmRow.value)
                intervalRow.write(bpmRow.value)
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: mainLayer.defS3
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS3
            Image {
                objectName: "metronome_speaker"
                anchors.horizontalCenter: parent.horizontalCenter
                width: mainLayer.defS16
                height: mainLayer.defS16
                sourceSize.width: width
                sourceSize.height: height
                source: root.svg(volumeSlider.value > 0 ? "metronome_volume-on" : "metronome_volume-off")
            }
            ButtonSlider {
                id: volumeSlider
                objectName: "metronome_slider"
                anchors.horizontalCenter: parent.horizontalCenter
                key: "metronome"
                height: mainLayer.defS60
                onValueChanged: {
                    if (!pressed)
                        return
                    root.emitNewValue("metronome", "value", Math.round(value))
                    tip.show(Math.round(value) + " %")
                }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS3
            ButtonPlusMinus {
                anchors.horizontalCenter: parent.horizontalCenter
                objectPrefix: "metronome_"
                key: "metronome_interval"
                doAction: !control.locked
                buttonWidth: mainLayer.defS21
                buttonHeight: mainLayer.defS17
            }
            BoxNumber {
                objectName: "metronome_box"
                width: mainLayer.defS47
                height: mainLayer.defS20
                key: "metronome_interval"
                digitsMax: 6
                afterDot: 2
                isEnabled: !control.locked
                boxValue: control.locked ? bpmRow.value : intervalRow.value
                boxValueMin: intervalRow.min
                boxValueMax: intervalRow.max
                textSize: 0.8
            }
        }
    }

    Rectangle {
        id: tip
        objectName: "metronome_tip"
        visible: false
        z: 100
        anchors.bottom: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: tipText.implicitWidth + 8
        height: tipText.implicitHeight + 4
        color: "#fbf7aa"
        border.color: "#f9e98e"
        function show(text) {
            tipText.text = text
            visible = true
            tipTimer.restart()
        }
        ItemText {
            id: tipText
            anchors.centerIn: parent
            color: "#af7b4c"
            size: 0.8
        }
        Timer {
            id: tipTimer
            interval: 2000
            onTriggered: tip.visible = false
        }
    }
}
