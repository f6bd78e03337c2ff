import QtQuick 2.4

// "ready" false: the entry's work is not built yet, and it shows disabled.
ListModel {
    ListElement { title: "File"; name: "file"; show: true; ready: true }
    ListElement { title: "Open"; name: "open"; show: true; ready: true }
    ListElement { title: "Save"; name: "save"; show: true; ready: true }
    ListElement { title: "Export"; name: "export"; show: true; ready: true }
    ListElement { title: "Edit"; name: "edit"; show: true; ready: true }
    ListElement { title: "Record"; name: "record"; show: true; ready: true }
    ListElement { title: "Music Doc"; name: "kr"; show: true; ready: true }
    ListElement { title: "Rip"; name: "rip"; show: true; ready: true }
    ListElement { title: "Options"; name: "option"; show: true; ready: true }
    ListElement { title: "Help"; name: "help"; show: true; ready: true }
}
