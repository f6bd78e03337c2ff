import QtQuick 2.4

// One-pixel vertical line at the right edge of its parent.
Rectangle {
    property int minus: 2
    width: 1
    height: parent ? parent.height - minus : 0
    anchors.right: parent ? parent.right : undefined
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    color: "#c6c6c6"
}
