import QtQuick 2.4
import ".."

// Vocal reduction level 0..255.
ControlBox {
    id: control
    ModelRow {
        id: vrRow
        key: "vr"
        onValueChanged: root.emitValueChanged(id, "vr", "value", value)
    }
    Row {
        anchors.centerIn: parent
        spacing: mainLayer.defS3
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS4
            ButtonPlusMinus {
                objectPrefix: "vr_"
                key: "vr"
                buttonWidth: mainLayer.defS21
                buttonHeight: mainLayer.defS17
            }
            ButtonReset {
                objectName: "vr_reset"
                key: "vr"
                code: "vr"
                width: mainLayer.defS21
                height: mainLayer.defS21
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS3
            ButtonSlider {
                objectName: "vr_slider"
                anchors.horizontalCenter: parent.horizontalCenter
                key: "vr"
                stepSize: 1
                height: mainLayer.defS63
            }
            BoxNumber {
                objectName: "vr_box"
                width: mainLayer.defS40
                height: mainLayer.defS20
                key: "vr"
                afterDot: 0
                digitsMax: 3
                boxValue: vrRow.value
                boxValueMin: vrRow.min
                boxValueMax: vrRow.max
                textSize: 0.8
            }
        }
    }
}
