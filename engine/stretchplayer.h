// The playback engine: one song as a 32-bit float decode stream, pulled through
// a time-stretch instance by a producer thread and played through a 16-bit push
// stream of the audio layer.
//
// Positions are byte offsets in the decode stream (4 bytes per sample,
// `chans` samples per frame), 64-bit throughout.
//
// Reports to the owner (the QObject given to the constructor), all on the GUI
// thread:
//  * a posted QEvent of type PlayPositionEvent (2224) on every 60 ms tick in
//    which the play position moved while playing (forward, or back at a loop
//    repeat or a jump); those not yet delivered when the song closes are
//    dropped;
//  * every change of the push stream's state (0 stopped, 1 playing, 2 stalled,
//    3 paused), the production progress in percent (ending with 100,
//    queued from the producer thread) and each production's seam before any
//    of its audio can be heard, through CPlaybackOwner (playbackowner.h) when
//    the owner implements it.
// Any other owner gets the position events only.
#pragma once

#include "audiofuncs.h"
#include "lvaudio.h"
#include "playbacksegments.h"
#include "playbackowner.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

struct StretchInstance;
class CStretchPlayer;
class QTimer;

// Posted to the owner when the play position has moved; carries no data.
constexpr QEvent::Type PlayPositionEvent = QEvent::Type(2224);

// Shared by all engines of the process.
extern bool EngineBusy;              // while set the poll timers do nothing (GUI thread only)
extern double CurrentFormantValue;   // formant factor every Play applies while formant preservation is on

// Frames per chunk of the producer and per read of the decode stream.
constexpr int kStretchChunkFrames = 16384;

struct StretchPlayerStreamState {
    lvaudio::Handle decodeStream = 0;
    StretchInstance* stretchInstance = nullptr;
    lvaudio::Handle pushStream = 0;
    float* inputBuffer = nullptr;        // interleaved, chans x kStretchChunkFrames
    float** outputBuffers = nullptr;     // planar, kStretchChunkFrames per channel
    qint16* pcmBuffer = nullptr;         // interleaved, chans x kStretchChunkFrames
    quint64 framesProduced = 0;          // output frames since the last Play
    quint64 framesToPush = 0;            // input frames from the last Play's start to the end
    quint64 readFrame = 0;               // next frame the read callback takes from the decode stream
    quint64 readLimit = 0;               // the read callback delivers nothing at or past this frame
    LvChannelInfo channelInfo;
};

// The read callback of the time-stretch instance during playback: reads the
// song's decode stream (user data: the engine's StretchPlayerStreamState).
// Returns the bytes delivered, 0 at the end of the song.
int BASSReadDataForPlayback(float** channels, int frames, void* user);

// User data of BASSReadDataForExport: one render's decode stream, an
// interleaved float buffer of bufferFrames frames and the stream's channel
// information.
struct ExportReadContext {
    lvaudio::Handle decodeStream = 0;
    float* buffer = nullptr;
    int bufferFrames = 0;
    const LvChannelInfo* channelInfo = nullptr;
};
int BASSReadDataForExport(float** channels, int frames, void* user);

class CStretchPlayerThread : public QThread {
public:
    explicit CStretchPlayerThread(CStretchPlayer* engine) : engine(engine) {}

protected:
    void run() override;

private:
    CStretchPlayer* engine;
};

class CStretchPlayer : public QObject {
    Q_OBJECT
    friend class CStretchPlayerThread;

public:
    static constexpr qint64 NoPendingRestart = -16777215;

    explicit CStretchPlayer(QObject* owner);
    ~CStretchPlayer() override;

    // 0 opened; -2 a song is already open; -3 the file cannot be opened as a
    // stream (or no output stream can be made); -4 not 1 or 2 channels; -5 the
    // time-stretch instance (or its buffers) cannot be made. Every failure
    // leaves the engine closed with nothing allocated.
    int Open(const QString& path, int quality, int lambda);
    // Closes the song; the stop is reported to the owner unless reportStop
    // is false (the owner reopens its song's file: its playback did not end).
    bool Close(bool reportStop = true);
    bool IsOpen() const;

    bool IsPlaying() const;  // push stream playing
    bool IsActive() const;   // playing or stalled
    bool IsPaused() const;
    bool IsStopped() const;
    int GetLastPlayState() const { return lastPlayState; }
    bool HasPendingRestart() const { return restartPosition != NoPendingRestart; }

    bool IsFormantOn() const { return formantOn; }
    void SetFormantOn(bool on) { formantOn = on; }

    quint64 GetLengthBytes() const;
    double GetLengthSeconds() const;
    quint64 GetLengthFrames() const;
    qint64 SecondsToBytes(double seconds) const;
    double BytesToSeconds(qint64 bytes) const;

    bool SetPitch(double semitones, int cents);
    bool SetTempo(double percent);
    void SetStretchParameters(int quality, int lambda);
    double GetPitchFactor() const { return pitchFactor; }
    double GetTimeFactor() const { return timeFactor; }

    void SetVolume(float volume);
    void SetChannelMute(bool leftMuted, bool rightMuted);

    bool Play(qint64 position);
    // While playing (or stalled): makes the factors set since heard, going on
    // from what the listener hears then, however late the caller runs (the
    // queued audio after a short stretch is replaced, crossfaded). False and
    // nothing changes otherwise: the next Play applies them.
    bool PlayChanges();
    bool Pause();
    bool Resume();
    bool Stop();
    void PauseAndRestartLater(int delayMs, qint64 position);

    qint64 GetPositionBytes() const;
    double GetPositionSeconds() const;

    // The push stream that sounds (0 while no song is open): vocal reduction
    // and the equaliser put their procedures on it.
    lvaudio::Handle GetPlaybackStream() const { return streamState->pushStream; }

    // Loop ends. Before each production the engine asks the provider for the
    // first loop end after the start (decode-stream bytes; -1: none). The
    // production stops exactly there (the last milliseconds faded out) and
    // waits: PendingCutBytes() tells the owner, whose tick decides what
    // follows and queues it with ContinueAfterCut before the listener gets
    // there. Meanwhile the poll timer keeps posting position events.
    using LoopEndProvider = std::function<qint64(qint64 startBytes)>;
    void SetLoopEndProvider(LoopEndProvider provider) { loopEndProvider = std::move(provider); }
    qint64 PendingCutBytes() const;   // the loop end the production waits at; -1 while none
    double SecondsUntilCut() const;   // audio still queued before that loop end
    // Queues playback from `position` after the loop end the production waits
    // at, after `silenceMs` of silence (a pause before a repeat), fading in.
    bool ContinueAfterCut(qint64 position, int silenceMs);
    // True while queued audio from a later production (a continuation or a
    // crossfaded change) has not been reached by the listener yet. Each
    // production's seam itself goes to the owner (playbackSeamQueued).
    bool IsSeamAhead() const;
    // Push-stream frames the listener has heard since the last Play that did
    // not go on from playing audio (the frame numbers of the seams).
    std::int64_t PushFramesHeard() const;
    // The time factor of the latest production (the one heard once its seam
    // is passed), as the time-stretch applies it.
    double GetAppliedTimeFactor() const { return appliedTimeFactor; }
    // True while the producer makes audio for the output stream: not once it
    // has made the last of it, nor while it waits at a loop end. Any thread
    // may ask.
    bool IsProducing() const { return producerThread->isRunning() && !waitingAtCut; }

    bool restartInProgress = false;
    bool recreateInstance = false;
    StretchPlayerStreamState* streamState;

private slots:
    void on_timer_timeout();
    void on_restartPlaybackAfterDelay();

private:
    void EndProduction();  // stops and joins the producer
    void FreeSong();       // frees whatever the state record holds, then zeroes it
    int PushState() const;
    void ReportState(int state);
    void ReportProgress(int percent);
    void ConfigureInstance();  // the pending factors onto a reset instance; instanceMutex held
    // Play's bookkeeping around starting or replacing a production.
    void BeginPlay();
    void EndPlay();
    // Starts a production from input `frame`, its audio heard from push-stream
    // frame `pushStart` on, after `silenceFrames` of silence, the first
    // `fadeInFrames` faded in and the first request `firstRequest` frames.
    // With `preRoll` the production starts a little earlier and drops what it
    // made before `frame`. Its seam goes to the owner before the production
    // can reach the listener.
    void StartProduction(qint64 frame, std::int64_t pushStart, int silenceFrames, int fadeInFrames, int firstRequest,
                         bool preRoll);
    // Play while playing: the queued audio after a short stretch is replaced
    // by the new production, crossfaded. It starts at `position` (a jump), or
    // with position -1 goes on from what the listener hears then (a change
    // of sound).
    void ReplaceQueued(qint64 position);
    // A Play to this position while playing is a change of sound, not a jump.
    bool IsNearListener(qint64 position) const;

    std::atomic<bool> stopRequested{false};
    CStretchPlayerThread* producerThread;
    QTimer* pollTimer;
    std::atomic<int> progressPercent{0};
    std::atomic<int> lastProgressPercent{0};
    QObject* ownerWindow;
    QMutex instanceMutex;
    bool playInProgress = false;
    bool closing = false;
    qint64 restartPosition = NoPendingRestart;
    int qualityCode = 0;
    int lambdaCode = 0;
    int lastPlayState = 0;
    qint64 startPosition = 0;
    quint64 totalFrames = 0;
    double pitchFactor = 1.0;
    double timeFactor = 1.0;
    double appliedTimeFactor = 1.0;  // the time ratio the instance applies (positions follow it)
    bool formantOn = true;
    qint64 lastPostedPosition = 0;
    PlaybackSegments segments;  // GUI thread only
    LoopEndProvider loopEndProvider;
    std::atomic<bool> waitingAtCut{false};
    quint64 productionStart = 0;  // input frames of the running production
    quint64 productionCut = 0;
    int leadSilenceFrames = 0;
    int fadeInFrames = 0;
    int firstRequestFrames = kStretchChunkFrames;
    quint64 leadInFrames = 0;  // output frames the production drops first
    CPlaybackOwner* playbackOwner = nullptr;
};
