import QtQuick 2.4
import "../Logic.js" as Logic
import "../layer"
import ".."

// Zoom panel on the "zoom" row: the shown span, a slider, presets and reset.
// Every change of the row is reported here, but for the song length set by
// the program.
RibbonPanel {
    id: panel
    objectName: "panel_zoom"
    background: "ZM-bg"
    baseWidth: 300
    margins: mainLayer.defS19

    property bool silent: false

    ModelRow {
        id: zoomRow
        key: "zoom"
        onValueChanged: {
            if (panel.silent)
                return
            param.zoom_lastval = value
            root.emitValueChanged(id, "zoom", "value", value)
        }
    }
    ModelPresets {
        id: presetsModel
    }

    function valueText(v) {
        if (v === zoomRow.max)
            return "All"
        var whole = Math.round(v) === v
        return (whole ? String(v) : v.toFixed(1)) + " second" + (v > 1 ? "s" : "")
    }

    Connections {
        target: param
        function onZoom_presetsChanged() {
            Logic.fillPresetsModel(param.zoom_presets, presetsModel, ["L", "R"])
        }
        function onTimeSecondsAllChanged() {
            var id = zoomRow.id
            var length = Math.round(param.timeSecondsAll * 100) / 100
            panel.silent = true
            if (rootModel.get(id).max > length) {
                rootModel.setProperty(id, "value", length)
                rootModel.setProperty(id, "max", length)
            } else {
                rootModel.setProperty(id, "max", length)
                rootModel.setProperty(id, "value", length)
            }
            rootModel.setProperty(id, "def", length)
            panel.silent = false
        }
    }

    Column {
        anchors.fill: parent
        spacing: mainLayer.defS8
        Row {
            spacing: mainLayer.defS6
            PanelTitleText { text: "ZOOM:" }
            PanelTitleText {
                objectName: "zoom_valuetext"
                text: panel.valueText(zoomRow.value)
                font.bold: false
            }
            ButtonItem {
                objectName: "zoom_out"
                base: "zoom-out"
                width: mainLayer.defS20
                height: mainLayer.defS20
                onButtonClicked: zoomRow.write(zoomRow.value * 2)
            }
        }
        ButtonSlider {
            objectName: "zoom_slider"
            key: "zoom"
            orientation: Qt.Horizontal
            stepSize: 0.1
            width: parent.width - mainLayer.defS10
        }
        PresetButtons {
            label: "SEC."
            model: presetsModel
            key: "zoom"
            objectPrefix: "zoom_preset_"
            onPicked: zoomRow.write(value)
        }
    }
}
