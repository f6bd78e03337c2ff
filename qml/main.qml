import QtQuick 2.4
import "Logic.js" as Logic

// Root of the control panel. The host sets "state": "LV" loads the main
// layer, "EQ" the equaliser layer.
Item {
    id: root
    objectName: "root"
    focus: true

    property string pathSVG: "../svg/"
    property string elementName: "value"
    property string itemName: "params"
    property int itemKey: 0
    property int fontSizeDEF: 10
    property real defScale: 1
    // The main layer's menu bar (for the menu keys), once it is there.
    property var menuBar: null

    signal elementClicked(string element)
    signal newValue(string element, string name, var value)
    signal keyPressed(bool action, int code, int modifiers)
    signal changeScaleFactor()
    signal mousePressAndHold(int x, int y)
    signal showMessageBox(string type, string title, string text)
    // Values from the program (connected from the host's signalToQML).
    signal valueFromBackend(string element, string name, var value, bool emitFlag)

    // Absolute URL of an artwork file by its base name ("undo-D").
    function svg(name) {
        return Qt.resolvedUrl(pathSVG + name + ".svg")
    }

    function getListElementByName(name) {
        Logic.getRootModelIDs(rootModel, 0)
        return Logic.getListElementID(name, 0)
    }

    function setModelValue(id, name, value) {
        if (param.disableQML || id < 0)
            return
        rootModel.setProperty(id, name, value)
    }

    // What answers while no song is open: the menus, recording, ripping a CD
    // and the playlist, which opens a song.
    readonly property var songlessElements: ["menu_file", "menu_open", "r_menu_open", "menu_export", "menu_edit",
        "menu_record", "menu_kr", "menu_rip", "menu_option", "menu_help", "playlist_open", "playlist_add",
        "ribbon_playlist_show", "ribbon_playlist_hide"]

    function emitElementClicked(element) {
        if (param.disableQML && songlessElements.indexOf(element) < 0)
            return
        elementClicked(element)
    }

    // Where the panel places the window's own widgets, and the playlist's
    // messages: taken while no song is open too.
    readonly property var layoutElements: ["chartrect", "widgets_show", "widgets_hide", "chart_show", "chart_hide",
        "playlist"]

    function emitNewValue(element, name, value) {
        if (param.disableQML && layoutElements.indexOf(element) < 0)
            return
        newValue(element, name, value)
    }

    function emitValueChanged(id, element, name, value) {
        if (param.disableQML)
            return
        if (id >= 0 && !rootModel.get(id).emit) {
            rootModel.setProperty(id, "emit", true)
            return
        }
        newValue(element, name, value)
    }

    function updateModelPropetry(id, name, value) {
        if (param.disableQML || id < 0)
            return
        rootModel.setProperty(id, name, value)
        newValue(rootModel.get(id).name, name, value)
    }

    function keysProcessing(action, key, modifiers) {
        if (key === Qt.Key_Control)
            param.isCtrlPressed = action
        else if (key === Qt.Key_Shift)
            param.isShiftPressed = action
        else if (key === Qt.Key_Alt)
            param.isAltPressed = action
        else if (key === Qt.Key_Down || key === Qt.Key_Up || key === Qt.Key_Return
                 || key === Qt.Key_Enter || key === Qt.Key_Meta)
            param.arrowKeyPressed = action ? key : 0

        if ((key === Qt.Key_Up || key === Qt.Key_Down) && param.playlist_inFocus)
            return
        keyPressed(action, key, modifiers)
        var ctrl = param.isCtrlPressed || (modifiers & Qt.ControlModifier)
        var shift = param.isShiftPressed || (modifiers & Qt.ShiftModifier)
        if (action && key === Qt.Key_Q && ctrl && shift)
            changeScaleFactor()
    }

    onValueFromBackend: {
        if (element === "params") {
            if (name in param)
                param[name] = value
            return
        }
        var id = getListElementByName(element)
        if (id < 0)
            return
        var row = rootModel.get(id)
        if (!(name in row) || row[name] === value)
            return
        if (!emitFlag && name === "value" && !param.disableQML)
            rootModel.setProperty(id, "emit", false)
        rootModel.setProperty(id, name, value)
    }

    Keys.onPressed: {
        keysProcessing(true, event.key, event.modifiers)
        event.accepted = true
    }
    Keys.onReleased: {
        keysProcessing(false, event.key, event.modifiers)
        event.accepted = true
    }

    LayerParams {
        id: param
        objectName: "param"
    }

    FontLoader {
        id: fontArial
        name: "Arial"
    }

    Loader {
        id: loader
        objectName: "layerLoader"
        anchors.fill: parent
        onLoaded: param.disableQML = false
    }

    ModelRoot {
        id: rootModel
        objectName: "rootModel"
    }

    states: [
        State {
            name: "LV"
            PropertyChanges { target: loader; source: "layer/LayerMain.qml" }
        },
        State {
            name: "EQ"
            PropertyChanges { target: loader; source: "equalizer/LayerEQ.qml" }
        }
    ]
}
