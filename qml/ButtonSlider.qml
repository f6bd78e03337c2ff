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

    // What a wheel notch moves the value by: one step of the slider, unless
    // a slider says otherwise (one whose steps are too fine to see).
    property real wheelStep: stepSize

    // A wheel notch moves the value by one wheel step, as on any slider; the
    // slider's own wheel handling moves it by the pixels turned, a third of
    // the tempo's range on the short tempo slider. Parts of a notch (a fine
    // wheel or a touchpad) add up to steps.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        property real turned: 0
        onWheel: {
            var angle = wheel.angleDelta.y
            if (angle === 0) angle = wheel.angleDelta.x
            else if (wheel.inverted) angle = -angle
            turned += angle
            var notches = turned > 0 ? Math.floor(turned / 120) : Math.ceil(turned / 120)
            turned -= notches * 120
            if (notches !== 0) slider.value = slider.value + notches * slider.wheelStep
        }
    }

    style: SliderStyleItem {
        fill: slider.fill
        handleImage: slider.handleImage
        // "ProgressBarHandle" is 8 pixels high, "volume-pointer" 19 wide (at scale 1).
        handleHeight: slider.handleImage === "ProgressBarHandle" ? Math.round(8 * root.defScale) : 0
        handleWidth: slider.handleImage === "volume-pointer" ? Math.round(19 * root.defScale) : 0
    }
}
