// The two buttons, centred in the window; a click sends the button's action.
import QtQuick 2.4
import QtQuick.Controls 1.3

Item {
    property var params

    Row {
        anchors.centerIn: parent
        spacing: 10
        Repeater {
            model: AppMenu {}
            Button {
                objectName: "button_" + model.name
                text: model.title
                onClicked: params.doAction(model.name)
            }
        }
    }
}
