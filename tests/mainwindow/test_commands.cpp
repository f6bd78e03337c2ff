// Every command of the real window, in every state a person meets it in (no
// song; a song; a song with a highlight; a saved project; a song playing),
// reached the way a person reaches it: the panel's buttons and menu bar, the
// entries of the menus they open, the window's shortcuts and the keys the
// panel takes. For each the table says whether it is offered and what it
// does: a dialog or menu opens, a message says why not, a file is written,
// the song changes, is closed, plays or stops.
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QRegularExpression>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>

#include <array>

#include "commanddriver.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "positionslider.h"
#include "projecthistory.h"
#include "quickfind.h"
#include "stretchplayer.h"
#include "wavectrl.h"

using lvwin::window;

namespace {

enum State { NoSong, Song, Highlight, Saved, Playing, StateCount };
const char* const kStateNames[StateCount] = {"no song", "song", "song with highlight", "saved project", "playing"};

// How a person reaches a command.
enum class Reach {
    Panel,  // a button or menu-bar entry of the panel (its element)
    Menu,   // an entry of the menu a panel element opens ("menu_file>Entry", "menu_edit>Sub::Entry")
    Key,    // a key typed into the window (a shortcut, or a key the panel takes)
    Mouse,  // a click on an item of the panel (its object name)
};

struct Command {
    const char* name;
    Reach reach;
    const char* target;
    // What it does in each state:
    //   "off"            not offered (a greyed entry; a key that does nothing)
    //   "nothing"        offered, and nothing happens (nothing to act on)
    //   "dialog:<text>"  a modal dialog whose class or title holds the text
    //   "menu:<text>"    a menu whose entries hold the text
    //   "message:<text>" a message whose title or text holds the text
    //   "saved"          the project file is written
    //   "closed"         the song is closed
    //   "edited"         the song's audio changes (a new working file)
    //   "copied"         the highlight goes to the clipboard
    //   "started"        another program window starts
    //   "changed:<what>" markers, loops, playing, selection, position, zoom, playlist
    //   "-"              not told apart in this state (see the row's note)
    std::array<const char*, StateCount> expect;
};

// clang-format off
const Command kCommands[] = {
    // ---- the panel's menu bar
    {"File", Reach::Panel, "menu_file", {"menu:Open New Window", "menu:Open New Window", "menu:Open New Window", "menu:Open New Window", "menu:Open New Window"}},
    {"Open", Reach::Panel, "menu_open", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Open, right click (recent files)", Reach::Panel, "r_menu_open", {"menu:Clear List", "menu:Clear List", "menu:Clear List", "menu:Clear List", "menu:Clear List"}},
    {"Save", Reach::Panel, "menu_save", {"nothing", "saved", "saved", "saved", "saved"}},
    {"Export", Reach::Panel, "menu_export", {"menu:Entire Song", "menu:Entire Song", "menu:Entire Song", "menu:Entire Song", "menu:Entire Song"}},
    {"Edit", Reach::Panel, "menu_edit", {"menu:Cut", "menu:Cut", "menu:Cut", "menu:Cut", "menu:Cut"}},
    {"Record", Reach::Panel, "menu_record", {"dialog:CRecordDialog", "dialog:CRecordDialog", "dialog:CRecordDialog", "dialog:CRecordDialog", "dialog:CRecordDialog"}},
    {"Music Doc", Reach::Panel, "menu_kr", {"menu:MuseScore (off)", "menu:Kelvo Rin|MuseScore", "menu:Kelvo Rin|MuseScore", "menu:Kelvo Rin|MuseScore", "menu:Kelvo Rin|MuseScore"}},
    {"Rip", Reach::Panel, "menu_rip", {"dialog:CLorvaneRipCDTrackDlg", "dialog:CLorvaneRipCDTrackDlg", "dialog:CLorvaneRipCDTrackDlg", "dialog:CLorvaneRipCDTrackDlg", "dialog:CLorvaneRipCDTrackDlg"}},
    {"Options", Reach::Panel, "menu_option", {"dialog:CDefaultFileLocationsDlg", "dialog:CDefaultFileLocationsDlg", "dialog:CDefaultFileLocationsDlg", "dialog:CDefaultFileLocationsDlg", "dialog:CDefaultFileLocationsDlg"}},
    {"Help", Reach::Panel, "menu_help", {"menu:About Lorvane", "menu:About Lorvane", "menu:About Lorvane", "menu:About Lorvane", "menu:About Lorvane"}},

    // ---- the File menu and its shortcuts
    {"Open New Window", Reach::Menu, "menu_file>Open New Window", {"started", "started", "started", "started", "started"}},
    {"Ctrl+N", Reach::Key, "Ctrl+N", {"started", "started", "started", "started", "started"}},
    {"Open New Audio/Project File", Reach::Menu, "menu_file>Open New Audio/Project File", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Ctrl+O", Reach::Key, "Ctrl+O", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Find File", Reach::Menu, "menu_file>Find File", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Ctrl+F", Reach::Key, "Ctrl+F", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Open Playlist", Reach::Menu, "menu_file>Open Playlist", {"dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist"}},
    {"Ctrl+L", Reach::Key, "Ctrl+L", {"dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist"}},
    {"Import Playlist", Reach::Menu, "menu_file>Import Playlist", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Ctrl+I", Reach::Key, "Ctrl+I", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Save Project", Reach::Menu, "menu_file>Save Project", {"off", "saved", "saved", "saved", "saved"}},
    {"Ctrl+S", Reach::Key, "Ctrl+S", {"off", "saved", "saved", "saved", "saved"}},
    {"Save Project As...", Reach::Menu, "menu_file>Save Project As...", {"off", "saved", "saved", "saved", "saved"}},
    {"Ctrl+Shift+S", Reach::Key, "Ctrl+Shift+S", {"off", "saved", "saved", "saved", "saved"}},
    {"Close", Reach::Menu, "menu_file>Close", {"off", "closed", "closed", "closed", "closed"}},
    {"Project Export Utility", Reach::Menu, "menu_file>Project Export Utility", {"dialog:ExportProject", "dialog:ExportProject", "dialog:ExportProject", "dialog:ExportProject", "dialog:ExportProject"}},
    // The chords come from the saved project; the song alone has none here
    // (chord detection is off while the table runs).
    {"Export Chord Values", Reach::Menu, "menu_file>Export Chord Values::Export Chord Values", {"off", "off", "off", "dialog:Export Chords", "off"}},
    {"Chord Values and Markers", Reach::Menu, "menu_file>Export Chord Values::Chord Values and Markers", {"off", "off", "off", "dialog:Export Chords", "off"}},

    // ---- the Edit menu and its shortcuts (the song is stereo, 44,100 Hz, 16-bit)
    {"Cut", Reach::Menu, "menu_edit>Cut", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Ctrl+X", Reach::Key, "Ctrl+X", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Copy", Reach::Menu, "menu_edit>Copy", {"off", "message:Nothing Highlighted", "copied", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Ctrl+C", Reach::Key, "Ctrl+C", {"off", "message:Nothing Highlighted", "copied", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Paste", Reach::Menu, "menu_edit>Paste", {"off", "message:Nothing In Clipboard", "message:Nothing In Clipboard", "message:Nothing In Clipboard", "message:Nothing In Clipboard"}},
    {"Ctrl+V", Reach::Key, "Ctrl+V", {"off", "message:Nothing In Clipboard", "message:Nothing In Clipboard", "message:Nothing In Clipboard", "message:Nothing In Clipboard"}},
    {"Delete", Reach::Menu, "menu_edit>Delete", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Del", Reach::Key, "Del", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Insert Silence", Reach::Menu, "menu_edit>Insert Silence", {"off", "dialog:CInsertSilenceDlg", "dialog:CInsertSilenceDlg", "dialog:CInsertSilenceDlg", "dialog:CInsertSilenceDlg"}},
    {"Shift+S", Reach::Key, "Shift+S", {"off", "dialog:CInsertSilenceDlg", "dialog:CInsertSilenceDlg", "dialog:CInsertSilenceDlg", "dialog:CInsertSilenceDlg"}},
    {"Silence Highlighted Section", Reach::Menu, "menu_edit>Silence Highlighted Section", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Shift+L", Reach::Key, "Shift+L", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Change Volume", Reach::Menu, "menu_edit>Change Volume", {"off", "dialog:CChangeVolumeDlg", "dialog:CChangeVolumeDlg", "dialog:CChangeVolumeDlg", "dialog:CChangeVolumeDlg"}},
    {"Shift+V", Reach::Key, "Shift+V", {"off", "dialog:CChangeVolumeDlg", "dialog:CChangeVolumeDlg", "dialog:CChangeVolumeDlg", "dialog:CChangeVolumeDlg"}},
    {"Fade In", Reach::Menu, "menu_edit>Fade In", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Shift+I", Reach::Key, "Shift+I", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Fade Out", Reach::Menu, "menu_edit>Fade Out", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Shift+O", Reach::Key, "Shift+O", {"off", "message:Nothing Highlighted", "edited", "message:Nothing Highlighted", "message:Nothing Highlighted"}},
    {"Click/Pop Removal...", Reach::Menu, "menu_edit>Click/Pop Removal...", {"off", "dialog:CClickPopRemovalDlg", "dialog:CClickPopRemovalDlg", "dialog:CClickPopRemovalDlg", "dialog:CClickPopRemovalDlg"}},
    {"Insert a 4-beat click track", Reach::Menu, "menu_edit>Insert a 4-beat click track", {"off", "edited", "edited", "edited", "edited"}},
    {"Mixdown Stereo to Mono File", Reach::Menu, "menu_edit>Mixdown Stereo to Mono File", {"off", "edited", "edited", "edited", "edited"}},
    {"Put Mono Audio in Left Channel", Reach::Menu, "menu_edit>Convert Mono to Stereo File::Put Mono Audio in Left Channel", {"off", "off", "off", "off", "off"}},
    {"Sample rate 22,050 Hz", Reach::Menu, "menu_edit>Change Sample Rate of File to::22,050 Hz", {"off", "edited", "edited", "edited", "edited"}},
    {"Sample rate 44,100 Hz (the song's)", Reach::Menu, "menu_edit>Change Sample Rate of File to::44,100 Hz", {"off", "off", "off", "off", "off"}},
    {"Bit depth 24-bit", Reach::Menu, "menu_edit>Change Bit Depth of File to::24-bit", {"off", "edited", "edited", "edited", "edited"}},
    {"Bit depth 16-bit (the song's)", Reach::Menu, "menu_edit>Change Bit Depth of File to::16-bit", {"off", "off", "off", "off", "off"}},
    {"Switch L/R Channel Data", Reach::Menu, "menu_edit>Switch L/R Channel Data", {"off", "edited", "edited", "edited", "edited"}},
    {"Reverb", Reach::Menu, "menu_edit>Reverb", {"off", "dialog:ChangeReverbDlg", "dialog:ChangeReverbDlg", "dialog:ChangeReverbDlg", "dialog:ChangeReverbDlg"}},

    // ---- the Export menu: without a song each entry says why not
    {"Current Loop", Reach::Menu, "menu_export>Current Loop", {"message:No Audio Files Open", "message:No Loops", "message:No Loops", "message:No Loops", "message:No Loops"}},
    {"All Loops", Reach::Menu, "menu_export>All Loops", {"message:No Audio Files Open", "message:No Loops", "message:No Loops", "message:No Loops", "message:No Loops"}},
    {"All Loops - One at a time", Reach::Menu, "menu_export>All Loops - One at a time", {"message:No Audio Files Open", "message:No Loops", "message:No Loops", "message:No Loops", "message:No Loops"}},
    {"Entire Song", Reach::Menu, "menu_export>Entire Song", {"message:No Audio Files Open", "dialog:Export Song As", "dialog:Export Song As", "dialog:Export Song As", "dialog:Export Song As"}},
    {"Portable Lorvane Project", Reach::Menu, "menu_export>Portable Lorvane Project", {"message:Please Save the Project first", "message:Please Save the Project first", "message:Please Save the Project first", "dialog:Save Lorvane Portable Project", "message:Please Save the Project first"}},

    // ---- Music Doc (the companion program is not installed beside the tests)
    {"Kelvo Rin", Reach::Menu, "menu_kr>Kelvo Rin", {"message:Couldn't find KelvoRin", "message:Couldn't find KelvoRin", "message:Couldn't find KelvoRin", "message:Couldn't find KelvoRin", "message:Couldn't find KelvoRin"}},

    // ---- Help (the entries that open web pages or the updater have a test of their own)
    {"About Lorvane...", Reach::Menu, "menu_help>About Lorvane...", {"dialog:CLorvaneAboutDlg", "dialog:CLorvaneAboutDlg", "dialog:CLorvaneAboutDlg", "dialog:CLorvaneAboutDlg", "dialog:CLorvaneAboutDlg"}},

    // ---- the panel's buttons
    {"Undo button", Reach::Panel, "button_undo", {"nothing", "message:Nothing to Undo", "message:Nothing to Undo", "message:Nothing to Undo", "message:Nothing to Undo"}},
    {"Redo button", Reach::Panel, "button_redo", {"nothing", "message:Nothing to Redo", "message:Nothing to Redo", "message:Nothing to Redo", "message:Nothing to Redo"}},
    {"Stop button", Reach::Panel, "button_stop", {"nothing", "changed:position", "changed:position", "changed:position", "changed:playing"}},
    {"Marker button", Reach::Panel, "button_marker", {"nothing", "changed:markers", "changed:markers", "changed:markers", "changed:markers"}},
    {"Loop button", Reach::Panel, "button_loop", {"nothing", "changed:loops", "changed:loops", "changed:loops", "changed:loops"}},
    {"Loop start", Reach::Panel, "loop_start", {"nothing", "changed:loops", "changed:loops", "changed:loops", "changed:loops"}},
    {"Loop end", Reach::Panel, "loop_end", {"nothing", "changed:loops", "changed:loops", "changed:loops", "changed:loops"}},
    {"Loop edit (no loop here)", Reach::Panel, "loop_edit", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Loop delete (no loop here)", Reach::Panel, "loop_delete", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Previous loop (none)", Reach::Panel, "loop_back", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Next loop (none)", Reach::Panel, "loop_next", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Previous marker (none)", Reach::Panel, "mark_back", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Next marker (none)", Reach::Panel, "mark_next", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Play", Reach::Panel, "switcher_play", {"nothing", "changed:playing", "changed:playing", "changed:playing", "nothing"}},
    {"Pause", Reach::Panel, "switcher_pause", {"nothing", "nothing", "nothing", "nothing", "changed:playing"}},
    {"Playlist add", Reach::Panel, "playlist_add", {"dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File", "dialog:Select Source File"}},
    {"Playlist open", Reach::Panel, "playlist_open", {"dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist", "dialog:Open LV Playlist"}},
    {"Play List tab", Reach::Mouse, "tab_playlist", {"changed:playlist", "changed:playlist", "changed:playlist", "changed:playlist", "changed:playlist"}},

    // ---- keys the panel takes (the play position stands at 3 s)
    {"M", Reach::Key, "M", {"nothing", "changed:markers", "changed:markers", "changed:markers", "changed:markers"}},
    {"B", Reach::Key, "B", {"nothing", "changed:loops", "changed:loops", "changed:loops", "changed:loops"}},
    {"N", Reach::Key, "N", {"nothing", "changed:loops", "changed:loops", "changed:loops", "changed:loops"}},
    {"Space", Reach::Key, "Space", {"nothing", "changed:playing", "changed:playing", "changed:playing", "changed:playing"}},
    {"Esc", Reach::Key, "Esc", {"nothing", "nothing", "changed:selection", "nothing", "nothing"}},
    {"Ctrl+Z", Reach::Key, "Ctrl+Z", {"nothing", "message:Nothing to Undo", "message:Nothing to Undo", "message:Nothing to Undo", "message:Nothing to Undo"}},
    {"Ctrl+Y", Reach::Key, "Ctrl+Y", {"nothing", "message:Nothing to Redo", "message:Nothing to Redo", "message:Nothing to Redo", "message:Nothing to Redo"}},
    {"H", Reach::Key, "H", {"nothing", "changed:position", "changed:position", "changed:position", "changed:position"}},
    // A seek of a tenth of a second is not told apart from playing itself.
    {"Left", Reach::Key, "Left", {"nothing", "changed:position", "changed:position", "changed:position", "-"}},
    {"Right", Reach::Key, "Right", {"nothing", "changed:position", "changed:position", "changed:position", "-"}},
    {"Up (zoom in)", Reach::Key, "Up", {"nothing", "changed:zoom", "changed:zoom", "changed:zoom", "changed:zoom"}},
    {"Down (zoom out, at the whole song)", Reach::Key, "Down", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"C (nudge back the item under the mouse, none)", Reach::Key, "C", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"V (nudge on the item under the mouse, none)", Reach::Key, "V", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {", (loop start, none)", Reach::Key, ",", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {". (loop end, none)", Reach::Key, ".", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"L (previous loop, none)", Reach::Key, "L", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"; (next loop, none)", Reach::Key, ";", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Shift+Del (loop here, none)", Reach::Key, "Shift+Del", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
    {"Meta+Del (all loops, none)", Reach::Key, "Meta+Del", {"nothing", "nothing", "nothing", "nothing", "nothing"}},
};
// clang-format on

// What the window holds that commands change; two equal fingerprints mean nothing happened.
struct Fingerprint {
    bool open = false;
    QString workFile, projectPath;
    int markers = 0, loops = 0, undoable = 0;
    double selectionStart = -1, selectionEnd = -1, position = 0, zoom = 0;
    bool playing = false, playlistShown = false;
};

class CommandTable : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        lvwin::shared().chordDetection = true;
        // A stereo 16-bit song with a chord in it, so the recogniser finds one.
        lvwin::openWindowOn("c\xc3\xb6mmands", [](const QString& path) {
            return lvtest::MakeSox(path, {"synth", "8", "pluck", "A3", "pluck", "E4", "remix", "1,2", "1,2"});
        });
        MainWindow& w = window();
        ASSERT_TRUE(w.getEngine()->IsOpen());
        song() = lvwin::shared().song;
        dir() = lvwin::shared().dir;
        driver() = std::make_unique<lvwin::CommandDriver>(dir());
        ASSERT_TRUE(lvwin::waitFor([&] { return w.isChordListReady(); }, 60000));
        ASSERT_FALSE(w.getChordList().isEmpty());
        // The saved project keeps the recognised chords; after it, chord
        // detection stays off so that every state starts without a run.
        ASSERT_TRUE(w.saveProject(true));
        project() = driver()->lastSavePath;
        ASSERT_TRUE(QFileInfo(project()).isFile());
        gsettings->setValue("Lorvane 5/chordDetectionOn", 0);
        w.loadSettings(false);
        // Another program window is a stand-in that notes what it was asked to open.
        standInArgs() = dir() + "/new window.txt";
        const QString standIn = dir() + "/lorvane5";
        QFile f(standIn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nfor a; do echo \"$a\"; done > '" + standInArgs() + "'\n").toUtf8());
        f.close();
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetOwnProgramPath(standIn);
        dirty() = true;
    }
    static void TearDownTestSuite()
    {
        SetOwnProgramPath(QString());
        driver().reset();
        lvwin::closeWindow();
    }

protected:
    // What the table's run keeps between its rows.
    struct Suite {
        QString song, project, dir, standInArgs;
        QString opened;      // the file the window opened last
        bool dirty = true;   // a command changed the song: it is opened afresh
        std::unique_ptr<lvwin::CommandDriver> driver;
    };
    static Suite& suite()
    {
        static Suite s;
        return s;
    }
    static QString& song() { return suite().song; }
    static QString& project() { return suite().project; }
    static QString& dir() { return suite().dir; }
    static QString& standInArgs() { return suite().standInArgs; }
    static QString& opened() { return suite().opened; }
    static bool& dirty() { return suite().dirty; }
    static std::unique_ptr<lvwin::CommandDriver>& driver() { return suite().driver; }

    static QQuickItem* panelItem(const QString& name)
    {
        QQuickWidget* surface = window().getQmlHost()->surface();
        return lvtest::FindQuickItem(surface ? surface->rootObject() : nullptr, name);
    }

    static bool playlistShown()
    {
        QQuickItem* panel = panelItem("panel_playlist");
        return panel && panel->isVisible() && panel->width() > 0;
    }

    static Fingerprint fingerprint()
    {
        MainWindow& w = window();
        Fingerprint f;
        f.open = w.getEngine()->IsOpen();
        f.workFile = w.getWorkFiles().GetWorkFilePath();
        f.projectPath = w.getProjectPath();
        f.markers = w.getChart()->GetMarkerCount();
        f.loops = w.getChart()->GetLoopCount();
        f.undoable = w.undoHistory().undoableCount();
        int channel = 3;
        w.getChart()->GetSelection(&f.selectionStart, &f.selectionEnd, &channel);
        f.position = w.playPositionSeconds();
        f.zoom = w.getChart()->GetZoomSeconds();
        f.playing = w.getEngine()->IsPlaying();
        f.playlistShown = playlistShown();
        return f;
    }

    // Brings the window into a state the way a session would have: the song
    // (or the project) opened afresh after anything changed it.
    static void prepare(State state)
    {
        MainWindow& w = window();
        QApplication::clipboard()->clear();
        QFile::remove(standInArgs());
        if (playlistShown()) QMetaObject::invokeMethod(panelItem("ribbon"), "closePanel", Q_ARG(QVariant, 1));
        if (state == NoSong) {
            if (w.getEngine()->IsOpen()) w.onMenu_closeFile();
            ASSERT_FALSE(w.getEngine()->IsOpen());
            dirty() = true;
            return;
        }
        const QString want = state == Saved ? project() : song();
        w.clickedInStopButton();
        if (dirty() || !w.getEngine()->IsOpen() || opened() != want) {
            ASSERT_TRUE(w.openFileByType(want));
            opened() = want;
            dirty() = false;
        }
        ASSERT_EQ(w.getChart()->GetLoopCount(), 0);
        ASSERT_EQ(w.undoHistory().count(), 0);
        w.getChart()->ClearMarkers(true);
        w.changePlayPosition(3.0);
        if (state == Highlight) w.getChart()->SetSelection(1.0, 2.5);
        else w.getChart()->SetSelection(-1, -1);
        if (state == Playing) {
            w.playSong();
            ASSERT_TRUE(lvwin::waitFor([&] { return w.getEngine()->IsPlaying(); }));
        }
    }

    static void typeKeys(const QString& sequence)
    {
        lvwin::activateWindow();
        const QKeySequence keys(sequence);
        ASSERT_EQ(keys.count(), 1) << sequence.toStdString();
        const int combined = keys[0];
        QTest::keyClick(&window(), Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }

    static void clickPanelItem(const QString& name)
    {
        QQuickWidget* surface = window().getQmlHost()->surface();
        surface->grabFramebuffer();  // brings the layout up to date
        QQuickItem* item = panelItem(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, p.toPoint());
    }

    static void reach(const Command& c)
    {
        QObject* panel = window().getQmlHost()->rootObject;
        switch (c.reach) {
        case Reach::Panel:
            QMetaObject::invokeMethod(panel, "emitElementClicked", Q_ARG(QVariant, QString(c.target)));
            break;
        case Reach::Menu: {
            const QString target = c.target;
            driver()->choose = target.section('>', 1);
            QMetaObject::invokeMethod(panel, "emitElementClicked", Q_ARG(QVariant, target.section('>', 0, 0)));
            break;
        }
        case Reach::Key: typeKeys(c.target); break;
        case Reach::Mouse: clickPanelItem(c.target); break;
        }
    }

    // Lets posted events (keys go through the panel) and the driver run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    static bool changed(const QString& what, const Fingerprint& a, const Fingerprint& b)
    {
        if (what == "markers") return a.markers != b.markers;
        if (what == "loops") return a.loops != b.loops;
        if (what == "playing") return a.playing != b.playing;
        if (what == "selection") return a.selectionStart != b.selectionStart || a.selectionEnd != b.selectionEnd;
        if (what == "position") return std::abs(a.position - b.position) > 0.05;
        if (what == "zoom") return a.zoom != b.zoom;
        if (what == "playlist") return a.playlistShown != b.playlistShown;
        ADD_FAILURE() << "no probe " << what.toStdString();
        return false;
    }

    // Whether what was seen after the command matches the expectation.
    static bool happened(const QString& expect, const Fingerprint& before, const QDateTime& start)
    {
        MainWindow& w = window();
        const lvwin::CommandDriver& d = *driver();
        const Fingerprint after = fingerprint();
        const QString what = expect.section(':', 1);
        const auto contains = [&](const QStringList& list) {
            for (const QString& s : list)
                if (s.contains(what)) return true;
            return false;
        };
        if (expect.startsWith("dialog:")) return contains(d.dialogs);
        if (expect.startsWith("menu:")) return contains(d.popups);
        if (expect.startsWith("message:")) return contains(d.messages);
        if (expect.startsWith("changed:")) return changed(what, before, after);
        if (expect == "saved") {
            const QFileInfo file(w.getProjectPath());
            return file.isFile() && file.lastModified() >= start && w.isProjectClean();
        }
        if (expect == "closed") return !after.open;
        if (expect == "edited") return after.workFile != before.workFile && after.undoable == before.undoable + 1;
        if (expect == "copied") return QApplication::clipboard()->text().startsWith("LV3Copy: ");
        if (expect == "started") return QFile(standInArgs()).size() > 0;
        return false;
    }

    static bool sameState(const Fingerprint& a, const Fingerprint& b, bool playing)
    {
        const bool position = playing || std::abs(a.position - b.position) < 0.05;
        return a.open == b.open && a.workFile == b.workFile && a.projectPath == b.projectPath &&
               a.markers == b.markers && a.loops == b.loops && a.undoable == b.undoable &&
               a.selectionStart == b.selectionStart && a.selectionEnd == b.selectionEnd && a.zoom == b.zoom &&
               a.playing == b.playing && a.playlistShown == b.playlistShown && position;
    }

    static void run(const Command& c, State state)
    {
        SCOPED_TRACE(std::string(c.name) + " - " + kStateNames[state]);
        prepare(state);
        const QString expect = c.expect[state];
        if (expect == "-") return;
        lvwin::CommandDriver& d = *driver();
        d.clear();
        const Fingerprint before = fingerprint();
        const QDateTime start = QDateTime::currentDateTime().addMSecs(-5);
        if (expect == "off" && c.reach == Reach::Menu) {
            // The entry shows greyed in the menu a person opens, and is not chosen.
            const QString target = c.target;
            QMetaObject::invokeMethod(window().getQmlHost()->rootObject, "emitElementClicked",
                                      Q_ARG(QVariant, target.section('>', 0, 0)));
            ASSERT_TRUE(lvwin::waitFor([&] { return !d.popups.isEmpty(); })) << "no menu";
            EXPECT_TRUE(d.popups.first().split('|').contains(target.section('>', 1) + " (off)"))
                << d.popups.first().toStdString();
            return;
        }
        reach(c);
        if (expect == "off" || expect == "nothing") {
            settle();
            EXPECT_FALSE(d.sawAnything()) << "dialogs: " << d.dialogs.join(", ").toStdString()
                                          << " menus: " << d.popups.join(" / ").toStdString()
                                          << " messages: " << d.messages.join(", ").toStdString();
            EXPECT_TRUE(sameState(before, fingerprint(), state == Playing)) << "the window changed";
        } else {
            EXPECT_TRUE(lvwin::waitFor([&] { return happened(expect, before, start); }))
                << "expected " << expect.toStdString() << "; dialogs: " << d.dialogs.join(", ").toStdString()
                << " menus: " << d.popups.join(" / ").toStdString()
                << " messages: " << d.messages.join(", ").toStdString();
        }
        // Whatever the command left open (a dialog it did not wait for) is
        // closed before the next one; what it changed is made afresh.
        EXPECT_TRUE(lvwin::waitFor(
            [] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); }));
        settle();
        if (!sameState(before, fingerprint(), state == Playing)) dirty() = true;
    }
};

}  // namespace

TEST_F(CommandTable, EveryCommandInEveryState)
{
    // LV_COMMANDS_ONLY (a regular expression over the rows' names) runs a
    // part of the table while one command is looked into.
    const QString only = qEnvironmentVariable("LV_COMMANDS_ONLY");
    for (int state = 0; state < StateCount; ++state)
        for (const Command& c : kCommands)
            if (only.isEmpty() || QString(c.name).contains(QRegularExpression(only))) run(c, State(state));
}
