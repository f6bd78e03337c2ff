// The chord recognition worker's thread body and hand-over of the result.
#include "chordrecognizerwrapper.h"

#include <QDebug>
#include <QMutexLocker>

#include "chordfile.h"

ChordRecognizerWrapper::ChordRecognizerWrapper(QObject* parent) : QThread(parent) {}

ChordRecognizerWrapper::~ChordRecognizerWrapper()
{
    // Setting the flag first lets a run in progress, which was handed the flag's address, end
    // early; wait() then blocks until run() returns.
    requestStop(true);
    wait();
}

bool ChordRecognizerWrapper::startRecognition(const QString& wavPath, quint64 songSerial)
{
    // Refused while running because run() reads path and serial on the worker thread. Both are
    // stored before the checks, so a rejected call still replaces them.
    if (isRunning()) return false;
    path = wavPath;
    serial = songSerial;
    if (wavPath.isEmpty()) {
        qDebug() << "ChordRecognizerWrapper : file name is empty";
        return false;
    }
    if (!wavPath.contains(QLatin1String(".wav"))) {
        qDebug() << "ChordRecognizerWrapper : Chord recognizer supports wav only. Please select wav file";
        return false;
    }
    // Clears a stop left from an earlier request, which would otherwise make run() drop its
    // result.
    requestStop(false);
    start(QThread::InheritPriority);
    return true;
}

QList<ChordEntry> ChordRecognizerWrapper::chords() const
{
    QMutexLocker lock(&resultLock);
    return result;
}

quint64 ChordRecognizerWrapper::chordsSerial() const
{
    QMutexLocker lock(&resultLock);
    return resultSerial;
}

void ChordRecognizerWrapper::run()
{
    qDebug() << "ChordRecognizerWrapper : run()";
    const chordrec::ChordRunResult run = chordrec::RecognizeChordsInFile(path, &stopFlag);
    // Checking the flag after the call as well means a stop requested late still discards a
    // finished result.
    if (run.status == chordrec::ChordRunStatus::Stopped || stopFlag.load()) return;
    if (run.status == chordrec::ChordRunStatus::Failed) {
        qDebug() << "ChordRecognizerWrapper :" << run.error;
        emit recognitionFailed(serial, run.error);
        return;
    }
    for (const ChordEntry& c : run.chords) qDebug() << c.time() << ":" << c.name();
    {
        // Result and serial change together under the lock, but each getter locks on its own, so
        // two calls can straddle an update.
        QMutexLocker lock(&resultLock);
        result = run.chords;
        resultSerial = serial;
    }
    emit recognitionFinished(serial);
}
