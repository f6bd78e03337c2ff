/*
 * Trims, fades and pads the producer's audio around seams, and restarts production at a new song
 * frame. ReplaceQueued and ContinueAfterCut follow the same order: end the running production, cut
 * the push stream's queue to learn the stream frame where new audio will go, reconfigure the
 * instance under instanceMutex, then call StartProduction. StartProduction seeks the decoder,
 * resets the shared stream state, records the new segments and tells the playback owner about the
 * seam, either before or after starting the producer thread. The remaining queries read
 * waitingAtCut, productionCut, the push stream's position and the segments.
 */
#include "stretchplayerseams.h"

#include "stretchplayer.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

// Converts kSeamFadeMs to frames with integer division, never below 1; at 44100 Hz, 44100 * 4 /
// 1000 gives 176, and a rate of 0 still gives 1.
int SeamFadeFrames(int rate) { return std::max(1, rate * kSeamFadeMs / 1000); }

void FadeIn(float** buffers, int channels, int frames, quint64 firstFrame, int fadeFrames)
{
    // Stops at the end of the block or once the production frame reaches fadeFrames, so a block
    // that starts past the fade is left untouched; a negative fadeFrames fades nothing.
    for (int i = 0; i < frames && firstFrame + quint64(i) < quint64(std::max(fadeFrames, 0)); ++i) {
        // The gain for production frame k is (k + 1) / (fadeFrames + 1), so it never reaches 0 or
        // 1; with fadeFrames 176, frame 0 gets 1/177 and frame 175 gets 176/177.
        const float gain = float(firstFrame + quint64(i) + 1) / float(fadeFrames + 1);
        for (int c = 0; c < channels; ++c) buffers[c][i] *= gain;
    }
}

int DropLeading(float** buffers, int channels, int frames, quint64* toDrop)
{
    // The drop is capped at the frames in this block, and negative frames count as 0; with *toDrop
    // 5000 and frames 2048, all 2048 frames go, 0 is returned and 2952 stay owed.
    const int drop = int(std::min<quint64>(*toDrop, quint64(std::max(frames, 0))));
    if (drop == 0) return frames;
    // Shifts each channel left in place; the destination lies before the source, so std::copy
    // handles the overlap.
    for (int c = 0; c < channels; ++c) std::copy(buffers[c] + drop, buffers[c] + frames, buffers[c]);
    *toDrop -= quint64(drop);
    return frames - drop;
}

void PushSilence(lvaudio::Handle stream, qint16* buffer, int channels, int frames, const std::atomic<bool>* stop)
{
    // Zeroes the buffer once, so it must hold channels * kStretchChunkFrames samples; each push
    // below reuses it.
    std::fill(buffer, buffer + std::size_t(channels) * kStretchChunkFrames, qint16(0));
    // Pushes in chunks of at most kStretchChunkFrames, and gives up on stop or on a short write,
    // leaving the rest of the silence unqueued.
    for (int left = frames; left > 0 && !*stop;) {
        const int n = std::min(left, kStretchChunkFrames);
        if (lvaudio::PushWrite(stream, buffer, n, stop) < n) break;
        left -= n;
    }
}

void CStretchPlayer::StartProduction(qint64 frame, std::int64_t pushStart, int silenceFrames, int fadeIn,
                                     int firstRequest, bool preRoll)
{
    StretchPlayerStreamState* s = streamState;
    // A frame is four bytes per channel, so stereo gives 8 bytes per frame.
    const qint64 frameBytes = qint64(s->channelInfo.chans) * 4;
    // The cut defaults to the song's end; a loop end from the provider, if not negative, is
    // clamped to [frame, totalFrames], so the cut never lies before the start.
    quint64 cut = totalFrames;
    if (loopEndProvider) {
        const qint64 end = loopEndProvider(frame * frameBytes);
        if (end >= 0) cut = quint64(std::clamp<qint64>(end / frameBytes, frame, qint64(totalFrames)));
    }
    // The pre-roll never reaches before frame 0; at 44100 Hz it is 4410 frames, but only 1000 when
    // starting at frame 1000.
    const qint64 lead = preRoll ? std::min<qint64>(frame, qint64(s->channelInfo.freq) * kSeamPreRollMs / 1000) : 0;
    lvaudio::Seek(s->decodeStream, frame - lead);
    s->readFrame = quint64(frame - lead);
    s->readLimit = cut;
    s->framesProduced = 0;
    // Counted from frame, not from frame - lead, because the lead-in is not pushed.
    s->framesToPush = totalFrames - quint64(frame);
    productionStart = quint64(frame - lead);
    // The lead-in measured in output frames after stretching; 4410 input frames at a factor of
    // 1.25 give 5512.5, which llround makes 5513.
    leadInFrames = quint64(std::llround(double(lead) * appliedTimeFactor));
    productionCut = cut;
    leadSilenceFrames = silenceFrames;
    fadeInFrames = fadeIn;
    firstRequestFrames = firstRequest;
    waitingAtCut = false;
    PlaybackSeam seam;
    seam.endsAt = pushStart;
    seam.soundAt = pushStart + silenceFrames;
    seam.songFrame = double(frame);
    seam.timeFactor = appliedTimeFactor;
    seam.fromRest = segments.IsEmpty();
    // Where what is heard before it would have gone on, against where the sound starts.
    const double goesOn = seam.fromRest ? 0.0 : segments.InputFrameAt(pushStart - 1) + 1.0;
    // A jump is reported from rest, after inserted silence, or when the new frame is more than a
    // hundredth of a second of frames (441 at 44100 Hz) away from where the sound before the seam
    // would have gone on.
    seam.jump = seam.fromRest || silenceFrames > 0 || std::fabs(goesOn - double(frame)) > s->channelInfo.freq / 100.0;
    // The silent stretch is a segment with factor 0, so every stream frame in it maps to the same
    // song frame.
    if (silenceFrames > 0) segments.Add({pushStart, frame, frame, 0.0});
    segments.Add({pushStart + silenceFrames, frame, qint64(cut), appliedTimeFactor});
    // Nothing of the production reaches the listener before the owner knows
    // its seam: after a seam the stream waits for the producer, and a Play
    // from rest starts the stream only after this returns.
    if (!seam.fromRest && playbackOwner) playbackOwner->playbackSeamQueued(seam);
    producerThread->start(QThread::InheritPriority);
    // From rest, the owner hears of the seam only after the thread has started.
    if (seam.fromRest && playbackOwner) playbackOwner->playbackSeamQueued(seam);
}

bool CStretchPlayer::IsNearListener(qint64 position) const
{
    // False with no segments; otherwise true within kReplaceJumpSeconds either side of the
    // listener's position.
    return !segments.IsEmpty() && std::abs(BytesToSeconds(position - GetPositionBytes())) <= kReplaceJumpSeconds;
}

void CStretchPlayer::ReplaceQueued(qint64 position)
{
    StretchPlayerStreamState* s = streamState;
    const int rate = s->channelInfo.freq;
    const qint64 frameBytes = qint64(s->channelInfo.chans) * 4;
    // Production ends before the queue is cut and before ConfigureInstance runs.
    EndProduction();
    // Keeps kReplaceKeepMs of queued audio (2205 frames at 44100 Hz) and crossfades over
    // SeamFadeFrames; returns the stream frame where the new production starts.
    const std::int64_t seam = lvaudio::PushCut(s->pushStream, std::int64_t(rate) * kReplaceKeepMs / 1000,
                                               SeamFadeFrames(rate));
    // Near the song's end the queue may have run out meanwhile (its end was
    // marked), which stops the stream: it plays on with what comes now.
    if (lvaudio::GetState(s->pushStream) == lvaudio::Stopped) lvaudio::Play(s->pushStream, false);
    // A negative position means: go on from the song frame that the seam's stream frame maps to.
    const qint64 from = position >= 0 ? position / frameBytes : qint64(segments.InputFrameAt(seam));
    const qint64 frame = std::clamp<qint64>(from, 0, qint64(totalFrames));
    {
        QMutexLocker lock(&instanceMutex);
        ConfigureInstance();
    }
    startPosition = frame * frameBytes;
    // No silence and no fade-in; a small first request and a pre-roll.
    StartProduction(frame, seam, 0, 0, kSeamFirstRequest, true);
}

bool CStretchPlayer::ContinueAfterCut(qint64 position, int silenceMs)
{
    // The pending restart is cleared even when this returns false.
    restartPosition = NoPendingRestart;
    // Only acts while the engine is open, production waits at its cut, and no Play is in progress.
    if (!IsOpen() || !waitingAtCut || playInProgress) return false;
    StretchPlayerStreamState* s = streamState;
    const int rate = s->channelInfo.freq;
    const qint64 frameBytes = qint64(s->channelInfo.chans) * 4;
    EndProduction();
    // Keeps everything queued; gives the frame after the last one queued.
    const std::int64_t seam = lvaudio::PushCut(s->pushStream, INT64_MAX, 0);
    {
        QMutexLocker lock(&instanceMutex);
        ConfigureInstance();
    }
    const qint64 frame = std::clamp<qint64>(position / frameBytes, 0, qint64(totalFrames));
    startPosition = frame * frameBytes;
    // Silence is converted to frames, with a negative value treated as 0; 200 ms at 44100 Hz gives
    // 8820 frames, followed by a fade-in.
    StartProduction(frame, seam, int(std::int64_t(rate) * std::max(silenceMs, 0) / 1000), SeamFadeFrames(rate),
                    kSeamFirstRequest, true);
    return true;
}

qint64 CStretchPlayer::PendingCutBytes() const
{
    if (!IsOpen() || !waitingAtCut) return -1;
    // The cut as a byte position; -1 means no cut is pending.
    return qint64(productionCut) * streamState->channelInfo.chans * 4;
}

double CStretchPlayer::SecondsUntilCut() const
{
    if (!IsOpen()) return 0.0;
    // A negative queue counts as 0; 22050 queued frames at 44100 Hz give 0.5 seconds.
    return double(std::max<std::int64_t>(0, lvaudio::QueuedFrames(streamState->pushStream))) /
           streamState->channelInfo.freq;
}

bool CStretchPlayer::IsSeamAhead() const
{
    // True while the stream has not yet reached the start of the last segment added.
    return IsOpen() && lvaudio::Position(streamState->pushStream) < segments.LastStart();
}

std::int64_t CStretchPlayer::PushFramesHeard() const
{
    // The stream position, never below 0, and 0 while closed.
    return IsOpen() ? std::max<std::int64_t>(lvaudio::Position(streamState->pushStream), 0) : 0;
}
