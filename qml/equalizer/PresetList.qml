import QtQuick 2.4

// The scrolling list of the preset rows that are not hidden. It shows whole
// rows only: its height is a number of rows, and scrolling stops at a row.
Item {
    id: presetList
    readonly property int rowHeight: layerEQ.px(16)
    readonly property int margin: layerEQ.px(2)
    // The height the list takes out of `room`.
    function heightFor(room) {
        return Math.max(1, Math.floor((room - 2 * margin) / rowHeight)) * rowHeight + 2 * margin
    }
    Rectangle {
        anchors.fill: parent
        radius: layerEQ.px(4)
        border.color: "#1a1a1b"
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#2e2e30" }
            GradientStop { position: 1.0; color: "#3a3a3c" }
        }
    }
    ListView {
        id: list
        objectName: "eqPresetList"
        anchors.fill: parent
        anchors.margins: presetList.margin
        clip: true
        snapMode: ListView.SnapToItem
        model: layerEQ.presets
        delegate: PresetItem {
            width: list.width
        }
        Connections {
            target: layerEQ
            function onPresetSelected(index) { list.positionViewAtIndex(index, ListView.Contain) }
        }
    }
}
