// A window for the open road in tests: a real engine, work-file record and
// tag record; every other step of the window is recorded.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

#include "songhost.h"
#include "songtags.h"
#include "stretchplayer.h"
#include "workfiles.h"

// Stands in for the song window in tests, implementing CSongHost with a real CStretchPlayer
// engine, CWorkFiles record and CSongTags record that the opening code works on directly. Every
// other request from that code is appended as a short tag to calls, such as "pause",
// "recent:<path>" or "vr:<level>", so a test can check both which steps ran and in what order.
// Status lines and panel values go into statusTexts and panel, and shownPeakValues keeps the count
// from the last peaks shown. The algorithm field and chordsOn are test-settable inputs that the
// host reports back when the opening code asks for them.
class TestSongHost : public CSongHost {
public:
    TestSongHost();
    ~TestSongHost() override;

    QWidget* hostWindow() override { return &window; }
    void setWindowEnabled(bool enabled) override { window.setEnabled(enabled); }
    void changeStatusText(const QString& text, bool force, bool progress) override;
    void sendBackendSignalToQML(const QString& element, const QString& name, const QVariant& value,
                                bool echo) override;
    CStretchPlayer* hostEngine() override { return player.get(); }
    int processingQuality() override { return 301; }
    int processingAlgorithm() override { return algorithm; }
    CWorkFiles& hostWorkFiles() override { return files; }
    CSongTags& hostSongTags() override { return tags; }
    void moveRecentFileToTop(const QString& path) override { calls << "recent:" + path; }
    void forgetAreaMemory() override { calls << "forgetArea"; }
    void clearChartForOpen() override { calls << "clearChart"; }
    void showSongPeaks(const SongPeaks& peaks, bool newSong) override;
    void holdChartRedraw(bool hold) override { calls << (hold ? "hold" : "release"); }
    void resetSoundForNewSong() override { calls << "resetSound"; }
    void applySoundToReopenedSong() override { calls << "reopenSound"; }
    void pauseIfPlaying() override { calls << "pause"; }
    void markClean() override { calls << "clean"; }
    void updateWindowTitle() override;
    void resetLoopSwitches() override { calls << "loops"; }
    void clearCompanionLines() override { calls << "companion"; }
    void applyFormant(bool on) override { calls << QString("formant:%1").arg(on); }
    void setVocalReductionLevel(int level) override { calls << QString("vr:%1").arg(level); }
    void algorithmsValueChanged(int a, int q, bool) override
    {
        algorithm = a;
        calls << QString("algorithm:%1:%2").arg(a).arg(q);
    }
    void volumeValueChanged(int v) override { calls << QString("volume:%1").arg(v); }
    void metronomeValueChanged(int v) override { calls << QString("metronome:%1").arg(v); }
    bool isChordDetectionOn() override { return chordsOn; }
    bool isChordRecognitionRunning() override { return false; }
    void stopChordRecognition() override { calls << "stopChords"; }
    void startChordRecognition(const QString& wav) override { calls << "chords:" + wav; }
    void startSongAnalysis(const QString& wav, const QString& key, const QString& bpm) override
    {
        calls << "analysis:" + wav + "|" + key + "|" + bpm;
    }

    // Set by the test: the window's title function.
    std::function<QString()> titleMaker;

    QWidget window;
    std::unique_ptr<CStretchPlayer> player;
    CWorkFiles files;
    CSongTags tags;
    QStringList calls;
    QStringList statusTexts;  // every status line and panel "info" text shown
    QVariantMap panel;        // element_name -> last value
    int shownPeakValues = 0;
    int algorithm = 200;
    bool chordsOn = false;
};
