import QtQuick 2.4
import ".."

// Frame of one ribbon panel: background artwork, close button, arrange
// button and the order overlay with its two arrows.
Item {
    id: panel
    property int ribbonKey: 0
    property string background: ""
    property int baseWidth: 300
    property int margins: mainLayer.defS16
    readonly property int orderIndex: ribbonKey === 1 ? 0 : ribbonKey - 2
    property bool shown: false
    default property alias content: contentArea.data
    property alias contentArea: contentArea

    width: Math.round(baseWidth * root.defScale)
    height: mainLayer.defS164
    visible: shown

    function refreshShown() {
        shown = ribbonsModel.get(ribbonKey).visible
    }
    Component.onCompleted: refreshShown()
    Connections {
        target: ribbonsModel
        function onDataChanged(topLeft, bottomRight) {
            if (topLeft.row <= panel.ribbonKey && panel.ribbonKey <= bottomRight.row)
                panel.refreshShown()
        }
    }

    Image {
        anchors.fill: parent
        sourceSize.width: Math.max(1, width)
        sourceSize.height: Math.max(1, height)
        source: panel.background !== "" ? root.svg(panel.background) : ""
    }
    Item {
        id: contentArea
        anchors.fill: parent
        anchors.margins: panel.margins
    }
    ButtonItem {
        objectName: "panel_close_" + panel.ribbonKey
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 3
        width: mainLayer.defS14
        height: mainLayer.defS14
        base: "exit"
        onButtonClicked: ribbon.closePanel(panel.ribbonKey)
    }
    ButtonItem {
        objectName: "panel_organizer_" + panel.ribbonKey
        anchors.top: parent.top
        anchors.topMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        width: mainLayer.defS20
        height: mainLayer.defS11
        base: "organizer"
        onButtonClicked: {
            if (param.disableQML)
                return
            overlay.visible = true
            overlayTimer.restart()
        }
    }

    Rectangle {
        id: overlay
        objectName: "panel_overlay_" + panel.ribbonKey
        anchors.fill: parent
        visible: false
        z: 50
        color: "#80000000"
        radius: param.radius
        MouseArea {
            anchors.fill: parent
        }
        Row {
            anchors.centerIn: parent
            spacing: mainLayer.defS20
            Repeater {
                model: [["\u21E0", true], ["\u21E2", false]]
                delegate: Text {
                    objectName: "panel_move_" + (modelData[1] ? "left_" : "right_") + panel.ribbonKey
                    text: modelData[0]
                    color: "white"
                    opacity: 0.6
                    font.bold: true
                    font.pointSize: Math.max(1, mainLayer.defS45)
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            ribbon.movePanel(panel.orderIndex, modelData[1])
                            overlayTimer.restart()
                        }
                    }
                }
            }
        }
        Timer {
            id: overlayTimer
            objectName: "panel_overlaytimer_" + panel.ribbonKey
            interval: 5000
            onTriggered: {
                overlay.visible = false
                ribbon.reportOrder()
            }
        }
    }
}
