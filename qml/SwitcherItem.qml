import QtQuick 2.4

// Image switch. A click toggles "on" and reports codePrefix + code + "_" +
// (postfixOn when the switch is now off, postfixOff when it is now on).
Item {
    id: switcher
    property bool on: true
    property string code: ""
    property string codePrefix: "switcher_"
    property string postfixOn: "on"
    property string postfixOff: "off"
    property bool sendSignal: true
    property string imageOn
    property string imageOff
    property string imageOnPressed: imageOn
    property string imageOnHovered: imageOn
    property string imageDisabled: imageOff
    property bool isDisabled: false
    readonly property alias hovered: mouse.containsMouse

    signal switched(bool on)

    state: !on ? "off" : (mouse.containsMouse ? "hovered" : "on")
    states: [
        State { name: "off" },
        State { name: "on" },
        State { name: "hovered" }
    ]

    Image {
        anchors.fill: parent
        sourceSize.width: Math.max(1, switcher.width)
        sourceSize.height: Math.max(1, switcher.height)
        source: switcher.isDisabled ? switcher.imageDisabled
              : switcher.state === "off" ? switcher.imageOff
              : mouse.pressed ? switcher.imageOnPressed
              : switcher.state === "hovered" ? switcher.imageOnHovered : switcher.imageOn
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (param.disableQML || switcher.isDisabled)
                return
            switcher.on = !switcher.on
            switcher.switched(switcher.on)
            if (switcher.sendSignal)
                root.emitElementClicked(switcher.codePrefix + switcher.code + (switcher.code !== "" ? "_" : "")
                                        + (switcher.on ? switcher.postfixOff : switcher.postfixOn))
        }
    }
}
