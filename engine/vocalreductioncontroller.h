// Vocal reduction: replaces both channels of every stereo frame by the
// weighted difference (L x (256 - a) - R x a) / 512, which removes what the
// two channels share (a lead voice in the centre) at a = 128. The amount a runs
// from 0 (off) to 256. One procedure serves playback (on the engine's push
// stream, where the chain runs as the audio is heard, so a change is heard at
// once), another the export render stream.
#pragma once

#include "lvaudio.h"

#include <QObject>

#include <atomic>

class VocalReductionController : public QObject {
    Q_OBJECT
public:
    explicit VocalReductionController(QObject* parent = nullptr);
    ~VocalReductionController() override;

    void ApplyVRValue(lvaudio::Handle channel, int value);
    void ApplyVRValueForExport(lvaudio::Handle channel, int value);
    void RemoveVRFromExport(lvaudio::Handle channel);

    int GetPlaybackValue() const { return playbackValue; }
    int GetExportValue() const { return exportValue; }

private:
    std::atomic<int> exportValue{0};
    std::atomic<int> playbackValue{0};
    lvaudio::DspHandle exportDsp = 0;
    lvaudio::DspHandle playbackDsp = 0;
    lvaudio::Handle playbackChannel = 0;
    lvaudio::Handle exportChannel = 0;  // the stream exportDsp belongs to
};

// The procedure itself: interleaved float frames in place; streams that are
// not stereo are left as they are (they have no centre to take out).
void VocalReduction(float* interleaved, int frames, int channels, int amount);
