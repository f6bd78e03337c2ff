import QtQuick 2.4

// Plus or minus button on one row: adds or subtracts "step" (1.0). Held down
// it repeats every 250 ms; the release steps once more. With checkRange the
// value is left alone when the result would leave the row's range; without,
// the result is written rounded to two decimals (a slider then keeps the
// row in range).
ButtonItem {
    id: plus
    property string key
    property bool isPlus: true
    property real step: 1.0
    property bool doAction: true
    property bool checkRange: true
    // Further bounds (NaN: none) applied on top of the row's range.
    property real lowest: NaN
    property real highest: NaN

    base: isPlus ? "plus" : "minus"
    isON: doAction && !param.disableQML

    function stepOnce() {
        if (param.disableQML || !doAction)
            return
        var id = root.getListElementByName(key)
        if (id < 0)
            return
        var row = rootModel.get(id)
        var next = Math.round((row.value + (isPlus ? step : -step)) * 100) / 100
        var lo = isNaN(lowest) ? -Infinity : lowest
        var hi = isNaN(highest) ? Infinity : highest
        if (checkRange) {
            if (next > Math.min(row.max, hi) || next < Math.max(row.min, lo))
                return
        } else {
            next = Math.min(hi, Math.max(lo, next))
        }
        rootModel.setProperty(id, "value", next)
    }

    Timer {
        id: repeat
        interval: 250
        repeat: true
        onTriggered: plus.stepOnce()
    }
    onButtonPressed: repeat.start()
    onButtonClicked: {
        repeat.stop()
        stepOnce()
    }
}
