import QtQuick 2.4
import ".."

// Three algorithm buttons: a click on a code other than the current one
// chooses it at the quality "Best".
ControlBox {
    id: control
    Column {
        anchors.centerIn: parent
        spacing: mainLayer.defS4
        Repeater {
            model: ["P", "T", "V"]
            delegate: ButtonItem {
                objectName: "algorithm_" + modelData
                readonly property bool selected: param.algorithms_lambda === modelData
                                                 && param.algorithms_quality === "Best"
                base: "alg-" + modelData + (selected ? "-on" : "-off")
                width: mainLayer.defS30
                height: mainLayer.defS24
                onButtonClicked: {
                    if (param.disableQML || param.algorithms_lambda === modelData)
                        return
                    param.algorithms_lambda = modelData
                    param.algorithms_quality = "Best"
                }
            }
        }
    }
}
