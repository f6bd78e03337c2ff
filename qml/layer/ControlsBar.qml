import QtQuick 2.4
import ".."

// Controls bar: transport and the main values, each control below its ribbon tab.
Rectangle {
    id: bar
    objectName: "controlsBar"
    color: "#7c7c7c"
    border.color: param.color3
    radius: 5

    Row {
        id: row
        anchors.centerIn: parent
        height: parent.height - 2
        SetControl { keys: [0] }
        PlayControl { keys: [1, 2, 3] }
        TempoControl { keys: [4] }
        PitchControl { keys: [5] }
        SwitchControl { keys: [6]; key: "fp"; title: "F/P" }
        SwitchControl { keys: [7]; key: "loop"; title: "Loop" }
        AlgorithmControl { keys: [8] }
        VrControl { keys: [9] }
        MetronomeControl { keys: [10] }
    }
}
