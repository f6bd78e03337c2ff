import QtQuick 2.4

ListModel {
    ListElement { title: "File"; name: "file"; show: true }
    ListElement { title: "Open"; name: "open"; show: true }
    ListElement { title: "Save"; name: "save"; show: true }
    ListElement { title: "Export"; name: "export"; show: true }
    ListElement { title: "Edit"; name: "edit"; show: true }
    ListElement { title: "Record"; name: "record"; show: true }
    ListElement { title: "Music Doc"; name: "kr"; show: true }
    ListElement { title: "Rip"; name: "rip"; show: true }
    ListElement { title: "Options"; name: "option"; show: true }
    ListElement { title: "Help"; name: "help"; show: true }
}
