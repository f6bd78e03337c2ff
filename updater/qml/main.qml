// The updater's window: no logic of its own beyond showing what the back end
// sets on the item "param": the buttons or the progress bar, and one dialog.
import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import QtQuick.Window 2.2
import QtQuick.Dialogs 1.2

ApplicationWindow {
    id: window
    visible: param.show !== ""
    width: param.windowWidth
    height: param.windowHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    x: Screen.width / 2 - width / 2
    y: Screen.height / 2 - height / 2
    title: param.windowTitle

    onClosing: Qt.quit()

    AppParams { id: param }

    AppLayerUser {
        anchors.fill: parent
        visible: param.show === "user"
        params: param
    }

    AppLayerProgress {
        anchors.fill: parent
        visible: param.show === "progress"
        params: param
    }

    AppMessage { params: param }
}
