import QtQuick 2.4

// Value model of the panel: one row per controlled value. Row positions are keys.
ListModel {
    ListElement { name: "zoom"; value: 100.0; emit: true; def: 100.0; max: 100.0; min: 0.0 }
    ListElement { name: "tempo"; value: 100.0; emit: true; def: 100.0; max: 400.0; min: 10.0 }
    ListElement { name: "bpm"; value: 116.0; emit: true; def: 116.0; max: 255.0; min: 0.0 }
    ListElement { name: "pitch"; value: 0.0; emit: true; def: 0.0; max: 24.0; min: -24.0 }
    ListElement { name: "fp"; value: 1; emit: true; def: 1; max: 2.0; min: 0.2 }
    ListElement { name: "loop"; value: 1; emit: true; def: 0; max: 0; min: 0 }
    ListElement { name: "scroll"; value: 1; emit: true; def: 0; max: 0; min: 0 }
    ListElement { name: "vr"; value: 0; emit: true; def: 0; max: 255; min: 0 }
    ListElement { name: "metronome"; value: 0; emit: true; def: 0; max: 100; min: 0 }
    ListElement { name: "metronome_interval"; value: 0; emit: true; def: 0; max: 999; min: 0 }
    ListElement { name: "tuning"; value: 440; emit: true; def: 440; max: 0; min: 0 }
    ListElement { name: "algorithms"; value: 1; emit: true; def: 1; max: 0; min: 0 }
    ListElement { name: "volume"; value: 50; emit: true; def: 50; max: 100; min: 0 }
    ListElement { name: "balanceL"; value: 100.0; emit: true; def: 100.0; max: 100.0; min: 0.0 }
    ListElement { name: "balanceR"; value: 100.0; emit: true; def: 100.0; max: 100.0; min: 0.0 }
}
