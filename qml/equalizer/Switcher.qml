import QtQuick 2.4
import ".."

// An image switch of the equaliser: a click toggles it (through onToggled)
// and reports "eq_switcher_" + code + "_on" or "_off" for the new state.
ButtonItem {
    id: switcher
    property string code: ""
    property bool on: false
    property string imageBase: "svg_EQ/bypass-"
    property string imageOnName: "on"
    property string imageOffName: "off"
    signal toggled()
    base: imageBase + (on ? imageOnName : imageOffName)
    onButtonClicked: {
        if (param.disableQML) return
        switcher.toggled()
        root.emitElementClicked("eq_switcher_" + code + (switcher.on ? "_on" : "_off"))
    }
}
