import QtQuick 2.4
import ".."

// The "Presets" box: the list of visible presets above the buttons.
Item {
    id: preset
    ItemText {
        id: title
        x: layerEQ.px(4)
        text: "Presets"
        color: "#1a1a1b"
        font.bold: true
        size: 0.9
    }
    PresetList {
        id: list
        y: title.height + layerEQ.px(2)
        width: parent.width
        height: heightFor(parent.height - y - controls.height - layerEQ.px(4))
    }
    Controls {
        id: controls
        width: parent.width
        anchors.bottom: parent.bottom
    }
}
