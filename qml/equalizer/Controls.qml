import QtQuick 2.4

// The row under the preset list: the buttons and the bypass switch.
Item {
    height: layerEQ.px(20)
    PresetButtons {
        anchors.verticalCenter: parent.verticalCenter
    }
    Switcher {
        objectName: "eq_switcher_bypass"
        code: "bypass"
        on: param.equalizer_bypass
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: layerEQ.px(44)
        height: layerEQ.px(18)
        onToggled: param.equalizer_bypass = !param.equalizer_bypass
    }
}
