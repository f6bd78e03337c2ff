// The updater's window: no logic of its own beyond showing what the back end
// sets on the item "param": the buttons or the progress bar, and one dialog.
import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import QtQuick.Window 2.2
import "Logic.js" as Logic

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
    property string reported: ""   // the buttons' places as last written to the log

    onClosing: Qt.quit()
    // Once the buttons are drawn, and again whenever they move, the log says
    // where they are; never while the dialog is up, when they take no click.
    onFrameSwapped: {
        if (!userLayer.visible || message.up) return
        var items = []
        for (var i = 0; i < userLayer.buttons.length; ++i)
            if (userLayer.buttons[i].name !== undefined) items.push(userLayer.buttons[i])
        var place = title + "|" + Logic.placeOf(items)
        if (place === reported) return
        reported = place
        console.log("BUTTONS " + place)
    }

    AppParams { id: param }

    AppLayerUser {
        id: userLayer
        anchors.fill: parent
        visible: param.show === "user"
        params: param
        onVisibleChanged: window.reported = ""
    }

    AppLayerProgress {
        anchors.fill: parent
        visible: param.show === "progress"
        params: param
    }

    AppMessage {
        id: message
        params: param
        owner: window
    }

    // The dialog gone and its button's action done, the buttons take clicks
    // again: the log says so anew.
    Connections {
        target: message
        function onUpChanged() {
            window.reported = ""
            if (!message.up) window.update()
        }
    }
}
