import QtQuick 2.4

// Ribbon tabs; the row index is the panel's key. The "w" fields also give the
// widths of the controls bar's controls; "ready" false shows a tab whose work
// is not built yet disabled.
ListModel {
    ListElement { name: ""; visible: false; clickable: false; w: 212; title: ""; suffix: ""; ready: true }
    ListElement { name: "playlist"; visible: false; clickable: true; w: 109; title: "Play List"; suffix: ""; ready: true }
    ListElement { name: "equalizer"; visible: false; clickable: true; w: 109; title: "Equalizer"; suffix: ""; ready: true }
    ListElement { name: "zoom"; visible: false; clickable: true; w: 109; title: "Zoom"; suffix: ""; ready: true }
    ListElement { name: "tempo"; visible: false; clickable: true; w: 130; title: "Tempo "; suffix: "(%)"; ready: true }
    ListElement { name: "pitch"; visible: false; clickable: true; w: 110; title: "Key/Pitch"; suffix: ""; ready: true }
    ListElement { name: "fp"; visible: false; clickable: true; w: 60; title: "F/P"; suffix: ""; ready: true }
    ListElement { name: "loop"; visible: false; clickable: true; w: 60; title: "Loop"; suffix: ""; ready: true }
    ListElement { name: "algorithms"; visible: false; clickable: true; w: 100; title: "Algorithms"; suffix: ""; ready: true }
    ListElement { name: "vr"; visible: false; clickable: false; w: 100; title: "VR"; suffix: ""; ready: true }
    ListElement { name: "metronome"; visible: false; clickable: false; w: 110; title: "Metronome"; suffix: ""; ready: true }
}
