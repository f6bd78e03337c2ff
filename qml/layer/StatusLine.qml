import QtQuick 2.4
import ".."

// Status line: shows "info"; while "info_progress" is true a row of ">"
// grows behind it every 200 ms.
Rectangle {
    id: status
    objectName: "statusLine"
    border.color: "#171718"
    gradient: Gradient {
        GradientStop { position: 0.0; color: param.color4 }
        GradientStop { position: 1.0; color: "#323232" }
    }
    property int progressLength: 0
    readonly property string shownText: param.info_progress ? param.info + " " + ">".repeat(progressLength)
                                                             : param.info

    Connections {
        target: param
        function onInfoChanged() {
            param.info_progress = false
        }
        function onInfo_progressChanged() {
            status.progressLength = 0
            if (param.info_progress)
                progressTimer.start()
            else
                progressTimer.stop()
        }
    }
    Timer {
        id: progressTimer
        interval: 200
        repeat: true
        onTriggered: {
            if (status.progressLength >= 141)
                status.progressLength = 1 + Math.floor(Math.random() * 111)
            else
                status.progressLength += 1
        }
    }
    ItemText {
        id: text
        objectName: "statusText"
        anchors.left: parent.left
        anchors.leftMargin: mainLayer.defS8
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: status.shownText
        size: 0.8
    }
}
