import QtQuick 2.4
import ".."

// Create, Delete and Update.
Row {
    spacing: layerEQ.px(3)
    Repeater {
        model: ["Create", "Delete", "Update"]
        ButtonItem {
            objectName: "eq_button_" + modelData
            base: "svg_EQ/" + modelData.toLowerCase()
            width: layerEQ.px(44)
            height: layerEQ.px(18)
            onButtonClicked: if (!param.disableQML) layerEQ.button(modelData)
        }
    }
}
