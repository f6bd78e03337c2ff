import QtQuick 2.4
import "../Logic.js" as Logic
import ".."

// Playlist panel: buttons, the song list with its selection rules, keys and drops.
RibbonPanel {
    id: panel
    objectName: "panel_playlist"
    background: "PL-bg"
    baseWidth: 330
    margins: mainLayer.defS16

    property string playlistName: ""
    property int currentRow: -1

    function selectOnly(row) {
        for (var i = 0; i < songsModel.count; ++i)
            songsModel.setProperty(i, "selected", i === row)
    }
    function clickRow(row, withShift, withCtrl) {
        if (withShift && currentRow >= 0) {
            var from = Math.min(currentRow, row)
            var to = Math.max(currentRow, row)
            for (var i = from; i <= to; ++i)
                songsModel.setProperty(i, "selected", true)
            return
        }
        var selected = songsModel.get(row).selected
        if (withCtrl) {
            songsModel.setProperty(row, "selected", !selected)
        } else {
            for (var j = 0; j < songsModel.count; ++j)
                if (j !== row)
                    songsModel.setProperty(j, "selected", false)
            songsModel.setProperty(row, "selected", !selected)
        }
        currentRow = row
    }
    function doubleClickRow(row, withCtrl) {
        clickRow(row, false, withCtrl)
        root.emitNewValue("playlist", "doubleclick", songsModel.get(row).key)
    }

    Connections {
        target: param
        function onPlaylist_addListChanged() {
            var text = param.playlist_addList
            if (text === "")
                return
            var list
            try {
                list = JSON.parse(text)
            } catch (e) {
                return
            }
            if (list === null || typeof list !== "object")
                return
            var songs = Array.isArray(list.songs) ? list.songs : []
            panel.currentRow = -1
            if (songs.length === 0) {
                songsModel.clear()
                return
            }
            var names = []
            for (var i = 0; i < songs.length; ++i)
                names.push(typeof songs[i] === "object" && songs[i] !== null && songs[i].name !== undefined
                           ? songs[i].name : songs[i])
            Logic.songsAddList(songsModel, names)
            panel.playlistName = list.name !== undefined && list.name !== null ? String(list.name) : ""
        }
        function onArrowKeyPressedChanged() {
            var key = param.arrowKeyPressed
            if (key === 0 || !param.playlist_inFocus || !panel.shown || panel.currentRow < 0
                    || panel.currentRow >= songsModel.count)
                return
            if (key === Qt.Key_Down || key === Qt.Key_Up) {
                var next = panel.currentRow + (key === Qt.Key_Down ? 1 : -1)
                if (next < 0 || next >= songsModel.count)
                    return
                panel.selectOnly(next)
                panel.currentRow = next
                songList.positionViewAtIndex(next, ListView.Contain)
            } else {
                root.emitNewValue("playlist", "doubleclick", songsModel.get(panel.currentRow).key)
            }
        }
    }

    Column {
        anchors.fill: parent
        spacing: mainLayer.defS4
        PanelTitleText {
            objectName: "playlist_title"
            text: " PLAYLIST" + (panel.playlistName !== "" ? ": " + panel.playlistName : "")
            width: parent.width - mainLayer.defS20
            elide: Text.ElideRight
        }
        Row {
            spacing: mainLayer.defS6
            Repeater {
                model: ["open", "add", "delete", "save"]
                delegate: ButtonItem {
                    objectName: "playlist_" + modelData
                    base: "PL-" + modelData
                    width: mainLayer.defS47
                    height: mainLayer.defS21
                    onButtonClicked: {
                        if (modelData === "open" || modelData === "add") {
                            root.emitElementClicked("playlist_" + modelData)
                        } else if (modelData === "save") {
                            root.emitNewValue("playlist", "save", JSON.stringify(Logic.songsGetAll(songsModel)))
                        } else {
                            var removed = Logic.songsDeleteSelected(songsModel)
                            panel.currentRow = -1
                            root.emitNewValue("playlist", "delete", JSON.stringify(removed))
                        }
                    }
                }
            }
        }
        Rectangle {
            width: parent.width
            height: parent.height - y
            color: "black"
            border.color: "#828790"
            MouseArea {
                id: listHover
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                onContainsMouseChanged: param.playlist_inFocus = containsMouse
                ListView {
                    id: songList
                    objectName: "playlist_list"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: songsModel
                    delegate: Rectangle {
                        objectName: "playlist_row_" + index
                        width: songList.width
                        height: mainLayer.defS17
                        readonly property bool hovered: rowMouse.containsMouse
                        color: model.selected ? (hovered ? "#849dbd" : "#9aaabd") : (hovered ? "#5b6066" : "black")
                        border.color: model.selected ? "#b6c5d8" : (hovered ? "#9a9b9c" : "black")
                        ItemText {
                            anchors.left: parent.left
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 8
                            elide: Text.ElideRight
                            text: model.name
                            size: 0.8
                        }
                        MouseArea {
                            id: rowMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: {
                                panel.clickRow(index, (mouse.modifiers & Qt.ShiftModifier) !== 0,
                                               (mouse.modifiers & Qt.ControlModifier) !== 0)
                            }
                            onDoubleClicked: {
                                panel.doubleClickRow(index, (mouse.modifiers & Qt.ControlModifier) !== 0)
                            }
                        }
                    }
                }
            }
            DropArea {
                objectName: "playlist_drop"
                anchors.fill: parent
                onDropped: {
                    if (!drop.hasUrls)
                        return
                    var urls = []
                    for (var i = 0; i < drop.urls.length; ++i)
                        urls.push(String(drop.urls[i]))
                    root.emitNewValue("playlist", "dropped", JSON.stringify(urls))
                    drop.acceptProposedAction()
                }
            }
        }
    }
}
