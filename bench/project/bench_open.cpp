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
#include "songopener.h"
#include "songtags.h"
#include "stretchplayer.h"
#include "workfiles.h"

namespace {

using bench::BestOf3;
using bench::Run;

// A window that does nothing but note when the song is ready to play.
class BenchHost : public CSongHost {
public:
    QWidget* hostWindow() override { return &window; }
    void setWindowEnabled(bool) override {}
    void changeStatusText(const QString&, bool, bool) override {}
    void sendBackendSignalToQML(const QString&, const QString&, const QVariant&, bool) override {}
    CStretchPlayer* hostEngine() override { return &player; }
    int processingQuality() override { return 301; }
    int processingAlgorithm() override { return 200; }
    CWorkFiles& hostWorkFiles() override { return files; }
    CSongTags& hostSongTags() override { return tags; }
    void moveRecentFileToTop(const QString&) override {}
    void forgetAreaMemory() override {}
    void clearChartForOpen() override {}
    void showSongPeaks(const SongPeaks&, bool) override {}
    void holdChartRedraw(bool) override {}
    void resetSoundForNewSong() override {}
    void applySoundToReopenedSong() override {}
    void pauseIfPlaying() override {}
    void markClean() override { readyAt = clock.nsecsElapsed() / 1e9; }
    void updateWindowTitle() override {}
    void resetLoopSwitches() override {}
    void clearCompanionLines() override {}
    void applyFormant(bool) override {}
    void setVocalReductionLevel(int) override {}
    void algorithmsValueChanged(int, int, bool) override {}
    void volumeValueChanged(int) override {}
    void metronomeValueChanged(int) override {}
    bool isChordDetectionOn() override { return false; }
    bool isChordRecognitionRunning() override { return false; }
    void stopChordRecognition() override {}
    void startChordRecognition(const QString&) override {}
    void startKeyDetection(const QString&) override {}
    void detectBpm(const QString&) override {}

    QWidget window;
    CStretchPlayer player{nullptr};
    CWorkFiles files;
    CSongTags tags;
    QElapsedTimer clock;
    double readyAt = 0.0;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    // The program's folders and settings go below the benchmark's own folder.
    qputenv("HOME", QFile::encodeName(dir + "/home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + "/home/.local/share"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/home/.config"));
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("SDL_AUDIODRIVER").isEmpty()) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication::setApplicationName("Lorvane 5");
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
