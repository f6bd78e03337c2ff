// The main window: the hub of the program. It owns the playback engine, the
// waveform chart and position slider, the control panel host and the per-song
// practice state, and turns the panel's messages, keys and the engine's
// reports into actions.
#pragma once

#include "editinghost.h"
#include "playbackowner.h"
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "audiofuncs.h"
#include "chartevents.h"
#include "chordentry.h"
#include "edithost.h"
#include "edittransaction.h"
#include "eqpresetdata.h"
#include "infinityfootcontroller.h"
#include "playlisthost.h"
#include "previewplayer.h"
#include "projectfileguard.h"
#include "recentfiles.h"
#include "songhost.h"
#include "songtags.h"
#include "undoscope.h"
#include "undotarget.h"
#include "workfiles.h"

namespace lvaudio {
struct ReverbParameters;
}
struct BpmChoice;

class CStretchPlayer;
class LorvanePlaylistHandler;
class CWaveCtrl;
class ChordRecognizerWrapper;
class QLocalServer;
class QLocalSocket;
namespace CsvIo { class StringData; }
class CRecordDialog;
class HeldTemporary;
class QFileDialog;
struct CRecordInfo;
class CWaveStandardAxis;
class CWaveLineSeries;
class PositionSlider;
class InteractionWithQML;
class Metronome;
struct SongPlace;
class VocalReductionController;
class EQDlg;
class QAction;
class QMenu;
class QGraphicsView;
class QGridLayout;
class QThread;
class CMouseGrabber;
struct ChartHoverItem;
struct LoopRecord;

// Widget set of the main window.
class Ui_MainWindow {
public:
    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGraphicsView* graphicsView = nullptr;
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

// One recorded undo step as tests and tools read it back: the project text
// and the audio file before and after.
struct ProjectChange {
    QString beforeText;
    QString afterText;
    QString beforeAudio;
    QString afterAudio;
};

class CSongOpener;
class CSongAnalysis;
class MuseScoreProcessor;
class PostInstall;
class CProjectHistory;
struct ProjectState;
struct ProjectReading;
struct NamedAudio;
struct ProjectWrite;
class LockWait;
class SeenProjectFile;

class MainWindow : public QMainWindow, public CSongHost, public CUndoTarget, public CEditHost, public EditingHost,
                   public CPlaybackOwner, public CPlaylistHost {
    Q_OBJECT
    friend class CMouseGrabber;
    friend class CGraphMoveGrabber;
    friend class CHighlightMoveGrabber;
    friend class CLoopMoveGrabber;
    friend class CMarkerMoveGrabber;
    friend class CPositionMoveGrabber;
    friend class CWindowMoveGrabber;
    friend class CMouseMoveHighlightCheckGrabber;

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up continuation: runs once from the event loop after construction.
    void finishStartup();
    // False when the constructor's environment check failed (the process must end with -1).
    bool constructionFailed() const { return constructionFailedFlag; }

    // ---- start-up, settings and menus
    bool checkIniFile();
    void registerFonts();
    int initAudioDevice();
    bool loadStartupSettings();
    void loadSettings(bool recordUndo);
    void initMenus();
    void showOptionsDialog();
    // The Options dialog, window-modal (not waited for), with the field of a
    // folder kind focused (none for an empty kind).
    void openOptionsDialogAt(const QString& folderKind);
    void enableEditingActions(bool enabled);
    // The Help menu, built anew each time (createHelpMenu pops it up at the cursor).
    QMenu* buildHelpMenu();
    void createHelpMenu();
    QMenu* getFileMenu() const { return fileMenu; }

    // ---- the menus of the panel's menu bar (mainwindowmenubar.cpp): under
    // their entry ("file", "export", "edit", "kr", "help"), Left and Right
    // going on to the neighbouring menus
    QPoint barMenuPosition(const QString& name) const;
    void execBarMenu(QMenu* menu, const QString& name);
    void popupBarMenu(QMenu* menu, const QString& name);
    QList<QAction*> getEditActions() const { return editActions; }

    // ---- opening a song: media files become working copies (the song opener)
    bool openFileByType(const QString& path);
    bool openSongFile(const QString& path, bool readTags = true);
    void takeSongStats();  // the opened song's figures for the title
    void closeSong();
    CSongOpener* getSongOpener() const { return songOpener; }

    // ---- what the song opener needs of the window
    QWidget* hostWindow() override { return this; }
    void setWindowEnabled(bool enabled) override;
    CStretchPlayer* hostEngine() override { return engine; }
    int processingQuality() override { return qualityCode; }
    int processingAlgorithm() override { return lambdaCode; }
    CWorkFiles& hostWorkFiles() override { return workFiles; }
    CSongTags& hostSongTags() override { return songTags; }
    void moveRecentFileToTop(const QString& path) override;
    void forgetAreaMemory() override { resetLoopTracking(); }
    void clearChartForOpen() override;
    void showSongPeaks(const SongPeaks& peaks, bool newSong) override;
    void holdChartRedraw(bool hold) override;
    void resetSoundForNewSong() override;
    void applySoundToReopenedSong() override;
    void markClean() override { clean = true; }
    void resetLoopSwitches() override;
    void clearCompanionLines() override { companionLines.clear(); }
    void applyFormant(bool on) override { formantStateChanged(on, false); }
    void setVocalReductionLevel(int level) override { vocalReductionLevel = level; }
    bool isChordDetectionOn() override { return chordDetectionOn; }
    bool isChordRecognitionRunning() override;
    void stopChordRecognition() override;
    void startChordRecognition(const QString& wavPath) override;
    void startSongAnalysis(const QString& workWav, const QString& keyCopyPath, const QString& bpmCopyPath) override;

    // ---- BPM and key detection, sheet music (analysis/songanalysis/mainwindowanalysis.cpp)
    void initKeyFinder();
    void stopSongAnalysis();
    void onBpmDetected(const BpmChoice& choice);
    void forgetBpm();
    bool isBpmKnown() const { return bpmKnown; }
    void on_keyDecodingFinished(const QString& key);
    void onMenu_museScore();
    bool isKeyFinderInstalled() const;
    bool isSongAnalysisBusy() const;
    QString getSongKey() const { return songKey; }
    QString getShownKey() const { return shownKey; }

    // ---- transport
    void playSong();
    void pauseSong();
    void togglePlaySwitch(bool play);
    void clickedInStopButton();
    void stopSong(bool moveTo, double seconds);
    void stopSongFromRecord();
    void pauseIfPlaying();
    void toggleResetSwitch(bool on);
    Q_INVOKABLE void playbackEnded(int playState);
    // The engine's reports. Its production runs a bounded distance ahead of
    // the listener: nothing anyone waits for, so its progress (and its end at
    // the song's end) stays off the status line.
    void playbackStateChanged(int state) override { playbackEnded(state); }
    void playbackProgress(int) override {}
    // Each production before it is heard: a metronome that follows playback
    // moves with its seam (mainwindowmetronome.cpp).
    void playbackSeamQueued(const PlaybackSeam& seam) override;
    // Plays from a position: a change queued while playing, or a new
    // production. A metronome that follows playback goes with it; one that
    // does not run yet starts with it when `withMetronome`.
    void restartPlayback(qint64 bytePosition, bool withMetronome = false);
    void queueAfterLoopEnd(qint64 target, int delayMs);  // mainwindowloop.cpp
    void changePlayPosition(double seconds, int cursorMode = 0, int unused = 0);
    void sliderPositionChanged(double ignored, bool updateDisplays);
    void refreshPositionDisplay(bool updateSlider, qint64 bytePosition);
    void updateSliderRange();
    void seekBackward(double seconds);
    void seekForward(double seconds);
    void pressedFastForward();
    void pressedFastRewind();
    void releasedFastForward();
    void releasedFastRewind();

    // ---- sound parameters
    void tempoValueChanged(double percent, bool recordUndo, bool restart);
    void bpmValueChanged(double bpm, bool recordUndo, bool restart);
    void pitchValueChanged(double semitones, bool recordUndo, bool restart);
    void tuningValueChanged(int hertz);
    void formantStateChanged(bool on, bool recordUndo);
    void toggleFormantControls(bool on);
    void formantUnitsChanged();
    void algorithmsValueChanged(int lambda, int quality, bool recordUndo);
    void setStretchProperties(int quality, int lambda);
    // What the engine plays for a wanted tempo or pitch: layout T plays
    // tempos from 25 to 200 % and pitches within 12 semitones, the nearest
    // of them otherwise; every other layout plays what is wanted.
    double playableTempo(double percent) const;
    double playablePitch(double semitones) const;
    // The status line says why a wanted value is not the one played.
    void tellLayoutLimit(double wantedTempo, double wantedPitch);
    // A loop's or the speed trainer's tempo to the engine and the panel, as played.
    void playAreaTempo(double percent);
    // The tempo played at a position, as the panel shows it: the running
    // speed trainer's inside its loop, a loop's own, or the master tempo.
    double tempoPlayedAt(double seconds) const;
    void vocalReductionValueChanged(int level, bool recordUndo, bool unused = false);
    void volumeValueChanged(int value);
    void zoomValueChanged(double seconds);
    void zoomPlus();
    void zoomMinus();
    void metronomeValueChanged(int value);
    void clickedInMetronomeLock(bool locked);
    void toggleTempoSwitch(bool percent);
    void toggleFloatSwitch(bool on);
    void toggleLoopSwitch(bool on);

    // ---- playback tick and areas
    void resetLoopTracking();
    void loadAreaAt(double seconds);
    void updateAreaValuesAtPosition(double seconds);
    // What the practice-loop logic did to the engine, oldest first (the last
    // 200 entries): "repeat <s>", "delay <ms> <s>", "trainer <tempo x 100>",
    // "trainer done <loop>", "run on <loop>", "apply <s>".
    const QStringList& loopActions() const { return loopActionLog; }
    void clearLoopActions() { loopActionLog.clear(); }

    // ---- equaliser (equalizer/dialog/mainwindoweq.cpp)
    void initEqualiser();
    void resetEQPreset(bool keep);
    void showEqDialog();
    // An area's own preset (the song's or a loop's) brought into effect; it
    // is not written back into the area it came from.
    void applyEqPreset(const LV_PRESET_DATA& preset);
    // The balance sliders follow a preset's channel volumes (only those that
    // differ from the preset applied last).
    void changeLRVolumeSlider(const LV_PRESET_DATA& preset);
    // The changes made in the open equaliser dialog become their undo step
    // now (before an undo or redo, and when the dialog is hidden).
    void commitEqDialogChanges();
    const LV_PRESET_DATA& getAreaEqPreset() const { return areaEq; }
    // ---- balance (equalizer/dialog/mainwindowbalance.cpp)
    void balanceLValueChanged(int value);
    void balanceRValueChanged(int value);
    void resetBalance();
    // The equaliser's preset names and the copy of a named preset.
    QStringList eqPresetNames() const;
    bool copyEqPresetByName(const QString& name, LV_PRESET_DATA* target) const;
    EQDlg* eqDialog = nullptr;

    // ---- the Edit menu and the edits of the song (editing/mainwindowediting.cpp)
    void createEditMenu();
    // The Edit menu as createEditMenu pops it up (the caller owns it).
    QMenu* buildEditMenu();
    // Copies the highlight into the clipboard file and names it on the
    // clipboard; false when nothing was copied.
    bool copyHighlighted();
    QWidget* editWindow() override { return this; }
    CProjectHistory& editHistory() override;
    QString editWorkFile() override;
    QString editNewWorkFile() override;
    bool editReopen(const QString& path) override;
    void editHoldRedraw(bool hold) override { holdChartRedraw(hold); }
    double editPlayPosition() override { return heardSeconds(); }
    void editPlacePosition(double before, const TimelineChange& moved) override;
    void editDone(const QString& path) override;

    // ---- inserting audio into the song (editing/mainwindowinsert.cpp)
    // The interactive insert (paste): asks where and into which channel;
    // positionBytes is used for Current Position. True when the song changed.
    bool insertAudioFile(const QString& operation, const QString& path, qint64 positionBytes);
    // The silent insert (click track, recording): positionMode 0 beginning,
    // 1 at positionBytes, 2 end; channels mapped without asking.
    bool insertAudioFile(const QString& operation, const QString& path, qint64 positionBytes, int positionMode);

    // ---- conversions, click and pop removal, reverb (editing/mainwindowconvert.cpp)
    void doChangeBitDepth(int bits);
    void changeSampleRate(int sampleRate);
    // 1 the mono audio into the left channel, 2 the right, 3 both.
    void convertMonoToStereo(int channelMode);
    // Renders the reverb into the highlighted section (the whole song without
    // one) as one undo step; true when the song changed.
    bool applyReverbToHighlight(const lvaudio::ReverbParameters& parameters);

    // ---- open commands and recent files (project/mainwindowopencommands.cpp)
    // The panel's File, Open and (right click) recent-files entries.
    void showFileMenu();
    void clickedInOpenButton();
    void clickedInRecentFilesButton();
    void selectSourceFile(bool nativeDialog);
    bool openFileAfterSavePrompt(const QString& path);
    void updateRecentFilesMenu();
    CRecentFiles& recentList();
    QMenu* getRecentFilesMenu() const { return recentFilesMenu; }

    // The dialog that adds files to the playlist (playlistsOnly: the playlist
    // files only, for "Import Playlist").
    void selectPlaylistSourceFiles(bool playlistsOnly);
    // The open dialogs' "Autoplay selected files" box and its preview connections.
    void addAutoplayBox(QFileDialog& dialog);

    // ---- the playlist (playlist/mainwindowplaylist.cpp)
    void initPlaylist();
    void clickedInPlaylistAddButton();
    void onMenu_openPlaylist();
    void onMenu_importPlaylist();
    void selectPlaylistEntry(int index);
    void removePlaylistEntries(const QString& indexes);
    void fileDroppedInPlaylist(const QString& urls);
    void savePlaylistAs();
    LorvanePlaylistHandler* getPlaylist() const { return playlist; }
    QWidget* playlistWindow() override { return this; }
    void playlistToPanel(const QString& element, const QString& name, const QVariant& value) override;
    bool playlistOpenSong(const QString& path) override;

    // ---- portable projects (project/mainwindowportable.cpp)
    // quiet: no success message (the batch shows one summary).
    bool savePortableProject(const QString& projectFile, const QString& portableFile, bool quiet = false);
    bool openPortableProject(const QString& projectFilePath);
    void exportProjectsToPortable(const QString& projectsFolder, const QString& exportFolder);

    // ---- chord recognition (analysis/mainwindowchords.cpp)
    // Stops the running recognition: waits 500 ms, then leaves it to end alone.
    void restartChordDetection();
    // A running recognition starts again on the working file an audio edit made.
    void restartChordsOnNewWorkFile();
    // An undo or redo went to another working file without chords of its
    // own: the chords held belong to other audio, so a running or finished
    // recognition starts again on the working file (with detection off, the
    // chords go).
    void findChordsOnRestoredWorkFile();
    // The chord list follows a destructive audio edit (while it is ready).
    void cutChords(double start, double end);
    void silenceChords(double start, double end);
    void insertSilenceIntoChords(double position, double length);
    bool isChordListReady() const { return chordListValid; }
    ChordRecognizerWrapper* getChordWorker() const { return chordWorker; }
    // The thread that owns the status line while it runs (tests set their own).
    void setChordWorkerThread(QThread* thread) { chordWorkerThread = thread; }

    // ---- the chord lane's menu (analysis/mainwindowchordlane.cpp)
    // The menu over the chord at a time, or null; the caller owns it.
    QMenu* buildChordLaneMenu(double seconds);
    void showChordLaneMenu(double seconds);

    // ---- the companion program link (mainwindow/kelvorinimplementation.cpp)
    void showKelvoRinMenu();
    void sendChordListToKelvoRin(bool send);
    static QStringList chordsToKelvoRinText(const QList<ChordEntry>& chords);
    static QString getKelvoRinChordListPath();
    QLocalSocket* getCompanionSocket() const { return companionSocket; }

    // ---- recording (record/mainwindowrecord.cpp)
    void showRecordDialog();
    CRecordDialog* getRecordDialog();
    double playSongFromRecord();
    void pauseSongFromRecord();
    // The song as one channel for an overdub (`mono`): a mono song's working
    // file itself, otherwise its mixdown into `mixdown`, a file of this
    // window's own in the Recording folder that the caller removes.
    bool prepareMonoRecordingFile(HeldTemporary& mixdown, QString& mono);
    bool mergeRecordedAndMonoFile(const QString& take, const QString& mono, QString& result, double position);
    // Starts another program window on a file, beside this one.
    void startInstanceOn(const QString& path);

    // ---- export (record/mainwindowexport.cpp)
    void createExportMenu();
    static QString exportFileFilter();
    QString chooseWavExportTarget(const QString& title, bool stripSuffix);
    QString chooseExportDuplicateCount(const QString& title, const QString& initialPath, const QString& filter,
                                       QString* selectedFilter, bool stripSuffix);
    // Export by the target's suffix; false when it did not happen (the user
    // was told why, or cancelled).
    bool exportAudioFile(const QString& target, int selector);
    bool exportWavFileToAny(const QString& input, const QString& target, bool aac, const QString& options);
    // Renders to target; `tags` (when given) are written into the file before
    // it takes the target's place.
    bool saveAudioDataWAVAll(const QString& source, const QString& target, int selector, CSongTags* tags = nullptr);
    // The equaliser on an export render stream (stream 0: take it off).
    void applyEqPresetForExport(lvaudio::Handle stream, const LV_PRESET_DATA& preset);
    int exportBitrate = -1;        // kbps (bits per second for WMA) of the running export command
    int exportDuplicateCount = 1;  // passes of the export

    // ---- CD ripping (record/mainwindowrip.cpp)
    void clickedInRipButton();

    // ---- chord and marker CSV export (record/mainwindowcsvexport.cpp)
    void exportChordsToCsv(const QString& path);
    void exportChordsAndMarkersToCsv(const QString& path);

    // ---- chart mouse input and grabbers
    void onChartLeftPress(int x, int y);
    void onWaveCtrlPress(int x, int y);
    void onChartMouseMove(int x, int y);
    void onChartWheel(int delta);
    void onChartRightPress(int x, int y);
    void onChartRightRelease(int x, int y);
    void showDetailEditingMenu();
    bool isOnSelectionEdgeArea(int x, int y);
    void autoScrollAtEdge(const QPoint& point);
    void scrollViewByDrag(double units);
    void startItemDrag(int x, int y);
    void startGraphMoveGrabber(int x, int y);
    void startHighlightMoveGrabber(int x, int y);
    void startLoopMoveGrabber(int x, int y);
    void startMarkerMoveGrabber(int x, int y);
    void startPositionMoveGrabber(int x, int y);
    void startWindowMoveGrabber(int x, int y);
    void startHighlightCheckGrabber(int x, int y);
    void startWindowMoveAtCursor();
    // Ends the drag in progress: the grabber lets the mouse go, and a drag
    // that changed loops or markers records its undo step.
    void endDrag();
    // Called by a grabber whose drag changed a loop or a marker when it ends.
    void finishItemDrag();
    CMouseGrabber* getMouseGrabber() const { return mouseGrabber; }
    const ChartHoverItem* getHoverItem() const { return hoverItem; }
    CStretchPlayer* engineForGrabbers() const { return engine; }
    double playPositionSeconds() const { return sliderSeconds(); }
    void setAreaIndex(int index) { areaIndex = index; }
    int getCurrentLoop() const { return currentLoop; }
    int getCloseConfirmations() const { return closeConfirmations; }

    // ---- loop and marker commands
    void toggleLoopStartEnd();
    void clickedInSetLoopStartButton();
    void clickedInSetLoopEndButton();
    // Sets the start (edge 0) or end (1) of the loop in making, or begins a
    // new one; the edge that completes a loop is one undo step.
    void setLoopEdgeAt(int edge, double seconds);
    // A loop with only one of its edges set (the last loop). It is no part
    // of the project until it is complete.
    bool isLoopInMaking() const;
    // Removes the loop in making (Esc, undo, a second plain click); false
    // when there is none.
    bool dropLoopInMaking();
    void deleteLoopAtPosition();
    void deleteLoop(int index);
    void editLoopAtPosition();
    void editLoopDetails(int index);
    void jumpToCurrentLoopEnd();
    void jumpToCurrentLoopStart();
    void clickedInNextLoopButton();
    void gotoPreviousLoop();
    void addMarkerAtPosition();
    void gotoNextMarker();
    void gotoPreviousMarker();
    void nudgeSelectionBack();
    void nudgeSelectionForward();
    void moveHighlightStart(double step, bool back);
    void moveHighlightEnd(double step, bool back);
    void clearHighlight();
    void clearAllLoops();
    void showMarkerAreaMenu();
    // The menu of the marker and loop bands as showMarkerAreaMenu runs it.
    QMenu* buildMarkerAreaMenu();
    static QString formatMarkerPosition(double seconds);

    // ---- displays
    Q_INVOKABLE void sendProcessingProgress(int percent);
    void sendTime1ToQML(double seconds);
    void sendTime2ToQML(double seconds);
    static QString formatTime(double seconds);
    void updateChordDisplay(int semitones);
    void setGUIStates();
    void updateWindowTitle();
    void adjustQMLHeights();
    // The panel's place for the chart and the position slider; kept, so a
    // chart made after the panel said it (a box shown while the window is
    // built lets the panel lay itself out first) still stands there.
    void placeChartWidgets(const QString& json);
    void applyChartPlace();
    void showChartWidgets();
    // The song's sheet-music file (made by the notation program).
    void setMuseScoreFilePath(const QString& filePath);
    QString getMuseScoreFilePath() const { return museScorePath; }
    void setQMLEnabled(bool enabled);
    void sendBackendSignalToQML(const QString& element, const QString& name, const QVariant& value,
                                bool emitFlag = false);

    // ---- the project text and its reading (project/mainwindowproject.cpp)
    ProjectState getProjectState();
    QString getProjectData();
    // Reads a project file: opens its audio, applies its lines; false when the
    // file or its audio cannot be opened.
    bool openProject(const QString& projectFullPath);
    // Applies an undo snapshot (no audio, view or window lines); the play
    // position stays. True when the snapshot held the song's chords.
    bool restoreProject(const QString& text);
    bool writeProjectDataToFile(const QString& path);
    const QString& getProjectPath() const { return projectPath; }
    bool isProjectClean() const { return clean; }
    QStringList getCompanionLines() const { return companionLines; }
    const QList<ChordEntry>& getChordList() const { return chordList; }

    // ---- undo and redo (project/mainwindowundo.cpp)
    // The window's undo history; every undoable change is a CUndoScope over it.
    CProjectHistory& undoHistory() { return *history; }
    // The former two-call protocol, kept for callers that pair them by hand:
    // prefer a CUndoScope.
    void takeProjectSnapshot(bool force = true);
    void pushProjectChange(bool audioChanged, const QString& audioBefore, const QString& audioAfter);
    QList<ProjectChange> recordedChanges() const;
    QString undoProjectText() override { return getProjectData(); }
    QString undoWorkFile() override { return workFiles.GetWorkFilePath(); }
    void undoApplyState(const QString& text, const QString& audioPath, const TimelineChange& moved) override;
    void undoStepRecorded() override;
    void undoStepsDropped() override;
    bool processUndo(bool fromKelvoRin);
    bool processRedo(bool fromKelvoRin);
    void clickedInUndoButton();
    void clickedInRedoButton();
    // The partner step of an apply in the detail editing window, by its id.
    bool undoFromEditingWindow(int pairId) override;
    bool redoFromEditingWindow(int pairId) override;

    // ---- save, close and exit (project/mainwindowsave.cpp)
    bool promptSaveChanges();
    bool saveProject(bool forcePrompt);
    bool saveProjectAs();
    bool confirmClose();
    void onMenu_saveFile();
    void onMenu_saveAsFile();
    QList<ChordEntry> transposeChords(const QList<ChordEntry>& chords, int semitones) const;

    // ---- the detail editing window and its hand-back (editing/mainwindowdetailediting.cpp)
    QString editingWorkFilePath() const override;
    int editingQuality() const override { return qualityCode; }
    int editingLambda() const override { return lambdaCode; }
    int editingSampleRate() const override { return fileInfo.freq; }
    int editingChannels() const override;
    double editingSongLength() const override { return songLength; }
    const qint16* editingPeaks(int channel) const override;
    int editingPeakCount() const override;
    bool editingHighlight(double* start, double* end, int* channel) const override;
    int editingMasterTempo() const override;
    int editingMasterPitch() const override;
    int editingTuningCents() const override { return tuningCents; }
    void setHighlightFromEditor(double startSeconds, double endSeconds, bool on) override;
    bool editingChords(QList<ChordEntry>* chords) const override;
    bool applyEffectsFromEditingWindow(const EditorHandBack& result, QWidget* messageParent, int* pairId) override;

    // Read access for tests and other parts of the program.
    CStretchPlayer* getEngine() const { return engine; }
    CWaveCtrl* getChart() const { return chart; }
    PositionSlider* getPositionSlider() const { return positionSlider; }
    InteractionWithQML* getQmlHost() const { return qmlHost; }
    Metronome* getMetronome() const { return metronome; }
    double getTempoPercent() const { return tempoPercent; }
    double getPitchSemitones() const { return pitchSemitones; }
    int getTuningCents() const { return tuningCents; }
    int getLambdaCode() const { return lambdaCode; }
    int getQualityCode() const { return qualityCode; }
    bool isReapplyPending() const { return reapplyPending; }
    bool isRepeatAtEnd() const { return repeatAtEnd; }
    bool isScrubbing() const { return scrubTimer.isActive(); }
    double getSongLength() const { return songLength; }
    double getBaseBpm() const { return baseBpm; }
    // Ends as the close button does, asking nothing (SIGINT, SIGTERM): the
    // engine stops and the window's working files are cleared.
    void endWithoutQuestions();
    bool isFormantOn() const { return formantOn; }
    bool isTempoInPercent() const { return tempoInPercent; }
    int getVolume() const { return volume; }
    double getZoomSpan() const { return zoomSpan; }
    const CWorkFiles& getWorkFiles() const { return workFiles; }

signals:
    void sendBackendSignal(QString element, QString name, QVariant value, bool emitFlag);
    void sendBackendSignal(QString element, QString name, QVariant value);
    void updatePlayPosition(double seconds, int mode);

public slots:
    void on_periodicEvent();
    // Every change made in the equaliser dialog: stored in the area at the
    // play position; undoAvailable (the dialog was hidden) ends the undo step.
    void on_eqPresetChanged(LV_PRESET_DATA& preset, bool undoAvailable);
    void changeStatusText(const QString& text, bool force = false, bool progress = false);

    void onMenu_openNewWindow();
    void onMenu_openFile();
    void onMenu_closeFile();
    void onMenu_exit();
    void onMenu_helpAbout();
    void onMenu_helpSwitchLogging();
    void onMenu_helpShowLogs();
    void onMenu_helpUserGuide();
    void onMenu_helpTrainingVideos();
    void onMenu_helpDesk();
    void onMenu_helpHestraSoftwareOtherApps();
    void onMenu_doUpdate();
    void onMenu_undoUpdate();
    void onMenu_runUpdater(QString mode);
    void onMenu_helpCheckUpdates();
    void openHelpPage(const QUrl& url);  // mainwindowstartup.cpp
    void on_menu_helpKeyFinderInstall();
    void on_menu_helpMuseScoreInstall();

    void onPedal_buttonClicked(int button);
    void onPedal_connected();
    void onPedal_disconnected();

    void on_sliderPosition_valueChanged(double value);
    void on_timer_scrubBack();
    void on_timer_scrubForward();

    void showMessageBox(QString type, QString title, QString text);
    void clickedInQML(QString element);
    void newValueInQML(QString element, QString name, QVariant value);
    void mousePressedInQML(int x, int y);
    void keyPressedInQML(bool pressed, int key, int modifiers);

    void onMenu_markerareaEdit();
    void onMenu_markerareaDelete();
    void onMenu_markerareaDeleteAll();
    void onMenu_markerareaShowTail();
    void onMenu_loopShowDetail();
    void onMenu_markerareaFontSize();
    void onMenu_detailEditing();
    void onMenu_cut();
    void onMenu_copy();
    void onMenu_delete();
    void onMenu_silenceInsert();
    void onMenu_silenceHighlightSection();
    void onMenu_changeVolume();
    void onMenu_fadeIn();
    void onMenu_fadeOut();
    void onMenu_switchLRChannel();
    void onMenu_paste();
    void onMenu_beatClickTrack();
    void onMenu_clickPopRemoval();
    void onMenu_convertStereoToMono();
    void onMenu_convertMonoToStereoLeft();
    void onMenu_convertMonoToStereoRight();
    void onMenu_convertMonoToStereoBoth();
    void onMenu_changeSampleRateTo11025();
    void onMenu_changeSampleRateTo22050();
    void onMenu_changeSampleRateTo44100();
    void onMenu_changeSampleRateTo48000();
    void onMenu_changeSampleRateTo88200();
    void onMenu_changeSampleRateTo96000();
    void onMenu_changeBitDepth();
    void onMenu_changeReverb();
    void on_recordDialogFinished(CRecordInfo* info);
    void onMenu_searchFile();
    void onMenu_recentFiles(QAction* action);
    void on_openDialogFileSelected(const QString& path);
    void on_toggleFileOpenAutoplay(bool on);
    void onMenu_exportPortableProject();
    void onMenu_projectExport();
    void onMenu_exportCurrentLoop();
    void onMenu_exportAllLoops();
    void onMenu_exportAllAtOneTime();
    void onMenu_exportEntireSong();
    void onExportDuplicateCount_ValueChanged(int value);
    void onMenu_chordExport();
    void onMenu_chordAndMarkerExport();

    void on_chordRecognizerFinished(quint64 songSerial);
    void on_chordRecognizerFailed(quint64 songSerial, const QString& why);
    void on_chord_edit();
    void on_chord_create();
    void on_chord_remove();
    void on_chord_font_size();

    void onMenu_kelvoRin();
    void onKelvoRin_Connected();
    void onKelvoRin_ReadyRead();
    void onKelvoRin_Finished(int exitCode, QProcess::ExitStatus status);
    void onKelvoRin_ReadyReadStandardOutput();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void initVariables();
    void initQML();
    void initMetronome();
    void initStretchPlayer();
    void initChart();
    void initVocalReduction();
    // The reopened working file's length for the chart, its view and loops and
    // markers, the zoom and the panel (project/mainwindowopen.cpp).
    void followEditedSongLength();
    void buildEditActions();
    // The highlight in frames of the working file; false when there is none
    // (with the "Nothing Highlighted" box when one is required).
    bool readEditHighlight(EditRange* range, bool required);
    // An edit of a range: the transaction with the position kept (moved by
    // timeline) and the highlight cleared; after runs before the highlight
    // is cleared.
    bool runRangeEdit(const char* name, const EditRange& range, const RangeWrite& write,
                      const std::function<void()>& after = {}, const TimelineChange& timeline = TimelineChange());
    void silenceRange(const EditRange& range);
    // The same for an edit that needs a highlight.
    void runHighlightEdit(const char* name, const RangeWrite& write);
    void showEditPosition(double seconds);
    void keepPositionInsideSong();
    // Where a position moves with the music by a change of the timeline (at
    // the slider's resolution).
    double movedPosition(double seconds, const TimelineChange& moved) const;
    // The whole song as an edit range (both channels).
    EditRange wholeSongRange() const;
    // A whole-song conversion as one edit; the play position is kept.
    bool runConversion(const char* name, const std::function<AudioEditResult(const QString&, const QString&)>& write);
    void handleCommandLine();
    void placeFromCommandLine();
    void prepareBarMenu(QMenu* menu, const QString& name);
    void initMenuKeys();
    // A changed sound (tempo, pitch, formants, tuning, layout) is made heard:
    // while playing it goes on from what is heard then, the area's values
    // taken at `bytePosition`; otherwise the next Play applies it.
    void applyRestartOrReapply(qint64 bytePosition);
    void changeTempo(double percent, bool recordUndo, bool restart, bool fromBpm);
    void startScrub(void (MainWindow::*tick)());
    void recordPracticeValue(double seconds, int* pitch, int* tempo, int* vr);
    double sliderSeconds() const;
    qint64 sliderBytes() const;
    // The metronome with the song (mainwindowmetronome.cpp). While it
    // follows playback its clicks go with the song's output stream, and the
    // engine's seams move them (playbackSeamQueued): after a Play from rest
    // the beats start with its first sound (when they run, or the Play
    // starts them), at the seam of a change queued while playing (a loop
    // repeat, a pause before it, a jump) they start again with the sound
    // after it, and at another tempo they stay on the song's beats as heard
    // after the seam. Here: a new BPM of the song is taken from the next moment.
    void followMetronome();
    // The metronome runs: with the song when it follows playback (joining
    // where the song is heard next, unless it already goes with it), on its
    // own otherwise.
    void startMetronome();
    // A metronome stopped for a while (a question, the open dialog) runs
    // again as it should now: on its own, or with the song while it plays.
    void resumeMetronome();
    // A metronome locked to the song rests whenever playback rests: beats
    // that go with the song's stream pause and go on with it, others stop.
    void stopLockedMetronome();
    // The metronome's tempo for the song heard at a time factor.
    double metronomeBpmFor(double timeFactor) const;
    // How far ahead of what is heard a change of the beats takes effect.
    std::int64_t joinAheadFrames() const;
    // The song as heard from `pushFrame` of its stream on (not before the
    // seam's sound), after `seam`.
    SongPlace metronomePlaceAt(const PlaybackSeam& seam, std::int64_t pushFrame) const;
    // The seam among those of the stream that lie ahead (streamSeams).
    void keepSeam(const PlaybackSeam& seam);
    // The beats that follow the song move with the seam.
    void moveMetronomeWith(const PlaybackSeam& seam);
    // The beats go with the song from its stream's frame `pushFrame` on,
    // and with every seam queued after it: they start there (start), or
    // take the song's beat from there.
    void metronomeJoinsAt(std::int64_t pushFrame, bool start);
    // The song position being heard while playing (the slider shows the one
    // of the last tick); the slider's position otherwise.
    double heardSeconds() const;
    // The area values at a position applied to the engine and the panel;
    // true when the engine needs a restart to make them heard.
    bool applyAreaValuesAt(double seconds);
    void logLoopAction(const QString& text);
    // The tick's position on the slider, the time display and the cursor
    // (unless the user is moving the slider or a change waits for Play).
    void showHeardPosition(qint64 bytes);
    // Applies what a project text holds to the chart, the engine and the
    // panel; the loops the store refused are counted.
    LoopsLeftOut applyProjectReading(const ProjectReading& reading, bool fromFile);
    // Before a save replaces the project file: asks when the file changed on
    // disk since this window read or wrote it, was written by a newer version
    // of the program, or holds loops this window left out that the save would
    // drop; and, after a save's last look (`last`), when another program held
    // the lock of replacing it (that question alone: the others were answered).
    ReplaceAnswer confirmReplacingProject(LastLook last = LastLook::None);
    // Asks for the project file's name until one is chosen; empty when cancelled.
    QString askProjectSavePath();
    // Tells that the Project folder setting cannot be used for the song's
    // audio and offers the Options dialog at that field.
    void askForProjectFolder(const QString& folder);
    // After the project file `project` replaced one that named `replaced`:
    // that copy of a song goes to the Trash when this window wrote it for
    // its song, it lies in the Project folder, and no project names it any
    // more (those of the Project folder and the copy's folder, `project` and
    // `openProject` (the one the window had open) with the projects of their
    // folders, through a link and at the real file, and the recent files);
    // anything else stays. Copies whose removal another program's lock put
    // off are tried again.
    void removeReplacedAudioCopy(const NamedAudio& replaced, const QString& project, const QString& openProject,
                                 LockWait& wait);
    // One try at writing the song's copy and the project text for a save
    // to projectPath (the project `oldProject` before): the audio path the
    // copy belongs at, and the one it was written at. `withoutGuard`: the
    // user chose to replace the file while another program held the lock of
    // replacing it.
    ProjectWrite writeSavedFiles(const QString& oldProject, const SeenProjectFile& seen, bool withoutGuard,
                                 LockWait& wait, QString* wantedAudio, QString* audioPath);
    // Says why a save failed (or asks for another Project folder).
    void tellSaveFailed(const ProjectWrite& written, const QString& wantedAudio, const QString& audioPath,
                        const QString& project);
    // A grabber started: it gets the mouse.
    void installGrabber(CMouseGrabber* grabber);
    void nudgeHoverItem(bool later);
    // The area tracking follows a change of the loop indexes.
    void followLoopIndexes();
    void nudgeStep(double value, bool later, double* result, bool* ok) const;
    double chartTimeOfX(int x, bool clamp) const;
    // The export commands' first checks (a song is open; loops to export).
    bool checkExportSong(bool asMessageBox);
    bool checkExportLoops();
    ChordRecognizerWrapper* makeChordWorker();
    // True for a report of the current worker's run for the open song.
    bool isCurrentChordRun(quint64 serial) const;
    // Stops and joins every recognition thread (the window's end).
    void joinChordWorkers();
    // The song's chords on the chart, transposed by the song's pitch.
    void showChordsOnChart();
    void installChordList(const QList<ChordEntry>& chords);
    // One undo step: the chord list replaced by an edited one.
    void commitChordEdit(const QList<ChordEntry>& chords);
    int chordPitchShift() const;
    void closeCompanionLink();
    // Writes a CSV table to path (nothing for an empty table); a failure is shown.
    void writeCsvTable(const QString& path, const CsvIo::StringData& table);

    Ui_MainWindow* ui;
    bool constructionFailedFlag = false;
    bool scrubTicked = false;
    bool autoplayOnOpen = false;
    InteractionWithQML* qmlHost = nullptr;
    QObject* qmlRoot = nullptr;
    CWorkFiles workFiles;
    CSongTags songTags;
    CSongOpener* songOpener = nullptr;
    CSongAnalysis* songAnalysis = nullptr;
    MuseScoreProcessor* museScore = nullptr;
    PostInstall* postInstall = nullptr;
    QList<ChordEntry> chordList;
    bool chordListValid = false;
    bool chordDetectionOn = false;
    bool chordRecognizerEnabled = true;
    CInfinityFootController footPedal;
    PedalClickTracker pedalClicks;
    bool windowActive = true;
    QMenu* fileMenu = nullptr;
    QMenu* recentFilesMenu = nullptr;
    QMenu* companionMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QList<QAction*> fileActions;
    QList<QAction*> editActions;
    QList<QMenu*> editSubmenus;
    QAction* actionSave = nullptr;
    QAction* actionSaveAs = nullptr;
    QAction* actionClose = nullptr;
    Metronome* metronome = nullptr;
    CStretchPlayer* engine = nullptr;
    CWaveCtrl* chart = nullptr;
    CRecordDialog* recordDialog = nullptr;  // made at its first showing
    CRecentFiles recentFiles;
    QString lastOpenFolder;
    bool firstOpen = true;
    QFileDialog* openDialog = nullptr;                 // while an open dialog is shown
    std::unique_ptr<SimpleStreamPlayer> openPreview;   // its preview player
    LorvanePlaylistHandler* playlist = nullptr;
    CWaveStandardAxis* timeAxis = nullptr;
    CWaveStandardAxis* amplitudeAxis = nullptr;
    CWaveLineSeries* leftSeries = nullptr;
    CWaveLineSeries* rightSeries = nullptr;
    PositionSlider* positionSlider = nullptr;
    QRect chartPlace;  // the chart's area as the panel laid it out last (x, y, width, height); null until then
    VocalReductionController* vocalReduction = nullptr;
    bool closing = false;
    QUndoStack* undoStack = nullptr;
    CProjectHistory* history = nullptr;
    // The drag in progress records one step from press to release.
    std::unique_ptr<CUndoScope> dragScope;
    QStringList companionLines;
    double baseBpm = 116.0;
    bool bpmKnown = false;  // baseBpm is the song's detected (or confirmed) BPM, not the default
    QString projectPath;
    ProjectFileGuard projectGuard;  // the project file as this window last read or wrote it
    QString museScorePath;
    bool startupDone = false;
    QString unusableFolderKind;  // a folder setting start-up could not use ("Temp"), empty when all were fine
    LvChannelInfo fileInfo;
    int fileBitrate = 0;
    qint64 sourceFileSize = 0;
    double songLength = 0.0;
    int qualityCode = 303;
    int lambdaCode = 200;
    qint16* peakLeft = nullptr;
    qint16* peakRight = nullptr;
    bool sliderChangeInProgress = false;
    bool sliderChangeFromSlider = false;  // the slider's own signal is being handled
    bool reapplyPending = false;
    double zoomSpan = -1.0;
    int currentLoop = -1;
    int areaPitch = -99999;
    int areaTempo = -99999;
    int areaVocalReduction = -99999;
    bool areaTrainerBypass = true;
    LV_PRESET_DATA areaEq;
    // The window applies a preset itself: the dialog's report of it neither
    // stores it at the play position nor starts an undo step.
    bool eqChangeFromWindow = false;
    // The equaliser dialog's changes since it was shown (its undo step).
    std::unique_ptr<CUndoScope> eqDialogScope;
    // A balance volume (index 0 left, 1 right) set from its slider position.
    void setBalanceVolume(int index, int sliderValue);
    // The preset in effect after a balance change: applied and stored in the area.
    void storeBalance();
    int areaIndex = -99999;
    int tuningCents = 0;
    // The chart item under the mouse, a copy owned by the window (the chart
    // reuses its own record on every hit test).
    ChartHoverItem* hoverItem = nullptr;
    ChartHoverItem hoverRecord;
    CMouseGrabber* mouseGrabber = nullptr;
    int grabberCalls = 0;  // nesting of the grabber's event handling
    bool itemDragChanged = false;
    bool markerMenuOpen = false;
    bool loopClickSetsEnd = false;
    int closeConfirmations = 0;
    QThread* chordWorkerThread = nullptr;
    ChordRecognizerWrapper* chordWorker = nullptr;
    QList<QPointer<ChordRecognizerWrapper>> abandonedChordWorkers;
    quint64 chordSongSerial = 0;  // the open song's; a result for another is dropped
    bool chordRunOpen = false;    // a recognition was started and has not delivered yet
    QProcess* companionProcess = nullptr;
    QLocalServer* companionServer = nullptr;
    QLocalSocket* companionSocket = nullptr;
    QStringList loopActionLog;
    std::unique_ptr<CUndoScope> pairedScope;  // takeProjectSnapshot .. pushProjectChange
    bool clean = false;
    QString songKey = "C#m";
    QString shownKey = "C#m";
    double tempoPercent = 100.0;
    double pitchSemitones = 0.0;
    int vocalReductionLevel = 0;
    bool tempoInPercent = true;
    bool formantOn = true;
    bool loopsOn = true;
    bool metronomeFollowsPlayback = true;
    bool metronomeStartsWithPlay = false;  // set around a Play that starts the metronome
    // The seams of the song's output stream since its last Play from rest
    // whose sound is still to be heard, or is heard now (mainwindowmetronome.cpp).
    std::vector<PlaybackSeam> streamSeams;
    int volume = 50;
    QTimer scrubTimer;
    bool repeatAtEnd = false;
    bool stopRequested = false;
    QStringList customTempoValues;
    QStringList customZoomValues;
    QString emptySongPath;
    double lastShownPosition = -1.0;
    double lastShownLength = -1.0;
    QString lastTime1Text;
    QString lastTime2Text;
};

extern QStringList MajorKeyNames;
extern QStringList MinorKeyNames;
