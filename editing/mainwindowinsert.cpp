// Inserting a whole audio file into the song: Paste (asking where and into
// which channel), and the silent insert that the click track and recording
// use. Each is one run of the edit transaction; the loops, markers and chords
// after the insertion point move with the audio whenever the whole timeline
// moved.
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include "audioconvert.h"
#include "audioinsert.h"
#include "channeleditdlg.h"
#include "clicktrack.h"
#include "configuration.h"
#include "generalfuncs.h"
#include "logging.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"

namespace {

// How the file goes into the song.
struct InsertMode {
    int mode = 0;               // the splice mode: 0 same layout, 1..3 mono into stereo, 4..6 stereo into mono
    bool oneChannel = false;    // only one channel of the song is shifted
};

// channel: CChannelEditDlg's Left, Right or Both.
InsertMode ChooseInsertMode(int songChannels, int fileChannels, int channel, bool sync)
{
    InsertMode m;
    if (songChannels == fileChannels) return m;
    if (songChannels == 2) {
        m.mode = channel == CChannelEditDlg::Left ? 1 : channel == CChannelEditDlg::Right ? 2 : 3;
        m.oneChannel = m.mode != 3 && !sync;
    } else {
        m.mode = channel == CChannelEditDlg::Left ? 4 : channel == CChannelEditDlg::Right ? 5 : 6;
    }
    return m;
}

AudioEditResult Splice(const QString& source, const QString& destination, const QString& file, qint64 frame,
                       const InsertMode& m)
{
    if (m.mode == 0) return InsertAudioFileAt(source, destination, file, frame);
    if (m.mode >= 4) return InsertStereoIntoMono(source, destination, file, frame, m.mode);
    if (m.oneChannel) return InsertMonoIntoOneChannel(source, destination, file, frame, m.mode);
    return InsertMonoIntoStereo(source, destination, file, frame, m.mode);
}

const QString kNothingInClipboard =
    "Nothing has been copied to the Clipboard.  Please Cut or Copy something into the Clipboard first, thanks.";

}  // namespace

void MainWindow::onMenu_paste()
{
    const QString path = GetClipboardFilePath();
    if (path.isEmpty()) {
        ShowMessageBox(this, "Nothing In Clipboard", kNothingInClipboard);
        return;
    }
    insertAudioFile("Paste", path, sliderBytes());
}

bool MainWindow::insertAudioFile(const QString& operation, const QString& path, qint64 positionBytes)
{
    return insertAudioFile(operation, path, positionBytes, -1);
}

// positionMode -1 is the interactive insert.
bool MainWindow::insertAudioFile(const QString& operation, const QString& path, qint64 positionBytes,
                                 int positionMode)
{
    const bool interactive = positionMode < 0;
    LV_DEBUGV(interactive ? "Inserting audio file..." : "Inserting audio file", path);
    if (!engine->IsOpen() || !songOpener) return false;
    double duration = 0.0;
    int error = 0;
    const LvChannelInfo* stats = GetAudioFileStats(path, nullptr, &duration, &error);
    if (!stats) return false;
    const LvChannelInfo file = *stats;
    const SongStats song = songOpener->stats();

    if (file.chans < 1 || file.chans > 2) {
        ShowMessageBox(this, kProgramTitle,
                       QString("Can't perform the %1 operation, because the source file has %2 channels. Only mono "
                               "and stereo audio can be inserted.")
                           .arg(operation)
                           .arg(file.chans));
        return false;
    }
    const int songBits = song.bytesPerSample * 8;
    if (file.origres != songBits) {
        ShowMessageBox(this, kProgramTitle,
                       QString("Can't perform the %1 operation, because the Sample Size of the destination file "
                               "(%2bit) does not match the Sample Size of the source File (%3bit).")
                           .arg(operation)
                           .arg(songBits)
                           .arg(file.origres));
        return false;
    }

    // A file at another rate goes in through a converted copy in the Temp folder.
    QString insertPath = path;
    QString converted;
    const auto removeConverted = qScopeGuard([&] {
        if (!converted.isEmpty()) QFile::remove(converted);
    });
    if (file.freq != song.sampleRate) {
        const QString question =
            QString("Can't perform the %1 operation, because the Sample Rate of the destination file (%2Hz) does not "
                    "match the Sample Rate of the source file (%3Hz).\n\nWould you like to use a copy of the source "
                    "file, with the Sample Rate automatically converted to match the destination file?")
                .arg(operation)
                .arg(song.sampleRate)
                .arg(file.freq);
        const auto yes = interactive ? QMessageBox::Yes : QMessageBox::Ok;
        const auto no = interactive ? QMessageBox::No : QMessageBox::Cancel;
        if (ShowMessageBox(this, kProgramTitle, question, yes | no) != yes) return false;
        QTemporaryFile reserve(
            QDir(GetFolderSetting("Temp")).filePath(QString("SampleRateConversionTmp_%1_XXXXXX.wav").arg(song.sampleRate)));
        reserve.setAutoRemove(false);
        if (reserve.open()) {
            converted = reserve.fileName();
            reserve.close();
            MarkTempFileMade(converted);
        }
        const int result = converted.isEmpty() ? int(AudioEditDestinationNotCreated)
                                               : int(ConvertToSongFormat(path, converted, song.sampleRate));
        if (result != AudioEditOk) {
            ShowMessageBox(this, kProgramTitle,
                           interactive ? QString("Got error %1 when converting the file, sorry can't continue.").arg(result)
                                       : QString("Got error when converting the file, sorry can't continue."));
            return false;
        }
        insertPath = converted;
    }

    // Where, and into which channel.
    int channel = CChannelEditDlg::Both;
    bool sync = true;
    int where = positionMode == 0 ? CChannelEditDlg::Beginning
                : positionMode == 2 ? CChannelEditDlg::End
                                    : CChannelEditDlg::CurrentPosition;
    if (interactive) {
        QString prompt = "\n\nChannel:";
        if (file.chans != song.channels)
            prompt = file.chans == 1 ? "...Mono to Stereo...\nInto which destination channel, do you want the source "
                                       "data to be pasted?"
                                     : "...Stereo to Mono...\nWhich source channel do you want pasted into the "
                                       "destination file?";
        CChannelEditDlg dialog(prompt, file.chans == song.channels ? 0 : 3, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        channel = dialog.destinationChannel();
        sync = dialog.maintainSync();
        where = dialog.position();
    }
    const InsertMode mode = ChooseInsertMode(song.channels, file.chans, channel, sync);
    qint64 bytes = positionBytes;
    if (where == CChannelEditDlg::Beginning) bytes = 0;
    else if (where == CChannelEditDlg::End) bytes = engine->SecondsToBytes(songLength);
    const double point = std::max(0.0, engine->BytesToSeconds(bytes));
    const qint64 frame = qint64(point * song.sampleRate) + (where == CChannelEditDlg::End ? 1 : 0);

    FileEdit edit;
    edit.name = interactive ? "MainWindow::insertAudioFile" : "MainWindow::insertAudioFile (silent)";
    edit.errorTitle = "Error";
    edit.insertFile = insertPath;
    // One channel shifted alone leaves the timeline where it was.
    if (!mode.oneChannel) edit.timeline = TimelineChange::Insertion(point, duration);
    edit.write = [&](const QString& source, const QString& destination) {
        return Splice(source, destination, insertPath, frame, mode);
    };
    edit.afterReopen = [&] {
        if (!mode.oneChannel) {
            insertSilenceIntoChords(point, duration);
            chart->ShiftOverlaysAfter(point, duration);
        }
        if (interactive) chart->SetSelectionWithChannel(-1, -1, 3);
        else chart->SetSelection(-1, -1);
    };
    if (!RunFileEdit(*this, edit)) return false;
    LV_DEBUG("Done");
    return true;
}

void MainWindow::onMenu_beatClickTrack()
{
    if (!engine->IsOpen() || !songOpener) return;
    const QString path = QDir(GetFolderSetting("Temp")).filePath("final.wav");
    QFile::remove(path);
    // The count-in goes into the song's own time: its beats lie as far apart
    // as the song's beats in the file, so playback at any tempo stretches them
    // together with the song and they lead into it at the tempo it is heard.
    double bpm = baseBpm;
    if (!(bpm >= 1.0)) bpm = 100.0;
    const SongStats song = songOpener->stats();
    CreateBeatClickTrackWav({song.sampleRate, 60000.0 / bpm, song.bytesPerSample, QString()});
    if (QFile::exists(path)) insertAudioFile("Insert", path, 0, 0);
}
