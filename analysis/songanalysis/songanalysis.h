// BPM and key detection of the open song. start() hands a new song to the
// BPM worker (which makes the reduced analysis copies and measures the tempo
// on its own thread) and, once the key copy is there, to the key finder
// process. Results of a song that is no longer open are dropped; stop()
// (another song, or the song closed) ends both analyses and removes the
// copies. Lives on the GUI thread; reports there.
#pragma once

#include <QObject>
#include <QString>

#include "beatthread.h"  // BpmChoice as a signal argument

class BeatThread;
class KeyFinderProcessor;
class QThread;
class QWidget;

class CSongAnalysis : public QObject {
    Q_OBJECT
public:
    explicit CSongAnalysis(QWidget* window);
    ~CSongAnalysis() override;

    void start(const QString& workWav, const QString& keyCopy, const QString& bpmCopy);
    void stop();
    // True while the BPM worker or the key finder still works for the song.
    bool isBusy() const { return bpmRunning || keyRunning; }
    KeyFinderProcessor* keyFinder() const { return finder; }

signals:
    void progress(int percent);
    // What the detection found for the song's BPM (possibly no estimate).
    void bpmDetected(const BpmChoice& choice);
    void keyDetected(const QString& key);

private slots:
    void onProgress(int serial, int percent);
    void onKeyCopyReady(int serial, const QString& keyCopy);
    void onBpmFinished(int serial, const BpmChoice& choice);
    void onKeyFound(const QString& key);
    void onKeyNotFound();

private:
    void removeCopies();

    QThread* thread = nullptr;
    BeatThread* worker = nullptr;
    KeyFinderProcessor* finder = nullptr;
    int serial = 0;
    bool keyWanted = false;
    bool bpmRunning = false;
    bool keyRunning = false;
    QString keyCopyPath;
    QString bpmCopyPath;
};
