import QtQuick 2.4

// Text in the panel's "Arial" font, white unless set.
Text {
    property real size: 1
    color: "white"
    font.family: fontArial.name
    font.pointSize: Math.max(1, root.fontSizeDEF * size)
}
