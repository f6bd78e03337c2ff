import QtQuick 2.4

// Image button. With "base" set, the images are base + "-D" (normal), "-P"
// (pressed), "-H" (hovered) and "-X" (disabled); "swapPressedHover" uses "-H"
// for pressed and "-P" for hovered.
Item {
    id: button
    property string base: ""
    property bool swapPressedHover: false
    property string normalImage: base !== "" ? root.svg(base + "-D") : ""
    property string pressedImage: base !== "" ? root.svg(base + (swapPressedHover ? "-H" : "-P")) : ""
    property string hoveredImage: base !== "" ? root.svg(base + (swapPressedHover ? "-P" : "-H")) : ""
    property string disabledImage: base !== "" ? root.svg(base + "-X") : ""
    property bool isON: true
    readonly property alias pressed: mouse.pressed
    readonly property alias hovered: mouse.containsMouse
    property alias text: label.text
    property real textSize: 1

    signal buttonPressed()
    signal buttonClicked()

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Image {
        id: image
        anchors.fill: parent
        sourceSize.width: Math.max(1, button.width)
        sourceSize.height: Math.max(1, button.height)
        source: !button.isON ? button.disabledImage
                             : (mouse.pressed ? button.pressedImage
                                              : (mouse.containsMouse ? button.hoveredImage : button.normalImage))
    }
    ItemText {
        id: label
        anchors.centerIn: parent
        size: button.textSize
        visible: text !== ""
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onPressed: button.buttonPressed()
        onReleased: button.buttonClicked()
    }
}
