import QtQuick 2.4
import ".."

// One control of the controls bar: as wide as its ribbon rows together, with
// a separator line at its right edge.
Item {
    id: box
    property var keys: []
    property int baseWidth: {
        var w = 0
        for (var i = 0; i < keys.length; ++i)
            w += ribbonsModel.get(keys[i]).w
        return w
    }
    width: Math.round(baseWidth * root.defScale)
    height: parent ? parent.height : 0
    ItemSeparator {
        z: 10
    }
}
