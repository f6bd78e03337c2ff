import QtQuick 2.4
import ".."

// Key/pitch panel: semitones, cents and the reference tuning.
RibbonPanel {
    id: panel
    objectName: "panel_pitch"
    background: "PT-bg"
    baseWidth: 300
    margins: mainLayer.defS20

    readonly property var tunings: [440, 442, 444, 432]
    property int tuningIndex: 0

    ModelRow { id: pitchRow; key: "pitch" }
    readonly property int semitones: (pitchRow.value < 0 ? -1 : 1) * Math.floor(Math.abs(pitchRow.value) + 1e-9)
    readonly property int cents: (pitchRow.value < 0 ? -1 : 1)
                                 * Math.round((Math.abs(pitchRow.value) - Math.floor(Math.abs(pitchRow.value) + 1e-9)) * 100)

    function updatePitch(semis, cts) {
        var pitch = Math.round((semis + cts / 100) * 100) / 100
        if (pitch !== pitchRow.value && pitch >= -24 && pitch <= 24)
            pitchRow.write(pitch)
    }
    function incrementValues(up, status) {
        if (param.disableQML)
            return
        var d = up ? 1 : -1
        if (status === "semitones") {
            updatePitch(semitones + d, cents)
        } else if (status === "cents") {
            updatePitch(semitones, cents + d)
        } else if (status === "tuning") {
            tuningIndex = (tuningIndex + d + tunings.length) % tunings.length
            root.updateModelPropetry(root.getListElementByName("tuning"), "value", tunings[tuningIndex])
        }
    }
    function updateValueByUser(text, status) {
        var typed = parseInt(text, 10)
        if (isNaN(typed) || param.disableQML)
            return
        if (status === "semitones")
            updatePitch(typed, cents)
        else if (status === "cents")
            updatePitch(semitones, typed)
    }

    ButtonPlusMinusTimer {
        id: repeatTimer
        handler: panel
    }

    ButtonReset {
        objectName: "pitchpanel_reset"
        anchors.top: parent.top
        anchors.right: parent.right
        width: mainLayer.defS24
        height: mainLayer.defS24
        key: "pitch"
        code: "pitch"
    }

    Column {
        anchors.fill: parent
        spacing: mainLayer.defS6
        PanelTitleText { text: "KEY / PITCH" }
        Repeater {
            model: [["semitones", "Semitones (1/2 step)"], ["cents", "Cents (1/100 semitone)"],
                    ["tuning", "Default Tuning"]]
            delegate: Row {
                spacing: mainLayer.defS4
                ButtonPlusMinusPanel {
                    objectName: "pitchpanel_minus_" + modelData[0]
                    anchors.verticalCenter: parent.verticalCenter
                    width: mainLayer.defS20
                    height: mainLayer.defS20
                    isPlus: false
                    status: modelData[0]
                    timer: repeatTimer
                    handler: panel
                }
                BoxUserInput {
                    objectName: "pitchpanel_box_" + modelData[0]
                    anchors.verticalCenter: parent.verticalCenter
                    width: mainLayer.defS75
                    height: mainLayer.defS20
                    handler: panel
                    status: modelData[0]
                    digitsMax: 3
                    shownText: modelData[0] === "semitones" ? String(panel.semitones)
                             : modelData[0] === "cents" ? String(panel.cents)
                             : String(panel.tunings[panel.tuningIndex])
                }
                ButtonPlusMinusPanel {
                    objectName: "pitchpanel_plus_" + modelData[0]
                    anchors.verticalCenter: parent.verticalCenter
                    width: mainLayer.defS20
                    height: mainLayer.defS20
                    isPlus: true
                    status: modelData[0]
                    timer: repeatTimer
                    handler: panel
                }
                ItemText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData[1]
                    color: "black"
                    size: 0.9
                }
            }
        }
    }
}
