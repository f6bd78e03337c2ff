import QtQuick 2.4
import ".."

// Menu bar: a left click sends "menu_" + name, a right click "r_menu_" + name.
Rectangle {
    id: menuBar
    border.color: "#171718"
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#313131" }
        GradientStop { position: 1.0; color: param.color4 }
    }

    Model {
        id: menuModel
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: mainLayer.defS5
        anchors.verticalCenter: parent.verticalCenter
        spacing: mainLayer.defS5
        Repeater {
            model: menuModel
            delegate: Rectangle {
                objectName: "menu_" + model.name
                visible: model.show
                width: title.implicitWidth + mainLayer.defS16
                height: menuBar.height - mainLayer.defS6
                color: "transparent"
                radius: 2
                border.color: !model.ready ? "#171718" : mouse.pressed ? "white" : (mouse.containsMouse ? "#555" : "#171718")
                ItemText {
                    id: title
                    anchors.centerIn: parent
                    text: model.title
                    size: 1.1
                    color: model.ready ? "#b0b0b0" : "#5a5a5a"
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    enabled: model.ready
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: {
                        if (mouse.button === Qt.RightButton)
                            root.emitElementClicked("r_" + "menu_" + model.name)
                        else
                            root.emitElementClicked("menu_" + model.name)
                    }
                }
            }
        }
    }
}
