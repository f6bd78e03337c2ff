// Playback engine benchmark.
//
//   bench_engine [folder]   (default: a temporary folder)
//
// 1. Latency: the time from CStretchPlayer::Play, and from a tempo change
//    while playing (a restart at the current position), until the first
//    processed audio is queued for the device, for the lambdas 200, 201 and
//    206 at quality Best, while another thread keeps one core busy. The
//    device adds at most one buffer (1024 frames, 23 ms) on top. Target: under
//    60 ms; printed with the ratio to the target.
// 2. Memory: the peak resident size while a 20-minute song plays at tempo 10 %
//    on a device that consumes as fast as it can (SDL's disk driver writing to
//    /dev/null). Target: under 200 MB; printed with the ratio to the target.
#include "stretch.h"
#include "stretchplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

bool MakeSong(const QString& path, int seconds)
{
    QProcess sox;
    sox.start("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", QString::number(seconds), "pinknoise",
                      "vol", "0.3"});
    return sox.waitForFinished(600000) && sox.exitCode() == 0;
}

// Kilobytes of the process's resident set: now, or its peak.
long ResidentKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Milliseconds until the engine's push stream holds processed audio.
double MsUntilAudio(CStretchPlayer& engine, const QElapsedTimer& since)
{
    const lvaudio::Handle push = engine.GetPlaybackStream();
    while (lvaudio::QueuedFrames(push) <= 0 && lvaudio::Position(push) <= 0) {
        if (since.elapsed() > 5000) return -1.0;
        QThread::usleep(200);
    }
    return since.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

void Latency(const QString& song)
{
    std::atomic<bool> busy{true};
    std::thread burner([&] {
        volatile double x = 0;
        while (busy) x = x + 1.0;
    });
    struct Layout {
        int lambda;
        const char* name;
    };
    for (const Layout layout : {Layout{kStretchLambdaP, "200 (P)"}, Layout{kStretchLambdaV, "201 (V)"},
                                Layout{kStretchLambdaT, "206 (T)"}}) {
        CStretchPlayer engine(nullptr);
        if (engine.Open(song, kStretchQualityBest, layout.lambda) != 0) {
            std::printf("lambda %s: the song does not open\n", layout.name);
            continue;
        }
        std::vector<double> fromPlay, fromTempo;
        for (int run = 0; run < 7; ++run) {
            engine.SetTempo(100);
            engine.restartInProgress = true;
            QElapsedTimer timer;
            timer.start();
            engine.Play(engine.SecondsToBytes(run * 5.0));
            fromPlay.push_back(MsUntilAudio(engine, timer));
            QThread::msleep(150);
            engine.SetTempo(run % 2 ? 50 : 150);
            timer.start();
            engine.Play(engine.GetPositionBytes());
            fromTempo.push_back(MsUntilAudio(engine, timer));
            engine.restartInProgress = false;
            QThread::msleep(100);
            engine.Stop();
        }
        const double play = Median(fromPlay), tempo = Median(fromTempo);
        std::printf("lambda %s, quality Best: Play -> audio %.1f ms (%.2f of target), tempo change -> audio %.1f ms "
                    "(%.2f of target)\n",
                    layout.name, play, play / 60.0, tempo, tempo / 60.0);
    }
    busy = false;
    burner.join();
}

void Memory(const QString& song)
{
    CStretchPlayer engine(nullptr);
    if (engine.Open(song, kStretchQualityBest, kStretchLambdaP) != 0) {
        std::printf("memory: the song does not open\n");
        return;
    }
    engine.SetTempo(10);
    const long before = ResidentKb("VmRSS:");
    engine.Play(0);
    QElapsedTimer timer;
    timer.start();
    long at5 = 0;
    while (timer.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
        if (!at5 && timer.elapsed() > 5000) at5 = ResidentKb("VmRSS:");
    }
    const long peak = ResidentKb("VmHWM:");
    const double played = lvaudio::Position(engine.GetPlaybackStream()) / 44100.0;
    std::printf("memory: 20-minute song at tempo 10 %%, %.0f s of output played in 20 s: resident %ld MB before Play, "
                "%ld MB after 5 s, %ld MB after 20 s; peak %ld MB (%.2f of the 200 MB target)\n",
                played, before / 1024, at5 / 1024, ResidentKb("VmRSS:") / 1024, peak / 1024, peak / 1024.0 / 200.0);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    const QString shortSong = folder + "/bench_40s.wav";
    const QString longSong = folder + "/bench_20min.wav";
    if (!MakeSong(shortSong, 40) || !MakeSong(longSong, 1200)) {
        std::printf("sox could not make the songs\n");
        return 1;
    }

    // Latency on a real-time device (SDL's dummy driver plays into nothing).
    qputenv("SDL_AUDIODRIVER", "dummy");
    lvaudio::InitDevice(44100, 1024);
    Latency(shortSong);
    lvaudio::FreeDevice();

    // Memory on a device that consumes as fast as it can.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    qputenv("SDL_DISKAUDIODELAY", "0");
    lvaudio::InitDevice(44100, 1024);
    Memory(longSong);
    lvaudio::FreeDevice();
    QFile::remove(longSong);
    return 0;
}
