// The main window's side of chord recognition: one worker per song, stopped
// whenever the song changes, its result taken over as one undo step, the
// chord lane shown transposed by the song's pitch, and the chord list kept in
// step with audio edits.
#include "mainwindow.h"

#include "chordlistedits.h"
#include "chordrecognizerwrapper.h"
#include "chordtranspose.h"
#include "logging.h"
#include "wavectrl.h"

ChordRecognizerWrapper* MainWindow::makeChordWorker()
{
    auto* worker = new ChordRecognizerWrapper(nullptr);
    connect(worker, &ChordRecognizerWrapper::recognitionFinished, this, &MainWindow::on_chordRecognizerFinished);
    connect(worker, &ChordRecognizerWrapper::recognitionFailed, this, &MainWindow::on_chordRecognizerFailed);
    chordWorkerThread = worker;
    return worker;
}

void MainWindow::restartChordDetection()
{
    if (!chordWorker) return;
    chordWorker->requestStop(true);
    if (chordWorker->wait(500)) return;  // ended: reused by the next start
    // Still busy: it ends alone and deletes itself; the program joins it before exit.
    ChordRecognizerWrapper* old = chordWorker;
    disconnect(old, nullptr, this, nullptr);
    connect(old, &QThread::finished, old, &QObject::deleteLater);
    if (old->isFinished()) old->deleteLater();  // ended between the wait and the connect
    abandonedChordWorkers << QPointer<ChordRecognizerWrapper>(old);
    chordWorker = makeChordWorker();
}

void MainWindow::joinChordWorkers()
{
    for (const QPointer<ChordRecognizerWrapper>& old : abandonedChordWorkers)
        delete old.data();  // its destructor stops and joins the thread
    abandonedChordWorkers.clear();
    chordWorkerThread = nullptr;
    if (chordWorker) disconnect(chordWorker, nullptr, this, nullptr);
    delete chordWorker;
    chordWorker = nullptr;
}

bool MainWindow::isCurrentChordRun(quint64 serial) const
{
    return chordWorker && !closing && sender() == chordWorker && serial == chordSongSerial;
}

// Running until it delivers: the worker's thread may still be winding down
// after its result arrived, and that is not a run an edit should restart.
bool MainWindow::isChordRecognitionRunning() { return chordWorker && chordRunOpen && chordWorker->isRunning(); }

void MainWindow::stopChordRecognition()
{
    restartChordDetection();
    ++chordSongSerial;  // whatever the old run still delivers belongs to no open song
    chordRunOpen = false;
    chordListValid = false;
    chordList.clear();  // the next song never inherits these chords
    chart->ClearChords();
}

void MainWindow::startChordRecognition(const QString& wavPath)
{
    restartChordDetection();
    ++chordSongSerial;
    if (!chordWorker) chordWorker = makeChordWorker();
    chordRunOpen = true;
    chordWorker->startRecognition(wavPath, chordSongSerial);
}

// A run that has not delivered yet (its thread may have ended with the result
// still on its way) is for the file it was started on.
void MainWindow::restartChordsOnNewWorkFile()
{
    if (chordWorker && chordRunOpen) startChordRecognition(workFiles.GetWorkFilePath());
}

void MainWindow::findChordsOnRestoredWorkFile()
{
    if (chordWorker && chordRunOpen) {
        startChordRecognition(workFiles.GetWorkFilePath());
        return;
    }
    if (!chordListValid) return;  // no chords were found: nothing to find again
    stopChordRecognition();
    if (!chordDetectionOn) return;
    startChordRecognition(workFiles.GetWorkFilePath());
    changeStatusText("Starting chords detection...  ", true, true);
}

void MainWindow::on_chordRecognizerFinished(quint64 serial)
{
    LV_DEBUG("MainWindow::on_chordRecognizerFinished");
    if (!isCurrentChordRun(serial)) return;  // a run for a song no longer open
    chordRunOpen = false;
    // What the recogniser found is no change of the user's: it takes no undo
    // step and leaves the project as clean as it was. The chords are part of
    // the project text from now on, so the next save writes them.
    chordList = chordWorker->chords();
    showChordsOnChart();
    changeStatusText("Chord Detection Completed", true, false);
    chordListValid = true;
    sendChordListToKelvoRin(true);
}

void MainWindow::on_chordRecognizerFailed(quint64 serial, const QString& why)
{
    if (!isCurrentChordRun(serial)) return;
    chordRunOpen = false;
    LV_ERRORV("Chord detection failed", why);
    changeStatusText("Chord Detection Failed", true, false);
}

void MainWindow::showChordsOnChart()
{
    const int r = chordPitchShift();
    chart->SetChordList(r != 0 ? chordlist::TransposeChords(chordList, r) : chordList, true);
}

QList<ChordEntry> MainWindow::transposeChords(const QList<ChordEntry>& chords, int semitones) const
{
    return chordlist::TransposeChords(chords, semitones);
}

void MainWindow::installChordList(const QList<ChordEntry>& chords)
{
    chordList = chords;
    showChordsOnChart();
    sendChordListToKelvoRin(true);
}

void MainWindow::cutChords(double start, double end)
{
    LV_DEBUG("MainWindow::cutChords");
    if (chordListValid) installChordList(chordlist::CutRange(chordList, start, end));
}

void MainWindow::silenceChords(double start, double end)
{
    if (chordListValid) installChordList(chordlist::SilenceRange(chordList, start, end));
}

void MainWindow::insertSilenceIntoChords(double position, double length)
{
    LV_DEBUG("MainWindow::insertSilenceIntoChords Starting...");
    if (chordListValid) installChordList(chordlist::InsertAt(chordList, position, length));
    LV_DEBUG("MainWindow::insertSilenceIntoChords Done");
}
