// The main window's side of the song analyses: BPM and key detection of each
// opened song, sheet music through the notation program, and the helper
// programs' installation notes.
#include <QFileInfo>

#include "bpmconfirm.h"
#include "logging.h"
#include "mainwindow.h"
#include "metronome.h"
#include "musescoreprocessor.h"
#include "postinstall.h"
#include "songanalysis.h"
#include "stretchplayer.h"

namespace {
constexpr double kDefaultBpm = 116.0;
constexpr double kProgressFromSeconds = 60.0;  // shorter songs are measured in a moment
}  // namespace

void MainWindow::initKeyFinder()
{
    songKey.clear();
    shownKey.clear();
    songAnalysis = new CSongAnalysis(this);
    connect(songAnalysis, &CSongAnalysis::bpmDetected, this, &MainWindow::onBpmDetected);
    connect(songAnalysis, &CSongAnalysis::keyDetected, this, &MainWindow::on_keyDecodingFinished);
    connect(songAnalysis, &CSongAnalysis::progress, this, [this](int percent) {
        if (songLength >= kProgressFromSeconds) changeStatusText(QString("Detecting BPM... %1%").arg(percent), false, true);
    });
    postInstall = new PostInstall(this);
    postInstall->firstRunCheck();
}

bool MainWindow::isKeyFinderInstalled() const { return postInstall && postInstall->isKeyFinderInstalled(); }

bool MainWindow::isSongAnalysisBusy() const { return songAnalysis && songAnalysis->isBusy(); }

// No BPM is known: the displays say so ("-") and everything that converts
// between tempo percent and BPM goes by the default BPM; so does the
// metronome while it follows the song (a tempo the user gave it stays).
void MainWindow::forgetBpm()
{
    bpmKnown = false;
    baseBpm = kDefaultBpm;
    sendBackendSignalToQML("bpm", "known", false, false);
    sendBackendSignalToQML("bpm", "value", tempoPlayedAt(sliderSeconds()) * baseBpm / 100.0, false);
    followMetronome();
}

void MainWindow::startSongAnalysis(const QString& workWav, const QString& keyCopyPath, const QString& bpmCopyPath)
{
    songKey.clear();
    shownKey.clear();
    sendBackendSignalToQML("pitch", "chord", "N/A", false);
    forgetBpm();
    songAnalysis->start(workWav, keyCopyPath, bpmCopyPath);
}

void MainWindow::stopSongAnalysis()
{
    if (songAnalysis) songAnalysis->stop();
    songKey.clear();
    shownKey.clear();
    sendBackendSignalToQML("pitch", "chord", "N/A", false);
    forgetBpm();
}

void MainWindow::onBpmDetected(const BpmChoice& choice)
{
    LV_DEBUG(choice.known ? QString("BPM %1%2").arg(choice.bpm).arg(choice.ask ? QString(" or %1").arg(choice.alternative) : QString())
                          : QString("No BPM estimate"));
    const int bpm = ConfirmBpm(choice, nullptr);
    if (bpm <= 0) {
        forgetBpm();
    } else {
        bpmKnown = true;
        baseBpm = double(bpm);
        sendBackendSignalToQML("bpm", "known", true, false);
        sendBackendSignalToQML("bpm", "value", tempoPlayedAt(sliderSeconds()) * baseBpm / 100.0, false);
        followMetronome();  // beats that go with the song take its BPM
    }
    if (songLength >= kProgressFromSeconds) changeStatusText(QString(), false, false);
}

void MainWindow::on_keyDecodingFinished(const QString& key)
{
    songKey = key;
    shownKey = key;
    sendBackendSignalToQML("pitch", "chord", songKey, false);
    if (chordListValid) changeStatusText("Ready", false, false);
    updateChordDisplay(int(pitchSemitones));
}

void MainWindow::onMenu_museScore()
{
    if (!engine->IsOpen()) return;  // sheet music is made of the open song
    if (!postInstall->isMuseScoreAvailable()) return;
    if (!museScore) {
        museScore = new MuseScoreProcessor(this);
        museScore->setParent(this);
        connect(museScore, &MuseScoreProcessor::scoreFileSaved, this, &MainWindow::setMuseScoreFilePath);
    }
    museScore->openInMuseScore(museScorePath);
}

void MainWindow::on_menu_helpKeyFinderInstall() { postInstall->offerInstallation(PostInstall::KeyFinder); }

void MainWindow::on_menu_helpMuseScoreInstall() { postInstall->offerInstallation(PostInstall::NotationProgram); }
