// The metronome: a thread of its own lays clicks sample-exactly into a push
// stream of the audio layer (click k of a run starts at frame round(k x beat
// length)), so they keep time with the output device and never drift.
//
// On its own the metronome clicks from the moment it starts. Following a song
// (followSong) its stream follows the song's push stream in the audio layer:
// a click laid for a frame of the song is heard with that frame, whenever the
// song's producer delivers it, and the clicks fall silent while the song
// pauses or stalls and go on with it. The owner then moves the beats with
// the song's seams (restartAt, changeTempoAt), in the song stream's frames.
//
// All methods are called on the GUI thread.
#pragma once

#include "lvaudio.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <vector>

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

    // Clicks with the song's push stream `song`: the first click with its
    // frame `songFrame` (its position count), at `newBpm`.
    void followSong(lvaudio::Handle song, std::int64_t songFrame, double newBpm);
    // True while the beats run with `song`.
    bool followsSong(lvaudio::Handle song) const { return beatsRunning() && song != 0 && leader == song; }
    // While following: the clicks laid before the song's frame `silenceAt`
    // stay, then silence, and from its frame `soundAt` on beats at `newBpm`
    // that start with a click there (a loop repeat, a pause before it, a
    // jump).
    void restartAt(double newBpm, std::int64_t silenceAt, std::int64_t soundAt);
    // While following: from the song's frame `at` on the beats go at
    // `newBpm`, the beat in progress there ending at the new tempo (a change
    // of tempo that goes on from what is heard).
    void changeTempoAt(double newBpm, std::int64_t at);
    // The tempo of the beats being laid (a metronome that follows a song
    // takes a new tempo with the song's change, not when it is set).
    double beatBpm() const { return plans.empty() ? bpm.load() : plans.back().bpm; }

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
    // From frame `from` of the stream on: beats at `bpm` whose click 0
    // starts at frame `origin`, silent before it; a click of the plan before
    // still sounding at `from` goes on when `keepsTail`.
    struct Plan {
        std::int64_t from = 0;
        double origin = 0.0;
        double framesPerBeat = 44100.0;
        double bpm = 60.0;
        bool keepsTail = false;
    };
    bool LoadClick(const QString& soundFile, int rate);
    bool UseRate(int rate);  // the stream and the click at `rate`
    // Ends the thread's run; the stream goes on playing what it holds.
    void endRun();
    Plan PlanAt(double newBpm, std::int64_t from, double origin, bool keepsTail) const;
    // Cuts the stream's queue at the plan's first frame (fading out what is
    // cut over `fadeFrames`), puts the plan in force from there and runs.
    void RunFrom(const Plan& plan, int fadeFrames);
    // The click frame heard at stream frame f, 0 where none sounds.
    std::int64_t ClickOffset(std::int64_t f) const;
    void Render(std::int64_t first, qint16* out, int frames) const;
    // Queues what fits now without waiting (the calling thread), so the first
    // beats are there before the thread runs.
    void FillAhead();

    QString clickFile;
    std::vector<qint16> sound;  // the click, interleaved 16-bit
    int soundRate = 44100;
    int soundChannels = 2;
    lvaudio::Handle stream = 0;
    lvaudio::Handle leader = 0;  // the song's stream the beats follow, 0: none
    float volume = 0.0f;
    std::atomic<double> bpm{60.0};
    std::atomic<bool> stopRequested{true};
    // Owned by the thread while it runs, by the GUI thread otherwise.
    std::vector<Plan> plans;
    std::int64_t writeFrame = 0;  // stream frame of the next frame queued
};
