// The main window's side of recording: the Record dialog, the song transport
// an overdub needs, and placing a kept take (a new window, spliced into the
// song, or an overdub laid beside the song).
#include "mainwindow.h"

#include "audioinsert.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "heldtemporary.h"
#include "logging.h"
#include "overdubmerge.h"
#include "recorddialog.h"
#include "stretchplayer.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>

namespace {

// The record dialog's view of the window.
class WindowRecordHost : public RecordHost {
public:
    // Each call forwards to the window, so the dialog reads song state at the moment it asks, not
    // a copy taken when the host was built.
    explicit WindowRecordHost(MainWindow* window) : window(window) {}
    bool isSongOpen() override { return window->getEngine()->IsOpen(); }
    int songSampleRate() override { return window->getEngine()->streamState->channelInfo.freq; }
    // True only when tempo is exactly 100 percent, pitch 0 semitones and tuning 0 cents. The
    // dialog refuses an overdub otherwise, because the merge lays take frames beside song frames
    // one to one.
    bool songAtOwnTempoAndPitch() override
    {
        return window->getTempoPercent() == 100.0 && window->getPitchSemitones() == 0.0 && window->getTuningCents() == 0;
    }
    double playSongFromRecord() override { return window->playSongFromRecord(); }
    void pauseSongFromRecord() override { window->pauseSongFromRecord(); }
    void stopSongFromRecord() override { window->stopSongFromRecord(); }

private:
    MainWindow* window;
};

// Joins name onto the configured Recording folder. It is used for the merged overdub's file name.
QString recordingFolderFile(const QString& name) { return QDir(GetFolderSetting("Recording")).filePath(name); }

}  // namespace

// Built on first use and then kept. The connection is made only here, so each keep reaches
// on_recordDialogFinished once. The window is the parent, so Qt deletes the dialog with it.
CRecordDialog* MainWindow::getRecordDialog()
{
    if (!recordDialog) {
        recordDialog = new CRecordDialog(std::make_unique<WindowRecordHost>(this), this);
        connect(recordDialog, &CRecordDialog::onRecordSaved, this, &MainWindow::on_recordDialogFinished);
    }
    return recordDialog;
}

void MainWindow::showRecordDialog()
{
    // Reset first so that a take left pending from an earlier opening is discarded and the
    // controls start fresh.
    getRecordDialog()->resetDialog();
    recordDialog->open();
}

double MainWindow::playSongFromRecord()
{
    LV_DEBUG("");
    // The slider position is read before playback starts, so the returned seconds are where the
    // song stood when the take began. The dialog stores this as the overdub's offset.
    const double seconds = engine->BytesToSeconds(sliderBytes());
    sendBackendSignalToQML("params", "play", 0, false);
    playSong();
    return seconds;
}

void MainWindow::pauseSongFromRecord()
{
    LV_DEBUG("");
    sendBackendSignalToQML("params", "play", 1, false);
    pauseSong();
}

void MainWindow::startInstanceOn(const QString& path)
{
    // Launches a separate copy of this program, placed 50 pixels right of and below this window,
    // to open path. This window does not wait for it.
    QProcess::startDetached(OwnProgramPath(),
                            {"--position", QString("%1,%2").arg(x() + 50).arg(y() + 50), "--open", path});
}

void MainWindow::on_recordDialogFinished(CRecordInfo* info)
{
    LV_DEBUG("");
    if (!info) return;
    // Takes ownership of info, so it is deleted on every return below.
    const std::unique_ptr<CRecordInfo> record(info);
    if (record->overdub) {
        // The window stays disabled while the mixdown and merge below run.
        setEnabled(false);
        changeStatusText("Processing... ", false, true);
        // The mixdown is this window's own, whatever other window overdubs
        // meanwhile, and goes however the overdub ends.
        HeldTemporary mixdown;
        QString mono, result;
        // The merge runs only if the mixdown succeeded, and either failing makes ok false.
        // prepareMonoRecordingFile shows its own message before returning false.
        const bool ok = prepareMonoRecordingFile(mixdown, mono) &&
                        mergeRecordedAndMonoFile(record->file, mono, result, record->position);
        mixdown.remove();
        changeStatusText("Idle");
        setEnabled(true);
        if (!ok) {
            ShowMessageBox(this, "", "Got error when converting the file, sorry can't continue.");
            return;
        }
        startInstanceOn(result);
        return;
    }
    // Mode 0 is opened on its own in another instance. Modes 1 to 4 come from the dialog's Current
    // File positions.
    if (record->mode == 0) {
        startInstanceOn(record->file);
        return;
    }
    // Into the current song; with no song open the take becomes the song.
    if (!engine->IsOpen() || workFiles.GetSourceBaseName() == "(unknown)") {
        openFileByType(record->file);
        return;
    }
    // bytes is the insert point in the song's byte positions, and positionMode goes with it to
    // insertAudioFile. Mode 1 keeps both at 0 for the start. For example, mode 4 with position
    // 12.5 converts 12.5 seconds through SecondsToBytes.
    qint64 bytes = 0;
    int positionMode = 0;
    switch (record->mode) {
    case 1: LV_DEBUG("Appending record to beginning"); break;
    case 2:
        LV_DEBUG("Appending recorded file to end");
        bytes = engine->SecondsToBytes(songLength);
        positionMode = 2;
        break;
    case 3:
        LV_DEBUG("Appending record to current time");
        bytes = sliderBytes();
        positionMode = 1;
        break;
    default:
        LV_DEBUG("Inserting record to specified time");
        bytes = engine->SecondsToBytes(record->position);
        positionMode = 1;
        break;
    }
    insertAudioFile("Insert", record->file, bytes, positionMode);
    setEnabled(true);
}

bool MainWindow::prepareMonoRecordingFile(HeldTemporary& mixdown, QString& mono)
{
    const QString source = workFiles.GetWorkFilePath();
    // A mono song is already in the form the merge needs, so no temporary is made and the work
    // file is read directly.
    if (engine->streamState->channelInfo.chans == 1) {
        mono = source;  // read as it is
        return true;
    }
    const QString folder = GetFolderSetting("Recording");
    QDir().mkpath(folder);
    // If the temporary cannot be created, result keeps AudioEditDestinationNotCreated and target
    // stays the folder path, so any message then names the folder.
    int result = AudioEditDestinationNotCreated;
    QString target = folder;
    if (mixdown.create(folder, QStringLiteral(".lvpart-"), QStringLiteral(".wav"))) {
        target = mono = mixdown.path();
        result = ConvertStereoToMono(source, target, 0, qint64(engine->GetLengthFrames()));
    }
    QString text;
    switch (result) {
    case 1: text = "The Audio File does not have the right number of channels for this operation."; break;
    case 2: text = "Was not able to open the Source file:\n\n\t" + source + "\n\nSorry, can't continue."; break;
    case 3: text = "Was not able to create the Destination file:\n\n\t" + target + "\n\nSorry, can't continue."; break;
    case 5:
        text = "Disk Full - was not able to write to the Destination file:\n\n\t" + target + "\n\nSorry, can't continue.";
        break;
    // Any other code, success included, counts as done.
    default: return true;
    }
    ShowMessageBox(this, "Error", text);
    return false;
}

bool MainWindow::mergeRecordedAndMonoFile(const QString& take, const QString& mono, QString& result, double position)
{
    // A name of its own, also when another take finished in the same second.
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    // Candidates start at n of 1 with no suffix, then "-2", "-3" and so on. An empty result means
    // no name could be claimed.
    result = ClaimFreeName(1, [&](int n) {
        return recordingFolderFile("record" + stamp + (n == 1 ? QString() : QString("-%1").arg(n)) + ".wav");
    }, CreateNewFile);
    if (result.isEmpty()) return false;
    // The position is in seconds, and multiplying by the song's sample rate gives frames. For
    // example, 2.5 s at 44100 Hz is 110250 frames.
    const qint64 offset = qint64(double(engine->streamState->channelInfo.freq) * position);
    const int code = MergeOverdub(mono, take, offset, result);
    if (code != 0) {
        QFile::remove(result);  // the claimed name, when the merge did not get to it
        LV_ERRORV("Couldn't merge the overdub, error code", code);
        return false;
    }
    // On success the take's samples live on in the result's right channel, so the separate take
    // file is deleted.
    QFile::remove(take);
    return true;
}
