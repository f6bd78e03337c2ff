// The progress layer: a text over a bar. The bar creeps forward by itself
// (one step every pgInterval ms) until pgDone turns true; then it shows the
// value the back end writes. At its end it turns busy.
import QtQuick 2.4
import QtQuick.Controls 1.3

Item {
    id: layer
    property var params
    property bool busy: false

    Column {
        x: 5
        y: 22
        spacing: 10
        Text {
            objectName: "progressText"
            width: layer.width - 10
            horizontalAlignment: Text.AlignHCenter
            font.bold: true
            text: params.pgText
        }
        ProgressBar {
            objectName: "progressBar"
            width: layer.width - 10
            minimumValue: params.pgValueMin
            maximumValue: params.pgValueMax
            value: params.pgValue
            indeterminate: layer.busy || params.pgBusy
        }
    }

    Timer {
        id: creep
        objectName: "progressTimer"
        interval: params.pgInterval
        repeat: true
        onTriggered: {
            params.pgValue += 1
            if (params.pgValue >= params.pgValueMax) {
                stop()
                layer.busy = true
            }
        }
    }

    onVisibleChanged: {
        if (!visible) return
        params.pgValue = 0
        params.pgBusy = false
        layer.busy = false
        creep.restart()
    }

    Connections {
        target: params
        function onPgDoneChanged() { if (params.pgDone) creep.stop() }
    }
}
