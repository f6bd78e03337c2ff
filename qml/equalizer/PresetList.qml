import QtQuick 2.4

// The scrolling list of the preset rows that are not hidden.
Item {
    Image {
        anchors.fill: parent
        source: root.svg("svg_EQ/list")
        sourceSize.width: Math.max(1, width)
        sourceSize.height: Math.max(1, height)
    }
    ListView {
        id: list
        objectName: "eqPresetList"
        anchors.fill: parent
        anchors.margins: layerEQ.px(2)
        clip: true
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
