// Running BPM and key detection for the open song.
#include "songanalysis.h"

#include <QFile>
#include <QThread>

#include "beatthread.h"
#include "keyfinderprocessor.h"

CSongAnalysis::CSongAnalysis(QWidget* window)
    : thread(new QThread(this)), worker(new BeatThread), finder(new KeyFinderProcessor(window, this))
{
    // BpmChoice must be registered before it can travel in the worker's queued signals across
    // threads.
    qRegisterMetaType<BpmChoice>();
    thread->setObjectName("BPM detection");
    worker->moveToThread(thread);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &BeatThread::progress, this, &CSongAnalysis::onProgress);
    connect(worker, &BeatThread::keyCopyReady, this, &CSongAnalysis::onKeyCopyReady);
    connect(worker, &BeatThread::bpmFinished, this, &CSongAnalysis::onBpmFinished);
    connect(finder, &KeyFinderProcessor::decodingFinished, this, &CSongAnalysis::onKeyFound);
    connect(finder, &KeyFinderProcessor::keyNotFound, this, &CSongAnalysis::onKeyNotFound);
    thread->start();
}

CSongAnalysis::~CSongAnalysis()
{
    // Stops and invalidates any analysis, then waits for the worker thread to end. The worker is
    // deleted through deleteLater once the thread finishes.
    stop();
    thread->quit();
    thread->wait();
}

void CSongAnalysis::removeCopies()
{
    if (!keyCopyPath.isEmpty()) QFile::remove(keyCopyPath);
    if (!bpmCopyPath.isEmpty()) QFile::remove(bpmCopyPath);
}

void CSongAnalysis::stop()
{
    // Each stop, and so each start, raises serial. Every worker signal carrying an older serial is
    // then dropped, and -1 matches no serial because serial only grows from 0.
    ++serial;
    worker->setWantedSerial(-1);
    finder->stop();
    removeCopies();
    keyCopyPath.clear();
    bpmCopyPath.clear();
    bpmRunning = keyRunning = false;
}

void CSongAnalysis::start(const QString& workWav, const QString& keyCopy, const QString& bpmCopy)
{
    stop();
    keyCopyPath = keyCopy;
    bpmCopyPath = bpmCopy;
    // When the key finder cannot be used, the key copy is deleted as soon as it is reported.
    keyWanted = finder->checkProgram();
    bpmRunning = true;
    keyRunning = keyWanted;
    worker->setWantedSerial(serial);
    // The queued call runs run() on the worker's thread. The current serial goes with it so the
    // results can be matched to this song.
    QMetaObject::invokeMethod(worker, "run", Qt::QueuedConnection, Q_ARG(int, serial), Q_ARG(QString, workWav),
                              Q_ARG(QString, keyCopy), Q_ARG(QString, bpmCopy));
}

void CSongAnalysis::onProgress(int forSerial, int percent)
{
    if (forSerial == serial && bpmRunning) emit progress(percent);
}

void CSongAnalysis::onKeyCopyReady(int forSerial, const QString& keyCopy)
{
    if (forSerial != serial) return;
    // An empty path means no key copy was made; the key analysis then ends with nothing to remove.
    if (keyWanted && !keyCopy.isEmpty()) {
        finder->findKey(keyCopy);
        return;
    }
    keyRunning = false;
    if (!keyCopy.isEmpty()) QFile::remove(keyCopy);
}

void CSongAnalysis::onBpmFinished(int forSerial, const BpmChoice& choice)
{
    if (forSerial != serial) return;
    bpmRunning = false;
    emit bpmDetected(choice);
}

void CSongAnalysis::onKeyFound(const QString& key)
{
    keyRunning = false;
    // The key finder's signals carry no serial; each result removes the current key copy.
    QFile::remove(keyCopyPath);
    emit keyDetected(key);
}

void CSongAnalysis::onKeyNotFound()
{
    keyRunning = false;
    QFile::remove(keyCopyPath);
}
