// Decoding and extracting media into the working WAV.
#include "songopener.h"

#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include "configuration.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "logging.h"
#include "messageservice.h"
#include "pcmwavwriter.h"
#include "lorvaneimportprogressdlg.h"
#include "lvaudio.h"
#include "workfileversions.h"

namespace {

// MIDI is rendered with "ChoriumRevA.SF2" of the program folder when there is
// one, else with the audio layer's sound font.
QString MidiSoundFont()
{
    // Looked up on every call; a folder or a missing file of that name falls back to the audio
    // layer's font.
    const QString local = QCoreApplication::applicationDirPath() + "/ChoriumRevA.SF2";
    return QFileInfo(local).isFile() ? local : lvaudio::DefaultSoundFont();
}

}  // namespace

namespace {
// Runs the decode on a worker thread while the GUI thread shows a progress
// dialog with Cancel (after a moment, for songs that take a while) and the
// elapsed song time in the panel.
PcmWavResult DecodeWithProgress(CSongHost& host, lvaudio::Handle stream, const QString& sourcePath,
                                const QString& wavPath)
{
    lvaudio::ChannelInfo info;
    lvaudio::GetInfo(stream, &info);
    // Clamped to at least 1, so the per-mille division below never divides by zero for a stream
    // reporting no length.
    const std::int64_t total = std::max<std::int64_t>(1, lvaudio::Length(stream));
    // The writer's callback stores `done` for the GUI timer to read, and returns false once the
    // GUI sets `stop`.
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    PcmWavResult result = PcmWavResult::DecodeFailed;
    // The worker captures these locals by reference; the function returns only after
    // worker->wait(), so they outlive it.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = WriteStreamAsPcmWav(stream, wavPath, [&](std::int64_t frames) {
            done = frames;
            return !stop;
        });
    }));

    // Range 0 to 1000 is per mille: 2,205,000 of 4,410,000 frames shows 500.
    QProgressDialog dialog("Opening \"" + QFileInfo(sourcePath).fileName() + "\"...", "Cancel", 0, 1000,
                           host.hostWindow());
    dialog.setWindowTitle(kProgramTitle);
    dialog.setWindowModality(Qt::WindowModal);
    // Appears only for decodes running past one second; with auto reset and close off, reaching
    // 1000 neither hides nor resets it before the loop ends.
    dialog.setMinimumDuration(1000);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&stop] { stop = true; });
    // The panel counts the seconds written, a partial last block as a whole one.
    int shownSeconds = -1;
    auto showSeconds = [&] {
        // Rounds up: at 44100 Hz, 44101 frames give (44101+44099)/44100 = 2 seconds. While chord
        // recognition runs nothing is sent and shownSeconds stays, so the value goes out later.
        const int seconds = int((done + info.rate - 1) / std::max(1, info.rate));
        if (seconds == shownSeconds || host.isChordRecognitionRunning()) return;
        shownSeconds = seconds;
        host.sendBackendSignalToQML("params", "info",
                                    QString::asprintf("Opening... %d:%02d", seconds / 60, seconds % 60), false);
    };
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Polled as well as signalled, so a cancel is seen on the next tick either way.
        if (dialog.wasCanceled()) stop = true;
        dialog.setValue(int(1000 * done / total));
        showSeconds();
    });
    // Connected before the worker starts, so its finish cannot be missed.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    tick.start(100);
    worker->start();
    loop.exec();  // the window is disabled meanwhile: only the dialog takes input
    worker->wait();
    // Shows the final count after the loop has ended.
    showSeconds();
    return result;
}
}  // namespace

bool CSongOpener::importAudioFileToWAV(const QString& sourcePath, const QString& wavPath)
{
    lvaudio::OpenOptions options;
    if (CFilePath(sourcePath).GetSuffix() == "mid") {
        // A MIDI file renders at the rate in songStats when positive, else 44100 Hz.
        options.midiRate = songStats.sampleRate > 0 ? songStats.sampleRate : 44100;
        options.soundFont = MidiSoundFont();
    }
    const lvaudio::Handle stream = lvaudio::OpenDecoder(sourcePath, options);
    if (!stream) {
        LV_ERRORV("Can't open file", lvaudio::LastError());
        ShowMessageBox(host.hostWindow(), kProgramTitle, "Can't open file: \"" + sourcePath + "\"");
        return false;
    }
    // Recorded before the decode, so a file left by a failed or cancelled run is already known.
    MarkTempFileMade(wavPath);
    host.setWindowEnabled(false);
    // Cleared on each call and set only for Cancelled; the caller then shows no message.
    importCancelled = false;
    const PcmWavResult result = DecodeWithProgress(host, stream, sourcePath, wavPath);
    // Freed only after the worker has been joined inside DecodeWithProgress.
    lvaudio::Free(stream);
    host.setWindowEnabled(true);
    if (result == PcmWavResult::Done) return true;
    // No half-written working copy stays behind.
    DeleteWorkFile(wavPath);
    switch (result) {
    case PcmWavResult::DecodeFailed:
        // A stream that breaks off part-way is not a complete working copy.
        LV_ERRORV("Decoding stopped with an error", sourcePath);
        break;
    case PcmWavResult::Cancelled:
        LV_DEBUG("Canceled");
        importCancelled = true;
        break;
    case PcmWavResult::CreateFailed:
        ShowMessageBox(host.hostWindow(), kProgramTitle, "Can't create the output file:\n\n   " + wavPath);
        break;
    case PcmWavResult::TooLarge:
        ShowMessageBox(host.hostWindow(), kProgramTitle,
                       "The working copy of this song would be larger than 4 GB, the largest size of a WAV "
                       "file:\n\n   " + sourcePath + "\n\nPlease open a shorter part of the song.");
        break;
    // Every other result is reported as a full disk.
    default:
        ShowMessageBox(host.hostWindow(), kProgramTitle,
                       "Unable to write to the output file:\n\n   " + wavPath + "\n\nDisk full.");
        break;
    }
    return false;
}

bool CSongOpener::importVideoFileToWAV(const QString& videoPath, const QString& wavPath)
{
    // The audio options for the extraction, "-ab 192k" when there is no settings object.
    const QString options = gsettings ? gsettings->value("Lorvane 5/FFMpegAud", "-ab 192k").toString()
                                      : QStringLiteral("-ab 192k");
    auto* dialog = new LorvaneImportProgressDlg("Extracting Audio", "Importing:",
                                                "Saving to \"" + wavPath + "\"", videoPath, wavPath, options,
                                                host.hostWindow());
    MarkTempFileMade(wavPath);
    dialog->init({});
    if (dialog->exec() != QDialog::Accepted) {
        LV_DEBUG("Canceled");
        delete dialog;
        DeleteWorkFile(wavPath);
        MessageRequest request;
        request.title = kProgramTitle;
        request.text = "Import canceled.";
        request.icon = QMessageBox::Information;
        MessageService::ask(host.hostWindow(), request);
        return false;
    }
    delete dialog;
    // Only existence is checked here; an empty file still returns true.
    const bool exists = QFileInfo(wavPath).isFile();
    LV_DEBUG(exists ? "Done" : "Failed");
    return exists;
}
