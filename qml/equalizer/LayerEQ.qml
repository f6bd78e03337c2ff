import QtQuick 2.4

// Equaliser layer (state "EQ"): filled by the equaliser dialog's panel.
Rectangle {
    id: layerEQ
    objectName: "layerEQ"
    color: "#373738"
}
