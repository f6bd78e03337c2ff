// What the detail editing window reads of the main window when it is made and
// first shown, and the calls through which it writes back. The main window
// implements it; tests give the window a small host of their own.
#pragma once

#include <QString>
#include <QtGlobal>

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

    // Write-back: the highlight follows the window's edit area.
    virtual void setHighlightFromEditor(double startSeconds, double endSeconds, bool on) = 0;
};
