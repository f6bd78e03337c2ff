// One recording take from the default input, written as it arrives into a
// 16-bit PCM WAV file whose header is completed when the take stops. The
// input levels of both channels are reported in decibels (a peak of 30 reads
// 0 dB, 30000 reads 60 dB). The take can be paused, previewed and discarded.
//
// Levels and failures are signalled from the capture thread; connect them
// with the default (queued) connection. A write that fails (disk full) or a
// take that would pass the 4 GiB limit of a WAV file ends the capture; what
// was written stays with a valid header once stop() has run.
#pragma once

#include "previewplayer.h"
#include "lvaudio.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdio>

class CAudioRecorder : public QObject {
    Q_OBJECT
public:
    explicit CAudioRecorder(const QString& path);
    ~CAudioRecorder() override;  // a running take is stopped and completed

    QString filePath() const { return path; }
    void setFilePath(const QString& newPath) { path = newPath; }

    // Begins a take at the current path; false (nothing held) when the input
    // cannot be opened or the file cannot be made: errorText() says why.
    bool start(int channels, int sampleRate);
    bool stop();          // false when nothing was recording
    bool pauseResume();   // false when nothing was recording
    bool isRecording() const { return capture != 0; }
    bool startPreview();
    bool stopPreview();
    void discard();       // ends a preview and deletes the file at the current path
    QString errorText() const { return lastError; }

    // Largest number of sample bytes a take may hold (the WAV size fields are 32-bit).
    static constexpr quint64 kMaxDataBytes = 0xFFFFFFFFull - 36;
    // Tests: a smaller limit.
    void setMaxDataBytes(quint64 bytes) { maxDataBytes = bytes; }

    // Decibels of a peak (0..32768) on the recorder's scale.
    static float peakToDb(double peak);

signals:
    void currentRecordLevelDbChanged(float left, float right);
    // The take ended by itself: a write failed or the size limit was reached.
    void recordingFailed(const QString& reason);

private:
    void onBlock(const std::int16_t* data, int frames, int channels, const lvaudio::Levels& levels);

    QString path;
    QString lastError;
    SimpleStreamPlayer preview;
    lvaudio::Handle capture = 0;
    std::FILE* file = nullptr;
    std::atomic<quint64> dataBytes{0};
    std::atomic<bool> failed{false};
    quint64 maxDataBytes = kMaxDataBytes;
    quint64 blockAlign = 4;  // bytes per frame of the running take
};
