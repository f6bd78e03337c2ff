// The main window's Edit menu: its actions and their enabled states, and the
// edits of the song's working file (delete, cut, copy, silence, volume,
// fades, channel swap, insert silence), each one run of the edit transaction.
#include "mainwindow.h"

#include <QCursor>
#include <QMenu>

#include <memory>

#include "audioedit.h"
#include "audioinsert.h"
#include "changevolumedlg.h"
#include "channeldeletedlg.h"
#include "edittransaction.h"
#include "generalfuncs.h"
#include "insertsilencedlg.h"
#include "logging.h"
#include "projecthistory.h"
#include "rangeedits.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"

namespace {
// What an Edit action needs of the song beyond being open.
enum Needs { NotBuilt = -1, AnySong = 0, StereoSong = 1, MonoSong = 2 };
}  // namespace

// ---------------------------------------------------------------- actions and menu

void MainWindow::buildEditActions()
{
    // onWindow adds the action to the main window so its shortcut works without the menu open.
    // needs goes into the action's data and is read back by enableEditingActions.
    struct Entry {
        const char* text;
        const char* shortcut;
        bool onWindow;
        void (MainWindow::*slot)();
        Needs needs;
    };
    // The order fixes the indices that buildEditMenu uses: a[0] is Cut, a[9] the click track,
    // a[10] Click/Pop, a[11] Mixdown, a[12] the channel switch and a[13] Reverb. Adding or moving
    // an entry changes what those indices name.
    const Entry entries[] = {
        {"Cu&t", "Ctrl+X", true, &MainWindow::onMenu_cut, AnySong},
        {"&Copy", "Ctrl+C", true, &MainWindow::onMenu_copy, AnySong},
        {"&Paste", "Ctrl+V", true, &MainWindow::onMenu_paste, AnySong},
        {"&Delete", "Del", true, &MainWindow::onMenu_delete, AnySong},
        {"&Insert Silence", "Shift+S", true, &MainWindow::onMenu_silenceInsert, AnySong},
        {"&Silence Highlighted Section", "Shift+L", true, &MainWindow::onMenu_silenceHighlightSection, AnySong},
        {"Change &Volume", "Shift+V", true, &MainWindow::onMenu_changeVolume, AnySong},
        {"&Fade In", "Shift+I", true, &MainWindow::onMenu_fadeIn, AnySong},
        {"Fade &Out", "Shift+O", true, &MainWindow::onMenu_fadeOut, AnySong},
        {"Insert a &4-beat click track", nullptr, true, &MainWindow::onMenu_beatClickTrack, AnySong},
        {"C&lick/Pop Removal...", nullptr, false, &MainWindow::onMenu_clickPopRemoval, AnySong},
        {"&Mixdown Stereo to Mono File", nullptr, false, &MainWindow::onMenu_convertStereoToMono, StereoSong},
        {"S&witch L/R Channel Data", nullptr, false, &MainWindow::onMenu_switchLRChannel, AnySong},
        {"R&everb", nullptr, false, &MainWindow::onMenu_changeReverb, AnySong},
    };
    for (const Entry& e : entries) {
        auto* action = new QAction(e.text, this);
        if (e.shortcut) action->setShortcut(QKeySequence(e.shortcut));
        if (e.onWindow) addAction(action);
        if (e.slot) connect(action, &QAction::triggered, this, e.slot);
        action->setData(int(e.needs));
        // Every action starts disabled; enableEditingActions decides its state each time the Edit
        // menu is built.
        action->setEnabled(false);
        editActions << action;
    }
    struct SubEntry {
        const char* text;
        void (MainWindow::*slot)();
    };
    auto submenu = [this](const char* title, std::initializer_list<SubEntry> items) {
        auto* menu = new QMenu(title, this);
        // Each item is connected to its slot, and the menu starts disabled.
        for (const SubEntry& item : items) connect(menu->addAction(item.text), &QAction::triggered, this, item.slot);
        menu->setEnabled(false);
        return menu;
    };
    // This order is read by index elsewhere: 0 is mono to stereo, 1 the sample rates and 2 the bit
    // depths. All four depth items share onMenu_changeBitDepth, which tells them apart by their
    // text.
    editSubmenus = {
        submenu("Co&nvert Mono to Stereo File",
                {{"Put Mono Audio in &Left Channel", &MainWindow::onMenu_convertMonoToStereoLeft},
                 {"Put Mono Audio in &Right Channel", &MainWindow::onMenu_convertMonoToStereoRight},
                 {"Put Mono Audio in &Both Channels", &MainWindow::onMenu_convertMonoToStereoBoth}}),
        submenu("Change Sample &Rate of File to", {{"&11,025 Hz", &MainWindow::onMenu_changeSampleRateTo11025},
                                                  {"&22,050 Hz", &MainWindow::onMenu_changeSampleRateTo22050},
                                                  {"&44,100 Hz", &MainWindow::onMenu_changeSampleRateTo44100},
                                                  {"48,&000 Hz", &MainWindow::onMenu_changeSampleRateTo48000},
                                                  {"&88,200 Hz", &MainWindow::onMenu_changeSampleRateTo88200},
                                                  {"&96,000 Hz", &MainWindow::onMenu_changeSampleRateTo96000}}),
        submenu("Change &Bit Depth of File to", {{"&8-bit", &MainWindow::onMenu_changeBitDepth},
                                                {"1&6-bit", &MainWindow::onMenu_changeBitDepth},
                                                {"&24-bit", &MainWindow::onMenu_changeBitDepth},
                                                {"&32-bit", &MainWindow::onMenu_changeBitDepth}}),
    };
}

void MainWindow::enableEditingActions(bool enabled)
{
    // channels is 0 when disabled or without an opener, so then only AnySong actions can fit, and
    // they stay off unless enabled is true. For a mono song Mixdown (StereoSong) stays off.
    // NotBuilt matches no case, so an action carrying it would always be off.
    const int channels = enabled && songOpener ? songOpener->stats().channels : 0;
    for (QAction* a : editActions) {
        const int needs = a->data().toInt();
        const bool layoutFits =
            needs == AnySong || (needs == StereoSong && channels > 1) || (needs == MonoSong && channels == 1);
        a->setEnabled(enabled && layoutFits);
    }
    // Mono to stereo needs a mono song; the song's own rate and bit depth are
    // not offered.
    const SongStats song = enabled && songOpener ? songOpener->stats() : SongStats();
    editSubmenus[0]->setEnabled(enabled && channels == 1);
    editSubmenus[1]->setEnabled(enabled);
    editSubmenus[2]->setEnabled(enabled);
    // Each rate is parsed from its text, with "&44,100 Hz" giving 44100, and the item equal to the
    // song's rate is disabled. Likewise "1&6-bit" gives 16, which is disabled for a song of 2
    // bytes per sample.
    for (QAction* a : editSubmenus[1]->actions())
        a->setEnabled(QString(a->text()).remove('&').remove("Hz").remove(',').trimmed().toUInt() != uint(song.sampleRate));
    for (QAction* a : editSubmenus[2]->actions())
        a->setEnabled(QString(a->text()).remove('&').split('-').first().toInt() != song.bytesPerSample * 8);
}

QMenu* MainWindow::buildEditMenu()
{
    // The menu is parented to the window but deleted by createEditMenu's unique_ptr after use. The
    // actions and submenus it shows belong to the window and are reused.
    auto* menu = new QMenu(this);
    const QList<QAction*>& a = editActions;
    menu->addActions({a[0], a[1], a[2]});
    menu->addSeparator();
    menu->addActions({a[3], a[4], a[5], a[6], a[7], a[8], a[10], a[9]});
    menu->addSeparator();
    menu->addAction(a[11]);
    menu->addMenu(editSubmenus[0]);
    menu->addSeparator();
    menu->addMenu(editSubmenus[1]);
    menu->addMenu(editSubmenus[2]);
    menu->addSeparator();
    menu->addAction(a[12]);
    menu->addSeparator();
    menu->addAction(a[13]);
    return menu;
}

void MainWindow::createEditMenu()
{
    enableEditingActions(engine->IsOpen());
    std::unique_ptr<QMenu> menu(buildEditMenu());
    execBarMenu(menu.get(), "edit");
}

// ---------------------------------------------------------------- what the edits need of the window

bool MainWindow::editReopen(const QString& path)
{
    // songLength is refreshed only after a successful reopen; on failure it keeps the old length.
    if (!songOpener || !songOpener->openAudioFileUndoRedo(path)) return false;
    songLength = engine->GetLengthSeconds();
    return true;
}

double MainWindow::movedPosition(double seconds, const TimelineChange& moved) const
{
    return moved.map(seconds, engine->BytesToSeconds(100));  // the slider's step
}

void MainWindow::editPlacePosition(double before, const TimelineChange& moved)
{
    // The mapped position is clamped to the range 0 through songLength.
    showEditPosition(qBound(0.0, movedPosition(before, moved), songLength));
}

void MainWindow::editDone(const QString& path)
{
    workFiles.SetWorkFilePath(path);
    // A recognition still running was for the file before the edit.
    restartChordsOnNewWorkFile();
    reapplyPending = true;
}

QString MainWindow::editNewWorkFile() { return workFiles.NewVersionFilePath(); }
QString MainWindow::editWorkFile() { return workFiles.GetWorkFilePath(); }
CProjectHistory& MainWindow::editHistory() { return *history; }

// A highlight counts when GetSelection succeeds with 0 <= start < end, and songs with fewer than
// two channels always use channel 3. range is written only for such a highlight, so callers'
// fallbacks stay intact. It is still rejected when MakeEditRange gives last <= first. The message
// is shown only when required is true.
bool MainWindow::readEditHighlight(EditRange* range, bool required)
{
    double start = -1, end = -1;
    int channel = 3;
    const bool highlighted = chart->GetSelection(&start, &end, &channel) && start >= 0 && end > start;
    const int rate = songOpener ? songOpener->stats().sampleRate : 0;
    const qint64 frames = engine->IsOpen() ? qint64(engine->GetLengthFrames()) : 0;
    if (!songOpener || songOpener->stats().channels < 2) channel = 3;
    if (highlighted) *range = MakeEditRange(start, end, channel, rate, frames);
    if (!highlighted || range->last <= range->first) {
        if (required) ShowNothingHighlighted(this);
        return false;
    }
    return true;
}

void MainWindow::showEditPosition(double seconds)
{
    refreshPositionDisplay(true, engine->SecondsToBytes(seconds));
}

// The write lambda hands the fixed range to the RangeWrite. After the reopen, the optional
// callback runs before the highlight is cleared. Both lambdas capture by reference and rely on
// RunFileEdit calling them before it returns.
bool MainWindow::runRangeEdit(const char* name, const EditRange& range, const RangeWrite& write,
                              const std::function<void()>& after, const TimelineChange& timeline)
{
    FileEdit edit;
    edit.name = name;
    edit.timeline = timeline;
    edit.write = [&](const QString& source, const QString& destination) {
        return write(source, destination, range);
    };
    edit.afterReopen = [&] {
        if (after) after();
        chart->SetSelection(-1, -1);
    };
    return RunFileEdit(*this, edit);
}

// ---------------------------------------------------------------- delete, cut and copy

void MainWindow::onMenu_delete()
{
    EditRange range;
    if (!readEditHighlight(&range, true)) return;
    // A single-channel highlight asks first. Cancel stops, SilenceSelection silences the range
    // instead, and any other answer deletes on that channel only.
    if (range.channel != 3) {
        ChannelDeleteDlg question(this);
        question.exec();
        if (question.result() == ChannelDeleteDlg::Cancel) return;
        if (question.result() == ChannelDeleteDlg::SilenceSelection) {
            silenceRange(range);
            return;
        }
    }
    // One channel keeps its length: the chords, loops, markers and the play
    // position stay.
    runRangeEdit(
        "MainWindow::onMenu_delete", range, rangeedit::Delete,
        [this, range] {
            updateAreaValuesAtPosition(sliderSeconds());
            // Chords and overlays are cut only when both channels lose the range, matching the
            // Removal timeline passed below.
            if (range.channel == 3) {
                cutChords(range.start, range.end);
                chart->CutRangeOverlays(range.start, range.end);
            }
        },
        range.channel == 3 ? TimelineChange::Removal(range.start, range.end) : TimelineChange());
}

bool MainWindow::copyHighlighted()
{
    EditRange range;
    if (!readEditHighlight(&range, true)) return false;
    return rangeedit::CopyToClipboardFile(this, workFiles.GetWorkFilePath(), workFiles.GetClipboardFilePath(), range);
}

void MainWindow::onMenu_copy() { copyHighlighted(); }

void MainWindow::onMenu_cut()
{
    // Delete reads the highlight again. If copying fails or nothing is highlighted, nothing is
    // deleted.
    if (copyHighlighted()) onMenu_delete();
}

// ---------------------------------------------------------------- gain, silence, fades and swap

void MainWindow::silenceRange(const EditRange& range)
{
    runRangeEdit(
        "MainWindow::onMenu_silenceHighlightSection", range, rangeedit::Silence,
        [this, range] {
            // Silence keeps the song's length, so no timeline change is passed. Chords are
            // silenced only when both channels are affected.
            if (range.channel == 3) silenceChords(range.start, range.end);
        });
}

void MainWindow::onMenu_silenceHighlightSection()
{
    EditRange range;
    if (readEditHighlight(&range, true)) silenceRange(range);
}

void MainWindow::onMenu_changeVolume()
{
    EditRange range;
    if (!readEditHighlight(&range, false)) range = wholeSongRange();
    CChangeVolumeDlg dialog(this);
    // A result of 100 percent is skipped as no change; otherwise the gain is percent / 100, so 150
    // becomes 1.5. Without a highlight the whole song is changed.
    if (dialog.exec() != QDialog::Accepted || dialog.percent == 100.0) return;
    runRangeEdit("MainWindow::onMenu_changeVolume", range, rangeedit::Gain(dialog.percent / 100.0));
}

void MainWindow::runHighlightEdit(const char* name, const RangeWrite& write)
{
    EditRange range;
    if (readEditHighlight(&range, true)) runRangeEdit(name, range, write);
}

void MainWindow::onMenu_fadeIn() { runHighlightEdit("MainWindow::onMenu_fadeIn", rangeedit::FadeIn); }

void MainWindow::onMenu_fadeOut() { runHighlightEdit("MainWindow::onMenu_fadeOut", rangeedit::FadeOut); }

void MainWindow::onMenu_switchLRChannel()
{
    // Only stereo songs are swapped; otherwise it returns without a message.
    if (!songOpener || songOpener->stats().channels != 2) return;
    FileEdit edit;
    edit.name = "MainWindow::onMenu_switchLRChannel";
    edit.errorTitle = "Error";
    edit.write = [](const QString& source, const QString& destination) {
        return SwapLeftRight(source, destination);
    };
    edit.afterReopen = [this] { chart->SetSelectionWithChannel(-1, -1, 3); };
    RunFileEdit(*this, edit);
}

// ---------------------------------------------------------------- insert silence

void MainWindow::onMenu_silenceInsert()
{
    // The position is taken before the dialog opens.
    const double position = sliderSeconds();
    CInsertSilenceDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const double seconds = dialog.seconds;
    // These are the same bounds as the dialog's OK button, checked again on its result.
    if (!(seconds > 0.0 && seconds <= CInsertSilenceDlg::kMaxSeconds)) return;
    const int rate = songOpener ? songOpener->stats().sampleRate : 0;
    // Beginning keeps point and frame at 0. At 44100 Hz a current position of 12.5 seconds gives
    // frame 551250, and the end of a 180-second song gives 7938001, one past songLength * rate.
    // Without an opener the rate is 0, so frame and silentFrames are both 0.
    double point = 0.0;
    qint64 frame = 0;
    if (dialog.position == CInsertSilenceDlg::CurrentPosition) {
        point = position;
        frame = qint64(position * rate);
    } else if (dialog.position == CInsertSilenceDlg::End) {
        point = songLength;
        frame = qint64(songLength * rate) + 1;
    }
    // For example, 10 seconds at 44100 Hz gives 441000 frames.
    const qint64 silentFrames = qint64(seconds * rate);
    FileEdit edit;
    edit.name = "MainWindow::onMenu_silenceInsert";
    edit.timeline = TimelineChange::Insertion(point, seconds);
    edit.write = [frame, silentFrames](const QString& source, const QString& destination) {
        return InsertSilenceIntoFile(source, destination, frame, silentFrames);
    };
    // Chords and overlays are shifted by seconds at point only once the new file is open, and then
    // the highlight is cleared.
    edit.afterReopen = [this, point, seconds] {
        insertSilenceIntoChords(point, seconds);
        chart->ShiftOverlaysAfter(point, seconds);
        chart->SetSelection(-1, -1);
    };
    RunFileEdit(*this, edit);
}
