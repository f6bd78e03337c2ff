import QtQuick 2.4

// Numeric text box. Return, Enter, Meta or Tab commit: the number is clamped
// to [boxValueMin, boxValueMax] and written to the row; a text that is not a
// number leaves the row alone. The text then shows boxValue again.
Rectangle {
    id: box
    property real boxValue: 0
    property real boxValueMin: 0
    property real boxValueMax: 100
    property int afterDot: 2
    property int digitsMax: 6
    property string key: ""
    property int customKey: -1
    property bool isEnabled: true
    // The value is not known: the box shows a dash until something is typed.
    property bool valueUnknown: false
    property alias input: input
    property real textSize: 1

    signal committed(real value)

    color: "#101010"
    border.color: input.activeFocus ? "#c6c6c6" : "#5b6066"
    radius: 2
    implicitHeight: input.implicitHeight + 4

    function format(v) {
        return valueUnknown ? "\u2013" : Number(v).toFixed(afterDot)
    }
    function commit() {
        var typed = parseFloat(input.text)
        if (!isNaN(typed) && isFinite(typed) && !param.disableQML) {
            var v = Math.min(boxValueMax, Math.max(boxValueMin, typed))
            v = Math.round(v * Math.pow(10, afterDot)) / Math.pow(10, afterDot)
            var id = customKey > 0 ? customKey : root.getListElementByName(key)
            if (id >= 0)
                rootModel.setProperty(id, "value", v)
            box.committed(v)
        }
        root.forceActiveFocus()
        input.text = format(boxValue)
    }

    onBoxValueChanged: if (!input.activeFocus) input.text = format(boxValue)
    onAfterDotChanged: input.text = format(boxValue)
    onValueUnknownChanged: if (!input.activeFocus) input.text = format(boxValue)

    TextInput {
        id: input
        anchors.fill: parent
        anchors.margins: 2
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        color: "white"
        selectByMouse: true
        font.family: fontArial.name
        font.pointSize: Math.max(1, root.fontSizeDEF * box.textSize)
        maximumLength: box.digitsMax
        enabled: box.isEnabled && !param.disableQML
        Component.onCompleted: text = box.format(box.boxValue)
        onActiveFocusChanged: if (!activeFocus) text = box.format(box.boxValue)
        Keys.onPressed: {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Meta
                    || event.key === Qt.Key_Tab) {
                box.commit()
                event.accepted = true
            }
        }
    }
}
