import QtQuick 2.4

// 250 ms repeat of a panel's plus or minus button: calls
// panel.incrementValues(flag, status).
Timer {
    id: timer
    property var handler
    property bool flag: true
    property string status: ""
    interval: 250
    repeat: true
    onTriggered: if (handler) handler.incrementValues(flag, status)
}
