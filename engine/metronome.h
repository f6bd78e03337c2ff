// The metronome: a thread of its own lays clicks sample-exactly into a push
// stream of the audio layer (click k of a run starts at frame round(k x beat
// length)), so they keep time with the output device and never drift.
//
// On its own the metronome clicks from the moment it starts. Following a song
// (followSong) its stream follows the song's push stream in the audio layer:
// a click laid for a frame of the song is heard with that frame, whenever the
// song's producer delivers it, and the clicks fall silent while the song
// pauses or stalls and go on with it. Its beats then lie on a grid of the
// song's own frames, which the owner moves with the song's seams (restartAt,
// changeTempoAt): each seam says which frame of the song is heard from which
// frame of the song's stream, and how fast (SongPlace). A change of tempo
// keeps the grid, so every click lies on the beat of the song as heard
// however many changes come, and however soon after each other.
//
// A seam while the beats run reaches the thread without stopping it: the
// queued clicks after the seam are cut at once and the thread lays the new
// ones. A thread that the machine holds up finds its place again: what it
// lays for frames already heard is dropped, and the clicks after go on with
// the song's beats.
//
// All methods are called on the GUI thread.
#pragma once

#include "lvaudio.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

// Where and how a song is heard in its push stream: from the stream's frame
// `at` (its position count) on, the song's frame `songFrame` and those after
// it, `timeFactor` stream frames for each frame of the song; `bpm` is the
// tempo heard there.
struct SongPlace {
    std::int64_t at = 0;
    double songFrame = 0.0;
    double timeFactor = 1.0;
    double bpm = 60.0;
};

class Metronome : public QThread {
    Q_OBJECT
public:
    // Reads the click (a WAV file or a Qt resource path).
    Metronome(const QString& soundFile, QObject* parent = nullptr);
    ~Metronome() override;

    // Clicks on its own from now on, the first click at once; a metronome
    // that follows a song lets go of it.
    void startBeats();
    // Stops the clicks and waits for the thread; at once when stopped.
    void stopBeats();
    bool beatsRunning() const { return !stopRequested; }

    // Clicks with the song's push stream `song` as it is heard from
    // `place` on: the first click there, and the song's beats from its
    // frame there on.
    void followSong(lvaudio::Handle song, const SongPlace& place);
    // True while the beats run with `song`.
    bool followsSong(lvaudio::Handle song) const { return beatsRunning() && song != 0 && leader == song; }
    // While following: the clicks laid before the song stream's frame
    // `silenceAt` stay, then silence, and from `place` on beats that start
    // with a click there (a loop repeat, a pause before it, a jump).
    void restartAt(std::int64_t silenceAt, const SongPlace& place);
    // While following: the song goes on as heard from `place` (a change of
    // tempo or of sound): the clicks after it keep to the song's beats, the
    // beat in progress ending where the song's beat ends. When the song's
    // own beat changes (another BPM), the part of the beat in progress
    // still to come keeps its share of the new beat.
    void changeTempoAt(const SongPlace& place);
    // The tempo of the beats being laid (a metronome that follows a song
    // takes a new tempo with the song's change, not when it is set).
    double beatBpm() const { return plans.empty() ? bpm.load() : plans.back().bpm; }

    // The push stream the clicks are queued in (0 before the first beats).
    lvaudio::Handle clickStream() const { return stream; }
    // Frames of the click and its sample rate (0 when it could not be read).
    int clickFrames() const;
    int clickRate() const { return soundRate; }

public slots:
    void setVolume(int value);  // 0 to 100
    // Beats per minute; tempos below 1 are refused. While beats run on their
    // own the thread restarts, so the new tempo starts at once with a click;
    // beats that follow a song only keep the value (see beatBpm).
    void setBpm(double value);
    double getBpm();
    // The beat interval in milliseconds for a tempo (60000 / bpm, fractions
    // of a beat per minute included); 0 below 1 beat per minute.
    double calculateBeatDuration(double bpm) const;

protected:
    void run() override;

private:
    // From frame `from` of the stream on: the beats of a song whose beats lie
    // on its frames beatFrame + k x songBeat, as the stream has them from
    // there: the first click starts at frame `origin` (silence before it),
    // the next ones `framesPerBeat` apart. A click of the plan before still
    // sounding at `from` goes on when `keepsTail`. A metronome on its own
    // plays a song of silence at its tempo.
    struct Plan {
        std::int64_t from = 0;
        double beatFrame = 0.0;
        double songBeat = 44100.0;
        double bpm = 60.0;
        bool keepsTail = false;
        double origin = 0.0;
        double framesPerBeat = 44100.0;
    };
    using Plans = std::vector<Plan>;
    bool LoadClick(const QString& soundFile, int rate);
    bool UseRate(int rate);  // the stream and the click at `rate`
    // Ends the thread's run; the stream goes on playing what it holds.
    void endRun();
    // The plan from `from` on with the song heard from `place` at stream
    // frame `soundAt`, its beats on the song's frame `beatFrame` and every
    // beat from there.
    Plan PlanAt(std::int64_t from, double soundAt, const SongPlace& place, double beatFrame, bool keepsTail) const;
    // Cuts the stream's queue at the plan's first frame (fading out what is
    // cut over `fadeFrames`) and puts the plan in force from there; the
    // running thread takes it without being stopped.
    void RunFrom(const Plan& plan, int fadeFrames);
    // The click frame heard at stream frame f under `plans`, -1 where none sounds.
    std::int64_t ClickOffset(const Plans& plans, std::int64_t f) const;
    void Render(const Plans& plans, std::int64_t first, qint16* out, int frames) const;
    // Queues the clicks of the next `seconds` on the calling thread, while
    // the metronome's own does not write (it does not run, or waits for the
    // plan mutex, which the caller holds).
    void FillAhead(double seconds);
    // Clicks queued before the thread runs: half of what the stream holds,
    // so that a thread the machine starts late never leaves the device
    // waiting while the queue fills.
    static constexpr double kStartLeadSeconds = 1.0;
    // Clicks queued with a seam by the window's thread: those after it do
    // not wait for the metronome's thread, which a busy machine may hold up
    // for a while.
    static constexpr double kSeamLeadSeconds = 0.25;

    QString clickFile;
    std::vector<qint16> sound;  // the click, interleaved 16-bit
    int soundRate = 44100;
    int soundChannels = 2;
    lvaudio::Handle stream = 0;
    lvaudio::Handle leader = 0;  // the song's stream the beats follow, 0: none
    float volume = 0.0f;
    std::atomic<double> bpm{60.0};
    std::atomic<bool> stopRequested{true};
    // Set by a stop and by new plans: the thread's write in progress stops
    // short (a write that comes after a cut queues nothing).
    std::atomic<bool> interrupt{false};
    // Changed by the GUI thread under the mutex; the thread reads them there.
    std::mutex planMutex;
    Plans plans;
    std::int64_t writeFrame = 0;  // stream frame of the next frame queued
    unsigned planSerial = 0;      // counts the changes of plans and writeFrame
};
