// The steps of the edit engine: one row per action (the range it covers, the
// file edit it runs, the chord adjustment of its apply), the checks of the
// areas, the copy to the clipboard file and the choice of the volume and of
// the reverb. The range edits are the main window's (rangeedits.h); the
// reverb, like the gains, covers first..last exclusive of last.
#include "editingmanager.h"

#include <QAction>
#include <QFile>

#include "audioedit.h"
#include "changereverbdlg.h"
#include "changevolumedlg.h"
#include "chordlistedits.h"
#include "editingwindow.h"
#include "editprogressdlg.h"
#include "generalfuncs.h"
#include "messageservice.h"
#include "peakspersecond.h"
#include "rangeedits.h"
#include "sectionreverb.h"
#include "stretchplayer.h"
#include "workfileversions.h"

const EditingManager::Step* EditingManager::StepOf(int action)
{
    // Change volume (5) is made by runActionSteps: its gain is the chosen one.
    static const Step silence{Range::Edit, rangeedit::Silence, &EditingManager::silenceChords};
    static const Step fadeIn{Range::Edit, rangeedit::FadeIn, nullptr};
    static const Step fadeOut{Range::Edit, rangeedit::FadeOut, nullptr};
    static const Step remove{Range::Edit, rangeedit::Delete, &EditingManager::cutChords};
    switch (action) {
    case 1:
    case 3: return &remove;
    case 4: return &silence;
    case 6: return &fadeIn;
    case 7: return &fadeOut;
    default: return nullptr;
    }
}

const EditingManager::Step& EditingManager::FadeInOfFadeArea()
{
    static const Step step{Range::FadeIn, rangeedit::FadeIn, nullptr};
    return step;
}

const EditingManager::Step& EditingManager::FadeOutOfFadeArea()
{
    static const Step step{Range::FadeOut, rangeedit::FadeOut, nullptr};
    return step;
}

bool EditingManager::runActionSteps(int action, QString* chain, bool apply)
{
    if (action == 5) {
        const Step volume{Range::Edit, rangeedit::Gain(volumePercent / 100.0), nullptr};
        return runStep(volume, chain, apply);
    }
    if (action == 9) {
        // The reverb starts fresh at the area's start and its tail ends with
        // the area: the audio around it is copied unchanged.
        const lvaudio::ReverbParameters parameters = reverbParameters;
        // It runs on a worker, as the main window's, behind a box that can cancel it.
        const Step reverb{Range::Edit,
                          [this, parameters](const QString& s, const QString& d, const EditRange& r) {
                              return RunEditWithProgress(window, "Adding reverb...", [&](CEditProgress* progress) {
                                  return ApplyReverbToSection(s, d, r.first, r.last, parameters, progress);
                              });
                          },
                          nullptr};
        return runStep(reverb, chain, apply);
    }
    // Cut and delete have no rendered preview: the player jumps over the area.
    if (!apply && (action == 1 || action == 3)) return true;
    const Step* step = StepOf(action);
    return !step || runStep(*step, chain, apply);
}

// ---------------------------------------------------------------- checks and one step

bool EditingManager::checkRange(Range range, EditRange* out)
{
    const SGraphAreas* a = window->getGraph()->areas();
    if (!a->editAreaOn) {
        ShowMessageBox(window, "Error",
                       range == Range::Edit ? "There is no any editing area. Please add editing an area of the "
                                              "waveform first, thanks"
                                            : "There is no any editing area. Please add an editing area of the "
                                              "waveform first, thanks");
        return false;
    }
    if (range != Range::Edit && !a->fadeAreaOn) {
        ShowMessageBox(window, "Error",
                       "There is no any fading area. Please add an fading area of the waveform first, thanks");
        return false;
    }
    double start = a->editStart, end = a->editEnd;
    if (range == Range::FadeIn) {
        start = a->editEnd;
        end = a->fadeInPoint;
    } else if (range == Range::FadeOut) {
        start = a->fadeOutPoint;
        end = a->editStart;
    }
    const CStretchPlayer* player = window->getPlayer();
    const qint64 frames = player ? qint64(player->GetLengthFrames()) : 0;
    *out = MakeEditRange(start / PeaksPerSecond, end / PeaksPerSecond, window->getChannelMode(),
                         int(window->getSampleRate()), frames);
    return true;
}

bool EditingManager::runStep(const Step& step, QString* chain, bool apply)
{
    EditRange range;
    if (!window->getPlayer() || !checkRange(step.range, &range)) return false;
    if (range.last <= range.first) return true;  // an empty range changes nothing
    const QString input = *chain;
    const QString output = NextWorkFileName(baseFile, &fileCounter);
    madeFiles << output;
    MarkTempFileMade(output);  // a window that never closes properly leaves it to the last instance
    const AudioEditResult result = step.write(input, output, range);
    if (result == AudioEditOk) {
        *chain = output;
        if (apply && step.adjustChords && range.channel == 3) (this->*step.adjustChords)(range.start, range.end);
    } else {
        ShowFileEditError(window, "File Error", result, input, output);
        DeleteWorkFile(output);
        madeFiles.remove(output);
    }
    // The step's input was the previous step's output: nothing needs it now.
    if (input != currentFile) deleteUnlessKept(input);
    return result == AudioEditOk;
}

// ---------------------------------------------------------------- chords

bool EditingManager::cutChords(double start, double end)
{
    if (chordsValid) chords = chordlist::CutRange(chords, start, end);
    return chordsValid;
}

bool EditingManager::silenceChords(double start, double end)
{
    if (chordsValid) chords = chordlist::SilenceRange(chords, start, end);
    return chordsValid;
}

// ---------------------------------------------------------------- copy and the volume

bool EditingManager::copyToClipboardFile()
{
    EditRange range;
    if (!window->getPlayer() || !checkRange(Range::Edit, &range)) return false;
    if (range.last <= range.first) return false;  // a collapsed edit area holds nothing
    return rangeedit::CopyToClipboardFile(window, currentFile, ClipboardFileName(baseFile, true), range);
}

void EditingManager::chooseVolume(bool checked)
{
    chooseWithDialog(4, checked, [this] {
        CChangeVolumeDlg dialog(window);
        if (dialog.exec() != QDialog::Accepted || dialog.percent == 100.0) return 0;
        volumePercent = dialog.percent;
        return 5;
    });
}

void EditingManager::chooseReverb(bool checked)
{
    chooseWithDialog(7, checked, [this] {
        ChangeReverbDlg dialog(window);
        if (dialog.exec() != QDialog::Accepted) return 0;
        // No parameter checked: there is nothing to render.
        const std::optional<lvaudio::ReverbParameters> parameters = dialog.reverbParameters();
        if (!parameters) return 0;
        reverbParameters = *parameters;
        return 9;
    });
}

void EditingManager::chooseWithDialog(int item, bool checked, const std::function<int()>& ask)
{
    QAction* action = window->getActions().value(item);
    if (!checked) {
        window->setEditAction(0);
        window->setPreviewValid(false);
        return;
    }
    if (const int code = ask()) {
        window->setEditAction(code);
        window->setPreviewValid(false);
        window->checkOnlyAction(action);
        return;
    }
    if (action) {
        action->blockSignals(true);
        action->setChecked(false);
        action->blockSignals(false);
    }
}
