// What an edit of the song's working file needs of the window that plays the
// song: its undo history, the working files, reopening a file in the engine
// and holding the waveform's redraws. The main window implements it.
#pragma once

#include <QString>

#include "timelinechange.h"

class QWidget;
class CProjectHistory;

class CEditHost {
public:
    virtual ~CEditHost() = default;

    virtual QWidget* editWindow() = 0;
    virtual CProjectHistory& editHistory() = 0;
    // The working WAV the engine plays, and the next numbered one.
    virtual QString editWorkFile() = 0;
    virtual QString editNewWorkFile() = 0;
    // Opens path in the engine and shows its peaks; false when it cannot.
    virtual bool editReopen(const QString& path) = 0;
    virtual void editHoldRedraw(bool hold) = 0;
    // The play position in seconds (where it is heard while the song plays),
    // and placing the position that was there in the reopened song, moved
    // with the music by the edit (within the song's length).
    virtual double editPlayPosition() = 0;
    virtual void editPlacePosition(double before, const TimelineChange& moved) = 0;
    // The edit is complete: path is now the working file.
    virtual void editDone(const QString& path) = 0;
};
