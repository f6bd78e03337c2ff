// Start-up continuation, settings, menus and the command line.
#include "mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QSignalBlocker>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkProxy>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include "configuration.h"
#include "configurationcheck.h"
#include "defaultfilelocationsdlg.h"
#include "filepath.h"
#include "folderfallback.h"
#include "generalfuncs.h"
#include "heldtemporary.h"
#include "interactionwithqml.h"
#include "logging.h"
#include "messageservice.h"
#include "outputlimiter.h"
#include "playlisthandler.h"
#include "lorvaneaboutdlg.h"
#include "lvaudio.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "waveformstyle.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

namespace {
// The FFMpegAud setting that checkIniFile reads, "-ab 192k" when unset. Being in the anonymous
// namespace, it is reachable from this file only.
QString audioOptions;

// A critical message titled with the program name, handed to MessageService with the given parent.
void criticalBox(QWidget* parent, const QString& text)
{
    MessageRequest request;
    request.title = "Lorvane 5";
    request.text = text;
    request.icon = QMessageBox::Critical;
    MessageService::ask(parent, request);
}

// A preset list from the settings: numbers separated by single blanks. A text
// that does not hold the expected count of positive numbers is ignored (logged):
// the panel keeps its own presets.
QStringList presetList(const QString& key, const QString& missing, int expected)
{
    const QString text = gsettings->value(key, missing).toString();
    const QStringList parts = text.split(' ');
    bool allNumbers = parts.size() == expected;
    for (const QString& p : parts) {
        bool ok = false;
        const double v = p.toDouble(&ok);
        allNumbers = allNumbers && ok && v > 0;
    }
    if (!allNumbers) {
        LV_DEBUGV("Preset list ignored", key + "=" + text);
        return {};
    }
    return parts;
}
}  // namespace

// The settings must be readable and the ffmpeg program must be found; otherwise a critical box is
// shown and false is returned so start-up stops. gsettings is created from ginipath only when none
// exists yet, and an empty path fails before anything is created.
bool MainWindow::checkIniFile()
{
    if (!gsettings) {
        if (ginipath.isEmpty()) {
            criticalBox(this, "Error has occured during reading the .ini file. Can't continue.");
            return false;
        }
        gsettings = new CSettings(ginipath);
    }
    // A settings object that exists but reports a read or format error is refused as well.
    if (gsettings->status() != QSettings::NoError) {
        criticalBox(this, "Error has occured during reading the .ini file. Can't continue.");
        return false;
    }
    SetFFmpegProgram("ffmpeg");
    // After the program name is set, an empty resolved path means it was not found. The message
    // shows the settings path and the name that was searched for.
    if (FFmpegProgramPath().isEmpty()) {
        criticalBox(this, QStringLiteral("Can't find the ffmpeg executable, specified in:\n\n   %1\n\n%2\n\n"
                                         "Sorry, can't continue.")
                              .arg(ginipath, FFmpegProgram()));
        return false;
    }
    audioOptions = TextSetting("Lorvane 5/FFMpegAud", "-ab 192k");
    gsettings->value("Lorvane 5/FAACExe").toString();  // read, then the converter is used regardless
    return true;
}

void MainWindow::registerFonts()
{
    // The interface fonts are compiled into the panel's resources; the panel
    // host registers them under the families the panel asks for.
    LvInitPanelResources();
}

// Runs once. startupDone is set before the steps that can fail, so a second call returns at once
// even when start-up ends in exit(1).
void MainWindow::finishStartup()
{
    if (startupDone) return;
    GetStandardFolder(kDocumentsFolder);
    startupDone = true;
    // initAudioDevice returns -1 only on a library version mismatch. A device that fails to open
    // shows a message and start-up goes on.
    if (initAudioDevice() == -1) {
        QCoreApplication::exit(1);
        return;
    }
    // loadStartupSettings fails only when the empty song file cannot be made.
    if (!loadStartupSettings()) {
        QCoreApplication::exit(1);
        return;
    }
    show();
    raise();
    initMenus();
    // unusableFolderKind is set by loadStartupSettings when the Temp folder fell back. The options
    // dialog then opens on that folder's field.
    if (!unusableFolderKind.isEmpty()) openOptionsDialogAt(unusableFolderKind);
    // What a killed save, export or rip left in the program's folders (and
    // no running program still writes) goes. Each folder is swept because
    // this program writes there through temporaries: Project (project files,
    // their audio copies, unpacked portable projects), Export (exports, CSV
    // and portable files, which the dialogs offer there), Recording (the
    // takes' folder, where exports and rips are put too), Playlist (saved
    // playlists), Audio (CD rips, which the rip dialog offers there), Temp
    // (the renders before a conversion, the autosaved playlist) and the data
    // folder (the configuration with the presets, the recent files). They
    // may hold the user's own files as well: only this program's temporary
    // names are swept, never a look-alike.
    for (const char* kind : {"Project", "Export", "Recording", "Playlist", "Audio", "Temp"})
        RemoveStaleTemporaries(GetFolderSetting(kind));
    // The data folder is swept separately because it is a standard folder, not one of the folder
    // settings.
    RemoveStaleTemporaries(GetStandardFolder(kDataFolder));

    // The signals are connected before StartController, so signals the controller emits while
    // starting reach the handlers.
    connect(&footPedal, &CInfinityFootController::buttonClicked, this, &MainWindow::onPedal_buttonClicked);
    connect(&footPedal, &CInfinityFootController::PedalConnected, this, &MainWindow::onPedal_connected);
    connect(&footPedal, &CInfinityFootController::PedalDisconnected, this, &MainWindow::onPedal_disconnected);
    footPedal.StartController();

    buildEditActions();
    handleCommandLine();
    setGUIStates();
    // clean is set after any file named on the command line has been opened; the title is then
    // refreshed to match.
    clean = true;
    updateWindowTitle();
}

// Only the upper 16 bits of the library version are compared. For example, 0x02041100 and
// 0x02040F00 both shift to 0x0204 and pass. A mismatch is the one case that returns -1.
int MainWindow::initAudioDevice()
{
    if ((lvaudio::Version() >> 16) != (lvaudio::kVersion >> 16)) {
        ShowMessageBox(this, kProgramTitle, "An incorrect version of BASS was loaded");
        return -1;
    }
    // The device is opened at 44100 Hz. A code not listed below leaves the line empty, so the
    // message ends after "Error was: ".
    if (!lvaudio::InitDevice(44100)) {
        const int code = lvaudio::LastError();
        QString line;
        switch (code) {
        case 1: line = QStringLiteral("%1 - There is insufficient memory."); break;
        case 3: line = QStringLiteral("%1 - There is no available device driver - the device may already be in use."); break;
        case 6: line = QStringLiteral("%1 - The specified format is not supported by the device."); break;
        case 14: line = QStringLiteral("%1 - The device has already been initialized."); break;
        case 21: line = QStringLiteral("%1 - The device has no 3D support."); break;
        case 23:
            line = QStringLiteral("%1 - The device number specified is invalid (is there a sound card on this "
                                  "system, and are its drivers installed?)");
            break;
        case -1: line = QStringLiteral("%1 - General audio initialization problem."); break;
        default: break;
        }
        // %1 becomes the code, so code 3 reads "3 - There is no available device driver...".
        if (!line.isEmpty()) line = line.arg(code);
        // The layer plays into a null output; the program goes on silently.
        ShowMessageBox(this, kProgramTitle,
                       "Sorry, but the audio device could not be initialized.  Error was: " + line);
    }
    // Whatever plays, equalised and at any volume, never reaches full scale.
    InstallOutputLimiter();

    // Refresh is off while axes and series are built, so the chart does not redraw half made. It
    // is turned on again once the play position is at 0.
    chart->EnableRefresh(false);
    chart->SetBackgroundColor(0xffbad2ed);
    timeAxis = chart->CreateStandardAxis(1);
    StyleWaveformTimeAxis(timeAxis);
    chart->SetLoopListAxis(timeAxis);
    chart->SetMarkerListAxis(timeAxis);
    amplitudeAxis = chart->CreateStandardAxis(0);
    amplitudeAxis->m_zoomEnabled = false;
    StyleWaveformAmplitudeAxis(amplitudeAxis, 2);
    // The left channel's series takes -1 and the right channel's takes 1.
    leftSeries = chart->CreateLineSeries(-1, false, false);
    rightSeries = chart->CreateLineSeries(1, false, false);
    StyleWaveformSeries(leftSeries, rightSeries);
    chart->SetPlayPosition(0, 0);
    chart->EnableRefresh(true);
    // The master values at 0 s: pitch 0, tempo 10000 (100 % in hundredths, the unit changeTempo
    // stores), vocal reduction 0.
    int pitch = 0, tempo = 10000, vr = 0;
    chart->UpdateLoopValuesAtPosition(0, &pitch, &tempo, &vr, nullptr);
    return 0;
}

// The steps run in order. The quality is read before loadSettings, because loadSettings passes
// qualityCode on to algorithmsValueChanged. Returns false only when the empty WAV cannot be
// created.
bool MainWindow::loadStartupSettings()
{
    CurrentFormantValue = 1.0;
    chordRecognizerEnabled = gsettings->value("Lorvane 5/chord_recognizer_enabled", true).toBool();

    // The proxy is set for the whole application, and only when proxy/on is 1. An unknown type
    // gives NoProxy.
    if (gsettings->value("proxy/on", 0).toInt() == 1) {
        const QString type = gsettings->value("proxy/type").toString();
        QNetworkProxy proxy;
        if (type == "default") proxy.setType(QNetworkProxy::DefaultProxy);
        else if (type == "socks5") proxy.setType(QNetworkProxy::Socks5Proxy);
        else if (type == "http") proxy.setType(QNetworkProxy::HttpProxy);
        else proxy.setType(QNetworkProxy::NoProxy);
        proxy.setHostName(gsettings->value("proxy/host").toString());
        proxy.setPort(quint16(gsettings->value("proxy/port", 0).toInt()));
        proxy.setUser(gsettings->value("proxy/username").toString());
        proxy.setPassword(gsettings->value("proxy/password").toString());
        QNetworkProxy::setApplicationProxy(proxy);
    }

    // Missing gives -1, which becomes 12 and is stored. A stored 20 is shown at 16 but stays 20 in
    // the settings, and a stored 5 is shown at 8.
    int fontSize = gsettings->value("Lorvane 5/markerloop_fontsize", -1).toInt();
    if (fontSize < 1) {
        fontSize = 12;
        gsettings->setValue("Lorvane 5/markerloop_fontsize", 12);
    }
    fontSize = qBound(8, fontSize, 16);
    chart->SetOverlayFontSize(fontSize, false);

    // The default is 303, and any stored value from 0 to 999 is passed on as it is.
    qualityCode = IntSetting("Lorvane 5/processing_quality", 303, 0, 999);
    initEqualiser();
    loadSettings(false);

    // This must run before emptySongPath, which lies in the Temp folder. When a fallback folder
    // was used, the user is told and the kind is kept for finishStartup.
    const FolderFallback fallback = UseUsableFolder("Temp");
    if (!fallback.kind.isEmpty() && !fallback.used.isEmpty()) {
        ShowMessageBox(this, kProgramTitle, FolderFallbackText(fallback));
        unusableFolderKind = fallback.kind;
    }
    emptySongPath = GetFolderSetting("Temp") + "/Untitled.wav";
    // Any result other than "ERROR_NONE" stops start-up, with the path and the error text shown.
    const QString result = CreateEmptyWavFile(emptySongPath);
    if (result != "ERROR_NONE") {
        ShowMessageBox(this, "Lorvane 5",
                       QStringLiteral("Could not create the Empty WAV File.\n\nAttempted to create:\n\n   %1\n\n"
                                      "The Error was:\n\n   %2\n\nSorry, can't continue.")
                           .arg(emptySongPath, result));
        return false;
    }
    MarkTempFileMade(emptySongPath);
    return true;
}

// Called at start-up with recordUndo false, and after the options dialog is accepted with true, so
// a change made there becomes an undo step.
void MainWindow::loadSettings(bool recordUndo)
{
    autoplayOnOpen = gsettings->value("Lorvane 5/autoplayonopen", 0).toInt() == 1;

    int lambda = lambdaCode;
    // A stored 0 selects 200, 1 selects 206 and -1 selects 201. Any other value keeps the layout
    // in effect.
    switch (gsettings->value("Lorvane 5/performance_transcribe", 0).toInt()) {
    case 0: lambda = 200; break;
    case 1: lambda = 206; break;
    case -1: lambda = 201; break;
    default: break;
    }
    algorithmsValueChanged(lambda, qualityCode, recordUndo);

    customTempoValues = presetList("Lorvane 5/custom_tempo_values", "20.00 30.00 40.00 50.00 75.00", 5);
    if (customTempoValues.size() == 5) {
        // The presets are sent in reverse order, each truncated and given ".00". The default
        // "20.00 30.00 40.00 50.00 75.00" gives "[75.00, 50.00, 40.00, 30.00, 20.00]", and a
        // stored 20.5 shows as 20.00.
        sendBackendSignalToQML("tempo", "preset",
                               QStringLiteral("[%1.00, %2.00, %3.00, %4.00, %5.00]")
                                   .arg(int(customTempoValues[4].toDouble()))
                                   .arg(int(customTempoValues[3].toDouble()))
                                   .arg(int(customTempoValues[2].toDouble()))
                                   .arg(int(customTempoValues[1].toDouble()))
                                   .arg(int(customTempoValues[0].toDouble())),
                               false);
    }
    customZoomValues = presetList("Lorvane 5/custom_zoom_values", "0.1 0.5 1 5 50", 6);
    // The zoom presets are sent only when the setting holds six positive numbers.
    if (customZoomValues.size() == 6) {
        sendBackendSignalToQML("zoom", "presets",
                               QStringLiteral("[%1, %2, %3, %4, %5]")
                                   .arg(customZoomValues[0], customZoomValues[1], customZoomValues[2],
                                        customZoomValues[3], customZoomValues[5]),
                               false);
    }

    chordDetectionOn = gsettings->value("Lorvane 5/chordDetectionOn", 0).toInt() != 0;
    // Each load sets the panel to 440 with 0 cents, whatever tuning_value tuningValueChanged
    // stored.
    sendBackendSignalToQML("tuning", "value", 440, false);
    tuningCents = 0;

    const bool formant = gsettings->value("Lorvane 5/formantOnStatus", 0).toInt() == 1;
    // Each switch below is sent to the panel first and then applied, so the panel and the program
    // agree. With recordUndo true, formantStateChanged returns early on an unchanged state.
    sendBackendSignalToQML("fp", "value", formant ? 1 : 0, false);
    formantStateChanged(formant, recordUndo);

    const bool percent = gsettings->value("Lorvane 5/tempo_default_unit", 0).toInt() == 1;
    sendBackendSignalToQML("tempo", "calculatePRC", percent, false);
    toggleTempoSwitch(percent);

    const bool scroll = gsettings->value("Lorvane 5/waveformscroll", 0).toInt() == 1;
    sendBackendSignalToQML("scroll", "value", scroll ? 1 : 0, false);
    toggleFloatSwitch(scroll);
}

// The file menu is built from the entries table. An entry with a shortcut is also added to the
// window, so the shortcut works while the menu is closed. actionSave, actionSaveAs and actionClose
// are taken by position, so reordering the table changes which actions they name.
void MainWindow::initMenus()
{
    fileMenu = new QMenu(this);
    struct Entry {
        const char* text;
        const char* shortcut;
        void (MainWindow::*slot)();
    };
    const Entry entries[] = {
        {"Open &New Window", "Ctrl+N", &MainWindow::onMenu_openNewWindow},
        {"&Open New Audio/Project File", "Ctrl+O", &MainWindow::onMenu_openFile},
        {"&Find File", "Ctrl+F", &MainWindow::onMenu_searchFile},
        {"Open &Playlist", "Ctrl+L", &MainWindow::onMenu_openPlaylist},
        {"&Import Playlist", "Ctrl+I", &MainWindow::onMenu_importPlaylist},
        {"&Save Project", "Ctrl+S", &MainWindow::onMenu_saveFile},
        {"Save Project &As...", "Ctrl+Shift+S", &MainWindow::onMenu_saveAsFile},
        {"&Close", nullptr, &MainWindow::onMenu_closeFile},
    };
    for (const Entry& e : entries) {
        QAction* action = fileMenu->addAction(e.text);
        if (e.shortcut) {
            action->setShortcut(QKeySequence(e.shortcut));
            addAction(action);
        }
        connect(action, &QAction::triggered, this, e.slot);
        fileActions << action;
    }
    actionSave = fileActions[5];
    actionSaveAs = fileActions[6];
    actionClose = fileActions[7];
    fileMenu->addSeparator();
    recentFilesMenu = fileMenu->addMenu("&Recently Opened Files");
    connect(recentFilesMenu, &QMenu::triggered, this, &MainWindow::onMenu_recentFiles);
    fileMenu->addSeparator();
    connect(fileMenu->addAction("Project &Export Utility"), &QAction::triggered, this, &MainWindow::onMenu_projectExport);
    QMenu* chordExport = fileMenu->addMenu("Export C&hord Values");
    QAction* exportChords = chordExport->addAction("Export &Chord Values");
    QAction* exportChordsAndMarkers = chordExport->addAction("Chord Values and &Markers");
    connect(exportChords, &QAction::triggered, this, &MainWindow::onMenu_chordExport);
    connect(exportChordsAndMarkers, &QAction::triggered, this, &MainWindow::onMenu_chordAndMarkerExport);
    // The chord exports are offered only while the song has chords.
    connect(fileMenu, &QMenu::aboutToShow, this, [this, exportChords, exportChordsAndMarkers] {
        exportChords->setEnabled(!chordList.isEmpty());
        exportChordsAndMarkers->setEnabled(!chordList.isEmpty());
    });
    fileMenu->addSeparator();
    connect(fileMenu->addAction("E&xit"), &QAction::triggered, this, &MainWindow::onMenu_exit);

    // The companion menu's second entry is enabled only while a song is open, checked each time
    // the menu is about to show.
    companionMenu = new QMenu(this);
    connect(companionMenu->addAction("&Kelvo Rin"), &QAction::triggered, this, &MainWindow::onMenu_kelvoRin);
    QAction* museScoreAction = companionMenu->addAction("&MuseScore");
    connect(museScoreAction, &QAction::triggered, this, &MainWindow::onMenu_museScore);
    // Sheet music is made of the open song.
    connect(companionMenu, &QMenu::aboutToShow, this,
            [this, museScoreAction] { museScoreAction->setEnabled(engine->IsOpen()); });
}

namespace {
// An argument naming a file, made absolute against the folder the program was started in.
QString ArgumentPath(const char* argument)
{
    const QString path = QString::fromUtf8(argument);
    // A relative argument is resolved against gstartFolder when one is known. An absolute path
    // comes back unchanged from absoluteFilePath.
    return gstartFolder.isEmpty() ? path : QDir(gstartFolder).absoluteFilePath(path);
}
}  // namespace

// "--position" and "x,y": a window started from another one (Open New Window,
// a recording opened in a new window) stands there, kept on the screen.
void MainWindow::placeFromCommandLine()
{
    // The first "--position" followed by a value is used. A value that is not two integers
    // separated by a comma returns without moving the window and without looking further.
    for (int i = 1; i + 1 < gargc; ++i) {
        if (QByteArray(gargv[i]) != "--position") continue;
        const QStringList parts = QString::fromUtf8(gargv[i + 1]).split(',');
        bool okX = false, okY = false;
        if (parts.size() != 2) return;
        const int x = parts[0].trimmed().toInt(&okX), y = parts[1].trimmed().toInt(&okY);
        if (!okX || !okY) return;
        const QRect screen = InteractionWithQML::screenInfo().available;
        const QSize frame = frameGeometry().size();
        QPoint at(x, y);
        if (screen.isValid()) {
            // For example, on a screen 1920 wide with a frame 800 wide, x 1500 is clamped to 1120.
            // qMax keeps the upper bound at or above the lower one, so a frame wider than the
            // screen lands at the screen's left edge.
            at.setX(qBound(screen.left(), x, qMax(screen.left(), screen.right() + 1 - frame.width())));
            at.setY(qBound(screen.top(), y, qMax(screen.top(), screen.bottom() + 1 - frame.height())));
        }
        move(at);
        return;
    }
}

// With exactly one argument, it is opened as a file. Otherwise only the values after "--open" are
// opened, in order; an "--open" with nothing after it, and any other argument, is skipped.
void MainWindow::handleCommandLine()
{
    for (int i = 0; i < gargc; ++i) LV_DEBUGV(QString("Argument %1").arg(i), QString::fromUtf8(gargv[i]));
    placeFromCommandLine();
    // A playlist file (a double-click on one) becomes the playlist; anything else is opened as the song.
    const auto open = [this](const QString& path) {
        LV_DEBUGV("Trying to open ", path);
        if (CFilePath(path).IsPlaylistFile()) playlist->openPlaylistFile(path);
        else openFileByType(path);
    };
    if (gargc == 2) {
        open(ArgumentPath(gargv[1]));
        return;
    }
    for (int i = 1; i < gargc; ++i) {
        if (QByteArray(gargv[i]) == "--open" && i + 1 < gargc) {
            open(ArgumentPath(gargv[i + 1]));
            ++i;
        }
    }
}

void MainWindow::showOptionsDialog() { openOptionsDialogAt(QString()); }

void MainWindow::openOptionsDialogAt(const QString& folderKind)
{
    // The dialog gets a callback that wires its scale factor controls through the QML host, and
    // does nothing while there is no host.
    auto* dialog = new CDefaultFileLocationsDlg(this, [this](QComboBox* combo, QPushButton* button, double step) {
        if (qmlHost) qmlHost->connectScaleFactorButton(combo, button, step);
    });
    // The dialog deletes itself when closed. open() shows it window-modal and returns at once, so
    // the focus is set after it is showing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Accepting re-reads every setting as undoable changes.
    connect(dialog, &QDialog::accepted, this, [this] { loadSettings(true); });
    dialog->open();
    // folderField may return no field, for example for the empty kind from the Options menu; then
    // the focus is left alone.
    if (QLineEdit* field = dialog->folderField(folderKind)) {
        field->setFocus();
        field->selectAll();
    }
}

void MainWindow::onMenu_exit() { close(); }

void MainWindow::onMenu_helpAbout()
{
    // Runs modally on the stack and is destroyed when exec returns.
    CLorvaneAboutDlg about(this);
    about.exec();
}

// ---------------------------------------------------------------- Help menu

namespace {
const char* const kProductSite = "https://www.hestrasoftware.com/lorvane/";
const char* const kHelpDeskSite = "https://help.hestrasoftware.com/";
const char* const kMakerSite = "https://www.hestrasoftware.com/";
}  // namespace

// The previous menu is deleted and a new one is built on each call, so the logging check and the
// key determination entry reflect the current state.
QMenu* MainWindow::buildHelpMenu()
{
    delete helpMenu;
    helpMenu = new QMenu(this);
    connect(helpMenu->addAction("&User Guide"), &QAction::triggered, this, &MainWindow::onMenu_helpUserGuide);
    connect(helpMenu->addAction("&Training Videos"), &QAction::triggered, this,
            &MainWindow::onMenu_helpTrainingVideos);
    connect(helpMenu->addAction("&Help Desk"), &QAction::triggered, this, &MainWindow::onMenu_helpDesk);
    QAction* logging = helpMenu->addAction("&Logging: On/Off");
    logging->setCheckable(true);
    {
        // The action's signals are blocked while its starting check state is set, so the setup
        // itself emits nothing.
        const QSignalBlocker blocker(logging);
        logging->setChecked(IsLoggingEnabled());
    }
    connect(logging, &QAction::triggered, this, &MainWindow::onMenu_helpSwitchLogging);
    connect(helpMenu->addAction("&Show Logs"), &QAction::triggered, this, &MainWindow::onMenu_helpShowLogs);
    connect(helpMenu->addAction("&Other Hestra Software Products"), &QAction::triggered, this,
            &MainWindow::onMenu_helpHestraSoftwareOtherApps);
    // The install entry appears only while key determination is not installed.
    if (!isKeyFinderInstalled())
        connect(helpMenu->addAction("Install &Key Determination"), &QAction::triggered, this,
                &MainWindow::on_menu_helpKeyFinderInstall);
    connect(helpMenu->addAction("U&pdate Lorvane"), &QAction::triggered, this, &MainWindow::onMenu_doUpdate);
    connect(helpMenu->addAction("&Rollback last Lorvane update"), &QAction::triggered, this,
            &MainWindow::onMenu_undoUpdate);
    connect(helpMenu->addAction("&About Lorvane..."), &QAction::triggered, this, &MainWindow::onMenu_helpAbout);
    return helpMenu;
}

void MainWindow::createHelpMenu() { popupBarMenu(buildHelpMenu(), "help"); }

// openUrl reports failure when nothing can take the link. A local folder or file is shown as a
// path in the message, anything else as the URL text.
void MainWindow::openHelpPage(const QUrl& url)
{
    // No browser or file manager to hand it to: the user is told, not left waiting.
    if (!QDesktopServices::openUrl(url))
        ShowMessageBox(this, kProgramTitle,
                       "Couldn't open:\n\n   " + (url.isLocalFile() ? url.toLocalFile() : url.toString()));
}

void MainWindow::onMenu_helpUserGuide() { openHelpPage(QUrl(QString(kProductSite) + "new_pages/user-guide.php")); }

void MainWindow::onMenu_helpTrainingVideos() { openHelpPage(QUrl(QString(kProductSite) + "ver5_training_videos.php")); }

void MainWindow::onMenu_helpDesk() { openHelpPage(QUrl(kHelpDeskSite)); }

void MainWindow::onMenu_helpHestraSoftwareOtherApps() { openHelpPage(QUrl(kMakerSite)); }

void MainWindow::onMenu_helpSwitchLogging()
{
    // The state is read from the triggering action. A call that does not come from an action
    // returns without changing anything.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    const bool on = action->isChecked();
    // The setting is stored before logging is switched, so the choice holds for later runs too.
    gsettings->setValue("Lorvane 5/logEnabled", on);
    SetLoggingEnabled(on);
}

void MainWindow::onMenu_helpShowLogs()
{
    const QString folder = GetStandardFolder(kDocumentsFolder);
    // The logs folder is created under the documents folder when missing, so the file manager
    // always has something to open.
    QDir(folder).mkpath("logs");
    openHelpPage(QUrl::fromLocalFile(folder + "/logs"));
}

void MainWindow::onMenu_doUpdate() { onMenu_runUpdater("do"); }

void MainWindow::onMenu_undoUpdate() { onMenu_runUpdater("undo"); }

void MainWindow::onMenu_runUpdater(QString mode)
{
    QString argument;
    // Only "do" and "undo" are accepted. "do" passes --silence, "undo" passes one empty argument,
    // and any other mode returns.
    if (mode == "do") argument = "--silence";
    else if (mode == "undo") argument = QString();
    else return;
    const QString program = QCoreApplication::applicationDirPath() + "/lvupdater";
    // The updater must be an executable next to the program's own binary; otherwise the expected
    // path is shown.
    if (!QFileInfo(program).isExecutable()) {
        ShowMessageBox(this, kProgramTitle,
                       QStringLiteral("The updater LVUpdater is not installed:\n\n\t%1").arg(program));
        return;
    }
    // Started detached, so it runs on independently of this program.
    QProcess::startDetached(program, {argument});
}

void MainWindow::onMenu_helpCheckUpdates() {}

