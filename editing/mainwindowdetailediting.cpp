// The main window's side of the detail editing window: opening it on the
// highlight, what the window reads of the song, and the hand-back of each
// applied edit as one run of the edit transaction.
#include "mainwindow.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "edittransaction.h"
#include "editingwindow.h"
#include "generalfuncs.h"
#include "logging.h"
#include "projecthistory.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"

namespace {
const QString kSorry = "\n\nSorry, can't continue.";

// The detail window's file copied to the song's next working file.
AudioEditResult CopyEditorFile(QWidget* parent, const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isFile()) {
        ShowMessageBox(parent, "Open File Error", "Was not able to open the Source file:\n\n\t" + source + kSorry);
        return AudioEditFailureShown;
    }
    if (QFileInfo::exists(destination)) QFile::remove(destination);
    if (!QFile::copy(source, destination)) {
        ShowMessageBox(parent, "Copy File Error",
                       "Was not able to copy file:\n\n\t" + source + "\n" + destination + kSorry);
        return AudioEditFailureShown;
    }
    return AudioEditOk;
}
}  // namespace

void MainWindow::onMenu_detailEditing()
{
    if (!engine || !engine->IsOpen()) return;
    // The window plays its own preview: the song pauses first.
    pauseIfPlaying();
    EditingWindow window(this, this);
    window.exec();
}

QString MainWindow::editingWorkFilePath() const
{
    return workFiles.GetWorkFilePath();
}

int MainWindow::editingChannels() const
{
    return songOpener ? songOpener->peaks().channels : 0;
}

const qint16* MainWindow::editingPeaks(int channel) const
{
    if (!songOpener) return nullptr;
    return channel == 0 ? songOpener->peaks().left : songOpener->peaks().right;
}

int MainWindow::editingPeakCount() const
{
    return songOpener ? songOpener->peaks().count : 0;
}

bool MainWindow::editingHighlight(double* start, double* end, int* channel) const
{
    return chart && chart->GetSelection(start, end, channel);
}

int MainWindow::editingMasterTempo() const
{
    return chart ? chart->GetMasterTempo() : 10000;
}

int MainWindow::editingMasterPitch() const
{
    return chart ? chart->GetMasterPitch() : 0;
}

void MainWindow::setHighlightFromEditor(double startSeconds, double endSeconds, bool on)
{
    if (!chart) return;
    if (on) chart->SetSelection(startSeconds, endSeconds);
    else chart->SetSelection(-1, -1);
    chart->RefreshCtrl(true);
}

bool MainWindow::editingChords(QList<ChordEntry>* chords) const
{
    *chords = chordList;
    return chordListValid;
}

bool MainWindow::applyEffectsFromEditingWindow(const EditorHandBack& result, QWidget* messageParent, int* pairId)
{
    LV_DEBUG("Applying effects from editing window");
    *pairId = 0;
    double start = -1, end = -1;
    int channel = 3;
    const bool highlighted = chart->GetSelection(&start, &end, &channel) && end >= 0;
    start = std::max(0.0, start);
    const int lastStep = history->lastRecordedId();
    FileEdit edit;
    edit.name = "MainWindow::applyEffectsFromEditingWindow";
    edit.messageParent = messageParent;
    edit.reopenFailedText = "Was not able to open the Destination file:";
    // A range taken out of both channels moves the later music back.
    if (result.removesRange() && result.channel == 3) edit.timeline = TimelineChange::Removal(result.start, result.end);
    edit.write = [&](const QString&, const QString& destination) {
        return CopyEditorFile(messageParent, result.file, destination);
    };
    // Chords, overlays, position and highlight change only once the song
    // plays the new file.
    edit.afterReopen = [&] {
        if (result.chordsValid && chordListValid) installChordList(result.chords);
        if (result.removesRange()) {
            if (result.channel == 3) chart->CutRangeOverlays(result.start, result.end);
            chart->SetSelection(-1, -1);
        } else {
            keepPositionInsideSong();
            if (highlighted) chart->SetSelectionWithChannel(start, end, channel);
        }
        updateAreaValuesAtPosition(sliderSeconds());
    };
    if (!RunFileEdit(*this, edit)) return false;
    if (history->lastRecordedId() != lastStep) *pairId = history->lastRecordedId();
    chart->RefreshCtrl(true);
    LV_DEBUG("Done");
    return true;
}
