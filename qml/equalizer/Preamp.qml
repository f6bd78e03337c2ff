import QtQuick 2.4
import ".."

// The slider rows with their captions ("L", "R" and "(db)"), the marks and
// the lock switch that shows or hides the R row.
Item {
    id: preamp
    readonly property bool twoRows: param.equalizer_preamp
    readonly property real rowHeight: twoRows ? (height - layerEQ.px(4)) / 2 : height

    Repeater {
        model: preamp.twoRows ? ["L", "R"] : ["L"]
        Item {
            y: index * (preamp.rowHeight + layerEQ.px(4))
            width: preamp.width
            height: preamp.rowHeight
            Column {
                x: 0
                y: layerEQ.px(4)
                width: layerEQ.px(34)
                ItemText { anchors.horizontalCenter: parent.horizontalCenter; text: modelData; color: "#1a1a1b"; font.bold: true }
                ItemText { anchors.horizontalCenter: parent.horizontalCenter; text: "(db)"; color: "#1a1a1b"; size: 0.8 }
            }
            SliderMarks {
                x: layerEQ.px(34)
                width: layerEQ.px(26)
                height: parent.height - layerEQ.px(16)
            }
            SliderRows {
                row: modelData
                x: layerEQ.px(60)
                width: parent.width - x
                height: parent.height
            }
        }
    }
    Switcher {
        objectName: "eq_switcher_preamp"
        code: "preamp"
        on: param.equalizer_preamp
        imageBase: "lock-"
        imageOnName: "on"
        imageOffName: "off"
        x: layerEQ.px(6)
        y: preamp.height - height - layerEQ.px(20)
        width: layerEQ.px(22)
        height: layerEQ.px(22)
        onToggled: param.equalizer_preamp = !param.equalizer_preamp
    }
}
