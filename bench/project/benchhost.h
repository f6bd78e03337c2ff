// The pieces the open benchmarks share: a window stand-in that notes when
// the song is ready to play, and running a program to its end.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include "songhost.h"
#include "songtags.h"
#include "stretchplayer.h"
#include "workfiles.h"

namespace benchopen {

// The program's folders and settings go below `dir` (when not empty);
// headless Qt and audio unless the caller chose otherwise.
inline void UseBenchEnvironment(const QString& dir)
{
    if (!dir.isEmpty()) {
        qputenv("HOME", QFile::encodeName(dir + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir + "/home/.local/share"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/home/.config"));
    }
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("SDL_AUDIODRIVER").isEmpty()) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication::setApplicationName("Lorvane 5");
}

inline bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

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

}  // namespace benchopen
