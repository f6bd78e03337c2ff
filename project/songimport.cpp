// Decoding and extracting media into the working WAV.
#include "songopener.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include "configuration.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "logging.h"
#include "messageservice.h"
#include "lorvaneimportprogressdlg.h"
#include "lvaudio.h"
#include "workfileversions.h"

namespace {

void PutLE(char* at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) at[i] = char((value >> (8 * i)) & 0xFF);
}

// The 44-byte header of a 16-bit PCM WAV; both lengths 0 until patched.
QByteArray PcmWavHeader(int channels, int rate)
{
    QByteArray h(44, '\0');
    char* p = h.data();
    memcpy(p, "RIFF", 4);
    memcpy(p + 8, "WAVE", 4);
    memcpy(p + 12, "fmt ", 4);
    PutLE(p + 16, 16, 4);
    PutLE(p + 20, 1, 2);
    PutLE(p + 22, quint32(channels), 2);
    PutLE(p + 24, quint32(rate), 4);
    PutLE(p + 28, quint32(channels * 2 * rate), 4);
    PutLE(p + 32, quint32(channels * 2), 2);
    PutLE(p + 34, 16, 2);
    memcpy(p + 36, "data", 4);
    return h;
}

// MIDI is rendered with "ChoriumRevA.SF2" of the program folder when there is
// one, else with the audio layer's sound font.
QString MidiSoundFont()
{
    const QString local = QCoreApplication::applicationDirPath() + "/ChoriumRevA.SF2";
    return QFileInfo(local).isFile() ? local : lvaudio::DefaultSoundFont();
}

}  // namespace

bool CSongOpener::importAudioFileToWAV(const QString& sourcePath, const QString& wavPath)
{
    lvaudio::OpenOptions options;
    if (CFilePath(sourcePath).GetSuffix() == "mid") {
        options.midiRate = songStats.sampleRate > 0 ? songStats.sampleRate : 44100;
        options.soundFont = MidiSoundFont();
    }
    const lvaudio::Handle stream = lvaudio::OpenDecoder(sourcePath, options);
    if (!stream) {
        LV_ERRORV("Can't open file", lvaudio::LastError());
        ShowMessageBox(host.hostWindow(), kProgramTitle, "Can't open file: \"" + sourcePath + "\"");
        return false;
    }
    lvaudio::ChannelInfo info;
    lvaudio::GetInfo(stream, &info);

    QFile out(wavPath);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        lvaudio::Free(stream);
        ShowMessageBox(host.hostWindow(), kProgramTitle, "Can't create the output file:\n\n   " + wavPath);
        return false;
    }
    MarkTempFileMade(wavPath);
    host.setWindowEnabled(false);
    const QByteArray header = PcmWavHeader(info.channels, info.rate);
    bool written = out.write(header) == header.size();

    // One second of 16-bit audio per block, the one buffer reused.
    std::vector<qint16> block(std::size_t(info.channels) * std::size_t(info.rate));
    int seconds = 0;
    bool decodeFailed = false;
    while (written) {
        const std::int64_t frames = lvaudio::ReadInt16(stream, block.data(), info.rate);
        if (frames < 0) decodeFailed = true;
        if (frames <= 0) break;
        const qint64 bytes = frames * info.channels * 2;
        if (out.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes) {
            written = false;
            break;
        }
        // The data length field holds 32 bits.
        if (out.size() > qint64(0xFFFFFFFFLL)) {
            written = false;
            break;
        }
        ++seconds;
        if (!host.isChordRecognitionRunning()) {
            host.sendBackendSignalToQML("params", "info",
                                        QString::asprintf("Opening... %d:%02d", seconds / 60, seconds % 60), false);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    lvaudio::Free(stream);
    if (written) {
        const qint64 size = out.size();
        char field[4];
        PutLE(field, quint32(size - 8), 4);
        written = out.seek(4) && out.write(field, 4) == 4;
        PutLE(field, quint32(size - 44), 4);
        written = written && out.seek(40) && out.write(field, 4) == 4;
        written = out.flush() && written;
    }
    out.close();
    if (decodeFailed) {
        // A stream that breaks off part-way is not a complete working copy.
        LV_ERRORV("Decoding stopped with an error", sourcePath);
        DeleteWorkFile(wavPath);
        return false;
    }
    if (!written) {
        // No half-written working copy stays behind.
        DeleteWorkFile(wavPath);
        ShowMessageBox(host.hostWindow(), kProgramTitle,
                       "Unable to write to the output file:\n\n   " + wavPath + "\n\nDisk full.");
        return false;
    }
    host.setWindowEnabled(true);
    return true;
}

bool CSongOpener::importVideoFileToWAV(const QString& videoPath, const QString& wavPath)
{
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
    const bool exists = QFileInfo(wavPath).isFile();
    LV_DEBUG(exists ? "Done" : "Failed");
    return exists;
}
