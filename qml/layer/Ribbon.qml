import QtQuick 2.9
import "../Logic.js" as Logic
import "../tempo"
import "../zoom"
import ".."

// Ribbon: tabs that open the panels for playlist, zoom, tempo, key/pitch,
// formant, loop and algorithms. Opening the first panel grows the window,
// closing the last one shrinks it; the panels can be reordered.
Rectangle {
    id: ribbon
    objectName: "ribbon"
    color: "#212121"
    border.color: "#2c2c2d"
    radius: param.radius

    property int showedWidgets: 0
    property bool showMaximized: false
    readonly property int heightMinimized: mainLayer.defS36
    readonly property int panelAreaHeight: mainLayer.defS164 + param.radius
    readonly property int heightMaximized: heightMinimized + panelAreaHeight
    height: showMaximized ? heightMaximized : heightMinimized

    // Panels by order index: playlist, zoom, tempo, pitch, formant, loop, algorithms.
    readonly property var panels: [playlistPanel, zoomPanel, tempoPanel, pitchPanel, formantPanel,
                                   loopPanel, algorithmsPanel]

    function orderIndexOfKey(key) {
        return key === 1 ? 0 : key - 2
    }
    function setTabSuffix(name, suffix) {
        Logic.getRootModelIDs(ribbonsModel, 1)
        var id = Logic.getListElementID(name, 1)
        if (id >= 0)
            ribbonsModel.setProperty(id, "suffix", suffix)
    }
    function setPanelVisible(key, shown) {
        ribbonsModel.setProperty(key, "visible", shown)
        // The equaliser's tab opens a dialog, not a panel.
        if (shown && key !== 2 && key >= 1 && key <= 8)
            showPanel(panels[orderIndexOfKey(key)])
    }

    function incrementShowedWidgets(n) {
        showedWidgets += n
        if (showedWidgets <= 0) {
            showedWidgets = 0
            resizeRibbon(false)
        } else if (!showMaximized) {
            resizeRibbon(true)
        }
    }

    function resizeRibbon(show) {
        param.isShowedRibbon = show
        var h = root.height
        var newHeight
        if (param.isMainWindowMaximized) {
            newHeight = h
        } else if (show) {
            newHeight = h + panelAreaHeight
        } else {
            newHeight = h - panelAreaHeight
            if (param.isShowedChart)
                newHeight = Math.max(newHeight, param.defaultMinumumHeight)
        }
        root.emitNewValue(show ? "widgets_show" : "widgets_hide", "height", newHeight)
        showMaximized = show
    }

    // The playlist's panel opens while no song is open too (a song is opened from it).
    readonly property int playlistKey: 1
    function usable(key) {
        return !param.disableQML || key === playlistKey
    }

    function tabClicked(key) {
        var row = ribbonsModel.get(key)
        if (!row.clickable || !usable(key))
            return
        var open = !row.visible
        setPanelVisible(key, open)
        if (row.name !== "equalizer")
            incrementShowedWidgets(open ? 1 : -1)
        root.emitElementClicked("ribbon_" + row.name + (open ? "_show" : "_hide"))
    }

    function closePanel(key) {
        if (!usable(key) || !ribbonsModel.get(key).visible)
            return
        setPanelVisible(key, false)
        incrementShowedWidgets(-1)
    }

    function applyOrder() {
        var order = Logic.arrowSwitcherGetIndexes()
        for (var i = 0; i < panels.length; ++i)
            panels[i].parent = panelStore
        for (var j = 0; j < order.length; ++j)
            panels[order[j]].parent = panelRow
    }

    function movePanel(orderIndex, left) {
        if (Logic.arrowSwitcherClicked(orderIndex, left))
            applyOrder()
    }

    function reportOrder() {
        root.emitNewValue("ribbon_panels", "preset", JSON.stringify(Logic.arrowSwitcherGetIndexes()))
    }

    Connections {
        target: param
        function onPanels_presetChanged() {
            if (param.panels_preset !== "" && Logic.arrowSwitcherSet(param.panels_preset))
                ribbon.applyOrder()
        }
        function onPlaylist_showPanelChanged() {
            if (!param.playlist_showPanel)
                return
            // Every request is answered, so the next one is a change again; a
            // request while the panel is disabled waits until it is enabled.
            param.playlist_showPanel = false
            ribbon.openPlaylist()
        }
    }

    function openPlaylist() {
        if (!ribbonsModel.get(1).visible) {
            setPanelVisible(1, true)
            incrementShowedWidgets(1)
        }
    }

    Component.onCompleted: {
        Logic.arrowSwitcherInit(panels.length)
        if (param.panels_preset !== "")
            Logic.arrowSwitcherSet(param.panels_preset)
        applyOrder()
    }

    // ---- tabs ----
    Row {
        id: tabs
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        height: ribbon.heightMinimized
        Repeater {
            model: ribbonsModel
            delegate: Rectangle {
                objectName: "tab_" + (model.name !== "" ? model.name : "none")
                width: Math.round(model.w * root.defScale)
                height: ribbon.heightMinimized
                color: (model.clickable && (tabMouse.containsMouse || model.visible)) ? "black" : "transparent"
                ItemText {
                    anchors.centerIn: parent
                    text: model.title + model.suffix
                    color: "#a2a2a2"
                    font.bold: true
                    size: 1.1
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: parent.height - 8
                    color: "#7c7c7c"
                }
                MouseArea {
                    id: tabMouse
                    anchors.fill: parent
                    hoverEnabled: model.clickable
                    onClicked: ribbon.tabClicked(index)
                }
            }
        }
    }

    // The room right of the tabs; the collapse button keeps inside it, so it
    // never covers the last tab in the narrowest window.
    readonly property real roomRightOfTabs: (width - tabs.width) / 2

    ButtonItem {
        id: collapseButton
        objectName: "ribbon_collapse"
        anchors.top: parent.top
        anchors.topMargin: Math.round((ribbon.heightMinimized - height) / 2)
        anchors.right: parent.right
        anchors.rightMargin: Math.max(2, Math.min(mainLayer.defS6, Math.floor((ribbon.roomRightOfTabs - width) / 2)))
        width: Math.max(8, Math.min(mainLayer.defS24, Math.floor(ribbon.roomRightOfTabs) - 4))
        height: Math.round(width * 2 / 3)
        base: ribbon.showMaximized ? "ribbon-close" : "ribbon-open"
        onButtonClicked: {
            if (!param.disableQML || ribbonsModel.get(ribbon.playlistKey).visible)
                ribbon.resizeRibbon(!ribbon.showMaximized)
        }
    }

    // ---- panel area ----
    Rectangle {
        id: panelArea
        objectName: "panelArea"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: ribbon.panelAreaHeight
        visible: ribbon.showMaximized
        radius: param.radius
        gradient: Gradient {
            GradientStop { position: 0.0; color: param.color1 }
            GradientStop { position: 1.0; color: "#8b8b8b" }
        }
        Flickable {
            id: panelView
            objectName: "panelView"
            anchors.fill: parent
            anchors.margins: param.radius / 2
            clip: true
            contentWidth: Math.max(width, panelRow.width)
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            // Fewer panels keep the view inside the row.
            onContentWidthChanged: contentX = Math.max(0, Math.min(contentX, contentWidth - width))
            Row {
                id: panelRow
                objectName: "panelRow"
                anchors.verticalCenter: parent.verticalCenter
                x: Math.max(0, (parent.width - width) / 2)
                spacing: mainLayer.defS6
            }
        }
        // Where the panels are wider than the window: how much is shown, and a
        // handle to drag the view along.
        Rectangle {
            id: panelScroll
            objectName: "panelScroll"
            visible: panelView.contentWidth > panelView.width + 1
            anchors.left: panelView.left
            anchors.right: panelView.right
            anchors.bottom: panelView.bottom
            height: mainLayer.defS6
            radius: height / 2
            color: "#60000000"
            Rectangle {
                id: panelScrollHandle
                objectName: "panelScrollHandle"
                x: panelView.visibleArea.xPosition * panelScroll.width
                width: Math.max(mainLayer.defS20, panelView.visibleArea.widthRatio * panelScroll.width)
                height: parent.height
                radius: height / 2
                color: scrollMouse.pressed ? "#f0f0f0" : "#c0c0c0"
            }
            MouseArea {
                id: scrollMouse
                anchors.fill: parent
                property real grabX: 0
                property real grabContentX: 0
                onPressed: {
                    grabX = mouse.x
                    grabContentX = panelView.contentX
                    // A press beside the handle moves the view there.
                    if (mouse.x < panelScrollHandle.x || mouse.x > panelScrollHandle.x + panelScrollHandle.width) {
                        ribbon.scrollPanelsTo((mouse.x - panelScrollHandle.width / 2) / panelScroll.width
                                              * panelView.contentWidth)
                        grabContentX = panelView.contentX
                    }
                }
                onPositionChanged: ribbon.scrollPanelsTo(grabContentX + (mouse.x - grabX) / panelScroll.width
                                                         * panelView.contentWidth)
            }
        }
    }

    function scrollPanelsTo(x) {
        panelView.contentX = Math.max(0, Math.min(x, panelView.contentWidth - panelView.width))
    }

    // Brings a panel wholly into view (the row places it first).
    function showPanel(panel) {
        panelRow.forceLayout()
        if (!panel.visible || panel.parent !== panelRow)
            return
        var left = panelRow.x + panel.x
        var right = left + panel.width
        if (left < panelView.contentX)
            scrollPanelsTo(left)
        else if (right > panelView.contentX + panelView.width)
            scrollPanelsTo(right - panelView.width)
    }

    Item {
        id: panelStore
        visible: false
        PanelPlaylist { id: playlistPanel; ribbonKey: 1 }
        PanelZoom { id: zoomPanel; ribbonKey: 3 }
        PanelTempo { id: tempoPanel; ribbonKey: 4 }
        PanelPitch { id: pitchPanel; ribbonKey: 5 }
        PanelFormant { id: formantPanel; ribbonKey: 6 }
        PanelLoop { id: loopPanel; ribbonKey: 7 }
        PanelAlgorithms { id: algorithmsPanel; ribbonKey: 8 }
    }
}
