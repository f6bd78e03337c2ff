import QtQuick 2.4
import ".."

// Menu bar: a left click sends "menu_" + name, a right click "r_menu_" + name.
// From the keyboard (the window's shortcuts call activateByKey), Alt and an
// entry's letter (underlined while Alt is held) send what a left click sends,
// and F10 what a click on "File" sends.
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

    // The title with its mnemonic letter underlined.
    function markedTitle(title, key) {
        var at = title.toUpperCase().indexOf(key)
        if (at < 0)
            return title
        return title.substring(0, at) + "<u>" + title.charAt(at) + "</u>" + title.substring(at + 1)
    }

    // The entries' letters, in the order of the bar.
    function menuKeys() {
        var keys = ""
        for (var i = 0; i < menuModel.count; ++i)
            keys += menuModel.get(i).key
        return keys
    }

    // A menu key: Alt and a letter (Qt key code), or F10. True when an entry took it.
    function activateByKey(key, alt) {
        param.isAltPressed = false
        for (var i = 0; i < menuModel.count; ++i) {
            var entry = menuModel.get(i)
            if (!entry.show)
                continue
            var wanted = alt ? entry.key.charCodeAt(0) : Qt.Key_F10
            if (key === wanted && (alt || i === 0)) {
                root.emitElementClicked("menu_" + entry.name)
                return true
            }
        }
        return false
    }

    Component.onCompleted: root.menuBar = menuBar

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
                border.color: mouse.pressed ? "white" : (mouse.containsMouse ? "#555" : "#171718")
                ItemText {
                    id: title
                    anchors.centerIn: parent
                    textFormat: Text.StyledText
                    text: param.isAltPressed ? menuBar.markedTitle(model.title, model.key) : model.title
                    size: 1.1
                    color: "#b0b0b0"
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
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
