import QtQuick 2.4
import ".."

// Pitch in semitones: plus/minus pair, slider, number box, key display with
// its list, reset and lock.
ControlBox {
    id: control
    objectName: "pitchControl"

    ModelRow {
        id: pitchRow
        key: "pitch"
        onValueChanged: root.emitValueChanged(id, "pitch", "value", value)
    }

    ButtonLock {
        id: lock
        objectName: "pitch_lock"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 2
        width: mainLayer.defS16
        height: mainLayer.defS16
        code: "pitch"
    }

    Row {
        anchors.centerIn: parent
        spacing: mainLayer.defS3
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS4
            ButtonPlusMinus {
                objectPrefix: "pitch_"
                key: "pitch"
                buttonWidth: mainLayer.defS21
                buttonHeight: mainLayer.defS17
            }
            ButtonReset {
                objectName: "pitch_reset"
                key: "pitch"
                code: "pitch"
                width: mainLayer.defS21
                height: mainLayer.defS21
            }
        }
        ButtonSlider {
            objectName: "pitch_slider"
            anchors.verticalCenter: parent.verticalCenter
            key: "pitch"
            stepSize: 0.01
            height: mainLayer.defS75
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS4
            BoxNumber {
                objectName: "pitch_box"
                width: mainLayer.defS47
                height: mainLayer.defS20
                key: "pitch"
                boxValue: pitchRow.value
                boxValueMin: pitchRow.min
                boxValueMax: pitchRow.max
                textSize: 0.8
            }
            Rectangle {
                id: keyDisplay
                objectName: "pitch_keydisplay"
                width: mainLayer.defS47
                height: mainLayer.defS20
                color: "#0b1a14"
                border.color: "#000"
                ItemText {
                    anchors.centerIn: parent
                    text: param.pitch_chord
                    size: 0.8
                    color: "#7cf0b0"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: if (!lock.on && !param.disableQML) chordList.visible = true
                }
            }
        }
    }

    Rectangle {
        id: chordList
        objectName: "pitch_chordlist"
        visible: false
        z: 100
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: mainLayer.defS35
        height: Math.min(mainLayer.defS100 * 3, chordsModel.count * mainLayer.defS14)
        color: "#202020"
        border.color: "#828790"
        ListView {
            id: chordView
            anchors.fill: parent
            clip: true
            model: chordsModel
            delegate: Rectangle {
                objectName: "chord_" + model.code
                width: chordView.width
                height: mainLayer.defS14
                color: itemMouse.containsMouse ? "#5b6066" : "transparent"
                ItemText {
                    anchors.centerIn: parent
                    text: model.code
                    size: 0.7
                }
                MouseArea {
                    id: itemMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        param.pitch_chord = model.code
                        chordList.visible = false
                        root.emitNewValue("pitch", "chord", model.code)
                    }
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            onExited: chordList.visible = false
        }
    }
}
