import QtQuick 2.4
import ".."

// The marks left of a slider row: 30, 0, -30 and -60 dB at their heights.
Item {
    id: marks
    readonly property real handle: layerEQ.px(8)
    Repeater {
        model: [30, 0, -30, -60]
        ItemText {
            anchors.right: parent.right
            anchors.rightMargin: layerEQ.px(3)
            y: marks.handle / 2 + (30 - modelData) / 90 * (marks.height - marks.handle) - height / 2
            text: modelData
            color: "#1a1a1b"
            size: 0.75
        }
    }
}
