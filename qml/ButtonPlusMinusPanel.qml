import QtQuick 2.4

// "H-plus" or "H-minus" button of a panel row: pressing starts the panel's
// repeat timer, releasing stops it and steps once.
ButtonItem {
    id: button
    property var timer
    property var handler
    property bool isPlus: true
    property string status: ""
    base: isPlus ? "H-plus" : "H-minus"
    isON: !param.disableQML
    onButtonPressed: {
        if (param.disableQML)
            return
        timer.flag = isPlus
        timer.status = status
        timer.start()
    }
    onButtonClicked: {
        timer.stop()
        if (!param.disableQML)
            handler.incrementValues(isPlus, status)
    }
}
