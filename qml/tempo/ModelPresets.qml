import QtQuick 2.4

// Tempo presets in percent until "tempo_preset" replaces them.
ListModel {
    ListElement { value: 90; img: "L" }
    ListElement { value: 75; img: "C" }
    ListElement { value: 50; img: "C" }
    ListElement { value: 30; img: "C" }
    ListElement { value: 20; img: "R" }
}
