// The one message dialog, a small window of its own: over the updater's window,
// or alone while that window is hidden (a silent run). Setting
// params.messageBoxShow opens the dialog of that type (and resets the property,
// so the same type can open again); a type asked for while the dialog is up
// opens when it closes. A button's action reaches the back end only after the
// dialog has closed, so whatever the action shows next (the progress bar,
// another dialog) never meets this one still closing.
import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Window 2.15
import "Logic.js" as Logic

Window {
    id: dialog
    objectName: "messageBox"
    property var params
    // The updater's window: the dialog stays over it while it is shown; while
    // it is hidden (a silent run) the dialog is a window of its own, never one
    // that waits for its owner to show.
    property var owner: null
    property string kind: ""
    property string pending: ""
    property string text: ""
    property string icon: "information"
    property bool rich: false
    property var buttons: []
    property string chosen: ""          // the action of the button that closed the dialog
    property string reported: ""        // the buttons' places as last written to the log
    // Shown, or closed with its button's action yet to run.
    readonly property bool up: visible || closed.running

    visible: false
    flags: Qt.Dialog
    transientParent: owner && owner.visible ? owner : null
    modality: Qt.ApplicationModal
    width: 460
    minimumWidth: width
    maximumWidth: width
    // The height its text needs; fit() makes it the window's only height.
    readonly property int wanted: Math.max(120, body.height + buttonRow.height + 56)
    color: palette.window

    SystemPalette { id: palette }

    function openKind(type) {
        var look = Logic.dialog(type, params)
        kind = type
        title = look.title
        text = look.text
        icon = look.icon
        rich = look.rich
        buttons = look.buttons
        chosen = ""
        fit()
        x = Screen.width / 2 - width / 2
        y = Screen.height / 2 - height / 2
        reported = ""
        visible = true
        // Without a window manager the window shown last is on top: that must be the dialog.
        raise()
        content.forceActiveFocus()
    }

    // The window takes the height its text needs, and cannot be resized: the
    // limits open first, so that a window manager never holds it to the last
    // dialog's height.
    function fit() {
        maximumHeight = 100000
        minimumHeight = 0
        height = wanted
        minimumHeight = wanted
        maximumHeight = wanted
    }

    // Presses one of the dialog's buttons by name ("yes", "no", "apply", "cancel", "close", "start").
    function press(name) {
        if (!visible || buttons.indexOf(name) < 0) return
        chosen = Logic.actionOf(name)
        visible = false
    }
    function answer(name) { press(name) }

    onClosing: {
        // The window's own close button stands for Close, No or Cancel.
        close.accepted = false
        press(Logic.closeButton(buttons))
    }
    onVisibleChanged: if (!visible) closed.restart()
    // Once drawn, and again whenever they move, the log says where the text and the buttons are.
    onFrameSwapped: {
        // A window manager may hold a window it knew to its former size: ask again.
        if (height !== wanted) {
            fit()
            return
        }
        // The items follow a new size only once the window system has made it
        // the window's: until then they lie as for the former one.
        if (content.height !== height) return
        var items = [body]
        for (var i = 0; i < buttonRow.children.length; ++i)
            if (buttonRow.children[i].name !== undefined) items.push(buttonRow.children[i])
        var place = title + "|" + Logic.placeOf(items)
        if (place === reported) return
        reported = place
        console.log("BUTTONS " + place)
    }

    Item {
        id: content
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: dialog.press(Logic.closeButton(dialog.buttons))
        Keys.onReturnPressed: dialog.press(dialog.buttons[0])

        Rectangle {
            anchors.fill: parent
            color: palette.window
        }

        Rectangle {
            id: badge
            x: 16
            y: 18
            width: 32
            height: 32
            radius: 16
            color: dialog.icon === "critical" ? "#c62828" : dialog.icon === "question" ? "#2e7d32" : "#1565c0"
            Text {
                anchors.centerIn: parent
                text: dialog.icon === "critical" ? "!" : dialog.icon === "question" ? "?" : "i"
                color: "white"
                font.bold: true
                font.pixelSize: 20
            }
        }

        // Placed from the dialog's own width, so its height is known before it is first shown.
        Text {
            id: body
            property string name: "text"
            objectName: "messageText"
            x: badge.x + badge.width + 14
            width: dialog.width - x - 16
            y: 18
            wrapMode: Text.Wrap
            textFormat: dialog.rich ? Text.RichText : Text.PlainText
            text: dialog.text
            color: palette.windowText
            onLinkActivated: Qt.openUrlExternally(link)
        }

        Row {
            id: buttonRow
            x: dialog.width - width - 12
            y: dialog.height - height - 12
            spacing: 8
            Repeater {
                model: dialog.buttons
                Button {
                    property string name: modelData
                    objectName: "dialogButton_" + name
                    text: Logic.captions[name]
                    isDefault: index === 0
                    width: Math.max(90, implicitWidth + 16)
                    onClicked: dialog.press(name)
                }
            }
        }
    }

    Timer {
        id: closed
        interval: 0
        onTriggered: {
            var action = dialog.chosen
            dialog.chosen = ""
            if (action !== "") params.doAction(action)
            if (dialog.visible) return   // the action opened the next dialog
            if (dialog.pending !== "") {
                var type = dialog.pending
                dialog.pending = ""
                dialog.openKind(type)
            } else {
                params.dialogDone(dialog.kind)
            }
        }
    }

    Connections {
        target: dialog.owner
        function onVisibleChanged() { if (dialog.visible) dialog.raise() }
    }

    Connections {
        target: params
        function onMessageBoxShowChanged() {
            var type = params.messageBoxShow
            if (type === "") return
            params.messageBoxShow = ""
            if (dialog.visible || closed.running) dialog.pending = type
            else dialog.openKind(type)
        }
    }
}
