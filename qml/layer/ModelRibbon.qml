import QtQuick 2.4

// Ribbon tabs; the row index is the panel's key. The "w" fields also give the
// widths of the controls bar's controls.
ListModel {
    ListElement { name: ""; visible: false; clickable: false; w: 212; title: ""; suffix: "" }
    ListElement { name: "playlist"; visible: false; clickable: true; w: 109; title: "Play List"; suffix: "" }
    ListElement { name: "equalizer"; visible: false; clickable: true; w: 109; title: "Equalizer"; suffix: "" }
    ListElement { name: "zoom"; visible: false; clickable: true; w: 109; title: "Zoom"; suffix: "" }
    ListElement { name: "tempo"; visible: false; clickable: true; w: 130; title: "Tempo "; suffix: "(%)" }
    ListElement { name: "pitch"; visible: false; clickable: true; w: 110; title: "Key/Pitch"; suffix: "" }
    ListElement { name: "fp"; visible: false; clickable: true; w: 60; title: "F/P"; suffix: "" }
    ListElement { name: "loop"; visible: false; clickable: true; w: 60; title: "Loop"; suffix: "" }
    ListElement { name: "algorithms"; visible: false; clickable: true; w: 100; title: "Algorithms"; suffix: "" }
    ListElement { name: "vr"; visible: false; clickable: false; w: 100; title: "VR"; suffix: "" }
    ListElement { name: "metronome"; visible: false; clickable: false; w: 110; title: "Metronome"; suffix: "" }
}
