import QtQuick 2.4

// One row of slider columns ("L" or "R"), one per row of slidersModel.
Row {
    id: rows
    property string row: "L"
    Repeater {
        model: layerEQ.sliders
        SliderItem {
            objectName: "eq_slider_" + rows.row + "_" + name
            column: index
            row: rows.row
            label: name
            value: rows.row === "L" ? L : R
            width: layerEQ.sliders.count > 0 ? rows.width / layerEQ.sliders.count : 0
            height: rows.height
        }
    }
}
