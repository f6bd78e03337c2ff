import QtQuick 2.4

// "ready" false: the entry's work is not built yet, and it shows disabled.
// "key": the mnemonic, the letter that Alt opens the entry with (underlined
// while Alt is held).
ListModel {
    ListElement { title: "File"; name: "file"; key: "F"; show: true; ready: true }
    ListElement { title: "Open"; name: "open"; key: "O"; show: true; ready: true }
    ListElement { title: "Save"; name: "save"; key: "S"; show: true; ready: true }
    ListElement { title: "Export"; name: "export"; key: "X"; show: true; ready: true }
    ListElement { title: "Edit"; name: "edit"; key: "E"; show: true; ready: true }
    ListElement { title: "Record"; name: "record"; key: "R"; show: true; ready: true }
    ListElement { title: "Music Doc"; name: "kr"; key: "M"; show: true; ready: true }
    ListElement { title: "Rip"; name: "rip"; key: "I"; show: true; ready: true }
    ListElement { title: "Options"; name: "option"; key: "P"; show: true; ready: true }
    ListElement { title: "Help"; name: "help"; key: "H"; show: true; ready: true }
}
