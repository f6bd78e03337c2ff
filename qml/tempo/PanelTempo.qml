import QtQuick 2.4
import "../Logic.js" as Logic
import "../layer"
import ".."

// Tempo panel: step buttons, the percent and BPM displays that choose the
// mode, a slider, presets and reset.
RibbonPanel {
    id: panel
    objectName: "panel_tempo"
    background: "TP-bg"
    baseWidth: 330
    margins: mainLayer.defS20

    ModelRow { id: tempoRow; key: "tempo" }
    ModelRow { id: bpmRow; key: "bpm" }
    ModelPresets { id: presetsModel }
    readonly property bool percentMode: param.tempo_calculatePRC
    readonly property real baseBpm: tempoRow.value > 0 ? bpmRow.value * 100 / tempoRow.value : 0

    Connections {
        target: param
        function onTempo_presetChanged() {
            Logic.fillPresetsModel(param.tempo_preset, presetsModel, ["L", "R"], 5)
        }
        function onTempo_calculatePRCChanged() {
            ribbon.setTabSuffix("tempo", param.tempo_calculatePRC ? "(%)" : "(BPM)")
            root.emitNewValue("tempo", "calculatePRC", param.tempo_calculatePRC)
        }
    }

    Row {
        anchors.fill: parent
        spacing: mainLayer.defS8
        Column {
            spacing: 2
            Repeater {
                model: [["TP-plusB", 1.0, true], ["TP-plusS", 0.01, true], ["TP-minusS", 0.01, false],
                        ["TP-minusB", 1.0, false]]
                delegate: ButtonPlus {
                    objectName: "tempo_step_" + modelData[0]
                    base: modelData[0]
                    key: panel.percentMode ? "tempo" : "bpm"
                    step: modelData[1]
                    isPlus: modelData[2]
                    checkRange: false
                    lowest: panel.percentMode || panel.baseBpm <= 0 ? NaN
                                                                  : Math.ceil(panel.baseBpm * tempoRow.min) / 100
                    highest: panel.percentMode || panel.baseBpm <= 0
                             ? NaN : Math.min(bpmRow.max, Math.floor(panel.baseBpm * tempoRow.max) / 100)
                    width: mainLayer.defS36
                    height: modelData[1] === 1.0 ? mainLayer.defS30 : mainLayer.defS22
                }
            }
        }
        Column {
            spacing: mainLayer.defS8
            width: parent.width - mainLayer.defS36 - mainLayer.defS8
            Row {
                spacing: mainLayer.defS6
                PanelTitleText { anchors.verticalCenter: parent.verticalCenter; text: "TEMPO:" }
                Item {
                    objectName: "tempo_title_percent"
                    width: mainLayer.defS75
                    height: mainLayer.defS24
                    Image {
                        anchors.fill: parent
                        sourceSize.width: Math.max(1, width)
                        sourceSize.height: Math.max(1, height)
                        source: root.svg("TP-titlePRC-" + (panel.percentMode ? "on" : "off"))
                    }
                    ItemText { anchors.centerIn: parent; text: tempoRow.value.toFixed(2) + " %"; size: 0.9 }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (!param.disableQML) param.tempo_calculatePRC = true
                    }
                }
                Item {
                    objectName: "tempo_title_bpm"
                    width: mainLayer.defS75
                    height: mainLayer.defS24
                    Image {
                        anchors.fill: parent
                        sourceSize.width: Math.max(1, width)
                        sourceSize.height: Math.max(1, height)
                        source: root.svg("TP-titleBPM-" + (panel.percentMode ? "off" : "on"))
                    }
                    ItemText {
                        objectName: "tempo_title_bpm_text"
                        anchors.centerIn: parent
                        text: (param.bpm_known ? bpmRow.value.toFixed(2) : "\u2013") + " BPM"
                        size: 0.9
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (!param.disableQML) param.tempo_calculatePRC = false
                    }
                }
            }
            ButtonSlider {
                objectName: "tempo_panelslider"
                key: "tempo"
                orientation: Qt.Horizontal
                stepSize: 0.01
                width: parent.width
            }
            PresetButtons {
                label: "  %"
                model: presetsModel
                key: "tempo"
                objectPrefix: "tempo_preset_"
                onPicked: tempoRow.write(value)
            }
        }
    }
}
