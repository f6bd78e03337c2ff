// Preview playback of the detail editing window: play and pause, seeking,
// the loop over the play area, the jump over a cut or deleted edit area,
// and the channel heard.
#include "editingwindow.h"

#include <QCoreApplication>
#include <QPushButton>

#include "editinghost.h"
#include "editingmanager.h"
#include "editingwindowform.h"
#include "peakspersecond.h"
#include "stretchplayer.h"

bool EditingWindow::isPlaying() const
{
    return player && player->IsActive();
}

void EditingWindow::applyChannelSelection()
{
    if (!player) return;
    // Mode 3 unmutes both channels; otherwise the mute pair follows whichever channel button is
    // checked, and with neither checked the player is left as it is.
    if (channelMode == 3) player->SetChannelMute(false, false);
    else if (ui->btnLeft->isChecked()) player->SetChannelMute(false, true);
    else if (ui->btnRight->isChecked()) player->SetChannelMute(true, false);
}

void EditingWindow::on_btnLeft_Clicked(bool checked)
{
    // Only a check changes the channel shown; the other button is cleared with signals blocked so
    // its handler does not run.
    if (checked) graph->setShownChannel(1);
    ui->btnRight->blockSignals(true);
    ui->btnRight->setChecked(false);
    ui->btnRight->blockSignals(false);
    applyChannelSelection();
}

void EditingWindow::on_btnRight_Clicked(bool checked)
{
    if (checked) graph->setShownChannel(2);
    ui->btnLeft->blockSignals(true);
    ui->btnLeft->setChecked(false);
    ui->btnLeft->blockSignals(false);
    applyChannelSelection();
}

void EditingWindow::startPlayback(qint64 bytes)
{
    if (!player) return;
    // The flag is raised only while Play runs; pitch and tempo are reapplied on every start from
    // the host's percentages, so a tempo of 110 becomes a rate of 1.1.
    player->restartInProgress = true;
    player->SetPitch(host->editingMasterPitch() / 100.0, host->editingTuningCents());
    player->SetTempo(host->editingMasterTempo() / 100.0);
    player->Play(bytes);
    player->restartInProgress = false;
}

void EditingWindow::updateInsidePlayArea(double points)
{
    int code = -1;
    graph->hitTest(points, &code);
    insidePlayArea = code;
}

void EditingWindow::on_btnPlay_Clicked(bool checked)
{
    if (!player) return;
    if (!checked) {
        player->Pause();
        return;
    }
    const double t = graph->playPosition() / PeaksPerSecond;
    // The preview is rendered once and reused until previewValid is cleared; events are processed
    // so the status text shows before the render blocks.
    if (!previewValid) {
        setStatusText("Preparing Audio...");
        QCoreApplication::processEvents();
        manager->preview();
        previewValid = true;
        setStatusText("Ready");
    }
    qint64 bytes = player->SecondsToBytes(t);
    updateInsidePlayArea(graph->playPosition());
    const SGraphAreas* a = graph->areas();
    const double p = graph->playPosition();
    // For edit actions 1 and 3, a start inside the edit area begins at its end instead, so the
    // edited span is not heard.
    if ((editAction == 1 || editAction == 3) && a->editAreaOn && a->editStart <= p && p <= a->editEnd)
        bytes = player->SecondsToBytes(a->editEnd / PeaksPerSecond);
    startPlayback(bytes);
}

void EditingWindow::playbackTick()
{
    if (!player) return;
    bool channelOK = true;
    // In channel modes 1 and 2 the jump over the edit area happens only while the matching channel
    // button is checked.
    if (channelMode == 1) channelOK = ui->btnLeft->isChecked();
    else if (channelMode == 2) channelOK = ui->btnRight->isChecked();
    const qint64 bytes = player->GetPositionBytes();
    const double pos = player->BytesToSeconds(bytes) * PeaksPerSecond;
    const int act = currentAction();
    const SGraphAreas* a = graph->areas();
    // Code 0 with the position past the play-area end loops back to the area's start.
    if (insidePlayArea == 0 && pos > a->playEnd) {
        skipDone = false;
        if (player->IsActive()) startPlayback(player->SecondsToBytes(a->playStart / PeaksPerSecond));
        return;
    }
    // skipDone stops the jump firing again on ticks whose position is still inside [editStart,
    // editEnd); it clears on the first tick outside.
    if (channelOK && (act == 1 || act == 3) && !skipDone && a->editStart <= pos && pos < a->editEnd) {
        skipDone = true;
        if (player->IsActive()) startPlayback(player->SecondsToBytes(a->editEnd / PeaksPerSecond));
        return;
    }
    skipDone = false;
    updateInsidePlayArea(pos);
    updatePlayPositionDisplay(true, 2, bytes);
}

void EditingWindow::onPlaybackStateChanged(int state)
{
    // Only state 0 is handled: with the play area on and the button still down, playback restarts
    // at the area's start; otherwise the button is released without running its handler.
    if (state != 0 || !player) return;
    player->Stop();
    insidePlayArea = -1;
    if (graph->areas()->playAreaOn && ui->btnPlay->isChecked()) {
        startPlayback(player->SecondsToBytes(graph->areas()->playStart / PeaksPerSecond));
    } else {
        ui->btnPlay->blockSignals(true);
        ui->btnPlay->setChecked(false);
        ui->btnPlay->blockSignals(false);
    }
}

void EditingWindow::updatePlayPositionDisplay(bool syncScroll, int followMode, qint64 bytes)
{
    if (closing || !player) return;
    if (syncScroll) syncScrollBar();
    emit updatePlayPosition(player->BytesToSeconds(bytes), followMode);
    refreshAreaControls();
}

void EditingWindow::seekTo(double seconds, int followMode)
{
    if (!player) return;
    const qint64 bytes = player->SecondsToBytes(seconds);
    // The play line is placed a thousandth before the target; a playing player restarts at the new
    // byte offset, a stopped one only updates the displays.
    graph->setPlayPosition(seconds - 0.001, followMode);
    updateInsidePlayArea(graph->playPosition());
    if (player->IsActive()) startPlayback(bytes);
    else updatePlayPositionDisplay(true, followMode, bytes);
    syncScrollBar();
}

void EditingWindow::on_btnJumpPrev_Clicked(bool)
{
    const SGraphAreas* a = graph->areas();
    // Jumps to the play-area start only from a position after it.
    if (!a->playAreaOn || graph->playPosition() <= a->playStart) return;
    seekTo(std::clamp(a->playStart / PeaksPerSecond, 0.0, songLength), 2);
    refreshAreaControls();
}

void EditingWindow::on_btnJumpNext_Clicked(bool)
{
    const SGraphAreas* a = graph->areas();
    // Also goes to the play-area start, but only from a position before it.
    if (!a->playAreaOn || graph->playPosition() >= a->playStart) return;
    seekTo(std::clamp(a->playStart / PeaksPerSecond, 0.0, songLength), 2);
    refreshAreaControls();
}
