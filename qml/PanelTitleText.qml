import QtQuick 2.4

ItemText {
    color: "black"
    font.bold: true
    size: 1.2
}
