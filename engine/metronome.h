// The metronome: a thread of its own clicks at the set tempo through a push
// stream of the audio layer. The clicks are laid out sample-exactly in the
// stream (click k starts at frame round(k x beat length)), so they keep time
// with the output device over any length of playing and never drift.
#pragma once

#include "lvaudio.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

class Metronome : public QThread {
    Q_OBJECT
public:
    // Reads the click (a WAV file or a Qt resource path).
    Metronome(const QString& soundFile, QObject* parent = nullptr);
    ~Metronome() override;

    // Clicks from now on: the first click sounds at once.
    void startBeats();
    // Stops the clicks and waits for the thread; at once when stopped.
    void stopBeats();
    // While the beats run: the clicks already queued for the next
    // `silenceIn` seconds stay, then silence, and from `clickIn` seconds on
    // the beats start again at `newBpm` with a click (the song's sound after
    // a loop repeat, a pause before it or a jump). `when` gives the two
    // times once the running beats have stopped, so that they count from
    // the moment the queue is cut; false: at once. Stopped: only the tempo
    // is taken.
    void followFrom(double newBpm, const std::function<bool(double* silenceIn, double* clickIn)>& when);
    bool beatsRunning() const { return !stopRequested; }

    // Frames of the click and its sample rate (0 when it could not be read).
    int clickFrames() const;
    int clickRate() const { return soundRate; }

public slots:
    void setVolume(int value);  // 0 to 100
    // Beats per minute; tempos below 1 are refused. While beats run the thread
    // restarts, so the new tempo starts at once with a click.
    void setBpm(double value);
    double getBpm();
    // The beat interval in milliseconds for a tempo; 0 below 1 beat per minute.
    double calculateBeatDuration(int bpm);

protected:
    void run() override;

private:
    bool LoadClick(const QString& soundFile);
    // Ends the thread's run; the stream goes on playing what it holds.
    void endRun();

    std::vector<qint16> sound;  // the click, interleaved 16-bit
    int soundRate = 44100;
    int soundChannels = 2;
    lvaudio::Handle stream = 0;
    float volume = 0.0f;
    std::atomic<double> bpm{60.0};
    std::atomic<bool> stopRequested{true};
    // The next run goes on in the playing stream after this much silence,
    // instead of starting it afresh (-1).
    std::int64_t continueAfterFrames = -1;
};
