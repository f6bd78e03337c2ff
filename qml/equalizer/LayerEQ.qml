import QtQuick 2.4
import "../Logic.js" as Logic

// Equaliser layer (state "EQ"): the slider columns ("All" and the 31 bands)
// in one row that drives both channels or in an L and an R row, the preset
// list with Create, Delete and Update, the bypass and lock switches. The
// dialog sends its messages as JSON text in param.equalizer_params; the layer
// reports through the root's elementClicked and newValue.
Rectangle {
    id: layerEQ
    objectName: "layerEQ"
    color: "#a7a7ac"

    property int lastApplied: -1     // row of presetsModel applied last
    property bool reporting: true    // slider changes are reported
    property string placing: ""      // row ("L"/"R") in right-click placement, or ""
    property int gatherVersion: 0    // changes whenever the gathered set does

    // A row became the selected one (the list scrolls to it).
    signal presetSelected(int index)

    function px(n) { return Math.round(n * root.defScale) }

    ListModel { id: slidersModel; objectName: "slidersModel" }
    ListModel { id: presetsModel; objectName: "presetsModel" }
    property alias sliders: slidersModel
    property alias presets: presetsModel

    // ---- values ----------------------------------------------------------
    function presetValue(values, name) {
        if (values === undefined || values === null) return 0
        if (name in values) return Math.round(values[name])
        if ("def" in values) return Math.round(values["def"])
        return 0
    }

    // A value changed in the panel: store it and report it.
    function setValue(index, row, value) {
        value = Math.max(-60, Math.min(30, Math.round(value)))
        if (index < 0 || index >= slidersModel.count || slidersModel.get(index)[row] === value) return
        slidersModel.setProperty(index, row, value)
        report(index, row, value)
    }

    function report(index, row, value) {
        if (!reporting) return
        var item = slidersModel.get(index)
        if (!item.emit) {
            slidersModel.setProperty(index, "emit", true)
            return
        }
        root.emitNewValue(item.name, row, value)
        // One row drives both channels: a band's L value is the R value too.
        if (row === "L" && !param.equalizer_preamp && item.isDef)
            setValue(index, "R", value)
    }

    function rowsByName() {
        var table = {}
        for (var i = 0; i < slidersModel.count; ++i) table[slidersModel.get(i).name] = i
        return table
    }

    // ---- presets ---------------------------------------------------------
    function addPreset(p) {
        presetsModel.append({ key: presetsModel.count, name: p.name, selected: false,
                              hidden: ("show" in p) ? !p.show : false,
                              valuesL: JSON.stringify(p.valuesL || {}), valuesR: JSON.stringify(p.valuesR || {}) })
    }

    function findPreset(name) {
        for (var i = 0; i < presetsModel.count; ++i)
            if (presetsModel.get(i).name === name) return i
        return -1
    }

    function applyPreset(k) {
        lastApplied = k
        var p = presetsModel.get(k)
        var l = JSON.parse(p.valuesL), r = JSON.parse(p.valuesR)
        reporting = false
        for (var i = 0; i < slidersModel.count; ++i) {
            var name = slidersModel.get(i).name
            slidersModel.setProperty(i, "L", presetValue(l, name))
            slidersModel.setProperty(i, "R", presetValue(r, name))
        }
        reporting = true
        root.emitNewValue("eq_preset", p.name, 0)
    }

    function selectOnly(k) {
        for (var i = 0; i < presetsModel.count; ++i) presetsModel.setProperty(i, "selected", i === k)
        if (k >= 0) presetSelected(k)
    }

    function clickPreset(k) {
        var wasSelected = presetsModel.get(k).selected
        applyPreset(k)
        selectOnly(wasSelected ? -1 : k)
    }

    function selectedPreset() {
        for (var i = 0; i < presetsModel.count; ++i)
            if (presetsModel.get(i).selected) return i
        return -1
    }

    function collectValues() {
        var values = {}
        for (var i = 0; i < slidersModel.count; ++i) {
            var s = slidersModel.get(i)
            values[s.name] = [s.L, s.R]
        }
        return values
    }

    function button(name) {
        if (name === "Create") {
            root.emitNewValue("eq_button", name, JSON.stringify(collectValues()))
            return
        }
        var k = selectedPreset()
        if (k < 0) return
        if (name === "Delete") {
            root.emitNewValue("eq_button", name, JSON.stringify({ name: presetsModel.get(k).name }))
        } else if (lastApplied >= 0 && lastApplied < presetsModel.count) {
            root.emitNewValue("eq_button", name, JSON.stringify({ name: presetsModel.get(k).name,
                                                                  applied: presetsModel.get(lastApplied).name,
                                                                  values: collectValues() }))
        }
    }

    // ---- messages from the dialog ----------------------------------------
    function handle(text) {
        if (text === "") return
        var message = JSON.parse(text)
        var data = message.data
        var i
        switch (message.action) {
        case "sliders":
            if (!Array.isArray(data) || data.length === 0) return
            slidersModel.clear()
            for (i = 0; i < data.length; ++i)
                slidersModel.append({ name: data[i], emit: true, L: 0, R: 0, isDef: data[i] !== "All" })
            break
        case "presets":
            if (!Array.isArray(data) || data.length === 0) return
            presetsModel.clear()
            lastApplied = -1
            for (i = 0; i < data.length; ++i) addPreset(data[i])
            break
        case "add":
            addPreset(data)
            break
        case "delete":
            i = findPreset(data.name)
            if (i < 0) return
            presetsModel.remove(i)
            if (lastApplied === i) lastApplied = -1
            else if (lastApplied > i) --lastApplied
            for (i = 0; i < presetsModel.count; ++i) presetsModel.setProperty(i, "key", i)
            break
        case "update":
            i = findPreset(data.name)
            if (i < 0) return
            presetsModel.setProperty(i, "valuesL", JSON.stringify(data.valuesL || {}))
            presetsModel.setProperty(i, "valuesR", JSON.stringify(data.valuesR || {}))
            break
        case "use_preset":
            var chosen = -1
            for (i = 0; i < presetsModel.count; ++i) {
                if (presetsModel.get(i).name === data.name && data.name !== "") {
                    applyPreset(i)
                    chosen = i
                }
            }
            selectOnly(chosen)
            break
        case "set":
            var table = rowsByName()
            for (var name in (data.valuesL || {}))
                if (name in table) slidersModel.setProperty(table[name], "L", Math.round(data.valuesL[name]))
            for (name in (data.valuesR || {}))
                if (name in table) slidersModel.setProperty(table[name], "R", Math.round(data.valuesR[name]))
            break
        case "hide":
        case "show":
            if (!Array.isArray(data)) return
            for (i = 0; i < data.length; ++i) {
                var at = findPreset(data[i].name)
                if (at >= 0) presetsModel.setProperty(at, "hidden", message.action === "hide")
            }
            break
        }
    }

    Connections {
        target: param
        function onEqualizer_paramsChanged() { layerEQ.handle(param.equalizer_params) }
    }

    // ---- gathered sliders and the arrow keys ------------------------------
    function gather(column, row) {
        var id = (row === "L" ? 1 : 2) * 100 + column
        param.equalizer_getheredItems = Logic.getherItemIDs(column, !Logic.isExists(Logic.gatheredItemIDs(), id),
                                                            row === "L" ? 1 : 2)
        ++gatherVersion
    }

    function isGathered(column, row) {
        return gatherVersion >= 0 && Logic.isExists(Logic.gatheredItemIDs(), (row === "L" ? 1 : 2) * 100 + column)
    }

    function clearGathered() {
        param.equalizer_getheredItems = Logic.unselectItemIDs()
        ++gatherVersion
    }

    Connections {
        target: root
        function onKeyPressed(action, code, modifiers) {
            if (!action || param.equalizer_bypass || (code !== Qt.Key_Up && code !== Qt.Key_Down)) return
            var ids = Logic.gatheredItemIDs()
            for (var i = 0; i < ids.length; ++i) {
                var column = ids[i] % 100, row = ids[i] < 200 ? "L" : "R"
                if (column < slidersModel.count)
                    layerEQ.setValue(column, row, slidersModel.get(column)[row] + (code === Qt.Key_Up ? 1 : -1))
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: if (!param.isCtrlPressed && !(mouse.modifiers & Qt.ControlModifier)) layerEQ.clearGathered()
    }

    Panel {
        anchors.fill: parent
        anchors.margins: layerEQ.px(6)
    }
}
