// What the updater's back end sets for the window, and the window's answers.
import QtQuick 2.4

Item {
    objectName: "param"

    property int windowWidth: 310
    property int windowHeight: 150
    property string windowTitle: "LV Updater"
    property string show: ""              // "user", "progress", another value: no layer; empty: hidden
    property string messageBoxShow: ""    // a dialog type to open
    property string messageBoxError: ""
    property string versionCur: ""
    property string versionNew: ""
    property int pgInterval: 200
    property int pgValue: 0
    property int pgValueMin: 0
    property int pgValueMax: 100
    property bool pgDone: false
    property bool pgBusy: false           // the download's size is unknown
    property string pgText: ""
    // Named in the dialogs.
    property string installerAddress: ""
    property string programFolder: ""
    property string programName: ""
    // The result dialogs offer to start the program (there is one to start).
    property bool canStart: false

    signal doAction(string name)
    // The message dialog closed and no other one waits to open.
    signal dialogDone(string kind)

    onDoAction: console.log("ACTION:", name)
}
