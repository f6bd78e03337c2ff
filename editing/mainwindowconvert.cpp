// The song rewritten in another format (bit depth, sample rate, mono to
// stereo, stereo mixdown), click and pop removal and reverb on a section:
// each one run of the edit transaction. The conversions take the whole song;
// none of these edits moves loops, markers or chords.
#include "mainwindow.h"

#include <QAction>

#include "audioconvert.h"
#include "audioedit.h"
#include "audioinsert.h"
#include "changereverbdlg.h"
#include "clickpopremovaldlg.h"
#include "editprogressdlg.h"
#include "generalfuncs.h"
#include "logging.h"
#include "sectionreverb.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"

// Builds a range over both channels (channel 3) from 0 to songLength. last is then set to the
// frame count itself, so the range ends at the song's last frame rather than at a value derived
// from songLength. With no song open the range covers 0 frames, and without an opener the rate is
// 0.
EditRange MainWindow::wholeSongRange() const
{
    const int rate = songOpener ? songOpener->stats().sampleRate : 0;
    const qint64 frames = engine->IsOpen() ? qint64(engine->GetLengthFrames()) : 0;
    EditRange range = MakeEditRange(0.0, songLength, 3, rate, frames);
    range.last = frames;
    return range;
}

// A position at the end of the rewritten song goes a second before it.
void MainWindow::keepPositionInsideSong()
{
    // For example, with songLength 180 a position at 180 goes to 179, and with songLength 0.5 it
    // goes to 0.
    if (sliderSeconds() >= songLength) showEditPosition(std::max(0.0, songLength - 1.0));
}

// Returns false without an open song; otherwise it returns RunFileEdit's result. Each conversion
// run through here ends alike: the position is kept inside the song and the highlight is cleared
// on both channels.
bool MainWindow::runConversion(const char* name,
                               const std::function<AudioEditResult(const QString&, const QString&)>& write)
{
    if (!engine->IsOpen()) return false;
    FileEdit edit;
    edit.name = name;
    edit.errorTitle = "Error";
    edit.write = write;
    edit.afterReopen = [this] {
        keepPositionInsideSong();
        chart->SetSelectionWithChannel(-1, -1, 3);
    };
    return RunFileEdit(*this, edit);
}

// ---------------------------------------------------------------- bit depth and sample rate

void MainWindow::onMenu_changeBitDepth()
{
    auto* action = qobject_cast<QAction*>(sender());
    // The depth comes from the action text: "1&6-bit" becomes "16-bit", then "16", then 16. A text
    // without a number before '-' gives 0.
    if (action) doChangeBitDepth(QString(action->text()).remove('&').split('-').first().toInt());
}

void MainWindow::doChangeBitDepth(int bits)
{
    // Both log lines run whether or not the conversion succeeds.
    LV_DEBUGV("Starting to convert bit depth to", bits);
    runConversion("MainWindow::doChangeBitDepth", [bits](const QString& source, const QString& destination) {
        return ConvertBitDepth(source, destination, bits);
    });
    LV_DEBUG("Done");
}

void MainWindow::changeSampleRate(int sampleRate)
{
    runConversion("MainWindow::changeSampleRate", [sampleRate](const QString& source, const QString& destination) {
        return ConvertToSongFormat(source, destination, sampleRate);
    });
}

void MainWindow::onMenu_changeSampleRateTo11025() { changeSampleRate(11025); }
void MainWindow::onMenu_changeSampleRateTo22050() { changeSampleRate(22050); }
void MainWindow::onMenu_changeSampleRateTo44100() { changeSampleRate(44100); }
void MainWindow::onMenu_changeSampleRateTo48000() { changeSampleRate(48000); }
void MainWindow::onMenu_changeSampleRateTo88200() { changeSampleRate(88200); }
void MainWindow::onMenu_changeSampleRateTo96000() { changeSampleRate(96000); }

// ---------------------------------------------------------------- channel layout

void MainWindow::convertMonoToStereo(int channelMode)
{
    if (!engine->IsOpen() || !songOpener) return;
    // Only mono songs are converted, and the range always covers the whole song.
    if (songOpener->stats().channels != 1) {
        ShowMessageBox(this, "Error", "Mono to Stereo is not available with a Stereo source.");
        return;
    }
    const EditRange range = wholeSongRange();
    runConversion("MainWindow::convertMonoToStereo", [range, channelMode](const QString& source,
                                                                          const QString& destination) {
        return ConvertMonoToStereo(source, destination, range.first, range.last, channelMode);
    });
}

void MainWindow::onMenu_convertMonoToStereoLeft() { convertMonoToStereo(1); }
void MainWindow::onMenu_convertMonoToStereoRight() { convertMonoToStereo(2); }
void MainWindow::onMenu_convertMonoToStereoBoth() { convertMonoToStereo(3); }

void MainWindow::onMenu_convertStereoToMono()
{
    if (!engine->IsOpen() || !songOpener) return;
    double start = -1, end = -1;
    int channel = 3;
    chart->GetSelection(&start, &end, &channel);
    // Only a both-channel selection allows the mixdown, so a stereo song highlighted on one
    // channel gets the same message as a mono one. The highlight's bounds are not used; the whole
    // song is mixed.
    if (songOpener->stats().channels != 2 || channel != 3) {
        ShowMessageBox(this, "Error", "Mixdown is not available with a Mono source.");
        return;
    }
    const EditRange range = wholeSongRange();
    runConversion("MainWindow::onMenu_convertStereoToMono", [range](const QString& source, const QString& destination) {
        return ConvertStereoToMono(source, destination, range.first, range.last);
    });
}

// ---------------------------------------------------------------- click and pop removal

void MainWindow::onMenu_clickPopRemoval()
{
    LV_DEBUG("MainWindow::onMenu_clickPopRemoval");
    if (!engine->IsOpen() || !songOpener) return;
    EditRange range;
    // Without a usable highlight the whole song is cleaned, and no message is shown.
    if (!readEditHighlight(&range, false)) range = wholeSongRange();
    CClickPopRemovalDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const int threshold = dialog.threshold(), width = dialog.maxSpikeWidth();
    const int rate = songOpener->stats().sampleRate;
    FileEdit edit;
    edit.name = "MainWindow::onMenu_clickPopRemoval";
    edit.errorTitle = "Error";
    // The write and afterReopen lambdas capture threshold, width, range and rate by reference.
    // They are valid only while this function runs, so RunFileEdit has to call them before it
    // returns.
    edit.write = [&](const QString& source, const QString& destination) {
        return RunEditWithProgress(
            this, "Removing clicks and pops...",
            [&](CEditProgress* progress) {
                return RemoveClicksAndPops(source, destination, threshold, width, range.first, range.last,
                                           range.channel, rate, progress);
            },
            [this](int percent) { sendProcessingProgress(percent); });
    };
    edit.afterReopen = [&] {
        keepPositionInsideSong();
        // The area values are read again at the kept slider position.
        updateAreaValuesAtPosition(sliderSeconds());
        chart->SetSelectionWithChannel(-1, -1, 3);
    };
    RunFileEdit(*this, edit);
}

// ---------------------------------------------------------------- reverb on a section

bool MainWindow::applyReverbToHighlight(const lvaudio::ReverbParameters& parameters)
{
    LV_DEBUG("MainWindow::applyReverbToHighlight");
    if (!engine->IsOpen() || !songOpener) return false;
    EditRange range;
    if (!readEditHighlight(&range, false)) range = wholeSongRange();
    FileEdit edit;
    edit.name = "MainWindow::onMenu_changeReverb";
    edit.errorTitle = "Error";
    edit.write = [&](const QString& source, const QString& destination) {
        return RunEditWithProgress(this, "Adding reverb...", [&](CEditProgress* progress) {
            return ApplyReverbToSection(source, destination, range.first, range.last, parameters, progress);
        });
    };
    // Unlike the other edits here, reverb leaves the position where it is and only clears the
    // highlight.
    edit.afterReopen = [&] { chart->SetSelectionWithChannel(-1, -1, 3); };
    return RunFileEdit(*this, edit);
}

void MainWindow::onMenu_changeReverb()
{
    LV_DEBUG("MainWindow::onMenu_changeReverb");
    if (!engine->IsOpen()) return;
    ChangeReverbDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // No parameter checked: nothing to render.
    if (const std::optional<lvaudio::ReverbParameters> parameters = dialog.reverbParameters())
        applyReverbToHighlight(*parameters);
}
