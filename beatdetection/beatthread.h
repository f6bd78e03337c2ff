// The BPM worker: on its own thread it makes the song's reduced analysis
// copies, hands the key copy on, and runs BPM detection on the BPM copy
// (which it then removes). Every report carries the serial number of the
// song it was made for; a run whose song is no longer wanted stops between
// blocks and reports nothing.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>

#include "bpmdecision.h"

Q_DECLARE_METATYPE(BpmChoice)

class BeatThread : public QObject {
    Q_OBJECT
public:
    // Only the run of this serial may go on; any other stops (-1: none).
    void setWantedSerial(int serial) { wanted_.store(serial); }
    int wantedSerial() const { return wanted_.load(); }

public slots:
    // Called through a queued connection on the worker's thread.
    void run(int serial, const QString& workWav, const QString& keyCopy, const QString& bpmCopy);

signals:
    // Percent of the whole run (copies, then detection).
    void progress(int serial, int percent);
    // The key copy is complete (or empty when it could not be made).
    void keyCopyReady(int serial, const QString& keyCopy);
    // The BPM to show (or none) and whether its octave is in doubt.
    void bpmFinished(int serial, const BpmChoice& choice);

private:
    bool stopped(int serial) const { return wanted_.load() != serial; }
    std::atomic<int> wanted_{-1};
};
