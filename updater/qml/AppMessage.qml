// The one message dialog. Setting params.messageBoxShow opens the dialog of
// that type (and resets the property, so the same type can open again); a
// type asked for while the dialog is still up opens when it closes.
import QtQuick 2.4
import QtQuick.Dialogs 1.2
import "Logic.js" as Logic

MessageDialog {
    id: dialog
    objectName: "messageBox"
    property var params
    property string kind: ""
    property string pending: ""

    readonly property var buttonByName: ({ "yes": StandardButton.Yes, "no": StandardButton.No,
                                           "apply": StandardButton.Apply, "cancel": StandardButton.Cancel,
                                           "close": StandardButton.Close })
    readonly property var iconByName: ({ "critical": StandardIcon.Critical,
                                         "information": StandardIcon.Information,
                                         "question": StandardIcon.Question })

    function openKind(type) {
        var look = Logic.dialog(type, params)
        var buttons = 0
        for (var i = 0; i < look.buttons.length; ++i) buttons |= buttonByName[look.buttons[i]]
        kind = type
        title = look.title
        text = look.text
        icon = iconByName[look.icon]
        standardButtons = buttons
        visible = true
    }

    // Presses one of the dialog's buttons by name ("yes", "no", "apply", "cancel", "close").
    function answer(name) {
        click(buttonByName[name])
    }

    onYes: params.doAction("download")
    onNo: params.doAction("cancel")
    onApply: params.doAction("replace")
    onButtonClicked: if (clickedButton === StandardButton.Cancel) params.doAction("cancel")
    onVisibleChanged: if (!visible) closed.restart()

    property Timer closed: Timer {
        interval: 0
        onTriggered: {
            if (dialog.pending !== "") {
                var type = dialog.pending
                dialog.pending = ""
                dialog.openKind(type)
            } else if (!dialog.visible) {
                params.dialogDone(dialog.kind)
            }
        }
    }

    property Connections requests: Connections {
        target: params
        function onMessageBoxShowChanged() {
            var type = params.messageBoxShow
            if (type === "") return
            params.messageBoxShow = ""
            if (dialog.visible) dialog.pending = type
            else dialog.openKind(type)
        }
    }
}
