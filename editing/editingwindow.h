// The modal "Detail Editing" window: the highlighted section of the song in
// its own graph with a play area, an edit area and a fade area; preview
// playback through its own engine at the main window's tempo and pitch;
// scrub buttons, check boxes and time displays for the areas; the chosen
// edit previewed and applied through its edit engine (EditingManager), which
// hands each applied edit to the song; its own undo stack for area changes
// and applied edits. Everything runs on the GUI thread; the preview engine's
// reports reach it there (position events, state changes, progress).
#pragma once

#include <QDialog>
#include <QList>
#include <QTimer>
#include <memory>

#include "graphctrl.h"
#include "playbackowner.h"

class CStretchPlayer;
class EditingHost;
class EditingManager;
class QAction;
class QMenu;
class QUndoStack;
class Ui_EditingWindow;
namespace editing_module {
class MouseGrabber;
class PlayAreaMoveGrabber;
class PlayPositionMoveGrabber;
class GraphMoveGrabber;
}

class EditingWindow : public QDialog, public GraphAreaListener, public CPlaybackOwner {
    Q_OBJECT
    friend class editing_module::MouseGrabber;
    friend class editing_module::PlayAreaMoveGrabber;
    friend class editing_module::PlayPositionMoveGrabber;
    friend class editing_module::GraphMoveGrabber;

public:
    EditingWindow(QWidget* parent, EditingHost* host);
    ~EditingWindow() override;

    // The chosen edit (0 none, 1 cut, 2 copy, 3 delete, 4 silence, 5 change
    // volume, 6 fade in, 7 fade out, 8 click and pop removal, 9 reverb), or
    // 0 while there is no edit area.
    int currentAction() const;
    void setEditAction(int code) { editAction = code; }
    void checkOnlyAction(QAction* chosen);

    // What the edit engine calls: a work file into the player and the graph
    // (after an undo or redo of an applied edit), a rendered preview into
    // the player only; the song's partner step of an applied edit undone or
    // redone, with the highlight following the edit area.
    bool openAudio(const QString& path);
    bool openPreviewAudio(const QString& path);
    void redoFromCommand(int pairId);
    void undoFromCommand(int pairId);
    void setPreviewValid(bool valid) { previewValid = valid; }

    // Status line.
    Q_INVOKABLE void setProgress(int value);
    Q_INVOKABLE void setStatusText(const QString& text);
    QString statusText() const;

    // Graph listener: the area commands report here.
    void notifyEditAreaChanged() override;
    void invalidatePreview() override { previewValid = false; }
    void notifyViewMoved() override { syncScrollBar(); }

    // The preview engine's reports.
    void playbackStateChanged(int state) override { onPlaybackStateChanged(state); }
    void playbackProgress(int percent) override { setProgress(percent); }

    // Read access for the edit engine and tests.
    GraphCtrl* getGraph() const { return graph; }
    CStretchPlayer* getPlayer() const { return player; }
    QUndoStack* getUndoStack() const { return undoStack; }
    EditingManager* getManager() const { return manager; }
    Ui_EditingWindow* form() const { return ui; }
    double getSongLength() const { return songLength; }
    int getChannelMode() const { return channelMode; }
    int getChannels() const { return channels; }
    double getSampleRate() const { return sampleRate; }
    bool isPreviewValid() const { return previewValid; }
    editing_module::MouseGrabber* activeGrabber() const { return grabber.get(); }
    const QList<QAction*>& getActions() const { return actions; }
    QMenu* getActionMenu() const { return actionMenu; }

    // Areas (graph points); the clamps are shared with the drags.
    bool clampPlayAreaEnd(double& value, bool isEnd) const;
    bool clampEditAreaEnd(double& value, bool isEnd) const;
    void autoScrollAtEdges(QPoint point);
    void refreshAreaControls();
    void updateTimeLabels();
    static void SplitMilliseconds(int ms, int& hours, int& minutes, int& seconds, int& milliseconds);

    // Playback and view.
    void seekTo(double seconds, int followMode);
    void syncScrollBar();
    void zoom(double factor);
    bool isPlaying() const;

signals:
    void updatePlayPosition(double seconds, int followMode);

public slots:
    void onPlaybackStateChanged(int state);

private slots:
    void on_scrubTimer();
    void on_btnPlay_Clicked(bool checked);
    void on_btnJumpPrev_Clicked(bool);
    void on_btnJumpNext_Clicked(bool);
    void on_btnLeft_Clicked(bool checked);
    void on_btnRight_Clicked(bool checked);
    void on_chkStartEdit_Clicked(bool checked);
    void on_chkFadeOut_Clicked(bool checked);
    void on_chkStartPoint_Clicked(bool checked);
    void on_btnSelectEdit_Clicked(bool);
    void on_btnApplyEdit_Clicked(bool);
    void on_btnUndo_Clicked(bool);
    void on_btnRedo_Clicked(bool);
    void on_scrollValueChanged(int value);
    void on_canUndoChanged(bool can);
    void on_canRedoChanged(bool can);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void createPlayer();
    void connectSignals();
    void createActionMenu();
    void createGraph();
    void readMainWindowPeaks();
    void initFromMainWindow();
    void chooseAction(int code, QAction* action, bool checked);
    // Steps 1 to 4 of both opens: the file into the player; false with its message.
    bool openIntoPlayer(const QString& path);
    void fillSeries();
    void applyChannelSelection();
    void startPlayback(qint64 bytes);
    void playbackTick();
    void updatePlayPositionDisplay(bool syncScroll, int followMode, qint64 bytes);
    void updateInsidePlayArea(double points);
    void onGraphLeftPress(int x, int y);
    void onGraphMouseMove();
    void onGraphRightPress(int x, int y);
    void startGrabber(editing_module::MouseGrabber* g);
    void startGrabberAt(int x, int y);
    void startScrubTimer(int mode);
    void scrubPlayArea(double step, bool isStart);
    void scrubEditArea(double step, bool isStart);
    void scrubFadePoint(double step, bool isFadeOut);
    void finishScrubStep(double newValue, double oldValue);

    std::unique_ptr<editing_module::MouseGrabber> grabber;
    Ui_EditingWindow* ui;
    EditingHost* host;
    EditingManager* manager = nullptr;
    GraphCtrl* graph = nullptr;
    GraphAxis* timeAxis = nullptr;
    GraphAxis* amplitudeAxis = nullptr;
    GraphLineSeries* leftSeries = nullptr;
    GraphLineSeries* rightSeries = nullptr;
    int channels = 2;
    int peakCount = 0;
    int scrollValue = 0;
    double songLength = 0;
    std::vector<qint16> leftPeaks, rightPeaks;
    bool closing = false;
    QMenu* actionMenu = nullptr;
    QList<QAction*> actions;
    int channelMode = 3;
    double sampleRate = 44100;
    int insidePlayArea = -1;
    QUndoStack* undoStack = nullptr;
    QTimer scrubTimer;
    int scrubMode = 0;
    int editAction = 0;
    bool skipDone = false;
    bool previewValid = true;
    bool applying = false;
    CStretchPlayer* player = nullptr;
    GraphHoverItem hoverCopy;
    GraphHoverItem* hoverItem = nullptr;
    double highlightStart = -1;
};
