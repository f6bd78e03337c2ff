import QtQuick 2.4
import ".."

// The outer box: the caption "Equalizer", the box title "Preamp" (31-band
// layout), the slider rows on the left and the presets on the right.
Item {
    id: panel
    // The box keeps its corners round at every size (artwork stretched to
    // the dialog would widen them into the captions).
    Rectangle {
        objectName: "eqBox"
        anchors.fill: parent
        radius: layerEQ.px(6)
        border.color: "#5a5a5e"
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#bdbdc2" }
            GradientStop { position: 1.0; color: "#9a9a9f" }
        }
    }
    ItemText {
        objectName: "eqCaption"
        anchors.horizontalCenter: parent.horizontalCenter
        y: layerEQ.px(2)
        text: "Equalizer"
        color: "#1a1a1b"
        font.bold: true
    }
    ItemText {
        objectName: "eqPreampCaption"
        x: layerEQ.px(10)
        y: layerEQ.px(3)
        text: param.equalizer_band9 ? "" : "Preamp"
        color: "#2a2a2c"
        size: 0.9
    }
    Preamp {
        x: layerEQ.px(4)
        y: layerEQ.px(22)
        width: presetBox.x - x - layerEQ.px(6)
        height: parent.height - y - layerEQ.px(4)
    }
    Preset {
        id: presetBox
        width: layerEQ.px(195)
        x: parent.width - width - layerEQ.px(8)
        y: layerEQ.px(20)
        height: parent.height - y - layerEQ.px(6)
    }
}
