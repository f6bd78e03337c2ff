// The run of the BPM worker.
#include "beatthread.h"

#include <QFile>

#include "analysiscopies.h"
#include "beatdetector.h"

void BeatThread::run(int serial, const QString& workWav, const QString& keyCopy, const QString& bpmCopy)
{
    if (stopped(serial)) return;
    // The stop check rereads the wanted serial on each call, so setWantedSerial from another
    // thread stops a run between blocks.
    auto stop = [this, serial] { return stopped(serial); };
    // The copies fill the first half of the progress, 0 to 50; detection fills 50 to 100.
    const AnalysisCopyResult copies = MakeAnalysisCopies(
        QFile::encodeName(workWav).toStdString(), QFile::encodeName(keyCopy).toStdString(),
        QFile::encodeName(bpmCopy).toStdString(), stop,
        [this, serial](int percent) { emit progress(serial, percent / 2); });
    if (copies == AnalysisCopyResult::Stopped || stopped(serial)) return;
    // A failed copy still reports both steps, with an empty key copy and an unknown BPM, so
    // listeners of this serial get an answer.
    if (copies == AnalysisCopyResult::Failed) {
        emit keyCopyReady(serial, QString());
        emit bpmFinished(serial, BpmChoice());
        return;
    }
    emit keyCopyReady(serial, keyCopy);

    BeatDetector detector;
    const BeatDetector::Result result = detector.analyseFile(
        QFile::encodeName(bpmCopy).toStdString(), stop,
        [this, serial](int percent) { emit progress(serial, 50 + percent / 2); });
    // The BPM copy is removed before the stop check, so it goes whether or not the run was
    // stopped.
    QFile::remove(bpmCopy);
    if (stopped(serial)) return;
    emit bpmFinished(serial, ChooseBpm(result));
}
