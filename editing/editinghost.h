// What the detail editing window reads of the main window when it is made and
// first shown, and the calls through which it writes back. The main window
// implements it; tests give the window a small host of their own.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "chordentry.h"

class QWidget;

// What the detail editing window hands back after an applied edit: the file
// that is the song now, the edit's code, the window's chords and the range
// the edit covered (seconds; channel 1 left, 2 right, 3 both).
struct EditorHandBack {
    QString file;
    int action = 0;
    bool chordsValid = false;
    QList<ChordEntry> chords;
    double start = 0.0;
    double end = 0.0;
    int channel = 3;
    // Cut and delete make the song shorter.
    bool removesRange() const { return action == 1 || action == 3; }
};

class EditingHost {
public:
    virtual ~EditingHost() = default;

    // The song: its working file, how the engine stretches it, its format.
    virtual QString editingWorkFilePath() const = 0;
    virtual int editingQuality() const = 0;
    virtual int editingLambda() const = 0;
    virtual int editingSampleRate() const = 0;
    virtual int editingChannels() const = 0;
    virtual double editingSongLength() const = 0;
    // Peak values (maximum, minimum pairs) of channel 0 or 1; null when absent.
    virtual const qint16* editingPeaks(int channel) const = 0;
    virtual int editingPeakCount() const = 0;
    // The highlight in seconds and its channel (1 left, 2 right, 3 both);
    // false when there is none.
    virtual bool editingHighlight(double* start, double* end, int* channel) const = 0;
    // Master tempo in percent x 100, master pitch in semitones x 100, tuning.
    virtual int editingMasterTempo() const = 0;
    virtual int editingMasterPitch() const = 0;
    virtual int editingTuningCents() const = 0;
    // The song's chords; false while chord recognition has not produced them.
    virtual bool editingChords(QList<ChordEntry>* chords) const = 0;

    // Write-back: the highlight follows the window's edit area.
    virtual void setHighlightFromEditor(double startSeconds, double endSeconds, bool on) = 0;
    // Takes an applied edit over as the song's next working file, with its
    // chords, as one undo step of the song; *pairId names that step (0 when
    // none was recorded). False when it failed: the message was shown over
    // messageParent and the song is as it was.
    virtual bool applyEffectsFromEditingWindow(const EditorHandBack& result, QWidget* messageParent,
                                               int* pairId) = 0;
    // Undoes or redoes the song's step pairId, only when it is the step that
    // undo or redo would take now; false otherwise.
    virtual bool undoFromEditingWindow(int pairId) = 0;
    virtual bool redoFromEditingWindow(int pairId) = 0;
};
