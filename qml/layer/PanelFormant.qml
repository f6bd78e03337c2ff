import QtQuick 2.4
import ".."

// Formant preservation panel: the on/off switch and the formant factor.
RibbonPanel {
    id: panel
    objectName: "panel_fp"
    background: "FP-bg"
    baseWidth: 300
    margins: mainLayer.defS16

    ModelRow { id: fpRow; key: "fp" }

    function setUnits(v) {
        var result = Math.round(Math.min(fpRow.max, Math.max(fpRow.min, v)) * 1000) / 1000
        if (result !== param.fp_units) {
            param.fp_units = result
            root.emitNewValue("fp", "units", result)
        }
    }
    function incrementValues(up, status) {
        if (param.disableQML || fpRow.value !== 1)
            return
        setUnits(param.fp_units + (up ? param.fp_step : -param.fp_step))
    }
    function updateValueByUser(text, status) {
        var typed = parseFloat(text)
        if (isNaN(typed) || !isFinite(typed) || param.disableQML)
            return
        setUnits(typed)
    }

    ButtonPlusMinusTimer {
        id: repeatTimer
        handler: panel
    }

    Column {
        anchors.fill: parent
        spacing: mainLayer.defS10
        Row {
            spacing: mainLayer.defS10
            PanelTitleText { anchors.verticalCenter: parent.verticalCenter; text: "FORMANT PRESERVATION" }
            ButtonItem {
                objectName: "fp_switch"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS40
                height: mainLayer.defS20
                normalImage: root.svg(fpRow.value === 1 ? "FP-on" : "FP-off")
                pressedImage: normalImage
                hoveredImage: normalImage
                onButtonClicked: fpRow.write(fpRow.value === 1 ? 0 : 1)
            }
        }
        Row {
            spacing: mainLayer.defS4
            ItemText { anchors.verticalCenter: parent.verticalCenter; text: "F/P Values"; color: "black" }
            ButtonPlusMinusPanel {
                objectName: "fp_minus"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS20
                height: mainLayer.defS20
                isPlus: false
                status: "units"
                timer: repeatTimer
                handler: panel
            }
            BoxUserInput {
                objectName: "fp_box"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS75
                height: mainLayer.defS20
                handler: panel
                status: "units"
                digitsMax: 11
                shownText: param.fp_units.toFixed(3)
            }
            ButtonPlusMinusPanel {
                objectName: "fp_plus"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS20
                height: mainLayer.defS20
                isPlus: true
                status: "units"
                timer: repeatTimer
                handler: panel
            }
            ButtonReset {
                objectName: "fp_reset"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS20
                height: mainLayer.defS20
                key: "fp"
                code: "fp"
                isDisabled: fpRow.value === 0
            }
        }
    }
}
