import QtQuick 2.4
import "../Logic.js" as Logic
import ".."

// Tempo in percent or BPM: plus/minus pair, slider, number box, reset and
// the first four tempo presets.
ControlBox {
    id: control
    objectName: "tempoControl"

    ModelRow {
        id: tempoRow
        key: "tempo"
        onValueChanged: root.emitValueChanged(id, "tempo", "value", value)
    }
    ModelRow { id: bpmRow; key: "bpm" }

    readonly property bool percentMode: param.tempo_calculatePRC
    // The song's own BPM, and the BPM range that keeps the tempo within 10..400 %.
    readonly property real baseBpm: tempoRow.value > 0 ? bpmRow.value * 100 / tempoRow.value : 0
    readonly property real bpmLowest: baseBpm > 0 ? Math.max(bpmRow.min, Math.ceil(baseBpm * tempoRow.min) / 100) : bpmRow.min
    readonly property real bpmHighest: baseBpm > 0 ? Math.min(bpmRow.max, Math.floor(baseBpm * tempoRow.max) / 100) : bpmRow.max

    ListModel {
        id: barPresets
        ListElement { value: 90; img: "T" }
        ListElement { value: 75; img: "C" }
        ListElement { value: 50; img: "C" }
        ListElement { value: 30; img: "B" }
    }
    Connections {
        target: param
        function onTempo_presetChanged() {
            Logic.fillPresetsModel(param.tempo_preset, barPresets, ["T", "B"], 4)
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: mainLayer.defS3
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS4
            ButtonPlusMinus {
                objectPrefix: "tempo_"
                key: control.percentMode ? "tempo" : "bpm"
                lowest: control.percentMode ? NaN : control.bpmLowest
                highest: control.percentMode ? NaN : control.bpmHighest
                buttonWidth: mainLayer.defS21
                buttonHeight: mainLayer.defS17
            }
            ButtonReset {
                objectName: "tempo_reset"
                key: "tempo"
                code: "tempo"
                width: mainLayer.defS21
                height: mainLayer.defS21
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: mainLayer.defS3
            ButtonSlider {
                objectName: "tempo_slider"
                anchors.horizontalCenter: parent.horizontalCenter
                key: "tempo"
                stepSize: 0.01
                // A notch moves the tempo as the plus and minus buttons do.
                wheelStep: 1
                height: mainLayer.defS63
            }
            BoxNumber {
                objectName: "tempo_box"
                width: mainLayer.defS60
                height: mainLayer.defS20
                key: control.percentMode ? "tempo" : "bpm"
                boxValue: control.percentMode ? tempoRow.value : bpmRow.value
                valueUnknown: !control.percentMode && !param.bpm_known
                boxValueMin: control.percentMode ? tempoRow.min : control.bpmLowest
                boxValueMax: control.percentMode ? tempoRow.max : control.bpmHighest
                textSize: 0.8
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Repeater {
                model: barPresets
                delegate: ButtonItem {
                    objectName: "tempo_barpreset_" + index
                    base: model.img + "-Deselected"
                    width: mainLayer.defS30
                    height: mainLayer.defS20
                    text: model.value
                    textSize: 0.7
                    onButtonClicked: tempoRow.write(model.value)
                }
            }
        }
    }
}
