// The metronome with the song: while it follows playback its clicks go with
// the song's own output stream (heard with the frames they are laid for), and
// each seam of playback moves them: a loop repeat, a pause before it or a jump
// starts the beats again with the sound after it, another tempo keeps them on
// the song's beats as heard from the seam on. The seams of the stream are
// kept while they lie ahead, so beats that join a song already playing go
// with every one of them too.
#include "mainwindow.h"

#include "metronome.h"
#include "stretchplayer.h"

#include <algorithm>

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

SongPlace MainWindow::metronomePlaceAt(const PlaybackSeam& seam, std::int64_t pushFrame) const
{
    SongPlace place;
    place.at = std::max(pushFrame, seam.soundAt);
    place.timeFactor = seam.timeFactor > 0.0 ? seam.timeFactor : 1.0;
    place.songFrame = seam.songFrame + double(place.at - seam.soundAt) / place.timeFactor;
    place.bpm = metronomeBpmFor(seam.timeFactor);
    return place;
}

void MainWindow::keepSeam(const PlaybackSeam& seam)
{
    if (seam.fromRest) streamSeams.clear();
    // A seam replaces what was queued from its end on (as in the engine).
    streamSeams.erase(std::remove_if(streamSeams.begin(), streamSeams.end(),
                                     [&seam](const PlaybackSeam& s) { return s.endsAt >= seam.endsAt; }),
                      streamSeams.end());
    streamSeams.push_back(seam);
    // Those whose successor is already heard are no longer needed.
    const std::int64_t heard = engine->PushFramesHeard();
    while (streamSeams.size() > 1 && streamSeams[1].endsAt <= heard) streamSeams.erase(streamSeams.begin());
}

void MainWindow::moveMetronomeWith(const PlaybackSeam& seam)
{
    const SongPlace place = metronomePlaceAt(seam, seam.soundAt);
    if (seam.jump) metronome->restartAt(seam.endsAt, place);
    else metronome->changeTempoAt(place);
}

void MainWindow::playbackSeamQueued(const PlaybackSeam& seam)
{
    if (!engine->IsOpen()) return;
    keepSeam(seam);
    if (!metronomeFollowsPlayback) return;
    const lvaudio::Handle song = engine->GetPlaybackStream();
    if (seam.fromRest) {
        // The song's stream starts anew: the beats start with its first sound.
        if (metronomeStartsWithPlay || metronome->beatsRunning())
            metronome->followSong(song, metronomePlaceAt(seam, 0));
        return;
    }
    if (metronome->followsSong(song)) moveMetronomeWith(seam);
}

void MainWindow::metronomeJoinsAt(std::int64_t pushFrame, bool start)
{
    const lvaudio::Handle song = engine->GetPlaybackStream();
    // The seam in force there, and those queued after it.
    auto after = std::find_if(streamSeams.begin(), streamSeams.end(),
                              [pushFrame](const PlaybackSeam& s) { return s.endsAt > pushFrame; });
    SongPlace place;
    if (after == streamSeams.begin()) {
        // Nothing known of the stream there (it has not started).
        place.at = pushFrame;
        place.songFrame = double(engine->GetPositionBytes() / (4 * engine->streamState->channelInfo.chans));
        place.timeFactor = engine->GetAppliedTimeFactor();
        place.bpm = metronomeBpmFor(place.timeFactor);
    } else {
        place = metronomePlaceAt(*(after - 1), pushFrame);
    }
    if (start) metronome->followSong(song, place);
    else metronome->changeTempoAt(place);
    for (; after != streamSeams.end() && metronome->followsSong(song); ++after) moveMetronomeWith(*after);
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
    metronomeJoinsAt(engine->PushFramesHeard() + ahead, true);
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
    metronomeJoinsAt(engine->PushFramesHeard() + joinAheadFrames(), false);
}
