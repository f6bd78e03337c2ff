import QtQuick 2.4

// Mirror of one row of the value model, so that controls can bind to its
// fields and react to their changes.
QtObject {
    id: mirror
    property string key
    readonly property int id: root.getListElementByName(key)
    property real value: 0
    property real def: 0
    property real max: 0
    property real min: 0

    function refresh() {
        if (id < 0)
            return
        var row = rootModel.get(id)
        min = row.min
        max = row.max
        def = row.def
        value = row.value
    }
    function write(v) {
        root.setModelValue(id, "value", v)
    }
    function emitFlag() {
        return id >= 0 ? rootModel.get(id).emit : true
    }

    onIdChanged: refresh()
    Component.onCompleted: refresh()

    property Connections watcher: Connections {
        target: rootModel
        function onDataChanged(topLeft, bottomRight) {
            if (topLeft.row <= mirror.id && mirror.id <= bottomRight.row)
                mirror.refresh()
        }
    }
}
