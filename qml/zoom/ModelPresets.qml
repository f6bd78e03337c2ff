import QtQuick 2.4

// Zoom presets in seconds until "zoom_presets" replaces them.
ListModel {
    ListElement { value: 0.1; img: "L" }
    ListElement { value: 0.5; img: "C" }
    ListElement { value: 1.0; img: "C" }
    ListElement { value: 5.0; img: "C" }
    ListElement { value: 50.0; img: "R" }
}
