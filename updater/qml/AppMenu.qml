// The buttons of the user layer: (name, title).
import QtQuick 2.4

ListModel {
    ListElement { name: "check"; title: "Check for Updates" }
    ListElement { name: "undo"; title: "Rollback" }
}
