import QtQuick 2.4

// Key names offered by the pitch control's list.
ListModel {
    ListElement { code: "A" }
    ListElement { code: "Am" }
    ListElement { code: "Bb" }
    ListElement { code: "Bbm" }
    ListElement { code: "B" }
    ListElement { code: "Bm" }
    ListElement { code: "C" }
    ListElement { code: "Cm" }
    ListElement { code: "Db" }
    ListElement { code: "Dbm" }
    ListElement { code: "D" }
    ListElement { code: "Dm" }
    ListElement { code: "Eb" }
    ListElement { code: "Ebm" }
    ListElement { code: "E" }
    ListElement { code: "Em" }
    ListElement { code: "F" }
    ListElement { code: "Fm" }
    ListElement { code: "Gb" }
    ListElement { code: "Gbm" }
    ListElement { code: "G" }
    ListElement { code: "Gm" }
    ListElement { code: "Ab" }
    ListElement { code: "Abm" }
}
