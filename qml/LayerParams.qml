import QtQuick 2.4

// Parameter object of the panel ("param"): values set by the program through
// the host, by the panel itself, or constant.
QtObject {
    property string time1: "0:00:00"
    property string time2: "0:00:00"
    property string tempo_preset: ""
    property string panels_preset: ""
    property string info: "..."
    property bool info_progress: false
    property string algorithms_lambda: "P"
    property string algorithms_quality: "Best"
    property string playlist_addList: ""
    property bool playlist_inFocus: false
    property bool playlist_showPanel: false
    property real fp_units: 1.0
    readonly property real fp_step: 0.001
    property bool play: true
    property bool play_repeat: false
    property string equalizer_params: ""
    property bool equalizer_preamp: false
    property bool equalizer_bypass: false
    property bool equalizer_band9: false
    property int equalizer_getheredItems: 0
    property bool isCtrlPressed: false
    property bool isShiftPressed: false
    property bool isAltPressed: false
    property bool isMainWindowMaximized: false
    property bool isShowedRibbon: false
    property bool isShowedChart: true
    property bool disableQML: true
    property bool tempo_calculatePRC: true
    property int defaultMinumumHeight: 0
    property int loopHeight: 24
    property int timestampHeight: 30
    property int bottomHeight: 80
    // Rows (in the layer) of the chart's plot: the amplitude labels stand on its grid.
    property int amplitudeTop: 0
    property int amplitudeBottom: 0
    property int volume_prev: 50
    property int arrowKeyPressed: 0
    property string pitch_chord: "N/A"
    // False while the song has no BPM estimate: the BPM displays show "\u2013".
    property bool bpm_known: false
    property real timeSecondsAll: 0
    property real zoom_lastval: 100
    property string zoom_presets: ""
    readonly property color color1: "#535353"
    readonly property color color2: "#4e4e4e"
    readonly property color color3: "#303031"
    readonly property color color4: "#050505"
    readonly property color color5: "#272727"
    readonly property int radius: 5
    readonly property real radius08: radius * 0.8
    readonly property int controlsTopMargin: 9
}
