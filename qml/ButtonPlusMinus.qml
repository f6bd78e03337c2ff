import QtQuick 2.4

// A plus button above a minus button for one row.
Column {
    id: pair
    property string key
    property real step: 1.0
    property bool doAction: true
    property int buttonWidth: 24
    property int buttonHeight: 20
    property string objectPrefix: ""
    property real lowest: NaN
    property real highest: NaN
    spacing: 2

    ButtonPlus {
        objectName: pair.objectPrefix + "plus"
        key: pair.key
        step: pair.step
        doAction: pair.doAction
        lowest: pair.lowest
        highest: pair.highest
        isPlus: true
        width: pair.buttonWidth
        height: pair.buttonHeight
    }
    ButtonPlus {
        objectName: pair.objectPrefix + "minus"
        key: pair.key
        step: pair.step
        doAction: pair.doAction
        lowest: pair.lowest
        highest: pair.highest
        isPlus: false
        width: pair.buttonWidth
        height: pair.buttonHeight
    }
}
