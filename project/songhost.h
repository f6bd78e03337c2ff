// What opening a song needs of the window that shows it. The main window
// implements it; each call is one step of the open that belongs to the
// window's own state (engine, chart, control panel, analyses).
#pragma once

#include <QString>
#include <QVariant>

#include <vector>

class CStretchPlayer;
class CSongTags;
class CWorkFiles;
class QWidget;

// The waveform peaks of the open song: (maximum, minimum) 16-bit pairs per
// point, the right array only for two channels; x holds each value's chart
// position (value i at i / 2).
struct SongPeaks {
    qint16* left = nullptr;   // malloc'ed
    qint16* right = nullptr;  // malloc'ed, null for one channel
    int count = 0;            // values in each array (2 per point)
    std::vector<int> x;
    int channels = 0;
    double lengthSeconds = 0.0;
    void Free();
};

class CSongHost {
public:
    virtual ~CSongHost() = default;

    // The window: parent of message boxes and dialogs.
    virtual QWidget* hostWindow() = 0;
    virtual void setWindowEnabled(bool enabled) = 0;
    // The control panel's status line ("info"), see MainWindow::changeStatusText.
    virtual void changeStatusText(const QString& text, bool force, bool progress) = 0;
    // A value of the control panel, (element, name) := value.
    virtual void sendBackendSignalToQML(const QString& element, const QString& name, const QVariant& value,
                                        bool echo) = 0;

    virtual CStretchPlayer* hostEngine() = 0;
    virtual int processingQuality() = 0;
    virtual int processingAlgorithm() = 0;
    virtual CWorkFiles& hostWorkFiles() = 0;
    virtual CSongTags& hostSongTags() = 0;
    virtual void moveRecentFileToTop(const QString& path) = 0;
    // Forgets the practice-area memory (pitch, tempo, vocal reduction, area
    // index and equaliser back to "unset").
    virtual void forgetAreaMemory() = 0;

    // Chart and position slider.
    // Before a new song: clear the selection, hold the redraw, empty both
    // series, clear markers, loops and master values, reset loop passes,
    // release the redraw and redraw.
    virtual void clearChartForOpen() = 0;
    // The new song's peaks into the chart and the slider. newSong: axes reset,
    // song length, zoom to the whole song, overlays cleared; otherwise (after
    // an edit, undo or redo) zoom, loops, markers and chords stay.
    virtual void showSongPeaks(const SongPeaks& peaks, bool newSong) = 0;
    // Holds (true) or releases and redraws (false) the chart; holding also
    // sets every loop's pass counter to 0.
    virtual void holdChartRedraw(bool hold) = 0;

    // Sound of a new song: tempo 100 %, pitch 0, vocal reduction 0 (window,
    // output channel, area memory) with their panel values, equaliser "Flat",
    // the engine's volume from the window's volume.
    virtual void resetSoundForNewSong() = 0;
    // After a reopen: fresh equaliser effects keeping the preset, the current
    // vocal reduction on the new output channel, the engine's volume.
    virtual void applySoundToReopenedSong() = 0;
    virtual void pauseIfPlaying() = 0;
    virtual void markClean() = 0;
    virtual void updateWindowTitle() = 0;

    // Per-song settings before another file is opened.
    virtual void resetLoopSwitches() = 0;          // loops on, repeat-at-end off, chart loops enabled
    virtual void clearCompanionLines() = 0;
    virtual void applyFormant(bool on) = 0;         // restarts playback when playing
    virtual void setVocalReductionLevel(int level) = 0;
    virtual void algorithmsValueChanged(int algorithm, int quality, bool recordUndo) = 0;
    virtual void volumeValueChanged(int volume) = 0;
    virtual void metronomeValueChanged(int volume) = 0;

    // Analyses of a newly opened song.
    virtual bool isChordDetectionOn() = 0;
    virtual bool isChordRecognitionRunning() = 0;
    virtual void stopChordRecognition() = 0;  // clears the ready flag and the chart's chord lane
    virtual void startChordRecognition(const QString& wavPath) = 0;
    // BPM and key detection of the working WAV: the analyses make their
    // reduced copies (names given, recorded as the program's own Temp files)
    // in the background and remove them when done or when the song closes.
    virtual void startSongAnalysis(const QString& workWav, const QString& keyCopyPath, const QString& bpmCopyPath) = 0;
};
