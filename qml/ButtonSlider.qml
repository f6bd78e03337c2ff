import QtQuick 2.4
import QtQuick.Controls 1.3

// Slider bound to one row of the value model; it keeps the row within the
// row's range.
Slider {
    id: slider
    property string key
    property alias row: modelRow
    property string fill: "red"
    property string handleImage: "ProgressBarHandle"

    orientation: Qt.Vertical
    stepSize: 1.0
    minimumValue: modelRow.min
    maximumValue: modelRow.max
    updateValueWhileDragging: true
    enabled: !param.disableQML

    function rounded(v) {
        return stepSize < 1 ? Math.round(v * 100) / 100 : v
    }
    function syncFromRow() {
        if (Math.abs(value - modelRow.value) > 1e-9)
            value = modelRow.value
        // A row outside the slider's range is brought back to it.
        if (Math.abs(value - modelRow.value) > 1e-9)
            modelRow.write(rounded(value))
    }

    ModelRow {
        id: modelRow
        key: slider.key
        onValueChanged: slider.syncFromRow()
        onMaxChanged: slider.syncFromRow()
        onMinChanged: slider.syncFromRow()
    }
    onValueChanged: {
        if (Math.abs(value - modelRow.value) > 1e-9)
            modelRow.write(rounded(value))
    }
    Component.onCompleted: value = modelRow.value

    style: SliderStyleItem {
        fill: slider.fill
        handleImage: slider.handleImage
        // "ProgressBarHandle" is 8 pixels high, "volume-pointer" 19 wide (at scale 1).
        handleHeight: slider.handleImage === "ProgressBarHandle" ? Math.round(8 * root.defScale) : 0
        handleWidth: slider.handleImage === "volume-pointer" ? Math.round(19 * root.defScale) : 0
    }
}
