// The two buttons, centred in the window; a click sends the button's action.
import QtQuick 2.4
import QtQuick.Controls 1.3

Item {
    property var params
    // The buttons, for the log line that says where they are.
    property var buttons: row.children

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Repeater {
            model: AppMenu {}
            Button {
                property string name: model.name
                objectName: "button_" + model.name
                text: model.title
                onClicked: params.doAction(model.name)
            }
        }
    }
}
