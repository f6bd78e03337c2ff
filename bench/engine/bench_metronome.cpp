// Metronome benchmark: how long a tempo change while playing holds up the
// window's thread when the metronome follows the song, as a drag of the tempo
// slider makes them (a change every 20 ms, 150 of them, between 50 and 150 %),
// beside busy threads on every core.
//
//   bench_metronome [busy threads]   (default: one per core)
//
// For each change: the time of the whole change (the engine's restart with
// the metronome's move at its seam) and of the metronome's move alone, their
// median and longest. Target: a change never holds the window up for 50 ms;
// printed with the ratio to the target. SDL's dummy driver plays at real-time
// pace.
#include "benchtools.h"
#include "metronome.h"
#include "stretch.h"
#include "stretchplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr double kSongBpm = 120.0;

// The engine's owner: each seam moves the metronome, as the main window does.
class Owner : public QObject, public CPlaybackOwner {
public:
    explicit Owner(Metronome& metronome) : metronome(metronome) {}
    void playbackStateChanged(int) override {}
    void playbackProgress(int) override {}
    void playbackSeamQueued(const PlaybackSeam& seam) override
    {
        QElapsedTimer timer;
        timer.start();
        SongPlace place;
        place.at = seam.soundAt;
        place.songFrame = seam.songFrame;
        place.timeFactor = seam.timeFactor;
        place.bpm = kSongBpm / seam.timeFactor;
        if (seam.fromRest) metronome.followSong(song, place);
        else if (seam.jump) metronome.restartAt(seam.endsAt, place);
        else metronome.changeTempoAt(place);
        moves.push_back(timer.nsecsElapsed() / 1e6);
    }
    Metronome& metronome;
    lvaudio::Handle song = 0;
    std::vector<double> moves;
};

void Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    std::printf("%-44s median %7.3f ms, longest %7.3f ms (%.2f of the 50 ms target)\n", what, ms[ms.size() / 2],
                ms.back(), ms.back() / 50.0);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int busyThreads = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : QThread::idealThreadCount();
    QTemporaryDir temp;
    const QString song = temp.path() + "/bench_60s.wav", click = temp.path() + "/click.wav";
    if (!bench::Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth", "60", "pinknoise", "vol", "0.3"}) ||
        !bench::Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", click, "synth", "0.033", "sine", "1000"})) {
        std::printf("sox could not make the song\n");
        return 1;
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
    lvaudio::InitDevice(44100, 1024);

    std::atomic<bool> busy{true};
    std::vector<std::thread> burners;
    for (int i = 0; i < busyThreads; ++i)
        burners.emplace_back([&busy] {
            volatile double x = 0;
            while (busy) x = x + 1.0;
        });
    {
        Metronome metronome(click);
        metronome.setVolume(100);
        Owner owner(metronome);
        CStretchPlayer engine(&owner);
        if (engine.Open(song, kStretchQualityBest, kStretchLambdaP) != 0) {
            std::printf("the song does not open\n");
            return 1;
        }
        owner.song = engine.GetPlaybackStream();
        engine.Play(0);
        QThread::msleep(500);
        std::vector<double> changes;
        for (int step = 0; step < 150; ++step) {
            engine.SetTempo(100.0 + 50.0 * ((step % 40 < 20 ? step % 20 : 20 - step % 20) / 10.0 - 1.0));
            QElapsedTimer timer;
            timer.start();
            engine.PlayChanges();
            changes.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        engine.Stop();
        metronome.stopBeats();
        owner.moves.erase(owner.moves.begin());  // the Play from rest
        std::printf("%d busy threads beside, %zu tempo changes:\n", busyThreads, changes.size());
        Report("a tempo change with the metronome", changes);
        Report("the metronome's move at its seam", owner.moves);
    }
    busy = false;
    for (std::thread& t : burners) t.join();
    lvaudio::FreeDevice();
    return 0;
}
