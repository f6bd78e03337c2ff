import QtQuick 2.4
import ".."

// The outer box: the caption "Equalizer", the box title "Preamp" (31-band
// layout), the slider rows on the left and the presets on the right.
Item {
    id: panel
    Image {
        anchors.fill: parent
        source: root.svg("svg_EQ/box")
        sourceSize.width: Math.max(1, width)
        sourceSize.height: Math.max(1, height)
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
        x: layerEQ.px(8)
        y: layerEQ.px(2)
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
