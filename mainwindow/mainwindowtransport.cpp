// Transport: play, pause, stop, seeking, scrubbing and the restart that makes
// a changed parameter audible.
#include "mainwindow.h"

#include "logging.h"
#include "metronome.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "vocalreductioncontroller.h"
#include "wavectrl.h"
#include "wavestandardaxis.h"

// The slider position in seconds, from sliderBytes through the engine's byte-to-time conversion.
double MainWindow::sliderSeconds() const
{
    return engine->BytesToSeconds(sliderBytes());
}

// The slider counts hundreds of bytes, so a value of 441 gives 44100 bytes. The reverse
// conversions divide by 100 in integers, so a slider position drops any bytes below a multiple of
// 100.
qint64 MainWindow::sliderBytes() const
{
    return qint64(positionSlider->value() * 100.0);
}

double MainWindow::heardSeconds() const
{
    // What is heard is the engine's own position while it is active, and otherwise the slider's.
    return engine->IsActive() ? engine->GetPositionSeconds() : sliderSeconds();
}

void MainWindow::resetLoopTracking()
{
    // -99999 stands as a sentinel value, so the next comparison against these fields counts as a
    // change. The sentinel in the first EQ value makes the next preset differ from areaEq, so
    // loadAreaAt applies it.
    areaPitch = areaTempo = areaVocalReduction = areaIndex = -99999;
    areaEq.values[0] = -99999.0;
    areaTrainerBypass = true;
}

void MainWindow::loadAreaAt(double seconds)
{
    // These are starting values, passed by address to the chart lookup, which may overwrite them.
    int pitch = 0, tempo = 10000, vr = 0, index = -1;
    bool stBypass = true;
    LV_PRESET_DATA preset;
    chart->GetLoopValuesAtPosition(seconds, &pitch, &tempo, &vr, &preset, &index, nullptr, nullptr, nullptr,
                                   &stBypass);
    // The equaliser acts on what the device takes next: the area's preset
    // comes along now unless it is the one in effect.
    if (preset != areaEq) applyEqPreset(preset);
    areaEq = preset;
    areaIndex = index;
    areaPitch = pitch;
    // Inside a loop whose trainer is not bypassed, the tempo comes from the loop trainer instead
    // of the value the lookup returned.
    areaTempo = (index >= 0 && !stBypass) ? chart->GetLoopTrainerTempo(index) : tempo;
    areaVocalReduction = vr;
    areaTrainerBypass = stBypass;
}

void MainWindow::restartPlayback(qint64 bytePosition, bool withMetronome)
{
    // Playing, the change is queued after a short stretch of what plays;
    // otherwise a new production starts. The metronome moves with the seam
    // the engine reports meanwhile.
    metronomeStartsWithPlay = withMetronome;
    // Both flags are raised only around this one Play call and dropped right after it, so anything
    // reading them during Play sees them set. The area values are loaded first, so Play already
    // finds them.
    engine->restartInProgress = true;
    loadAreaAt(engine->BytesToSeconds(bytePosition));
    engine->Play(bytePosition);
    engine->restartInProgress = false;
    metronomeStartsWithPlay = false;
}

void MainWindow::playSong()
{
    // This is cleared so that playbackEnded may repeat the song after an earlier stop.
    stopRequested = false;
    // A slider move made while the engine was not active left reapplyPending set, and play then
    // restarts from the slider instead of from where the engine stood.
    if (reapplyPending) {
        reapplyPending = false;
        restartPlayback(sliderBytes(), true);
    } else if (engine->IsStopped()) {
        // From a stop, playback starts at zero with the area values of second zero.
        loadAreaAt(0.0);
        metronomeStartsWithPlay = true;
        engine->Play(0);
        metronomeStartsWithPlay = false;
    } else if (engine->IsPaused()) {
        // The beats join before the song goes on, so they start together.
        startMetronome();
        engine->Resume();
    }
    // This runs after every branch, including when the engine is already playing.
    startMetronome();
}

void MainWindow::pauseSong()
{
    if (reapplyPending) {
        // The pending parameters apply from the slider's position; pausing
        // then keeps the engine where the user put it instead of starting it.
        reapplyPending = false;
        restartPlayback(sliderBytes());
        engine->Pause();
    } else if (!engine->IsStopped()) {
        engine->Pause();
    }
    stopLockedMetronome();
}

void MainWindow::togglePlaySwitch(bool play)
{
    if (play) playSong();
    else pauseSong();
}

void MainWindow::clickedInStopButton()
{
    stopRequested = true;
    sendBackendSignalToQML("params", "play", 1, false);
    int loopIndex = -1;
    chart->GetLoopValuesAtPosition(engine->GetPositionSeconds(), nullptr, nullptr, nullptr, nullptr, &loopIndex,
                                   nullptr, nullptr, nullptr, nullptr);
    // A stop inside a loop during playback returns to the loop's start instead of the song's
    // start. It pauses first, then moves to one millisecond after the loop start.
    if (engine->IsActive() && loopIndex >= 0) {
        engine->Pause();
        changePlayPosition(chart->GetLoopStart(loopIndex) + 0.001, 0);
    } else {
        // Otherwise a full stop moves the display and the area values to second zero.
        stopSong(true, 0.0);
    }
    if (metronomeFollowsPlayback) metronome->stopBeats();
}

void MainWindow::stopSong(bool moveTo, double seconds)
{
    engine->Stop();
    // Loop tracking is reset after the stop, so the next area loaded is applied in full.
    resetLoopTracking();
    if (moveTo) {
        refreshPositionDisplay(true, engine->SecondsToBytes(seconds));
        updateAreaValuesAtPosition(seconds);
    }
    sendBackendSignalToQML("params", "play", 1, false);
}

void MainWindow::stopSongFromRecord()
{
    LV_DEBUG("Playback stopped by the recorder");
    sendBackendSignalToQML("params", "play", 1, false);
    stopSong(true, 0.0);
}

void MainWindow::pauseIfPlaying()
{
    if (engine->IsOpen() && engine->IsActive()) {
        engine->Pause();
        sendBackendSignalToQML("params", "play", 1, false);
        stopLockedMetronome();
    }
}

void MainWindow::toggleResetSwitch(bool on) { repeatAtEnd = on; }

void MainWindow::playbackEnded(int playState)
{
    // Only state 0 is handled, and any other state returns at once.
    if (playState != 0) return;
    resetLoopTracking();
    chart->ResetAllLoopPasses();
    changeStatusText("Idle", false, false);
    // The song repeats only when it ended by itself. The stop button sets stopRequested, and only
    // playSong clears it again.
    if (repeatAtEnd && !stopRequested) {
        playSong();
    } else {
        stopLockedMetronome();
        sendBackendSignalToQML("params", "play", 1, false);
        refreshPositionDisplay(true, 0);
    }
}

void MainWindow::changePlayPosition(double seconds, int cursorMode, int)
{
    const qint64 bytes = engine->SecondsToBytes(seconds);
    // The chart cursor is set a tenth of a millisecond before the target.
    chart->SetPlayPosition(seconds - 0.0001, cursorMode);
    positionSlider->setValue(double(bytes / 100), false);
    // This calls the change handler directly with sliderChangeFromSlider unset, so the area values
    // at the target are always applied.
    sliderPositionChanged(positionSlider->value(), true);
}

void MainWindow::on_sliderPosition_valueChanged(double value)
{
    // The user dragged the slider: only a change of area resends the area's values.
    sliderChangeFromSlider = true;
    sliderPositionChanged(value, true);
    sliderChangeFromSlider = false;
}

void MainWindow::sliderPositionChanged(double, bool updateDisplays)
{
    sliderChangeInProgress = true;
    // The position is read from the slider again instead of from the argument, so it is rounded to
    // the slider's 100-byte steps.
    const double position = engine->BytesToSeconds(qint64(positionSlider->value() * 100.0));
    if (updateDisplays && !closing) {
        // lastShownPosition and lastShownLength keep QML and the chart from receiving values that
        // did not change.
        if (position != lastShownPosition) {
            lastShownPosition = position;
            sendTime1ToQML(position);
            chart->SetPlayPosition(position, 0);
        }
        const double length = engine->GetLengthSeconds();
        if (length != lastShownLength) {
            lastShownLength = length;
            sendTime2ToQML(length);
        }
    }
    const int index = chart->GetLoopIndexAt(position, false);
    // A drag that stays in the same area applies nothing, while any other caller always applies
    // the values.
    if (index != areaIndex || !sliderChangeFromSlider) {
        areaIndex = index;
        applyAreaValuesAt(position);  // the restart below makes them heard
    }
    // With the engine active or a restart pending, the new position and values are heard at once.
    // Otherwise reapplyPending makes the next playSong or pauseSong restart from the slider.
    if (engine->IsActive() || engine->HasPendingRestart()) restartPlayback(sliderBytes());
    else reapplyPending = true;
    sliderChangeInProgress = false;
    updateSliderRange();
}

void MainWindow::refreshPositionDisplay(bool updateSlider, qint64 bytePosition)
{
    if (closing) return;
    if (updateSlider) {
        positionSlider->setValue(double(bytePosition / 100), false);
        updateSliderRange();
    }
    const double position = engine->BytesToSeconds(bytePosition);
    if (position != lastShownPosition) {
        lastShownPosition = position;
        sendTime1ToQML(position);
        chart->SetPlayPosition(position, 0);
    }
    const double length = engine->GetLengthSeconds();
    if (length != lastShownLength) {
        lastShownLength = length;
        sendTime2ToQML(length);
    }
}

void MainWindow::updateSliderRange()
{
    // Without a chart, an axis or a positive peak rate there is no view to map, and the rate check
    // keeps the divisions below from dividing by zero.
    if (!chart || !timeAxis || PeaksPerSecond <= 0) return;
    // Whole units of a view inside any song's reach (the axis holds doubles).
    const auto units = [](double v) { return qint64(qBound(0.0, v, 1e15)); };
    const qint64 minUnits = units(timeAxis->GetMin());
    const qint64 maxUnits = units(timeAxis->GetMax());
    // View units become seconds by the peak rate, then bytes, then slider units of 100 bytes.
    const double startBytes = double(engine->SecondsToBytes(double(minUnits / PeaksPerSecond)) / 100);
    const double endBytes = double(engine->SecondsToBytes(double(maxUnits / PeaksPerSecond)) / 100);
    positionSlider->SetVisibleWindow(startBytes, endBytes);
}

void MainWindow::seekBackward(double n)
{
    if (n < 0) return;
    double target = sliderSeconds() - n;
    // Going before the start wraps to n before the end: at 3 s with n = 5 the target is songLength
    // - 5.
    if (target < 0) target = songLength - n;
    changePlayPosition(target);
}

void MainWindow::seekForward(double n)
{
    if (n < 0) return;
    double target = sliderSeconds() + n;
    // Reaching or passing the end wraps to the start.
    if (target >= songLength) target = 0.0;
    changePlayPosition(target);
}

void MainWindow::startScrub(void (MainWindow::*tick)())
{
    // Dropping the previous tick's connection leaves exactly one scrub direction connected.
    scrubTimer.disconnect(this);
    scrubTimer.setInterval(100);
    scrubTimer.setSingleShot(false);
    connect(&scrubTimer, &QTimer::timeout, this, tick);
    // scrubTicked tells the release whether any tick ran, so a press shorter than the 100 ms
    // interval still moves one step.
    scrubTicked = false;
    scrubTimer.start();
}

void MainWindow::pressedFastForward() { startScrub(&MainWindow::on_timer_scrubForward); }

void MainWindow::pressedFastRewind() { startScrub(&MainWindow::on_timer_scrubBack); }

void MainWindow::releasedFastForward()
{
    scrubTimer.stop();
    if (!scrubTicked) on_timer_scrubForward();
}

void MainWindow::releasedFastRewind()
{
    scrubTimer.stop();
    if (!scrubTicked) on_timer_scrubBack();
}

void MainWindow::on_timer_scrubForward()
{
    scrubTicked = true;
    // Each 100 ms tick moves 0.1 s, and at the end it wraps to the start like seekForward.
    double target = sliderSeconds() + 0.1;
    if (target >= songLength) target = 0.0;
    changePlayPosition(target);
}

void MainWindow::on_timer_scrubBack()
{
    scrubTicked = true;
    double target = sliderSeconds() - 0.1;
    // Before the start, the target wraps to 0.1 s before the end.
    if (target < 0) target = songLength - 0.1;
    changePlayPosition(target);
}
