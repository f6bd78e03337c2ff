// A host for the detail editing window in tests: a song made by sox, its
// peaks scanned by the engine, a highlight, and a record of the highlights
// the window hands back.
#pragma once

#include <QString>
#include <tuple>
#include <vector>

#include "editinghost.h"

class TestHost : public EditingHost {
public:
    // Makes a stereo song of `seconds` (a different tone in each channel)
    // in a fresh folder and scans its peaks. False when anything fails.
    bool MakeSong(double seconds, int channels = 2);

    QString editingWorkFilePath() const override { return path; }
    int editingQuality() const override { return 303; }
    int editingLambda() const override { return 200; }
    int editingSampleRate() const override { return 44100; }
    int editingChannels() const override { return channels; }
    double editingSongLength() const override { return length; }
    const qint16* editingPeaks(int channel) const override
    {
        const std::vector<qint16>& p = channel == 0 ? left : right;
        return p.empty() ? nullptr : p.data();
    }
    int editingPeakCount() const override { return int(left.size()); }
    bool editingHighlight(double* start, double* end, int* channel) const override
    {
        *start = highlightStart;
        *end = highlightEnd;
        *channel = highlightChannel;
        return highlightStart >= 0;
    }
    int editingMasterTempo() const override { return tempo; }
    int editingMasterPitch() const override { return pitch; }
    int editingTuningCents() const override { return 0; }
    void setHighlightFromEditor(double s, double e, bool on) override { handedBack.emplace_back(s, e, on); }
    bool editingChords(QList<ChordEntry>* out) const override
    {
        *out = chords;
        return chordsValid;
    }
    // The window alone: no song takes an applied edit over.
    bool applyEffectsFromEditingWindow(const EditorHandBack&, QWidget*, int* pairId) override
    {
        *pairId = 0;
        return false;
    }
    bool undoFromEditingWindow(int) override { return false; }
    bool redoFromEditingWindow(int) override { return false; }

    QString path;
    int channels = 2;
    double length = 0;
    std::vector<qint16> left, right;
    double highlightStart = -1, highlightEnd = -1;
    int highlightChannel = 3;
    int tempo = 10000, pitch = 0;
    std::vector<std::tuple<double, double, bool>> handedBack;
    QList<ChordEntry> chords;
    bool chordsValid = false;
};
