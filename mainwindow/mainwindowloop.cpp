// The playback tick: time displays, play cursor and the practice-loop logic
// (area values, repeats, pauses before a repeat, the speed trainer and
// running on when a loop's count is reached).
#include "mainwindow.h"

#include "logging.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "vocalreductioncontroller.h"
#include "wavectrl.h"

namespace {
// A repeat jumps just inside the loop; a finished trainer waits a little further in.
constexpr double kRepeatOffset = 0.0001;
constexpr double kTrainerWaitOffset = 0.001;
constexpr int kLoopActionLogSize = 200;
// The engine stops producing at a loop's end; what follows is decided this
// long before the listener gets there, so it is queued seamlessly.
constexpr double kLoopDecisionSeconds = 0.2;
// A decision at a loop's end looks at the position just past it.
constexpr double kPastLoopEnd = 0.001;
}  // namespace

void MainWindow::logLoopAction(const QString& text)
{
    LV_DEBUG(text);
    loopActionLog << text;
    if (loopActionLog.size() > kLoopActionLogSize) loopActionLog.removeFirst();
}

void MainWindow::on_periodicEvent()
{
    if (closing || !engine->IsOpen()) return;
    const qint64 heard = engine->GetPositionBytes();
    if (engine->IsSeamAhead()) {
        // What follows the loop end (or a change) is queued; nothing to decide.
        showHeardPosition(heard);
        return;
    }
    const qint64 cut = engine->PendingCutBytes();
    const bool atCut = cut >= 0 && engine->SecondsUntilCut() <= kLoopDecisionSeconds;
    qint64 bytes = atCut ? cut : heard;
    const double seconds = engine->BytesToSeconds(bytes) + (atCut ? kPastLoopEnd : 0.0);

    int pitch = 0, tempo = 10000, vr = 0, index = -1;
    bool trainerBypass = true;
    LV_PRESET_DATA preset;
    chart->GetLoopValuesAtPosition(seconds, &pitch, &tempo, &vr, &preset, &index, nullptr, nullptr, nullptr,
                                   &trainerBypass);
    if (index >= 0 && !trainerBypass) tempo = chart->GetLoopTrainerTempo(index);

    if (index == areaIndex) {
        // Still in the same area: apply what differs from what is playing.
        bool changed = false;
        if (pitch != areaPitch) {
            pitchValueChanged(pitch / 100.0, false, false);
            sendBackendSignalToQML("pitch", "value", pitchSemitones, false);
            areaPitch = pitch;
            changed = true;
        }
        if (tempo != areaTempo) {
            playAreaTempo(tempo / 100.0);
            areaTempo = tempo;
            changed = true;
        }
        if (vr != areaVocalReduction) {
            vocalReduction->ApplyVRValue(engine->GetPlaybackStream(), vr);
            sendBackendSignalToQML("vr", "value", vr, false);
            areaVocalReduction = vr;
        }
        if (preset != areaEq) {
            applyEqPreset(preset);
            areaEq = preset;
            changeLRVolumeSlider(preset);
        }
        if (changed) {
            logLoopAction(QStringLiteral("apply %1").arg(seconds, 0, 'f', 3));
            // At a loop end, the continuation queued below takes the new values;
            // elsewhere they go on from what is heard when they are played, not
            // from where this tick began (a busy machine may hold it up between).
            if (!atCut) applyRestartOrReapply(bytes);
        }
    } else {
        // The play position has entered another area. A loop that no longer
        // exists counts as the master area.
        const int old = (areaIndex >= 0 && !chart->GetLoop(areaIndex)) ? -1 : areaIndex;
        double start = 0, end = 0;
        int stStart = 100, stEnd = 100, stChange = 0;
        chart->GetLoopValues(old, &start, &end, &areaPitch, &areaTempo, &areaVocalReduction, &areaEq, &stStart,
                             &stEnd, &stChange, &areaTrainerBypass);
        if (old < 0) {
            areaIndex = index;
        } else {
            bool jumpBack = true;
            if (areaTrainerBypass) {
                chart->IncrementLoopPasses(old);
                if (chart->IsLoopCountReached(old)) {
                    chart->ResetLoopPasses(old);
                    jumpBack = false;
                    logLoopAction(QStringLiteral("run on %1").arg(old));
                    if (engine->GetLastPlayState() == 0) {
                        resetLoopTracking();
                        playbackEnded(0);
                    }
                    areaIndex = index;
                }
            } else {
                int m = chart->GetLoopTrainerTempo(old);
                const bool rising = stStart <= stEnd;
                const bool reached = rising ? m >= stEnd * 100 : m <= stEnd * 100;
                // The trainer's last pass stops at the loop end: wait until it is heard.
                if (reached && atCut && engine->SecondsUntilCut() > 0) {
                    showHeardPosition(heard);
                    return;
                }
                if (reached) {
                    chart->SetLoopTrainerTempo(old, stStart * 100);
                    engine->Pause();
                    stopLockedMetronome();
                    logLoopAction(QStringLiteral("trainer done %1").arg(old));
                    changePlayPosition(chart->GetLoopStart(old) + kTrainerWaitOffset);
                    sendBackendSignalToQML("params", "play", 1, false);
                    return;
                }
                m = rising ? qMin(m + stChange * 100, stEnd * 100) : qMax(m - stChange * 100, stEnd * 100);
                chart->SetLoopTrainerTempo(old, m);
                playAreaTempo(m / 100.0);
                areaTempo = m;
                logLoopAction(QStringLiteral("trainer %1").arg(m));
            }
            if (jumpBack) {
                const qint64 target = engine->SecondsToBytes(chart->GetLoopStart(old) + kRepeatOffset);
                areaIndex = index;
                if (target >= 0) {
                    const int delay = chart->GetLoopDelay(old);
                    if (delay > 0) {
                        logLoopAction(QStringLiteral("delay %1 %2")
                                          .arg(delay * 1000)
                                          .arg(engine->BytesToSeconds(target), 0, 'f', 3));
                        if (atCut) {
                            queueAfterLoopEnd(target, delay * 1000);
                        } else {
                            engine->PauseAndRestartLater(delay * 1000, target);
                            bytes = target;
                        }
                    } else {
                        logLoopAction(QStringLiteral("repeat %1").arg(engine->BytesToSeconds(target), 0, 'f', 3));
                        if (atCut) {
                            queueAfterLoopEnd(target, 0);
                            showHeardPosition(heard);
                        } else {
                            restartPlayback(target);
                        }
                        return;
                    }
                }
            }
        }
    }
    // Nothing else follows the loop end: playback runs on past it.
    if (atCut && engine->PendingCutBytes() == cut && engine->ContinueAfterCut(cut, 0)) followMetronome();
    showHeardPosition(atCut ? heard : bytes);
}

void MainWindow::showHeardPosition(qint64 bytes)
{
    if (!sliderChangeInProgress && !reapplyPending) refreshPositionDisplay(true, bytes);
}

void MainWindow::queueAfterLoopEnd(qint64 target, int delayMs)
{
    loadAreaAt(engine->BytesToSeconds(target));
    if (engine->ContinueAfterCut(target, delayMs)) followMetronome();
}

bool MainWindow::applyAreaValuesAt(double seconds)
{
    int pitch = 0, tempo = 10000, vr = 0, loopIndex = -1;
    bool stBypass = true;
    LV_PRESET_DATA preset;
    chart->GetLoopValuesAtPosition(seconds, &pitch, &tempo, &vr, &preset, &loopIndex, nullptr, nullptr, nullptr,
                                   &stBypass);
    if (loopIndex >= 0 && !stBypass) tempo = chart->GetLoopTrainerTempo(loopIndex);
    bool changed = false;
    // Compared as played: a value the layout cannot play is played at its limit.
    const double areaTempoPercent = playableTempo(tempo / 100.0);
    if (areaTempoPercent != tempoPercent) {
        tempoValueChanged(tempo / 100.0, false, false);
        // The panel shows what plays: inside a running speed trainer's loop
        // that is the trainer's tempo, which leaves the master tempo as it is.
        sendBackendSignalToQML("tempo", "value", areaTempoPercent, false);
        changed = true;
    } else if (engine->GetTimeFactor() != TimeFactorFromTempo(areaTempoPercent)) {
        // The engine still plays a loop's own tempo (the tick sets it on the
        // engine only): back to the area's tempo.
        playAreaTempo(tempo / 100.0);
        changed = true;
    }
    if (playablePitch(pitch / 100.0) != pitchSemitones) {
        pitchValueChanged(pitch / 100.0, false, false);
        sendBackendSignalToQML("pitch", "value", pitchSemitones, false);
        changed = true;
    }
    if (vr != vocalReduction->GetPlaybackValue()) {
        vocalReductionLevel = vr;
        vocalReduction->ApplyVRValue(engine->GetPlaybackStream(), vr);
        areaVocalReduction = vr;
        sendBackendSignalToQML("vr", "value", vr, false);
    }
    if (preset != areaEq) {
        applyEqPreset(preset);
        areaEq = preset;
        changeLRVolumeSlider(preset);
    }
    return changed;
}

double MainWindow::tempoPlayedAt(double seconds) const
{
    if (!chart || !engine->IsOpen()) return tempoPercent;
    int tempo = 10000, index = -1;
    bool trainerBypass = true;
    chart->GetLoopValuesAtPosition(seconds, nullptr, &tempo, nullptr, nullptr, &index, nullptr, nullptr, nullptr,
                                   &trainerBypass);
    if (index < 0) return tempoPercent;
    if (!trainerBypass) tempo = chart->GetLoopTrainerTempo(index);
    return playableTempo(tempo / 100.0);
}

void MainWindow::updateAreaValuesAtPosition(double seconds)
{
    if (!applyAreaValuesAt(seconds)) return;
    if (engine->IsActive()) restartPlayback(engine->SecondsToBytes(seconds));
    else reapplyPending = true;
}
