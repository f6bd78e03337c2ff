// One destructive edit of the song as a transaction: the file edit writes the
// next numbered working file, the engine reopens it, and only then are the
// edit's own changes (chords, loops, markers, position, highlight) made and
// one undo step recorded over both files. The play position, playing or not,
// stays on the music it was on: moved by the edit's timeline change when the
// edit lies before it. A failure at any step shows its message and leaves the
// song, its overlays and the undo history as they were.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

#include "audioeditresult.h"
#include "timelinechange.h"

class CEditHost;
class QWidget;

struct FileEdit {
    const char* name = "";                    // the log line's name of the command
    const char* errorTitle = "File Error";    // title of the file error boxes
    QString insertFile;                       // the file an insert reads (named by result 4)
    // Writes destination from source.
    std::function<AudioEditResult(const QString& source, const QString& destination)> write;
    // How the edit moves the song's timeline (nothing: the length stays).
    TimelineChange timeline;
    // After a successful reopen and the play position placed, before the
    // undo step is recorded.
    std::function<void()> afterReopen;
    // Where the messages go (the host's window when null), and the first line
    // of the message for a written file that does not reopen.
    QWidget* messageParent = nullptr;
    const char* reopenFailedText = "Was not able to open the Destination Undo/Redo file:";
};

// Runs the edit; true when it was made and recorded.
bool RunFileEdit(CEditHost& host, const FileEdit& edit);

// The box for a failed file edit (results 1 to 5; a write that showed its
// own message gives AudioEditFailureShown and no second box); false for any
// other result (success, or cancelled by the user, which says nothing).
bool ShowFileEditError(QWidget* parent, const char* title, AudioEditResult result, const QString& source,
                       const QString& destination, const QString& insertFile = QString());

// The box shown when an edit needs a highlight and there is none.
void ShowNothingHighlighted(QWidget* parent);

// A highlight as the edits read it: seconds, the channel mode (1 left,
// 2 right, 3 all) and the frames it covers, first to last - 1.
struct EditRange {
    double start = 0.0;
    double end = 0.0;
    int channel = 3;
    qint64 first = 0;
    qint64 last = 0;
};

// The frames of start..end at sampleRate (truncated), within 0..lengthFrames.
EditRange MakeEditRange(double start, double end, int channel, int sampleRate, qint64 lengthFrames);

// A file edit of a range: writes destination from source.
using RangeWrite = std::function<AudioEditResult(const QString& source, const QString& destination,
                                                 const EditRange& range)>;
