import QtQuick 2.4
import "../Logic.js" as Logic
import ".."

// Algorithm panel: the time-stretch algorithm and quality. Every change of
// either is reported here, whoever made it.
RibbonPanel {
    id: panel
    objectName: "panel_algorithms"
    background: "AL-bg"
    baseWidth: 300
    margins: mainLayer.defS16

    property bool created: false

    ListModel {
        id: algorithmList
        ListElement { name: "P"; title: "Preview" }
        ListElement { name: "T"; title: "Transcribe" }
        ListElement { name: "V"; title: "Voice" }
        ListElement { name: "L2"; title: "One Instrum." }
        ListElement { name: "L3"; title: "Polyphonic 1" }
        ListElement { name: "L4"; title: "Polyphonic 2" }
        ListElement { name: "L5"; title: "Polyphonic 3" }
    }
    ListModel {
        id: qualityList
        ListElement { name: "Preview" }
        ListElement { name: "Good" }
        ListElement { name: "Better" }
        ListElement { name: "Best" }
    }

    function indexIn(model, slot, name) {
        Logic.getRootModelIDs(model, slot)
        return Logic.getListElementID(name, slot)
    }
    function step(model, slot, current, up) {
        var i = indexIn(model, slot, current)
        var next = i < 0 ? 0 : (i + (up ? 1 : -1) + model.count) % model.count
        return model.get(next).name
    }
    function lambdaTitle() {
        var i = indexIn(algorithmList, 2, param.algorithms_lambda)
        return i < 0 ? param.algorithms_lambda : algorithmList.get(i).title
    }
    function choose(code) {
        if (param.disableQML || param.algorithms_lambda === code)
            return
        param.algorithms_lambda = code
        param.algorithms_quality = "Best"
    }

    Component.onCompleted: created = true
    Connections {
        target: param
        function onAlgorithms_lambdaChanged() {
            if (panel.created)
                root.emitNewValue("algorithms", "lambda", param.algorithms_lambda)
        }
        function onAlgorithms_qualityChanged() {
            root.emitNewValue("algorithms", "quality", param.algorithms_quality)
            if (param.algorithms_quality !== "Best")
                root.setModelValue(root.getListElementByName("algorithms"), "value", 0)
        }
    }

    Column {
        anchors.fill: parent
        spacing: mainLayer.defS6
        Row {
            spacing: mainLayer.defS10
            PanelTitleText { anchors.verticalCenter: parent.verticalCenter; text: "ALGORITHMS" }
            ButtonReset {
                objectName: "algorithms_reset"
                anchors.verticalCenter: parent.verticalCenter
                width: mainLayer.defS20
                height: mainLayer.defS20
                code: "algorithms"
                onButtonClicked: {
                    if (param.disableQML)
                        return
                    param.algorithms_lambda = "P"
                    param.algorithms_quality = "Best"
                    root.emitNewValue("algorithms", "reset", 0)
                }
            }
        }
        Row {
            spacing: mainLayer.defS4
            Repeater {
                model: ["P", "T", "V"]
                delegate: ButtonItem {
                    objectName: "algorithms_wide_" + modelData
                    readonly property bool selected: param.algorithms_lambda === modelData
                                                     && param.algorithms_quality === "Best"
                    normalImage: root.svg(modelData + (selected ? "Selected" : "Unselected"))
                    pressedImage: root.svg(modelData + "Selected")
                    hoveredImage: normalImage
                    width: mainLayer.defS75
                    height: mainLayer.defS24
                    onButtonClicked: panel.choose(modelData)
                }
            }
        }
        Repeater {
            model: [["Lambda:", "lambda"], ["Quality:", "quality"]]
            delegate: Row {
                spacing: mainLayer.defS4
                ItemText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: mainLayer.defS60
                    text: modelData[0]
                    color: "black"
                }
                ButtonItem {
                    objectName: "algorithms_" + modelData[1] + "_minus"
                    anchors.verticalCenter: parent.verticalCenter
                    base: "H-minus"
                    width: mainLayer.defS20
                    height: mainLayer.defS20
                    onButtonClicked: panel.stepList(modelData[1], false)
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: mainLayer.defS100
                    height: mainLayer.defS20
                    color: "white"
                    border.color: "#828790"
                    ItemText {
                        objectName: "algorithms_" + modelData[1] + "_text"
                        anchors.centerIn: parent
                        color: "black"
                        text: modelData[1] === "lambda" ? panel.lambdaTitle() : param.algorithms_quality
                    }
                }
                ButtonItem {
                    objectName: "algorithms_" + modelData[1] + "_plus"
                    anchors.verticalCenter: parent.verticalCenter
                    base: "H-plus"
                    width: mainLayer.defS20
                    height: mainLayer.defS20
                    onButtonClicked: panel.stepList(modelData[1], true)
                }
            }
        }
    }

    function stepList(which, up) {
        if (param.disableQML)
            return
        if (which === "lambda")
            param.algorithms_lambda = step(algorithmList, 2, param.algorithms_lambda, up)
        else
            param.algorithms_quality = step(qualityList, 3, param.algorithms_quality, up)
    }
}
