import QtQuick 2.4
import ".."

// Loop panel: the loop switch and the loop buttons.
RibbonPanel {
    id: panel
    objectName: "panel_loop"
    background: "LP-bg"
    baseWidth: 260
    margins: mainLayer.defS16

    ModelRow { id: loopRow; key: "loop" }

    Column {
        anchors.fill: parent
        spacing: mainLayer.defS8
        Row {
            spacing: mainLayer.defS8
            PanelTitleText {
                anchors.verticalCenter: parent.verticalCenter
                text: "LOOPING: " + (loopRow.value === 1 ? "On" : "Off")
            }
            ButtonItem {
                objectName: "loop_switch"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS40
                height: mainLayer.defS20
                normalImage: root.svg(loopRow.value === 1 ? "loop-bypass-on" : "loop-bypass-off")
                pressedImage: normalImage
                hoveredImage: normalImage
                onButtonClicked: loopRow.write(loopRow.value === 1 ? 0 : 1)
            }
        }
        Repeater {
            model: [["start", "fastforward-left", "fastforward-right", "delete"],
                    ["end", "forward-left", "forward-right", "edit"]]
            delegate: Row {
                spacing: mainLayer.defS6
                Repeater {
                    model: modelData
                    delegate: ButtonItem {
                        objectName: "loop_" + modelData
                        base: "loop-" + modelData
                        width: mainLayer.defS40
                        height: mainLayer.defS30
                        onButtonClicked: root.emitElementClicked("loop_" + modelData)
                    }
                }
            }
        }
    }
}
