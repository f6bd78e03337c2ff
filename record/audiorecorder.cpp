#include "audiorecorder.h"

#include "logging.h"
#include "wavheader.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <csignal>

CAudioRecorder::CAudioRecorder(const QString& path) : path(path) {}

CAudioRecorder::~CAudioRecorder() { stop(); }

float CAudioRecorder::peakToDb(double peak) { return float(20.0 * std::log10(peak / 30.0)); }

bool CAudioRecorder::start(int channels, int sampleRate)
{
    if (capture) return false;
    // A file-size limit (ulimit -f) would end the program at the write that
    // passes it; ignored, the write fails and the take ends with its message.
    std::signal(SIGXFSZ, SIG_IGN);
    lastError.clear();
    file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
        lastError = "the file cannot be created: " + path;
        return false;
    }
    const QByteArray header = PcmWavHeader(channels, sampleRate, 0);
    if (std::fwrite(header.constData(), 1, 44, file) != 44) {
        lastError = "the file cannot be written: " + path;
        std::fclose(file);
        file = nullptr;
        return false;
    }
    dataBytes = 0;
    failed = false;
    blockAlign = quint64(channels) * 2;
    capture = lvaudio::StartCapture(sampleRate, channels,
                                    [this](const std::int16_t* data, int frames, int chans, const lvaudio::Levels& l) {
                                        onBlock(data, frames, chans, l);
                                    });
    if (!capture) {
        lastError = lvaudio::ErrorText(lvaudio::LastError());
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

// On the capture thread.
void CAudioRecorder::onBlock(const std::int16_t* data, int frames, int channels, const lvaudio::Levels& levels)
{
    if (!data || failed) return;
    const size_t bytes = size_t(frames) * size_t(channels) * 2;
    if (dataBytes + bytes > maxDataBytes) {
        failed = true;
        emit recordingFailed("The recording has reached the largest size a WAV file can hold.");
        return;
    }
    if (std::fwrite(data, 1, bytes, file) != bytes) {
        failed = true;
        emit recordingFailed("The recording could not be written (is the disk full?).");
        return;
    }
    dataBytes += bytes;
    emit currentRecordLevelDbChanged(peakToDb(levels.left * 32768.0), peakToDb(levels.right * 32768.0));
}

bool CAudioRecorder::stop()
{
    if (!capture) return false;
    lvaudio::Stop(capture);
    lvaudio::Free(capture);  // no block arrives after this
    capture = 0;
    // Whatever reached the disk is kept, with sizes that match it. After a
    // failed write the stream's position and buffer say more than the disk
    // holds, so the file is measured again, cut back to whole frames and its
    // header completed through a handle of its own.
    std::fflush(file);
    std::fclose(file);
    file = nullptr;
    QFile take(path);
    bool ok = take.open(QIODevice::ReadWrite) && take.size() >= 44;
    if (ok) {
        const quint64 written = std::min<quint64>(quint64(take.size()) - 44, kMaxDataBytes);
        const quint64 data = written - written % blockAlign;
        unsigned char sizes[4];
        if (quint64(take.size()) != 44 + data) ok = take.resize(qint64(44 + data));
        qToLittleEndian<quint32>(quint32(data + 36), sizes);
        ok = ok && take.seek(4) && take.write(reinterpret_cast<const char*>(sizes), 4) == 4;
        qToLittleEndian<quint32>(quint32(data), sizes);
        ok = ok && take.seek(40) && take.write(reinterpret_cast<const char*>(sizes), 4) == 4;
        ok = take.flush() && ok;
    }
    if (!ok) LV_ERRORV("Could not complete the take", path);
    return true;
}

bool CAudioRecorder::pauseResume()
{
    if (!capture) return false;
    const int state = lvaudio::GetState(capture);
    if (state == lvaudio::Playing) lvaudio::Pause(capture);
    else if (state == lvaudio::Paused || state == lvaudio::Stalled) lvaudio::Play(capture, false);
    return true;
}

bool CAudioRecorder::startPreview()
{
    if (preview.Open(path) != 0) return false;
    return preview.Play() == 0;
}

bool CAudioRecorder::stopPreview()
{
    preview.Stop();
    return true;
}

void CAudioRecorder::discard()
{
    preview.Close();
    if (!QFile::remove(path)) LV_DEBUG("[ CAudioRecorder ] Failed to remove tmp file. Maybe its locked or not exists");
}
