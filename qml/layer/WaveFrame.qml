import QtQuick 2.4
import ".."

// Frame around the main window's waveform chart: marker and loop arrows,
// amplitude labels, balance, zoom and scroll controls; reports the free
// rectangle in which the chart is placed.
Rectangle {
    id: frame
    objectName: "waveFrame"
    radius: param.radius
    border.color: param.color3
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#6a6a6a" }
        GradientStop { position: 1.0; color: "#666666" }
    }

    property bool chartShown: true
    property int rememberedHeight: 0

    function toggleChart() {
        var newHeight
        if (chartShown) {
            rememberedHeight = middleBand.height
            chartShown = false
            param.isShowedChart = false
            newHeight = param.isMainWindowMaximized ? root.height : root.height - rememberedHeight
            root.emitNewValue("chart_hide", "height", newHeight)
        } else {
            chartShown = true
            param.isShowedChart = true
            newHeight = param.isMainWindowMaximized ? root.height : root.height + rememberedHeight
            root.emitNewValue("chart_show", "height", newHeight)
        }
    }

    Connections {
        target: param
        function onIsMainWindowMaximizedChanged() {
            if (param.isMainWindowMaximized && !frame.chartShown)
                frame.toggleChart()
        }
    }

    // ---- top band: marker and loop rows ----
    Item {
        id: topBand
        anchors.top: parent.top
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        height: 2 * param.loopHeight
        readonly property int labelSpacing: Math.max(5, (param.loopHeight - mainLayer.defS16) * 2 / 3)
        readonly property int arrowSpacing: Math.max(5, (param.loopHeight - mainLayer.defS19) * 2 / 3)

        Column {
            anchors.left: parent.left
            anchors.top: parent.top
            width: mainLayer.defS42
            spacing: topBand.labelSpacing
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                height: mainLayer.defS16
                width: mainLayer.defS16
                sourceSize.width: width
                sourceSize.height: height
                source: root.svg("ml-m")
            }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                height: mainLayer.defS16
                width: mainLayer.defS16
                sourceSize.width: width
                sourceSize.height: height
                source: root.svg("ml-l")
            }
        }
        Column {
            anchors.right: parent.right
            anchors.top: parent.top
            width: mainLayer.defS42
            spacing: topBand.arrowSpacing
            Repeater {
                model: [["mark_back", "mark_next"], ["loop_back", "loop_next"]]
                delegate: Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 1
                    ButtonItem {
                        objectName: modelData[0]
                        base: "arrow-left"
                        width: mainLayer.defS19
                        height: mainLayer.defS19
                        onButtonClicked: root.emitElementClicked(modelData[0])
                    }
                    ButtonItem {
                        objectName: modelData[1]
                        base: "arrow-right"
                        width: mainLayer.defS19
                        height: mainLayer.defS19
                        onButtonClicked: root.emitElementClicked(modelData[1])
                    }
                }
            }
        }
    }

    // ---- middle band: amplitude labels and balance ----
    Item {
        id: middleBand
        objectName: "middleBand"
        anchors.top: topBand.bottom
        anchors.bottom: bottomBand.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: frame.chartShown

        // Amplitude labels 50, 0, -50 for the upper and the lower channel, each
        // on its row of the chart's amplitude grid, which divides the plot's
        // height in eighths (from the bottom up, as the chart's axis counts).
        // Until the chart has been placed they share the band evenly.
        Repeater {
            model: [["50", 7], ["0", 6], ["-50", 5], ["50", 3], ["0", 2], ["-50", 1]]
            delegate: ItemText {
                objectName: "amplitude_label_" + index
                readonly property bool placed: param.amplitudeBottom > param.amplitudeTop
                readonly property real row: placed
                    ? param.amplitudeBottom - Math.floor((param.amplitudeBottom - param.amplitudeTop) * modelData[1] / 8)
                      - frame.y - middleBand.y
                    : 22 + (middleBand.height - 22) * (index + 0.5) / 6
                x: 0
                y: Math.round(row - height / 2)
                width: mainLayer.defS42
                horizontalAlignment: Text.AlignHCenter
                text: modelData[0]
                size: 0.8
                color: "#d0d0d0"
            }
        }

        Item {
            id: balance
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: mainLayer.defS42

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ItemText { anchors.horizontalCenter: parent.horizontalCenter; text: "L"; size: 0.8 }
                ButtonSlider {
                    id: sliderL
                    objectName: "balanceL"
                    key: "balanceL"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: mainLayer.defS60
                    fill: "gray"
                }
                ItemText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Math.round(sliderL.row.value)
                    size: 0.8
                }
                ButtonReset {
                    objectName: "balance_reset"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: mainLayer.defS16
                    height: mainLayer.defS16
                    key: "balanceL"
                    key2: "balanceR"
                    code: "balance"
                }
                ItemText { anchors.horizontalCenter: parent.horizontalCenter; text: "R"; size: 0.8 }
                ButtonSlider {
                    id: sliderR
                    objectName: "balanceR"
                    key: "balanceR"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: mainLayer.defS60
                    fill: "gray"
                }
                ItemText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Math.round(sliderR.row.value)
                    size: 0.8
                }
            }
            Connections {
                target: sliderL.row
                function onValueChanged() {
                    root.emitValueChanged(sliderL.row.id, "balanceL", "value", sliderL.row.value)
                }
            }
            Connections {
                target: sliderR.row
                function onValueChanged() {
                    root.emitValueChanged(sliderR.row.id, "balanceR", "value", sliderR.row.value)
                }
            }
        }
    }

    // ---- bottom band: zoom and scroll ----
    Item {
        id: bottomBand
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        height: mainLayer.defS75

        ModelRow {
            id: zoomRow
            key: "zoom"
        }
        Column {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: mainLayer.defS42
            spacing: 2
            ButtonItem {
                objectName: "zoom_plus"
                anchors.horizontalCenter: parent.horizontalCenter
                base: "zoom-plus"
                width: mainLayer.defS25
                height: mainLayer.defS25
                onButtonClicked: zoomRow.write(Math.round(zoomRow.value / 2 * 10) / 10)
            }
            ButtonItem {
                objectName: "zoom_minus"
                anchors.horizontalCenter: parent.horizontalCenter
                base: "zoom-minus"
                width: mainLayer.defS25
                height: mainLayer.defS25
                onButtonClicked: {
                    if (zoomRow.value >= zoomRow.max)
                        return
                    zoomRow.write(Math.round(Math.min(zoomRow.value * 2, zoomRow.max) * 10) / 10)
                }
            }
            ItemText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Zoom"
                size: 0.8
            }
        }

        ModelRow {
            id: scrollRow
            key: "scroll"
            onValueChanged: root.emitElementClicked(value === 1 ? "switcher_scroll_on" : "switcher_scroll_off")
        }
        Column {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: mainLayer.defS42
            spacing: 2
            ButtonItem {
                objectName: "chart_collapse"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !param.isMainWindowMaximized
                base: frame.chartShown ? "uncollapsed" : "collapsed"
                width: mainLayer.defS24
                height: mainLayer.defS16
                onButtonClicked: if (!param.disableQML) frame.toggleChart()
            }
            ButtonOnOff {
                objectName: "scroll_onoff"
                objectPrefix: "scroll_"
                anchors.horizontalCenter: parent.horizontalCenter
                key: "scroll"
                buttonWidth: mainLayer.defS30
                buttonHeight: mainLayer.defS14
                spacing: 1
            }
            ItemText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Scroll"
                size: 0.8
            }
        }
    }

    // ---- the chart's place ----
    Item {
        id: chartArea
        objectName: "chartArea"
        anchors.fill: parent
        anchors.leftMargin: mainLayer.defS42
        anchors.rightMargin: mainLayer.defS42
        anchors.topMargin: mainLayer.defS12
        anchors.bottomMargin: mainLayer.defS12
        onWidthChanged: if (!chartTimer.running) chartTimer.start()
        onHeightChanged: if (!chartTimer.running) chartTimer.start()
    }
    Timer {
        id: chartTimer
        objectName: "chartTimer"
        interval: 100
        repeat: false
        onTriggered: {
            var p = chartArea.mapToItem(mainLayer, 0, 0)
            root.emitNewValue("chartrect", "size", JSON.stringify({
                "h": Math.round(chartArea.height), "w": Math.round(chartArea.width),
                "x": Math.round(p.x), "y": Math.round(p.y) }))
        }
    }
}
