// The edit transaction and its messages.
#include "edittransaction.h"

#include "edithost.h"

#include <QFile>

#include "generalfuncs.h"
#include "logging.h"
#include "projecthistory.h"
#include "undoscope.h"

namespace {
// Closes each message that names a file, here and in RunFileEdit's reopen failure.
const QString kSorry = "\n\nSorry, can't continue.";
}

bool ShowFileEditError(QWidget* parent, const char* title, AudioEditResult result, const QString& source,
                       const QString& destination, const QString& insertFile)
{
    QString text;
    // true means a box is up, or was already shown by the write; a wrong layout gets its own text
    // without the closing sentence, and the default case covers success and cancel.
    switch (result) {
    case AudioEditWrongLayout:
        ShowMessageBox(parent, title, "The Audio File does not have the right number of channels for this operation.");
        return true;
    case AudioEditInsertNotOpened: text = "Was not able to open the Clipboard file:\n\n\t" + insertFile; break;
    case AudioEditSourceNotOpened: text = "Was not able to open the Source file:\n\n\t" + source; break;
    case AudioEditDestinationNotCreated: text = "Was not able to create the Destination file:\n\n\t" + destination; break;
    case AudioEditWriteFailed:
        text = "Disk Full - was not able to write to the Destination file:\n\n\t" + destination;
        break;
    case AudioEditFailureShown: return true;
    default: return false;
    }
    ShowMessageBox(parent, title, text + kSorry);
    return true;
}

void ShowNothingHighlighted(QWidget* parent)
{
    ShowMessageBox(parent, "Nothing Highlighted",
                   "Nothing has been selected.  Please highlight an area of the Waveform first, thanks.");
}

bool RunFileEdit(CEditHost& host, const FileEdit& edit)
{
    LV_DEBUGV(QString::fromUtf8(edit.name), QString());
    // commitAudio is called on the scope only at the end, so every earlier return leaves it
    // uncommitted.
    CUndoScope scope(host.editHistory());
    // Read before the write so the same music position can be placed again after the reopen, moved
    // by the timeline change.
    const double position = host.editPlayPosition();
    const QString source = host.editWorkFile();
    const QString destination = host.editNewWorkFile();
    QWidget* parent = edit.messageParent ? edit.messageParent : host.editWindow();
    const AudioEditResult result = edit.write(source, destination);
    // A cancelled write deletes the partial destination and shows no message.
    if (result == AudioEditCancelled) {
        QFile::remove(destination);
        return false;
    }
    if (ShowFileEditError(parent, edit.errorTitle, result, source, destination, edit.insertFile)) return false;

    // Redraw stays held from here on; each path below releases it.
    host.editHoldRedraw(true);
    if (!host.editReopen(destination)) {
        ShowMessageBox(parent, "Open File Error",
                       QString::fromUtf8(edit.reopenFailedText) + "\n\n\t" + destination + kSorry);
        // The engine goes back to the file it played.
        host.editReopen(source);
        host.editHoldRedraw(false);
        return false;
    }
    // The position is placed and afterReopen runs before editDone and the undo commit, so the
    // recorded step covers the edit's own changes.
    host.editPlacePosition(position, edit.timeline);
    if (edit.afterReopen) edit.afterReopen();
    host.editDone(destination);
    scope.commitAudio(source, destination, edit.timeline);
    host.editHoldRedraw(false);
    return true;
}

EditRange MakeEditRange(double start, double end, int channel, int sampleRate, qint64 lengthFrames)
{
    EditRange r;
    r.start = start;
    r.end = end;
    r.channel = channel;
    // At 44100 Hz a start of 1.5 s gives frame 66150. last is held at no less than first, so an
    // end before the start gives an empty range; both stay within lengthFrames.
    r.first = qBound<qint64>(0, qint64(start * sampleRate), lengthFrames);
    r.last = qBound<qint64>(r.first, qint64(end * sampleRate), lengthFrames);
    return r;
}
