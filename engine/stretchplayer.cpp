#include "stretchplayer.h"

#include "generalfuncs.h"
#include "logging.h"
#include "peaklimiter.h"
#include "stretch.h"
#include "stretchplayerseams.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>

bool EngineBusy = false;
double CurrentFormantValue = 1.0;

namespace {

// Seconds of produced audio the push stream holds ahead of the listener.
constexpr double kPushQueueSeconds = 2.0;

// A decoded sample as the engine takes it: a sample that is not a number is
// silence, and infinities and magnitudes no sound has are full scale.
inline float FiniteSample(float v)
{
    constexpr float kBeyondAnySound = 16.0f;
    if (std::fabs(v) <= kBeyondAnySound) return v;
    return std::isnan(v) ? 0.0f : std::copysign(1.0f, v);
}

// Reads up to `frames` frames of an interleaved float decode stream into
// planar channel buffers, through `buffer` (bufferFrames frames) in pieces.
// Returns the bytes read (frames x channels x 4), 0 at the end of the stream.
int ReadPlanar(lvaudio::Handle stream, int channels, float* buffer, int bufferFrames, float** out, int frames)
{
    if (!out || !buffer || channels < 1 || channels > 2 || bufferFrames < 1) return 0;
    int done = 0;
    while (done < frames) {
        const int want = std::min(frames - done, bufferFrames);
        const std::int64_t got = lvaudio::Read(stream, buffer, want);
        if (got <= 0) break;
        for (std::int64_t i = 0; i < got; ++i) {
            out[0][done + i] = FiniteSample(buffer[i * channels]);
            if (channels == 2) out[1][done + i] = FiniteSample(buffer[i * channels + 1]);
        }
        done += int(got);
        if (got < want) break;
    }
    return done * channels * 4;
}

}  // namespace

int BASSReadDataForPlayback(float** channels, int frames, void* user)
{
    auto* state = static_cast<StretchPlayerStreamState*>(user);
    if (!channels || !state || state->readFrame >= state->readLimit) return 0;
    frames = int(std::min<quint64>(quint64(std::max(frames, 0)), state->readLimit - state->readFrame));
    const int bytes = ReadPlanar(state->decodeStream, state->channelInfo.chans, state->inputBuffer,
                                 kStretchChunkFrames, channels, frames);
    state->readFrame += quint64(bytes / (4 * state->channelInfo.chans));
    return bytes;
}

int BASSReadDataForExport(float** channels, int frames, void* user)
{
    auto* context = static_cast<ExportReadContext*>(user);
    if (!channels || !context || !context->channelInfo) return 0;
    const int bytes = ReadPlanar(context->decodeStream, context->channelInfo->chans, context->buffer,
                                 context->bufferFrames, channels, frames);
    if (bytes == 0) LV_DEBUG("BASS is done reading data.");
    return bytes;
}

// ---- CStretchPlayerThread --------------------------------------------------

void CStretchPlayerThread::run()
{
    CStretchPlayer* e = engine;
    StretchPlayerStreamState* s = e->streamState;
    const int channels = s->channelInfo.chans;
    const quint64 target =
        e->IsOpen() ? quint64(std::llround(double(e->productionCut - e->productionStart) * e->appliedTimeFactor)) : 0;
    e->lastProgressPercent = -1;
    e->progressPercent = 0;
    quint64 produced = 0;
    quint64 leadIn = std::min(e->leadInFrames, target);  // made, then dropped
    // Up to the first block heard, requests are no larger than needed.
    auto nextRequest = [&] {
        const quint64 wanted = s->framesProduced == 0 ? leadIn + quint64(e->firstRequestFrames) : kStretchChunkFrames;
        return int(std::min({wanted, quint64(kStretchChunkFrames), target - produced}));
    };
    int request = nextRequest();
    // Peaks the stretch puts above full scale are limited, never clipped.
    LimitedPcm16 limited(channels, s->channelInfo.freq, kStretchChunkFrames);
    PushSilence(s->pushStream, s->pcmBuffer, channels, e->leadSilenceFrames, &e->stopRequested);

    while (!e->stopRequested && produced < target && request > 0) {
        int n;
        {
            QMutexLocker lock(&e->instanceMutex);
            n = StretchProcess(s->outputBuffers, request, s->stretchInstance);
        }
        if (e->stopRequested || n <= 0) break;
        n = std::min(n, request);
        produced += quint64(n);
        n = DropLeading(s->outputBuffers, channels, n, &leadIn);
        if (n == 0) {
            request = nextRequest();
            continue;
        }
        s->framesProduced += quint64(n);
        request = nextRequest();
        FadeIn(s->outputBuffers, channels, n, s->framesProduced - quint64(n), e->fadeInFrames);
        qint16* pcm = s->pcmBuffer;
        const int ready = limited.Convert(s->outputBuffers, n, pcm);
        if (e->stopRequested) break;
        // Waits while the push stream's queue is full, so the producer stays a
        // bounded distance ahead of the listener; a stop request ends the wait.
        if (lvaudio::PushWrite(s->pushStream, pcm, ready, &e->stopRequested) < 0)
            LV_DEBUGV("BASS_StreamPutData Error Code", lvaudio::LastError());
        // The production stays a few seconds ahead of the listener, so its
        // progress is nothing anyone waits for: only the end is reported.
        e->progressPercent = s->framesToPush == 0 ? 0 : int(double(s->framesProduced) * 100.0 / double(s->framesToPush));
        QThread::usleep(100);
    }
    const int held = limited.Flush(s->pcmBuffer);
    if (!e->stopRequested && held > 0) lvaudio::PushWrite(s->pushStream, s->pcmBuffer, held, &e->stopRequested);
    if (!e->stopRequested && e->productionCut < e->totalFrames) {
        // Stopped at a loop end: nothing past it is queued, and it does not click.
        lvaudio::PushFadeOut(s->pushStream, SeamFadeFrames(s->channelInfo.freq));
        e->waitingAtCut = true;
        return;
    }
    e->ReportProgress(100);
    lvaudio::PushEnd(s->pushStream);
}

// ---- CStretchPlayer --------------------------------------------------------

CStretchPlayer::CStretchPlayer(QObject* owner)
    : QObject(nullptr),
      streamState(new StretchPlayerStreamState),
      producerThread(new CStretchPlayerThread(this)),
      pollTimer(new QTimer),
      ownerWindow(owner)
{
    connect(pollTimer, &QTimer::timeout, this, &CStretchPlayer::on_timer_timeout);
    playbackOwner = dynamic_cast<CPlaybackOwner*>(owner);
}

CStretchPlayer::~CStretchPlayer()
{
    EndProduction();
    closing = true;  // the owner's stop report cannot start a new production
    Close();
    EndProduction();
    FreeSong();
    delete producerThread;
    delete pollTimer;
    delete streamState;
}

void CStretchPlayer::EndProduction()
{
    if (producerThread->isRunning()) stopRequested = true;
    // Also a production that ended by itself is joined, so that nothing of the
    // thread's own ending still runs when the caller touches the song.
    producerThread->wait();
    stopRequested = false;
}

void CStretchPlayer::FreeSong()
{
    StretchPlayerStreamState* s = streamState;
    if (s->decodeStream) lvaudio::Free(s->decodeStream);
    if (s->pushStream) lvaudio::Free(s->pushStream);
    delete[] s->pcmBuffer;
    {
        QMutexLocker lock(&instanceMutex);
        if (s->stretchInstance) StretchRelease(s->stretchInstance);
    }
    if (s->outputBuffers) FreeChannelBuffers(s->outputBuffers, s->channelInfo.chans);
    delete[] s->inputBuffer;
    *s = StretchPlayerStreamState();
    totalFrames = 0;
}

int CStretchPlayer::Open(const QString& path, int quality, int lambda)
{
    if (IsOpen()) return -2;
    StretchPlayerStreamState* s = streamState;
    FreeSong();  // nothing is left over from an earlier Open, but be sure

    s->decodeStream = lvaudio::OpenDecoder(path);
    if (!s->decodeStream) {
        LV_ERRORV("Cannot open the song", lvaudio::LastError());
        return -3;
    }
    lvaudio::ChannelInfo info;
    lvaudio::GetInfo(s->decodeStream, &info);
    s->channelInfo = ChannelInfoOf(info);
    const int channels = s->channelInfo.chans;
    if (channels < 1 || channels > 2) {
        FreeSong();
        return -4;
    }
    if (s->channelInfo.origres == 0) s->channelInfo.origres = 16;
    totalFrames = quint64(std::max<std::int64_t>(0, lvaudio::Length(s->decodeStream)));
    s->readLimit = totalFrames;

    s->inputBuffer = new (std::nothrow) float[std::size_t(channels) * kStretchChunkFrames]();
    {
        QMutexLocker lock(&instanceMutex);
        if (s->inputBuffer)
            s->stretchInstance = StretchCreate(lambda, quality, channels, float(s->channelInfo.freq),
                                               BASSReadDataForPlayback, s);
    }
    if (s->stretchInstance) s->outputBuffers = AllocChannelBuffers(channels, kStretchChunkFrames);
    if (!s->stretchInstance || !s->outputBuffers) {
        LV_ERROR("Cannot create the time-stretch instance");
        FreeSong();
        return -5;
    }
    s->pushStream = lvaudio::CreatePushStream(s->channelInfo.freq, channels, kPushQueueSeconds);
    s->pcmBuffer = new (std::nothrow) qint16[std::size_t(channels) * kStretchChunkFrames];
    if (!s->pushStream || !s->pcmBuffer) {
        LV_ERRORV("Cannot create the output stream", lvaudio::LastError());
        FreeSong();
        return -3;
    }
    return 0;
}

bool CStretchPlayer::Close(bool reportStop)
{
    if (!IsOpen()) return false;
    const bool wasClosing = closing;
    closing = true;  // Play is refused until the song is gone
    if (!reportStop) lastPlayState = lvaudio::Stopped;  // the stop below is then no change to report
    Stop();          // reports the stopped state to the owner
    EndProduction();
    pollTimer->stop();
    // Ticks still on their way tell of a song that is gone: the next song
    // would read them as its own position.
    if (ownerWindow) QCoreApplication::removePostedEvents(ownerWindow, PlayPositionEvent);
    FreeSong();
    closing = wasClosing;
    return true;
}

bool CStretchPlayer::IsOpen() const
{
    const StretchPlayerStreamState* s = streamState;
    return s->decodeStream && s->stretchInstance && s->pushStream;
}

int CStretchPlayer::PushState() const { return lvaudio::GetState(streamState->pushStream); }

bool CStretchPlayer::IsPlaying() const { return IsOpen() && PushState() == lvaudio::Playing; }

bool CStretchPlayer::IsActive() const
{
    if (!IsOpen()) return false;
    const int state = PushState();
    return state == lvaudio::Playing || state == lvaudio::Stalled;
}

bool CStretchPlayer::IsPaused() const { return IsOpen() && PushState() == lvaudio::Paused; }

bool CStretchPlayer::IsStopped() const { return IsOpen() && PushState() == lvaudio::Stopped; }

quint64 CStretchPlayer::GetLengthBytes() const
{
    if (!IsOpen()) return 0;
    return totalFrames * quint64(streamState->channelInfo.chans) * 4;
}

double CStretchPlayer::GetLengthSeconds() const
{
    if (!IsOpen()) return 0.0;
    return double(totalFrames) / streamState->channelInfo.freq;
}

quint64 CStretchPlayer::GetLengthFrames() const { return IsOpen() ? totalFrames : 0; }

qint64 CStretchPlayer::SecondsToBytes(double seconds) const
{
    if (!IsOpen() || !std::isfinite(seconds)) return 0;
    // A time far outside any song (a number from a damaged file) stops at a
    // bound whose byte offset still fits: 2^50 frames last over 800 years.
    constexpr double kFarthestFrame = double(qint64(1) << 50);
    const double frames = std::clamp(seconds * streamState->channelInfo.freq, -kFarthestFrame, kFarthestFrame);
    return qint64(frames) * streamState->channelInfo.chans * 4;
}

double CStretchPlayer::BytesToSeconds(qint64 bytes) const
{
    if (!IsOpen()) return 0.0;
    return double(bytes) / (4.0 * streamState->channelInfo.chans) / streamState->channelInfo.freq;
}

bool CStretchPlayer::SetPitch(double semitones, int cents)
{
    const double factor = PitchFactorFromSemitones(semitones, cents);
    if (factor <= 0.0) return false;
    pitchFactor = factor;
    return true;
}

bool CStretchPlayer::SetTempo(double percent)
{
    if (!(percent >= 10.0 && percent <= 400.0)) return false;
    timeFactor = TimeFactorFromTempo(percent);
    return true;
}

void CStretchPlayer::SetStretchParameters(int quality, int lambda)
{
    qualityCode = quality;
    lambdaCode = lambda;
}

void CStretchPlayer::SetVolume(float volume)
{
    if (IsOpen()) lvaudio::SetVolume(streamState->pushStream, volume);
}

void CStretchPlayer::SetChannelMute(bool leftMuted, bool rightMuted)
{
    if (!IsOpen() || (leftMuted && rightMuted)) return;
    lvaudio::SetPan(streamState->pushStream, leftMuted ? 1.0f : rightMuted ? -1.0f : 0.0f);
}

bool CStretchPlayer::Play(qint64 position)
{
    restartPosition = NoPendingRestart;
    if (!IsOpen() || playInProgress || closing) return false;
    if (!restartInProgress && position == 0 && PushState() == lvaudio::Playing) return false;

    StretchPlayerStreamState* s = streamState;
    BeginPlay();
    if (restartInProgress && IsActive()) {
        // A change of sound goes on from what the listener hears then; a
        // jump goes to its place. Either is crossfaded in.
        ReplaceQueued(IsNearListener(position) ? -1 : position);
    } else {
        EndProduction();
        {
            QMutexLocker lock(&instanceMutex);
            ConfigureInstance();
        }
        const qint64 frameBytes = qint64(s->channelInfo.chans) * 4;
        const qint64 frame = std::clamp<qint64>(position / frameBytes, 0, qint64(totalFrames));
        lvaudio::Stop(s->pushStream);
        startPosition = frame * frameBytes;
        segments.Clear();
        StartProduction(frame, 0, 0, 0, kStretchChunkFrames, false);
        lvaudio::Play(s->pushStream, false);
    }
    EndPlay();
    return true;
}

bool CStretchPlayer::PlayChanges()
{
    if (!IsOpen() || playInProgress || closing || !IsActive()) return false;
    BeginPlay();
    ReplaceQueued(-1);
    EndPlay();
    return true;
}

void CStretchPlayer::BeginPlay()
{
    playInProgress = true;
    EngineBusy = true;
    pollTimer->stop();
    lastPostedPosition = 0;
}

void CStretchPlayer::EndPlay()
{
    EngineBusy = false;
    lastPlayState = PushState();
    pollTimer->start(60);
    playInProgress = false;
}

void CStretchPlayer::ConfigureInstance()
{
    StretchPlayerStreamState* s = streamState;
    if (recreateInstance) {
        recreateInstance = false;
        StretchInstance* fresh = StretchCreate(lambdaCode, qualityCode, s->channelInfo.chans,
                                               float(s->channelInfo.freq), BASSReadDataForPlayback, s);
        if (fresh) {
            StretchRelease(s->stretchInstance);
            s->stretchInstance = fresh;
        } else {
            LV_ERROR("Cannot create the time-stretch instance; the previous one stays");
        }
    }
    StretchInstance* instance = s->stretchInstance;
    StretchResetState(1, instance);
    if (StretchGetPropertyValue(kStretchPropertyPitchRatio, instance) != pitchFactor)
        StretchSetPropertyValue(kStretchPropertyPitchRatio, pitchFactor, instance);
    if (StretchGetPropertyValue(kStretchPropertyTimeRatio, instance) != timeFactor)
        StretchSetPropertyValue(kStretchPropertyTimeRatio, timeFactor, instance);
    if (formantOn) {
        LV_DEBUGV("Formant Value", CurrentFormantValue);
        StretchSetPropertyValue(kStretchPropertyFormantRatio, CurrentFormantValue, instance);
    } else {
        StretchSetPropertyValue(kStretchPropertyFormantRatio, 1.0, instance);
    }
    const double applied = StretchGetPropertyValue(kStretchPropertyAppliedTimeRatio, instance);
    appliedTimeFactor = applied > 0.0 ? applied : timeFactor;
}

bool CStretchPlayer::Pause()
{
    restartPosition = NoPendingRestart;
    if (!IsOpen()) return false;
    const int state = PushState();
    if (state != lvaudio::Playing && state != lvaudio::Stalled) return true;
    // A stalled stream is paused as it is: the producer goes on filling the
    // queue, and Resume plays it from there.
    EngineBusy = true;
    lastPostedPosition = GetPositionBytes();
    lvaudio::Pause(streamState->pushStream);
    return true;
}

bool CStretchPlayer::Resume()
{
    restartPosition = NoPendingRestart;
    if (!IsOpen()) return false;
    EngineBusy = false;
    if (PushState() == lvaudio::Paused) lvaudio::Play(streamState->pushStream, false);
    return true;
}

bool CStretchPlayer::Stop()
{
    restartPosition = NoPendingRestart;
    if (!IsOpen()) return false;
    lastPostedPosition = 0;
    EngineBusy = true;
    pollTimer->stop();
    EndProduction();
    lvaudio::Seek(streamState->decodeStream, 0);
    lvaudio::Stop(streamState->pushStream);
    startPosition = 0;
    segments.Clear();
    waitingAtCut = false;
    EngineBusy = false;
    on_timer_timeout();
    return true;
}

void CStretchPlayer::PauseAndRestartLater(int delayMs, qint64 position)
{
    QTimer::singleShot(delayMs, this, &CStretchPlayer::on_restartPlaybackAfterDelay);
    Pause();
    restartPosition = position;
}

void CStretchPlayer::on_restartPlaybackAfterDelay()
{
    if (!IsOpen() || restartPosition == NoPendingRestart) return;
    const int state = PushState();
    if (state == lvaudio::Stopped || state == lvaudio::Playing) return;
    const qint64 position = restartPosition;
    restartInProgress = true;
    Play(position);
    restartInProgress = false;
}

qint64 CStretchPlayer::GetPositionBytes() const
{
    if (!IsOpen()) return 0;
    const std::int64_t pushFrames = std::max<std::int64_t>(0, lvaudio::Position(streamState->pushStream));
    if (segments.IsEmpty()) return startPosition;
    return qint64(segments.InputFrameAt(pushFrames) * streamState->channelInfo.chans * 4);
}

double CStretchPlayer::GetPositionSeconds() const
{
    if (!IsOpen()) return 0.0;
    return BytesToSeconds(GetPositionBytes());
}

void CStretchPlayer::on_timer_timeout()
{
    if (EngineBusy) return;
    const qint64 position = GetPositionBytes();
    // Waiting at a loop end, the owner's tick must run even while the
    // position stands still at the end. The position heard moves back at a
    // loop repeat or a jump: any move is reported, not only a step forward.
    const bool atCut = waitingAtCut && IsActive();
    if (IsOpen() && ((PushState() == lvaudio::Playing && position != lastPostedPosition) || atCut)) {
        if (ownerWindow) QCoreApplication::postEvent(ownerWindow, new QEvent(PlayPositionEvent));
        lastPostedPosition = position;
    }
    if (streamState->pushStream && !restartInProgress) {
        const int state = PushState();
        if (state != lastPlayState) {
            lastPlayState = state;
            ReportState(state);
        }
    }
}

void CStretchPlayer::ReportState(int state)
{
    if (playbackOwner) playbackOwner->playbackStateChanged(state);
}

void CStretchPlayer::ReportProgress(int percent)
{
    // From the producer thread: the report runs on the owner's thread, and is
    // dropped when the owner is gone by then.
    CPlaybackOwner* target = playbackOwner;
    if (target) QMetaObject::invokeMethod(ownerWindow, [target, percent] { target->playbackProgress(percent); }, Qt::QueuedConnection);
}
