import QtQuick 2.4

// Lock switch: reports every change of its state as ("lock", code, "on"/"off").
SwitcherItem {
    id: lock
    property bool created: false
    sendSignal: false
    imageOn: root.svg("lock-on-D")
    imageOnPressed: root.svg("lock-on-P")
    imageOnHovered: root.svg("lock-on-D")
    imageOff: root.svg("lock-off-D")
    imageDisabled: root.svg("lock-off-X")
    onOnChanged: {
        if (created)
            root.emitNewValue("lock", code, on ? "on" : "off")
    }
    Component.onCompleted: created = true
}
