import QtQuick 2.4

// "key": the mnemonic, the letter that Alt opens the entry with (underlined
// while Alt is held).
ListModel {
    ListElement { title: "File"; name: "file"; key: "F"; show: true }
    ListElement { title: "Open"; name: "open"; key: "O"; show: true }
    ListElement { title: "Save"; name: "save"; key: "S"; show: true }
    ListElement { title: "Export"; name: "export"; key: "X"; show: true }
    ListElement { title: "Edit"; name: "edit"; key: "E"; show: true }
    ListElement { title: "Record"; name: "record"; key: "R"; show: true }
    ListElement { title: "Music Doc"; name: "kr"; key: "M"; show: true }
    ListElement { title: "Rip"; name: "rip"; key: "I"; show: true }
    ListElement { title: "Options"; name: "option"; key: "P"; show: true }
    ListElement { title: "Help"; name: "help"; key: "H"; show: true }
}
