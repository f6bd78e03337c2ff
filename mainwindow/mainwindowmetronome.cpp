// The metronome with the song: while it follows playback its clicks go with
// the song's own output stream (heard with the frames they are laid for), and
// each seam of playback moves them: a loop repeat, a pause before it or a jump
// starts the beats again with the sound after it, another tempo carries on
// the beat in progress at the new tempo.
#include "mainwindow.h"

#include "metronome.h"
#include "stretchplayer.h"

namespace {
// A metronome that joins a song already playing starts this far ahead of what
// is heard, so its first click is queued before the device gets there.
constexpr double kJoinAheadSeconds = 0.05;
}  // namespace

std::int64_t MainWindow::joinAheadFrames() const
{
    return std::int64_t(kJoinAheadSeconds * engine->streamState->channelInfo.freq);
}

double MainWindow::metronomeBpmFor(double timeFactor) const
{
    // Exactly the tempo heard: a beat per minute rounded off would move the
    // clicks off the song's beats by a little more with every beat.
    if (!(timeFactor > 0.0)) return tempoPercent * baseBpm / 100.0;
    return baseBpm / timeFactor;
}

void MainWindow::playbackSeamQueued(const PlaybackSeam& seam)
{
    if (!metronomeFollowsPlayback || !engine->IsOpen()) return;
    const lvaudio::Handle song = engine->GetPlaybackStream();
    const double bpm = metronomeBpmFor(seam.timeFactor);
    if (seam.fromRest) {
        // The song's stream starts anew: the beats start with its first sound.
        if (metronomeStartsWithPlay || metronome->beatsRunning()) metronome->followSong(song, 0, bpm);
        return;
    }
    if (!metronome->followsSong(song)) return;
    if (seam.jump) metronome->restartAt(bpm, seam.endsAt, seam.soundAt);
    else if (bpm != metronome->beatBpm()) metronome->changeTempoAt(bpm, seam.soundAt);
}

void MainWindow::startMetronome()
{
    if (!metronomeFollowsPlayback) {
        metronome->startBeats();
        return;
    }
    const lvaudio::Handle song = engine->GetPlaybackStream();
    if (!song || metronome->followsSong(song)) return;
    // Joins the song where it is heard next.
    const std::int64_t ahead = engine->IsPlaying() ? joinAheadFrames() : 0;
    metronome->followSong(song, engine->PushFramesHeard() + ahead, metronomeBpmFor(engine->GetAppliedTimeFactor()));
}

void MainWindow::stopLockedMetronome()
{
    if (metronomeFollowsPlayback && !metronome->followsSong(engine->GetPlaybackStream())) metronome->stopBeats();
}

void MainWindow::resumeMetronome()
{
    if (!metronomeFollowsPlayback) metronome->startBeats();
    else if (engine->IsActive()) startMetronome();
}

void MainWindow::followMetronome()
{
    if (!metronomeFollowsPlayback || !metronome->followsSong(engine->GetPlaybackStream())) return;
    // The song's BPM changed: the beats take it from a moment just ahead of
    // what is heard.
    const double bpm = metronomeBpmFor(engine->GetAppliedTimeFactor());
    if (bpm == metronome->beatBpm()) return;
    metronome->changeTempoAt(bpm, engine->PushFramesHeard() + joinAheadFrames());
}
