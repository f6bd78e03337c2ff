// The chord recognition worker: a thread that runs the chord recogniser over
// a song's working WAV file. Each run carries the serial number of the song it
// was started for; recognitionFinished(serial) reaches the owner (queued to
// its thread) only for a completed run, recognitionFailed(serial, why) for a
// run that could not read or analyse the file. A stopped run reports nothing.
// The worker knows no window.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

#include "chordentry.h"

class ChordRecognizerWrapper : public QThread {
    Q_OBJECT
public:
    explicit ChordRecognizerWrapper(QObject* parent = nullptr);
    // Asks a running thread to stop and waits for it; never terminates it.
    ~ChordRecognizerWrapper() override;

    // Starts a run on wavPath for the song with the given serial number; false
    // for an empty path, a path without ".wav" or a thread that still runs.
    bool startRecognition(const QString& wavPath, quint64 songSerial = 0);
    void requestStop(bool stop) { stopFlag.store(stop); }
    bool stopRequested() const { return stopFlag.load(); }
    // The chords and song serial of the last completed run.
    QList<ChordEntry> chords() const;
    quint64 chordsSerial() const;

signals:
    void recognitionFinished(quint64 songSerial);
    void recognitionFailed(quint64 songSerial, const QString& why);

protected:
    void run() override;

private:
    QString path;
    quint64 serial = 0;
    mutable QMutex resultLock;
    QList<ChordEntry> result;
    quint64 resultSerial = 0;
    std::atomic<bool> stopFlag{false};
};
