// Opening a 5-minute MP3 to "ready to play" (working copy, peaks, engine
// open) against `ffmpeg -i song.mp3 -f wav out.wav` on the same file, in one
// run. The analyses the open starts afterwards (the reduced BPM and key
// copies) are timed on their own line.
//
//   bench_project_open [folder]   (default: a temporary folder)
//
// Prints the best of three runs of each and the ratio; the target is <= 1.5.
#include "benchtools.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <functional>

#include "configuration.h"
#include "lvaudio.h"
#include "benchhost.h"
#include "songopener.h"
#include "songtags.h"
#include "stretchplayer.h"
#include "workfiles.h"

using benchopen::BenchHost;
using benchopen::Run;

int main(int argc, char** argv)
{
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    benchopen::UseBenchEnvironment(dir);
    QApplication app(argc, argv);
    if (!InitConfiguration()) return 1;
    QDir().mkpath(GetFolderSetting("Temp"));
    lvaudio::InitDevice(44100);

    const QString wav = dir + "/five_minutes.wav";
    const QString mp3 = dir + "/five_minutes.mp3";
    const QString out = dir + "/ffmpeg_out.wav";
    if (!Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "300", "pinknoise", "sine", "440",
                     "gain", "-6"}) ||
        !Run("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-i", wav, "-c:a", "libmp3lame", "-b:a", "192k", mp3})) {
        std::fprintf(stderr, "could not make the file (sox and ffmpeg are needed)\n");
        return 1;
    }

    double ready = 1e300, whole = 1e300, ffmpeg = 1e300;
    for (int i = 0; i < 3; ++i) {
        BenchHost host;
        CSongOpener opener(host);
        host.clock.start();
        if (!opener.openAudioFileUser(mp3, true)) {
            std::fprintf(stderr, "the open failed\n");
            return 1;
        }
        whole = std::min(whole, host.clock.nsecsElapsed() / 1e9);
        ready = std::min(ready, host.readyAt);
        host.player.Close();

        QElapsedTimer timer;
        timer.start();
        if (!Run("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-i", mp3, "-f", "wav", out})) return 1;
        ffmpeg = std::min(ffmpeg, timer.nsecsElapsed() / 1e9);
    }
    std::printf("open to ready %.3f s  ffmpeg -f wav %.3f s  ratio %.2f (target <= 1.5)\n", ready, ffmpeg,
                ready / ffmpeg);
    std::printf("open with the analysis copies %.3f s  ratio %.2f\n", whole, whole / ffmpeg);
    return 0;
}
