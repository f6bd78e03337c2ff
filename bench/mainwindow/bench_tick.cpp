// The work done on one 60 ms playback tick of the real main window (position
// slider, time displays, play cursor and the practice-loop logic) with 300
// loops in a 20-minute song, while the song plays. Target: under 2 ms. Prints
// the median and the slowest tick and the median's ratio to the target.
//
// Runs in a private HOME under a temporary folder, offscreen, with SDL's dummy
// audio driver; needs sox and ffmpeg on PATH.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "configuration.h"
#include "generalfuncs.h"
#include "looprecord.h"
#include "mainwindow.h"
#include "stretchplayer.h"
#include "wavectrl.h"

namespace {
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lorvane 5");
    const QString song = home.path() + "/twenty minutes.wav";
    if (QProcess::execute("sox", {"-n", "-r", "8000", "-c", "2", "-b", "16", song, "synth", "1200", "sine", "440",
                                  "vol", "0.5"}) != 0) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }
    if (!InitConfiguration()) return 1;
    QByteArray arg0 = "lorvane5", arg1 = song.toUtf8();
    char* args[] = {arg0.data(), arg1.data(), nullptr};
    gargc = 2;
    gargv = args;
    MainWindow w;
    if (w.constructionFailed()) return 1;
    w.finishStartup();
    CWaveCtrl* chart = w.getChart();
    for (int i = 0; i < 300; ++i) {
        LoopRecord r;
        r.start = i * 4.0 + 0.5;
        r.end = r.start + 3.0;
        r.tempo = 10000 + (i % 3) * 500;
        r.pitch = (i % 2) * 100;
        r.count = -1;
        chart->AddLoopRecord(r, false);
    }
    chart->RefreshCtrl(true);
    std::printf("song: %.0f s, %d loops\n", w.getSongLength(), chart->GetLoopCount());
    w.changePlayPosition(600.0);
    w.playSong();
    Pump(1000);
    // The engine's own ticks stop, so that each measured call is the one tick
    // that sees the position move on.
    EngineBusy = true;
    std::vector<double> ms;
    const double from = w.getEngine()->GetPositionSeconds();
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        w.on_periodicEvent();
        ms.push_back(t.nsecsElapsed() / 1e6);
        Pump(60);  // the position moves on between two ticks
    }
    std::printf("played from %.2f s to %.2f s while measuring\n", from, w.getEngine()->GetPositionSeconds());
    EngineBusy = false;
    w.pauseSong();
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-40s %8.3f ms   target %5.1f ms   ratio %.2f\n", "one tick (median of 100)", median, 2.0,
                median / 2.0);
    std::printf("%-40s %8.3f ms\n", "slowest tick", ms.back());
    gargc = 0;
    gargv = nullptr;
    return 0;
}
