import QtQuick 2.4
import ".."

// Digital screen (tempo, BPM, times, pitch and key) and the transport panel.
ControlBox {
    id: control

    ModelRow { id: tempoRow; key: "tempo" }
    ModelRow { id: bpmRow; key: "bpm" }
    ModelRow { id: pitchRow; key: "pitch" }

    Item {
        id: screen
        anchors.top: parent.top
        anchors.topMargin: param.controlsTopMargin - 4
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - mainLayer.defS12
        height: mainLayer.defS36
        Image {
            anchors.fill: parent
            sourceSize.width: Math.max(1, width)
            sourceSize.height: Math.max(1, height)
            source: root.svg("digital-screen-background")
        }
        Column {
            anchors.left: parent.left
            anchors.leftMargin: mainLayer.defS6
            anchors.verticalCenter: parent.verticalCenter
            ItemText { objectName: "screen_tempo"; text: tempoRow.value.toFixed(2) + "%"; size: 0.8; color: "#7cf0b0" }
            ItemText {
                objectName: "screen_bpm"
                text: (param.bpm_known ? String(Math.round(bpmRow.value * 100) / 100) : "\u2013") + " BPM"
                size: 0.8
                color: "#7cf0b0"
            }
        }
        Row {
            anchors.centerIn: parent
            spacing: mainLayer.defS4
            ItemText { objectName: "screen_time1"; text: param.time1; size: 1.2; font.bold: true; color: "#7cf0b0" }
            ItemText { text: "x"; size: 1.2; font.bold: true; color: "#7cf0b0" }
            ItemText { objectName: "screen_time2"; text: param.time2; size: 1.2; font.bold: true; color: "#7cf0b0" }
        }
        Column {
            anchors.right: parent.right
            anchors.rightMargin: mainLayer.defS6
            anchors.verticalCenter: parent.verticalCenter
            ItemText { objectName: "screen_pitch"; anchors.right: parent.right; text: pitchRow.value.toFixed(2); size: 0.8; color: "#7cf0b0" }
            ItemText { objectName: "screen_chord"; anchors.right: parent.right; text: param.pitch_chord; size: 0.8; color: "#7cf0b0" }
        }
    }

    Item {
        id: transport
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - mainLayer.defS12
        height: mainLayer.defS73
        Image {
            anchors.fill: parent
            sourceSize.width: Math.max(1, width)
            sourceSize.height: Math.max(1, height)
            source: root.svg("main-tool-panel")
        }
        Row {
            anchors.centerIn: parent
            spacing: mainLayer.defS8

            SwitcherItem {
                id: repeatSwitch
                objectName: "switcher_reset"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS40
                height: mainLayer.defS40
                code: "reset"
                on: true
                imageOn: root.svg("reset-D")
                imageOnPressed: root.svg("reset-P")
                imageOnHovered: root.svg("reset-H")
                imageOff: root.svg("reset-a-D")
                onOnChanged: param.play_repeat = !on
            }
            ButtonItem {
                id: rewind
                objectName: "button_fastrewind"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS47
                height: mainLayer.defS47
                base: "fastrewind"
                property bool reported: false
                onPressedChanged: {
                    if (pressed) {
                        reported = true
                        root.emitNewValue("button_fastrewind", "state", "pressed")
                    } else if (reported) {
                        reported = false
                        root.emitNewValue("button_fastrewind", "state", "released")
                    }
                }
            }
            SwitcherItem {
                id: playSwitch
                objectName: "switcher_play"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS55
                height: mainLayer.defS55
                code: ""
                postfixOn: "play"
                postfixOff: "pause"
                on: true
                imageOn: root.svg("play-D")
                imageOnPressed: root.svg("play-P")
                imageOnHovered: root.svg("play-H")
                imageOff: root.svg("pause-D")
                onOnChanged: param.play = on
            }
            ButtonItem {
                id: forward
                objectName: "button_fastforward"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS47
                height: mainLayer.defS47
                base: "fastforward"
                property bool reported: false
                onPressedChanged: {
                    if (pressed) {
                        reported = true
                        root.emitNewValue("button_fastforward", "state", "pressed")
                    } else if (reported) {
                        reported = false
                        root.emitNewValue("button_fastforward", "state", "released")
                    }
                }
            }
            ButtonItem {
                objectName: "button_stop"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS40
                height: mainLayer.defS40
                base: "stop"
                onButtonClicked: root.emitElementClicked("button_stop")
            }
        }
        Connections {
            target: param
            function onPlay_repeatChanged() { repeatSwitch.on = !param.play_repeat }
            function onPlayChanged() { playSwitch.on = param.play }
        }
    }
}
