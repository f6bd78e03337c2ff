// Sound parameters: tempo, pitch, tuning, formant, algorithm and quality,
// vocal reduction, volume, zoom, metronome and the panel's switches.
#include "mainwindow.h"

#include <cmath>

#include "configuration.h"
#include "logging.h"
#include "metronome.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "undoscope.h"
#include "vocalreductioncontroller.h"
#include "wavectrl.h"

namespace {
const char* lambdaLetter(int lambda)
{
    switch (lambda) {
    case 200: return "P";
    case 201: return "V";
    case 202: return "L2";
    case 203: return "L3";
    case 204: return "L4";
    case 205: return "L5";
    case 206: return "T";
    default: return nullptr;
    }
}

const char* qualityName(int quality)
{
    switch (quality) {
    case 300: return "Preview";
    case 301: return "Good";
    case 302: return "Better";
    case 303: return "Best";
    default: return nullptr;
    }
}
}  // namespace

// ---------------------------------------------------------------- what layout T plays

namespace {
// Layout T stretches from half to four times the song's length and shifts the
// pitch within an octave either way.
constexpr double kLayoutTSlowest = 25.0, kLayoutTFastest = 200.0;
constexpr double kLayoutTPitchRange = 12.0;
}  // namespace

double MainWindow::playableTempo(double percent) const
{
    if (lambdaCode != 206) return percent;
    return qBound(kLayoutTSlowest, percent, kLayoutTFastest);
}

double MainWindow::playablePitch(double semitones) const
{
    if (lambdaCode != 206) return semitones;
    return qBound(-kLayoutTPitchRange, semitones, kLayoutTPitchRange);
}

void MainWindow::tellLayoutLimit(double wantedTempo, double wantedPitch)
{
    QString text;
    if (playableTempo(wantedTempo) != wantedTempo)
        text = QStringLiteral("Layout T plays tempos from 25 to 200 %: %1 % is played instead of %2 %.")
                   .arg(playableTempo(wantedTempo))
                   .arg(wantedTempo);
    else if (playablePitch(wantedPitch) != wantedPitch)
        text = QStringLiteral("Layout T shifts the pitch by 12 semitones at most: %1 is played instead of %2.")
                   .arg(playablePitch(wantedPitch))
                   .arg(wantedPitch);
    if (!text.isEmpty()) changeStatusText(text, true, false);
}

void MainWindow::playAreaTempo(double percent)
{
    const double played = playableTempo(percent);
    engine->SetTempo(played);
    sendBackendSignalToQML("tempo", "value", played, false);
    tellLayoutLimit(percent, pitchSemitones);
}

void MainWindow::applyRestartOrReapply(qint64 bytePosition)
{
    if (!engine->IsActive()) {
        reapplyPending = true;
        return;
    }
    // Playing, the change goes on from what is heard when it is made, never
    // from where the display last showed it (a busy machine shows it late).
    loadAreaAt(engine->BytesToSeconds(bytePosition));
    engine->PlayChanges();
}

// Stores one practice value in the loop at the position (or the master values)
// as one undo step.
void MainWindow::recordPracticeValue(double seconds, int* pitch, int* tempo, int* vr)
{
    CUndoScope change(*history);
    chart->UpdateLoopValuesAtPosition(seconds, pitch, tempo, vr, nullptr);
    change.commit();
}

void MainWindow::tempoValueChanged(double percent, bool recordUndo, bool restart)
{
    changeTempo(percent, recordUndo, restart, false);
}

void MainWindow::bpmValueChanged(double bpm, bool recordUndo, bool restart)
{
    changeTempo(baseBpm != 0 ? bpm / baseBpm * 100.0 : bpm, recordUndo, restart, true);
}

// A tempo from the percent display, or from the BPM display (fromBpm): the
// other display follows.
void MainWindow::changeTempo(double percent, bool recordUndo, bool restart, bool fromBpm)
{
    // A tempo the layout cannot play: the one it plays, shown and told.
    const double wanted = percent;
    percent = playableTempo(wanted);
    if (percent != wanted) {
        sendBackendSignalToQML("tempo", "value", percent, false);
        sendBackendSignalToQML("bpm", "value", percent / 100.0 * baseBpm, false);
        tellLayoutLimit(wanted, pitchSemitones);
    }
    // Nothing to do only when the engine already plays this tempo (inside a
    // loop it may play the loop's own tempo while the master tempo is this).
    if (percent == tempoPercent && engine->GetTimeFactor() == TimeFactorFromTempo(percent)) return;
    const double seconds = sliderSeconds();
    const qint64 bytes = engine->SecondsToBytes(seconds);
    int loopIndex = -1;
    bool trainerBypass = true;
    chart->GetLoopValuesAtPosition(seconds, nullptr, nullptr, nullptr, nullptr, &loopIndex, nullptr, nullptr,
                                   nullptr, &trainerBypass);
    if (loopIndex >= 0 && !trainerBypass) {
        // The speed trainer owns the tempo inside its loop.
        playAreaTempo(chart->GetLoopTrainerTempo(loopIndex) / 100.0);
        return;
    }
    tempoPercent = percent;
    if (fromBpm) {
        // The engine takes 10 to 400 %; the display shows what is heard.
        sendBackendSignalToQML("tempo", "value", qBound(10.0, percent, 400.0), false);
    } else {
        LV_DEBUGV("Tempo", percent);
        sendBackendSignalToQML("bpm", "value", percent / 100.0 * baseBpm, false);
    }
    engine->SetTempo(percent);
    areaTempo = int(percent * 100);
    if (recordUndo) {
        int tempo = int(percent * 100);
        recordPracticeValue(seconds, nullptr, &tempo, nullptr);
    }
    if (restart) applyRestartOrReapply(bytes);
}

void MainWindow::pitchValueChanged(double semitones, bool recordUndo, bool restart)
{
    const double wanted = semitones;
    semitones = playablePitch(wanted);
    if (semitones != wanted) {
        sendBackendSignalToQML("pitch", "value", semitones, false);
        tellLayoutLimit(tempoPercent, wanted);
    }
    pitchSemitones = semitones;
    const int n = int(semitones);  // toward zero
    CurrentFormantValue = FormantFactorFromPitch(n, tuningCents);
    sendBackendSignalToQML("fp", "units", CurrentFormantValue, false);
    if (recordUndo) showChordsOnChart();
    updateChordDisplay(n);
    engine->SetPitch(pitchSemitones, tuningCents);
    const double seconds = sliderSeconds();
    const qint64 bytes = engine->SecondsToBytes(seconds);
    areaPitch = int(semitones * 100);
    if (recordUndo) {
        int pitch = int(semitones * 100);
        recordPracticeValue(seconds, &pitch, nullptr, nullptr);
    }
    if (restart) applyRestartOrReapply(bytes);
}

void MainWindow::tuningValueChanged(int hertz)
{
    LV_DEBUGV("Tunning", hertz);
    switch (hertz) {
    case 440: tuningCents = 0; break;
    case 442: tuningCents = 8; break;
    case 444: tuningCents = 16; break;
    case 432: tuningCents = -32; break;
    default: break;
    }
    engine->SetPitch(pitchSemitones, tuningCents);
    CurrentFormantValue = FormantFactorFromPitch(pitchSemitones, tuningCents);
    sendBackendSignalToQML("fp", "units", CurrentFormantValue, false);
    gsettings->setValue("Lorvane 5/tuning_value", hertz);
    applyRestartOrReapply(engine->GetPositionBytes());
}

void MainWindow::formantStateChanged(bool on, bool recordUndo)
{
    // The panel echoes values the program set: an unchanged state records no
    // second undo step and restarts nothing.
    if (recordUndo && on == formantOn && startupDone) return;
    CUndoScope change(*history, recordUndo);
    formantOn = on;
    engine->SetFormantOn(formantOn);
    applyRestartOrReapply(engine->GetPositionBytes());
    change.commit();
}

void MainWindow::toggleFormantControls(bool on)
{
    LV_DEBUGV("on", on);
    formantStateChanged(on, true);
}

void MainWindow::formantUnitsChanged()
{
    engine->SetFormantOn(formantOn);
    applyRestartOrReapply(engine->GetPositionBytes());
}

void MainWindow::algorithmsValueChanged(int lambda, int quality, bool recordUndo)
{
    CUndoScope change(*history, recordUndo);
    if (const char* letter = lambdaLetter(lambda)) sendBackendSignalToQML("algorithms", "lambda", letter, false);
    if (const char* name = qualityName(quality)) sendBackendSignalToQML("algorithms", "quality", name, false);
    setStretchProperties(quality, lambda);
    engine->recreateInstance = true;
    // What the new layout cannot play becomes what it plays.
    if (playablePitch(pitchSemitones) != pitchSemitones) pitchValueChanged(pitchSemitones, false, false);
    if (playableTempo(tempoPercent) != tempoPercent) tempoValueChanged(tempoPercent, false, false);
    applyRestartOrReapply(engine->GetPositionBytes());
    change.commit();
}

void MainWindow::setStretchProperties(int quality, int lambda)
{
    LV_DEBUG(QString("Quality: %1, Lambda: %2").arg(quality).arg(lambda));
    qualityCode = quality;
    lambdaCode = lambda;
    if (engine) engine->SetStretchParameters(quality, lambda);
}

void MainWindow::vocalReductionValueChanged(int level, bool recordUndo, bool)
{
    vocalReductionLevel = level;
    vocalReduction->ApplyVRValue(engine->GetPlaybackStream(), level);
    areaVocalReduction = level;
    if (recordUndo) {
        int vr = level;
        recordPracticeValue(sliderSeconds(), nullptr, nullptr, &vr);
    }
}

void MainWindow::volumeValueChanged(int value)
{
    if (value != volume) {
        volume = value;
        engine->SetVolume(float(value) / 100.0f);
    }
    sendBackendSignalToQML("volume", "value", volume, false);
}

void MainWindow::zoomValueChanged(double seconds)
{
    // A span past the song's end (or no number) is the whole song.
    if (std::isnan(seconds) || seconds > songLength) seconds = songLength;
    if (seconds == zoomSpan || (zoomSpan == -1 && seconds == songLength)) return;
    const double centre = chart->GetPlayPositionUnits();
    if (qint64(seconds) == qint64(songLength) || seconds == -1) {
        chart->SetZoom(-1, false, centre, true);
        zoomSpan = songLength;
    } else {
        const double span = seconds == 0 ? 0.1 : seconds;
        chart->SetZoom(span, false, centre, true);
        zoomSpan = span;
    }
    updateSliderRange();
}

void MainWindow::zoomPlus()
{
    double span = chart->GetZoomSeconds();
    if (span < 0) span = songLength;
    const double next = qMax(1.0, span * 0.5 + 0.5);
    zoomValueChanged(next);
    sendBackendSignalToQML("zoom", "value", next, false);
}

void MainWindow::zoomMinus()
{
    double next = chart->GetZoomSeconds() * 2;
    if (next > songLength || next < 0) next = songLength;
    zoomValueChanged(next);
    sendBackendSignalToQML("zoom", "value", next, false);
}

void MainWindow::metronomeValueChanged(int value)
{
    LV_DEBUGV("Value", value);
    metronome->setVolume(value);
}

void MainWindow::clickedInMetronomeLock(bool locked)
{
    metronomeFollowsPlayback = locked;
    metronome->setBpm(tempoPercent * baseBpm / 100.0);
    if (!locked) metronome->startBeats();
    else if (engine->IsPaused() || engine->IsStopped()) metronome->stopBeats();
    else startMetronome();  // playing: from now on the beats go with the song
}

void MainWindow::toggleTempoSwitch(bool percent)
{
    if (percent == tempoInPercent) return;
    LV_DEBUGV("tempoMode", percent);
    tempoInPercent = percent;
    sendBackendSignalToQML("tempo", "value", tempoPlayedAt(sliderSeconds()), false);
}

void MainWindow::toggleFloatSwitch(bool on)
{
    LV_DEBUGV("on", on);
    gsettings->setValue("Lorvane 5/waveformscroll", on ? 1 : 0);
    const int mode = on ? 0 : 1;
    if (chart->GetWaveDisplayMode() != mode) {
        chart->SetWaveDisplayMode(mode);
        chart->CenterOnPlayPosition(0, true);
    }
}

void MainWindow::toggleLoopSwitch(bool on)
{
    if (on == loopsOn) return;
    CUndoScope change(*history);
    loopsOn = on;
    chart->SetLoopsEnabled(on, true);
    change.commit();
    sliderPositionChanged(positionSlider->value(), true);
}
