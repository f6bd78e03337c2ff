import QtQuick 2.4

// Reset button: writes the row's default (and that of key2), then reports
// (code, "reset", value).
ButtonItem {
    id: reset
    property string key
    property string key2: ""
    property string code: ""
    property bool setValue: true
    property bool isDisabled: false

    base: "btn-reset"
    isON: !isDisabled

    function resetRow(name) {
        var id = root.getListElementByName(name)
        if (id < 0)
            return 0
        var def = rootModel.get(id).def
        if (setValue)
            root.setModelValue(id, "value", def)
        return def
    }

    onButtonClicked: {
        if (isDisabled)
            return
        var value = 0
        if (key !== "")
            value = resetRow(key)
        if (key2 !== "")
            value = resetRow(key2)
        if (code !== "")
            root.emitNewValue(code, "reset", value)
    }
}
