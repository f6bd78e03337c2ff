import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3

// Slider look: a dark rounded groove filled up to the handle ("gray" or
// "red"), and an image handle ("ProgressBarHandle" or "volume-pointer").
SliderStyle {
    id: style
    property string fill: "red"
    property string handleImage: "ProgressBarHandle"
    property int handleWidth: 0
    property int handleHeight: 0
    property int grooveHeight: 6

    groove: Rectangle {
        implicitHeight: style.grooveHeight
        implicitWidth: 100
        radius: height / 2
        color: "#141415"
        border.color: param.color5
        Rectangle {
            width: styleData.handlePosition
            height: parent.height
            radius: parent.radius
            border.width: style.fill === "gray" ? 1 : 0
            border.color: "#6a6a6a"
            gradient: Gradient {
                GradientStop { position: 0.0; color: style.fill === "gray" ? "#cecece" : "#ca0000" }
                GradientStop { position: 1.0; color: style.fill === "gray" ? "#737373" : "#640000" }
            }
        }
    }
    handle: Image {
        width: style.handleWidth > 0 ? style.handleWidth : implicitWidth
        height: style.handleHeight > 0 ? style.handleHeight : implicitHeight
        sourceSize.width: Math.max(1, width)
        sourceSize.height: Math.max(1, height)
        source: root.svg(style.handleImage + (control.pressed ? "-H" : "-D"))
    }
}
