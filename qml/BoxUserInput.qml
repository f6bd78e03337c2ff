import QtQuick 2.4

// Text box of the pitch and formant panels: a commit hands the text to the
// panel's updateValueByUser(text, status). Read-only for the status "tuning".
Rectangle {
    id: box
    property var handler
    property string status
    property string shownText
    property int digitsMax: 2
    property alias input: input

    color: "white"
    border.color: input.activeFocus ? "#3c7fb1" : "#828790"
    implicitHeight: input.implicitHeight + 4

    function commit() {
        if (handler)
            handler.updateValueByUser(input.text, status)
        root.forceActiveFocus()
        input.text = shownText
    }
    onShownTextChanged: if (!input.activeFocus) input.text = shownText

    TextInput {
        id: input
        anchors.fill: parent
        anchors.margins: 2
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        color: "black"
        selectByMouse: true
        font.family: fontArial.name
        font.pointSize: Math.max(1, root.fontSizeDEF)
        maximumLength: box.digitsMax
        readOnly: box.status === "tuning"
        enabled: box.status !== "tuning" && !param.disableQML
        Component.onCompleted: text = box.shownText
        onActiveFocusChanged: if (!activeFocus) text = box.shownText
        Keys.onPressed: {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Meta
                    || event.key === Qt.Key_Tab) {
                box.commit()
                event.accepted = true
            }
        }
    }
}
