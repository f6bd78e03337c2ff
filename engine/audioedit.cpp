/*
 * Applies the range edits by streaming a source file into a new destination. Each edit opens both
 * files through OpenSourceAndDestination, copies the frames before the range unchanged with
 * CopyFrames, changes the range block by block, then copies the rest. Gain and fades share
 * EditRange, which hands each block of the range to a per-sample function limited to the channel
 * that SelectedChannel picks. Copy, delete and click removal do their own reads, because they
 * change the channel count, move samples to other positions, or need the whole range in memory at
 * once. Each step's AudioEditResult is returned as soon as it is not AudioEditOk.
 */
#include "audioedit.h"

#include "audioeditblocks.h"
#include "clickpopremover.h"
#include "logging.h"

#include <algorithm>
#include <new>
#include <vector>

using namespace audioedit;

namespace {

// Calls fn(sample) for every sample of the selected channel(s) of n frames.
template <class Fn>
void ForSelected(double* block, qint64 n, int channels, int selected, Fn fn)
{
    // A negative selection means all channels: the interleaved samples are visited in storage
    // order, so each frame's channels come one after another.
    if (selected < 0) {
        for (qint64 i = 0; i < n * channels; ++i) fn(block[i]);
    } else {
        // With one channel, the stride of `channels` skips the others; for stereo right (selected
        // 1) this visits samples 1, 3, 5 and so on.
        for (qint64 f = 0; f < n; ++f) fn(block[f * channels + selected]);
    }
}

// The shared road of gain and fades: prefix, the range through fn, tail.
template <class Fn>
AudioEditResult EditRange(const QString& sourcePath, const QString& destinationPath, qint64 start,
                          qint64 rangeFrames, Fn fn)
{
    CSoundFile source, destination;
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath);
    if (result != AudioEditOk) return result;
    std::vector<double> buffer = BlockBuffer(source.channels());
    // A negative start counts as 0. The prefix copy leaves the source at the range's first frame,
    // so the range step reads on from there.
    result = CopyFrames(source, destination, buffer, std::max<qint64>(start, 0));
    // A range of zero or fewer frames skips straight to the tail, which gives an unchanged copy.
    if (result == AudioEditOk && rangeFrames > 0) {
        result = ProcessFrames(source, destination, buffer, rangeFrames,
                               [&](double* block, qint64 n, qint64) { fn(block, n, source.channels()); });
    }
    // With no count, the tail copy takes everything left after the range.
    if (result == AudioEditOk) result = CopyFrames(source, destination, buffer);
    return result;
}

AudioEditResult Fade(const QString& sourcePath, const QString& destinationPath, qint64 start, qint64 end,
                     int channelMode, bool fadeIn)
{
    start = std::max<qint64>(start, 0);
    // The end is inclusive: start 10 and end 19 give 10 frames.
    const qint64 rangeFrames = end - start + 1;
    double level = fadeIn ? 0.0 : 1.0;
    double step = 0.0;
    return EditRange(sourcePath, destinationPath, start, rangeFrames,
                     [&](double* block, qint64 n, int channels) {
                         const int selected = SelectedChannel(channelMode, channels);
                         // The step is set on the first block, because the channel count is known
                         // only after EditRange opens the source. Level and step are captured by
                         // reference, so they carry over from block to block.
                         if (step == 0.0) {
                             const qint64 perFrame = selected < 0 ? channels : 1;
                             // The step is per selected sample: a stereo all-channel fade over 100
                             // frames makes 200 steps of 0.005, so the ramp finishes at the
                             // range's last sample.
                             step = 1.0 / static_cast<double>(rangeFrames * perFrame);
                         }
                         ForSelected(block, n, channels, selected, [&](double& sample) {
                             sample *= level;
                             // Clamping keeps rounding from pushing the level past full scale or
                             // silence.
                             level = fadeIn ? std::min(level + step, 1.0) : std::max(level - step, 0.0);
                         });
                     });
}

}  // namespace

void SwapFramePairs(double* frames, qint64 n)
{
    // Assumes exactly two interleaved samples per frame; its caller here checks for stereo first.
    for (qint64 i = 0; i < n; ++i) std::swap(frames[2 * i], frames[2 * i + 1]);
}

AudioEditResult ApplyGainToRange(const QString& source, const QString& destination, double gain,
                                 qint64 start, qint64 end, int channelMode)
{
    LV_DEBUGV("Gain", gain);
    start = std::max<qint64>(start, 0);
    // end - start treats the end as exclusive: start 0 and end 44100 change exactly the first
    // 44100 frames.
    return EditRange(source, destination, start, end - start, [&](double* block, qint64 n, int channels) {
        ForSelected(block, n, channels, SelectedChannel(channelMode, channels),
                    [gain](double& sample) { sample *= gain; });
    });
}

AudioEditResult FadeInRange(const QString& source, const QString& destination, qint64 start, qint64 end,
                            int channelMode)
{
    return Fade(source, destination, start, end, channelMode, true);
}

AudioEditResult FadeOutRange(const QString& source, const QString& destination, qint64 start, qint64 end,
                             int channelMode)
{
    return Fade(source, destination, start, end, channelMode, false);
}

AudioEditResult CopyRangeToFile(const QString& sourcePath, const QString& destinationPath, qint64 start,
                                qint64 end, int channelMode)
{
    CSoundFile source, destination;
    // The source is opened here only to learn its channel count; OpenSourceAndDestination opens it
    // again.
    if (!source.openRead(sourcePath)) return AudioEditSourceNotOpened;
    const int channels = source.channels();
    const int selected = SelectedChannel(channelMode, channels);
    // Choosing one channel makes the destination mono.
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath,
                                                      selected < 0 ? channels : 1);
    if (result != AudioEditOk) return result;
    start = std::max<qint64>(start, 0);
    // A range that starts at or after the end holds nothing: an empty file.
    if (end < start || start >= source.frames()) return AudioEditOk;
    // A failed seek is reported as 5, the same code as a failed read.
    if (!source.seek(start)) return AudioEditWriteFailed;
    std::vector<double> buffer = BlockBuffer(channels);
    // The count may run past the end of the file; CopyFrames stops when the source ends.
    if (selected < 0) return CopyFrames(source, destination, buffer, end - start + 1);
    // ReduceFrames keeps only the chosen channel's sample of each frame.
    return ReduceFrames(source, destination, end - start + 1,
                        [selected](const double* frame) { return frame[selected]; });
}

AudioEditResult DeleteRange(const QString& sourcePath, const QString& destinationPath, qint64 start,
                            qint64 end, int channelMode)
{
    CSoundFile source, destination;
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath);
    if (result != AudioEditOk) return result;
    const int channels = source.channels();
    const int selected = SelectedChannel(channelMode, channels);
    start = std::max<qint64>(start, 0);
    // Because resume is never before start, an end before start deletes nothing: start 5 and end 2
    // give resume 5.
    const qint64 resume = std::max(end + 1, start);  // first frame after the deleted range
    std::vector<double> buffer = BlockBuffer(channels);

    if (selected < 0) {
        result = CopyFrames(source, destination, buffer, start);
        // When the range reaches the end of the file, only the prefix is written.
        if (result != AudioEditOk || resume >= source.frames()) return result;
        if (!source.seek(resume)) return AudioEditWriteFailed;
        return CopyFrames(source, destination, buffer);
    }

    // One channel: a second handle runs ahead by the range's length and
    // supplies the selected channel; the first supplies the others.
    CSoundFile ahead;
    if (!ahead.openRead(sourcePath)) return AudioEditSourceNotOpened;
    result = CopyFrames(source, destination, buffer, start);
    if (result != AudioEditOk) return result;
    // When nothing follows the range, the selected channel is silent from start onward.
    const bool aheadHasData = resume < ahead.frames();
    if (aheadHasData && !ahead.seek(resume)) return AudioEditWriteFailed;
    std::vector<double> shifted = BlockBuffer(channels);
    for (;;) {
        const qint64 n = source.read(buffer.data(), kBlockFrames);
        if (n <= 0) break;
        // The second handle reads at most n frames, so m falls below n near the end of the file.
        const qint64 m = aheadHasData ? ahead.read(shifted.data(), n) : 0;
        for (qint64 f = 0; f < n; ++f)
            buffer[f * channels + selected] = f < m ? shifted[f * channels + selected] : 0.0;
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
    }
    // A read failure on either handle gives 5.
    return source.failed() || ahead.failed() ? AudioEditWriteFailed : AudioEditOk;
}

AudioEditResult SwapLeftRight(const QString& sourcePath, const QString& destinationPath)
{
    CSoundFile source, destination;
    if (!source.openRead(sourcePath)) return AudioEditSourceNotOpened;
    // This check comes before the destination is created, so no file is made for a source that
    // does not have two channels.
    if (source.channels() != 2) return AudioEditWrongLayout;
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath);
    if (result != AudioEditOk) return result;
    std::vector<double> buffer = BlockBuffer(2);
    return ProcessFrames(source, destination, buffer, source.frames(),
                         [](double* block, qint64 n, qint64) { SwapFramePairs(block, n); });
}

AudioEditResult RemoveClicksAndPops(const QString& sourcePath, const QString& destinationPath, int threshold,
                                    int maxSpikeWidth, qint64 start, qint64 end, int channelMode,
                                    int sampleRate, CEditProgress* progress)
{
    LV_DEBUGV("Threshold", threshold);
    CSoundFile source, destination;
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath);
    if (result != AudioEditOk) return result;
    const int channels = source.channels();
    const int selected = SelectedChannel(channelMode, channels);
    start = std::max<qint64>(start, 0);
    std::vector<double> buffer = BlockBuffer(channels);
    result = CopyFrames(source, destination, buffer, start);
    if (result != AudioEditOk) return result;

    // The range is held whole (bounded by what the file holds), so that the
    // remover sees each channel in one piece.
    const qint64 rangeFrames = std::max<qint64>(0, std::min(end, source.frames()) - start);
    std::vector<float> range, channel;
    try {
        // Long ranges can throw bad_alloc. The prefix is already written when that happens, and
        // the result is 5.
        range.resize(static_cast<size_t>(rangeFrames) * channels);
        channel.resize(static_cast<size_t>(rangeFrames));
    } catch (const std::bad_alloc&) {
        LV_ERRORV("Not enough memory for the range", rangeFrames);
        return AudioEditWriteFailed;
    }
    // got may be less than rangeFrames; only got frames are cleaned and written.
    const qint64 got = source.read(range.data(), rangeFrames);
    if (source.failed()) return AudioEditWriteFailed;

    // first and last span every channel, or only the selected one.
    const int first = selected < 0 ? 0 : selected;
    const int last = selected < 0 ? channels - 1 : selected;
    for (int c = first; c <= last; ++c) {
        // The channel is copied out of the interleaved range into one contiguous array for the
        // remover.
        for (qint64 f = 0; f < got; ++f) channel[f] = range[f * channels + c];
        ClickPopRemover remover(channel.data(), got, threshold, maxSpikeWidth, sampleRate, progress);
        // Each channel reports its own share of the progress: a stereo all-channel run passes 0 of
        // 2, then 1 of 2.
        remover.setProgressShare(c - first, last - first + 1);
        // On cancel, the destination holds only the prefix.
        if (!remover.process()) return AudioEditCancelled;
        for (qint64 f = 0; f < got; ++f) range[f * channels + c] = channel[f];
    }
    if (!destination.write(range.data(), got)) return AudioEditWriteFailed;
    // The source's read position is already past the range, so the tail copy picks up the
    // remaining frames.
    return CopyFrames(source, destination, buffer);
}
