/*
 * Attaches the vocal reduction procedure to two streams, one for playback and one for export. Each
 * stream gets its own DSP handle and its own atomic amount, and the procedure reads that amount on
 * every call. Changing the amount therefore takes effect without adding the procedure again; it is
 * added or removed only when the amount crosses to or from zero.
 */
#include "vocalreductioncontroller.h"

#include "logging.h"

namespace {
// The same priority is passed to AddDsp for both streams.
constexpr int kVocalReductionPriority = 2;
}

void VocalReduction(float* interleaved, int frames, int channels, int amount)
{
    if (channels != 2 || !interleaved) return;
    const float keep = float(256 - amount);
    const float take = float(amount);
    for (int i = 0; i < frames; ++i) {
        float* frame = interleaved + 2 * i;
        // 0.001953125 is 1/512; at amount 128 this gives (L - R) / 4, so equal channels give 0.
        const float v = (frame[0] * keep - frame[1] * take) * 0.001953125f;
        frame[0] = v;
        frame[1] = v;
    }
}

VocalReductionController::VocalReductionController(QObject* parent) : QObject(parent) {}

// The lambdas capture this, so the DSPs must not outlive the controller.
VocalReductionController::~VocalReductionController()
{
    // The procedures point at this controller: take them off their streams.
    if (playbackDsp) lvaudio::RemoveDsp(playbackChannel, playbackDsp);
    if (exportDsp) lvaudio::RemoveDsp(exportChannel, exportDsp);
}

void VocalReductionController::ApplyVRValue(lvaudio::Handle channel, int value)
{
    playbackValue = value;
    // On a new channel, the old channel's DSP is removed before anything is added to the new one.
    if (channel != playbackChannel) {
        if (playbackDsp) lvaudio::RemoveDsp(playbackChannel, playbackDsp);
        playbackDsp = 0;
        playbackChannel = channel;
    }
    if (value < 1) {
        if (playbackDsp) lvaudio::RemoveDsp(channel, playbackDsp);
        playbackDsp = 0;
    } else if (!playbackDsp) {
        playbackDsp = lvaudio::AddDsp(
            channel,
            [this](float* data, int frames, int channels) { VocalReduction(data, frames, channels, playbackValue); },
            kVocalReductionPriority);
    }
}

void VocalReductionController::ApplyVRValueForExport(lvaudio::Handle channel, int value)
{
    LV_DEBUGV("VR Value", value);
    exportValue = value;
    if (value <= 0) {
        if (exportDsp) lvaudio::RemoveDsp(channel, exportDsp);
        exportDsp = 0;
    } else if (!exportDsp) {
        // The channel is recorded only when adding, so the destructor removes the DSP from the
        // stream it was added to.
        exportChannel = channel;
        exportDsp = lvaudio::AddDsp(
            channel,
            [this](float* data, int frames, int channels) { VocalReduction(data, frames, channels, exportValue); },
            kVocalReductionPriority);
    }
}

void VocalReductionController::RemoveVRFromExport(lvaudio::Handle channel)
{
    if (exportDsp) lvaudio::RemoveDsp(channel, exportDsp);
    exportDsp = 0;
    // Resetting the amount as well makes GetExportValue report 0.
    exportValue = 0;
}
