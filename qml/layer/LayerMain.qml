import QtQuick 2.4
import "../menu"
import ".."

// Main layer of the control panel (state "LV"): menu bar, waveform frame,
// controls bar, ribbon and status line.
Rectangle {
    id: mainLayer
    objectName: "layerMain"
    color: "#373738"

    // Size scale: defS<n> is n pixels at scale 1.0.
    readonly property real defPRC: 6.66 * root.defScale
    readonly property int defS1: Math.round(defPRC * 0.15)
    readonly property int defS2: Math.round(defPRC * 0.3)
    readonly property int defS3: Math.round(defPRC * 0.45)
    readonly property int defS4: Math.round(defPRC * 0.601)
    readonly property int defS5: Math.round(defPRC * 0.751)
    readonly property int defS6: Math.round(defPRC * 0.901)
    readonly property int defS7: Math.round(defPRC * 1.051)
    readonly property int defS8: Math.round(defPRC * 1.201)
    readonly property int defS9: Math.round(defPRC * 1.351)
    readonly property int defS10: Math.round(defPRC * 1.502)
    readonly property int defS11: Math.round(defPRC * 1.652)
    readonly property int defS12: Math.round(defPRC * 1.802)
    readonly property int defS13: Math.round(defPRC * 1.952)
    readonly property int defS14: Math.round(defPRC * 2.102)
    readonly property int defS15: Math.round(defPRC * 2.252)
    readonly property int defS16: Math.round(defPRC * 2.402)
    readonly property int defS17: Math.round(defPRC * 2.553)
    readonly property int defS19: Math.round(defPRC * 2.853)
    readonly property int defS20: Math.round(defPRC * 3.003)
    readonly property int defS21: Math.round(defPRC * 3.153)
    readonly property int defS22: Math.round(defPRC * 3.303)
    readonly property int defS24: Math.round(defPRC * 3.604)
    readonly property int defS25: Math.round(defPRC * 3.754)
    readonly property int defS26: Math.round(defPRC * 3.904)
    readonly property int defS27: Math.round(defPRC * 4.054)
    readonly property int defS29: Math.round(defPRC * 4.354)
    readonly property int defS30: Math.round(defPRC * 4.505)
    readonly property int defS32: Math.round(defPRC * 4.504)
    readonly property int defS34: Math.round(defPRC * 5.105)
    readonly property int defS35: Math.round(defPRC * 5.255)
    readonly property int defS36: Math.round(defPRC * 5.405)
    readonly property int defS37: Math.round(defPRC * 5.556)
    readonly property int defS39: Math.round(defPRC * 5.856)
    readonly property int defS40: Math.round(defPRC * 6.006)
    readonly property int defS42: Math.round(defPRC * 6.306)
    readonly property int defS45: Math.round(defPRC * 6.757)
    readonly property int defS47: Math.round(defPRC * 7.057)
    readonly property int defS55: Math.round(defPRC * 8.258)
    readonly property int defS60: Math.round(defPRC * 9.009)
    readonly property int defS63: Math.round(defPRC * 9.459)
    readonly property int defS66: Math.round(defPRC * 9.91)
    readonly property int defS70: Math.round(defPRC * 10.511)
    readonly property int defS72: Math.round(defPRC * 10.811)
    readonly property int defS73: Math.round(defPRC * 10.961)
    readonly property int defS75: Math.round(defPRC * 11.261)
    readonly property int defS100: Math.round(defPRC * 15.015)
    readonly property int defS115: Math.round(defPRC * 17.267)
    readonly property int defS121: Math.round(defPRC * 18.168)
    readonly property int defS164: Math.round(defPRC * 24.625)

    property alias ribbonsModel: ribbonsModel
    property alias songsModel: songsModel
    property alias chordsModel: chordsModel
    property bool minimumHeightStored: false

    onHeightChanged: {
        if (!minimumHeightStored && height > 0) {
            minimumHeightStored = true
            param.defaultMinumumHeight = height
        }
    }

    ModelRibbon {
        id: ribbonsModel
        objectName: "ribbonsModel"
    }
    ListModel {
        id: songsModel
        objectName: "songsModel"
    }
    ModelChords {
        id: chordsModel
    }

    MenuBar {
        id: menuBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: mainLayer.defS29
    }

    WaveFrame {
        id: waveFrame
        anchors.top: menuBar.bottom
        anchors.bottom: controlsBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: mainLayer.defS12
    }

    ControlsBar {
        id: controlsBar
        anchors.bottom: ribbon.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: mainLayer.defS12
        anchors.rightMargin: mainLayer.defS12
        height: mainLayer.defS115
    }

    Ribbon {
        id: ribbon
        anchors.bottom: statusLine.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: mainLayer.defS12
    }

    StatusLine {
        id: statusLine
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: mainLayer.defS24
    }
}
