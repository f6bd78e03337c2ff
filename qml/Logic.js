.pragma library
// Shared script library of the control panel: cached name lookups, playlist
// rows, preset models, the ribbon panel order and the equaliser's gathered
// sliders. One instance serves every piece of one surface.

// ---- name lookup: one map (row name -> row index) per slot ----
// Slots: 0 value model, 1 ribbon model, 2 algorithm list, 3 quality list,
// 4 menu model, 5 equaliser sliders.
var modelIDs = {}

function getRootModelIDs(model, slot) {
    if (modelIDs[slot] !== undefined)
        return modelIDs[slot]
    var map = {}
    for (var i = 0; i < model.count; ++i)
        map[model.get(i).name] = i
    modelIDs[slot] = map
    return map
}

function getListElementID(name, slot) {
    var map = modelIDs[slot]
    if (map === undefined || !map.hasOwnProperty(name))
        return -1
    return map[name]
}

function clearRootModelFlag(slot) {
    delete modelIDs[slot]
}

// ---- playlist rows {key, name, selected} ----
function songsAddOne(model, name) {
    model.append({ key: model.count, name: String(name), selected: false })
}

function songsAddList(model, songs) {
    model.clear()
    for (var i = 0; i < songs.length; ++i)
        songsAddOne(model, songs[i])
}

function songsUpdateKeys(model) {
    for (var i = 0; i < model.count; ++i)
        model.setProperty(i, "key", i)
}

function songsDeleteSelected(model) {
    var removed = []
    for (var i = 0; i < model.count; ++i)
        if (model.get(i).selected)
            removed.push(i)
    for (var j = removed.length - 1; j >= 0; --j)
        model.remove(removed[j])
    songsUpdateKeys(model)
    return removed
}

function songsGetAll(model) {
    var keys = []
    for (var i = 0; i < model.count; ++i)
        keys.push(model.get(i).key)
    return keys
}

// ---- preset buttons: rows {value, img}; images[0] first, images[1] last, "C" between ----
function parseNumberArray(text) {
    if (typeof text !== "string" || text === "")
        return []
    var list
    try {
        list = JSON.parse(text)
    } catch (e) {
        return []
    }
    if (!Array.isArray(list))
        return []
    var numbers = []
    for (var i = 0; i < list.length; ++i) {
        var n = Number(list[i])
        if (list[i] === null || isNaN(n))
            return []
        numbers.push(n)
    }
    return numbers
}

function fillPresetsModel(presetString, model, images, count) {
    var values = parseNumberArray(presetString)
    if (count !== undefined)
        values = values.slice(0, count)
    if (values.length === 0)
        return false
    model.clear()
    for (var i = 0; i < values.length; ++i) {
        var img = i === 0 ? images[0] : (i === values.length - 1 ? images[1] : "C")
        model.append({ value: values[i], img: img })
    }
    return true
}

// ---- ribbon panel order: a list of order indexes 0..n-1 ----
var panelOrder = [0, 1, 2, 3, 4, 5, 6]

function arrowSwitcherInit(count) {
    panelOrder = []
    for (var i = 0; i < count; ++i)
        panelOrder.push(i)
}

// Accepts only a complete order (each index once); anything else keeps the current order.
function arrowSwitcherSet(text) {
    var list = parseNumberArray(text)
    if (list.length !== panelOrder.length)
        return false
    var seen = {}
    for (var i = 0; i < list.length; ++i) {
        var n = list[i]
        if (n !== Math.floor(n) || n < 0 || n >= list.length || seen[n])
            return false
        seen[n] = true
    }
    panelOrder = list
    return true
}

function arrowSwitcherGetIndexes() {
    return panelOrder.slice()
}

// Moves the panel with this order index one place left or right; false when it cannot move.
function arrowSwitcherClicked(index, left) {
    var pos = panelOrder.indexOf(index)
    if (pos < 0)
        return false
    var to = left ? pos - 1 : pos + 1
    if (to < 0 || to >= panelOrder.length)
        return false
    panelOrder[pos] = panelOrder[to]
    panelOrder[to] = index
    return true
}

// ---- equaliser: sliders gathered for the arrow keys (row * 100 + column) ----
var gatheredIDs = []

function isExists(list, value) {
    return list.indexOf(value) >= 0
}

function getherItemIDs(id, add, channel) {
    var item = channel * 100 + id
    var pos = gatheredIDs.indexOf(item)
    if (add && pos < 0)
        gatheredIDs.push(item)
    else if (!add && pos >= 0)
        gatheredIDs.splice(pos, 1)
    return gatheredIDs.length
}

function gatheredItemIDs() {
    return gatheredIDs.slice()
}

function unselectItemIDs() {
    gatheredIDs = []
    return 0
}

function incrementSliderValueInModel(model, step) {
    for (var i = 0; i < gatheredIDs.length; ++i) {
        var item = gatheredIDs[i]
        var row = item % 100
        var field = item < 200 ? "L" : "R"
        if (row < model.count)
            model.setProperty(row, field, model.get(row)[field] + step)
    }
}
