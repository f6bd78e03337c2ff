/*
 * Builds a new destination file from a source song with other audio placed at a frame position,
 * and converts frame ranges between mono and stereo. Most inserts go through InsertRoad, which
 * checks the layouts, copies the source prefix, and then calls a per-edit body until it returns 0.
 * The body fills each block with silence, with the insert file's frames, or with a channel remap
 * of them; the rest of the source follows. InsertMonoIntoOneChannel runs its own loop with two
 * read handles on one source so that only one channel is shifted. Stereo mixes call
 * GetChannelSilence, which reads the whole file, to choose between the mean and the sum.
 */
#include "audioinsert.h"

#include "audioeditblocks.h"
#include "logging.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace audioedit;

namespace {

// Writes the insert: fills up to kBlockFrames frames of the destination's
// layout (`channels` channels) into the block and returns how many, 0 at its
// end, -1 on failure.
using InsertBody = std::function<qint64(double* block, int channels)>;

// The shared road of the inserts: checks, prefix, insert, tail.
AudioEditResult InsertRoad(const QString& sourcePath, const QString& destinationPath,
                           const QString& insertPath, CSoundFile& insert, int songChannels,
                           int insertChannels, qint64 position, const InsertBody& body)
{
    CSoundFile source, destination;
    if (!source.openRead(sourcePath)) return AudioEditSourceNotOpened;
    // songChannels 0 accepts any song layout; InsertMonoIntoStereo passes 2, so a mono song is
    // refused with AudioEditWrongLayout.
    if (songChannels > 0 && source.channels() != songChannels) return AudioEditWrongLayout;
    if (!insertPath.isEmpty()) {
        // An insert file at the destination path is refused before the destination is opened.
        if (SameFile(insertPath, destinationPath)) return AudioEditDestinationNotCreated;
        if (!insert.openRead(insertPath)) return AudioEditInsertNotOpened;
        // insertChannels 0 means the insert must match the song, so InsertAudioFileAt gives a
        // stereo song only stereo inserts, while InsertStereoIntoMono asks for 2 whatever the song
        // has.
        const int expected = insertChannels > 0 ? insertChannels : source.channels();
        if (insert.channels() != expected) {
            LV_ERRORV("The file to insert has the wrong channel count", insert.channels());
            return AudioEditInsertNotOpened;
        }
    }
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath);
    if (result != AudioEditOk) return result;
    // At least two channels per frame: the mono-into-stereo body widens mono frames in place to
    // stereo, and the stereo-into-mono body reads two-channel frames even though the song is mono.
    std::vector<double> buffer = BlockBuffer(std::max(source.channels(), 2));
    // A negative position clamps to 0, and per the header a position past the end copies the whole
    // source, so the insert is appended.
    result = CopyFrames(source, destination, buffer, std::max<qint64>(position, 0));
    if (result != AudioEditOk) return result;
    // Each call fills one block in the destination's layout; 0 ends the insert, and a negative
    // count stops the edit as a write failure.
    for (;;) {
        const qint64 n = body(buffer.data(), destination.channels());
        if (n < 0) return AudioEditWriteFailed;
        if (n == 0) break;
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
    }
    // Without a count, this copies everything from where the prefix stopped.
    return CopyFrames(source, destination, buffer);
}

// Reads the next block of the insert file, -1 when the read failed.
qint64 ReadInsert(CSoundFile& insert, double* block)
{
    const qint64 n = insert.read(block, kBlockFrames);
    // failed() tells a read error apart from a short last block, which also returns fewer frames.
    return insert.failed() ? -1 : n;
}

// d of the stereo mix: 1 (the sum) when one channel of the file is silent.
double MixDivisor(const QString& path)
{
    bool left = true, right = true, all = true;
    GetChannelSilence(path, &left, &right, &all);
    // Example: if the left channel is all 0.0, d is 1 and the mix equals the right channel instead
    // of halving it. If both channels sound, d is 2, the mean. An unopened file reports all
    // channels silent, which also gives 1.
    return left || right ? 1.0 : 2.0;
}

// Spreads by the mode: 1 left, 2 right, 3 (or any other) both.
void SpreadMono(double* block, qint64 n, int mode);

}  // namespace

void SpreadMonoToBoth(double* block, qint64 n)
{
    // Backwards because stereo frame i occupies 2i and 2i+1, at or after mono sample i, so no
    // unread sample is overwritten; with n=3, i=2 fills 4 and 5 from 2, then i=1 fills 2 and 3,
    // then i=0 fills 0 and 1.
    for (qint64 i = n - 1; i >= 0; --i) block[2 * i] = block[2 * i + 1] = block[i];
}

void SpreadMonoToLeft(double* block, qint64 n)
{
    for (qint64 i = n - 1; i >= 0; --i) {
        // v is read first because at i=0 the pair starts at block[0], the sample itself.
        const double v = block[i];
        block[2 * i] = v;
        block[2 * i + 1] = 0.0;
    }
}

void SpreadMonoToRight(double* block, qint64 n)
{
    for (qint64 i = n - 1; i >= 0; --i) {
        // At i=0, block[0] is zeroed after the sample is saved in v.
        const double v = block[i];
        block[2 * i + 1] = v;
        block[2 * i] = 0.0;
    }
}

namespace {
void SpreadMono(double* block, qint64 n, int mode)
{
    if (mode == 1) SpreadMonoToLeft(block, n);
    else if (mode == 2) SpreadMonoToRight(block, n);
    else SpreadMonoToBoth(block, n);
}
}  // namespace

AudioEditResult InsertSilenceIntoFile(const QString& source, const QString& destination, qint64 position,
                                      qint64 silentFrames)
{
    LV_DEBUGV("Silent frames", silentFrames);
    CSoundFile none;
    // A negative count inserts nothing, so the destination becomes a plain copy of the source.
    qint64 left = std::max<qint64>(silentFrames, 0);
    return InsertRoad(source, destination, QString(), none, 0, 0, position, [&](double* block, int channels) {
        // The count runs down by one block per call; once it reaches 0 the call returns 0, which
        // ends the insert loop.
        const qint64 n = std::min(left, kBlockFrames);
        std::fill(block, block + n * channels, 0.0);
        left -= n;
        return n;
    });
}

AudioEditResult InsertAudioFileAt(const QString& source, const QString& destination,
                                  const QString& insertFile, qint64 position)
{
    CSoundFile insert;
    // This check is needed because InsertRoad treats an empty path as "no insert file" and would
    // then run with a closed file.
    if (insertFile.isEmpty()) return AudioEditInsertNotOpened;
    return InsertRoad(source, destination, insertFile, insert, 0, 0, position,
                      [&](double* block, int) { return ReadInsert(insert, block); });
}

AudioEditResult InsertMonoIntoStereo(const QString& source, const QString& destination,
                                     const QString& monoFile, qint64 position, int insertMode)
{
    CSoundFile insert;
    if (monoFile.isEmpty()) return AudioEditInsertNotOpened;
    // The song must be stereo and the file mono; each block is read as mono and then widened in
    // place by the mode.
    return InsertRoad(source, destination, monoFile, insert, 2, 1, position, [&](double* block, int) {
        const qint64 n = ReadInsert(insert, block);
        // 0 (end) and -1 (failure) are passed through without spreading.
        if (n <= 0) return n;
        SpreadMono(block, n, insertMode);
        return n;
    });
}

AudioEditResult InsertStereoIntoMono(const QString& source, const QString& destination,
                                     const QString& stereoFile, qint64 position, int insertMode)
{
    CSoundFile insert;
    if (stereoFile.isEmpty()) return AudioEditInsertNotOpened;
    // Only the mix mode needs the silence scan, which reads the whole stereo file before the edit
    // starts.
    const double d = insertMode == 6 ? MixDivisor(stereoFile) : 1.0;
    return InsertRoad(source, destination, stereoFile, insert, 1, 2, position, [&](double* block, int) {
        const qint64 n = ReadInsert(insert, block);
        // Forward order works in place: write index i never exceeds read index 2i, so each write
        // lands on a pair already consumed; a negative n skips the loop and returns -1.
        for (qint64 i = 0; i < n; ++i) {
            const double l = block[2 * i], r = block[2 * i + 1];
            // Any mode other than 4 or 5 takes the mix.
            block[i] = insertMode == 4 ? l : insertMode == 5 ? r : (l + r) / d;
        }
        return n;
    });
}

AudioEditResult InsertMonoIntoOneChannel(const QString& sourcePath, const QString& destinationPath,
                                         const QString& monoFile, qint64 position, int channel)
{
    // source feeds the selected channel through the prefix and the tail, so it is shifted by the
    // insert; unshifted advances one frame per output frame, so the other channel keeps its
    // timing.
    CSoundFile source, unshifted, insert, destination;
    if (!source.openRead(sourcePath) || !unshifted.openRead(sourcePath)) return AudioEditSourceNotOpened;
    if (source.channels() != 2) return AudioEditWrongLayout;
    if (SameFile(monoFile, destinationPath)) return AudioEditDestinationNotCreated;
    if (!insert.openRead(monoFile)) return AudioEditInsertNotOpened;
    if (insert.channels() != 1) return AudioEditInsertNotOpened;
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath);
    if (result != AudioEditOk) return result;
    // Channel 2 selects index 1 (right); every other value selects the left.
    const int selected = channel == 2 ? 1 : 0;
    const int other = 1 - selected;
    std::vector<double> buffer = BlockBuffer(2), second = BlockBuffer(2), mono(kBlockFrames);

    // Prefix from the first handle; the second handle keeps step.
    position = std::max<qint64>(position, 0);
    qint64 done = 0;
    while (done < position) {
        const qint64 n = source.read(buffer.data(), std::min(kBlockFrames, position - done));
        if (n <= 0) break;
        // The second handle reads the same count only to stay in step; its samples equal buffer's
        // here.
        unshifted.read(second.data(), n);
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
        done += n;
    }
    // Insert: the selected channel takes the mono samples, the other channel
    // goes on from the second handle.
    for (;;) {
        const qint64 n = insert.read(mono.data(), kBlockFrames);
        if (n <= 0) break;
        // Zeroing first gives silence once the second handle runs out. Example: source 1000
        // frames, insert 300 at 200: output 1300 frames, and the other channel of frames 1000 to
        // 1299 is silent.
        std::fill(second.begin(), second.end(), 0.0);
        unshifted.read(second.data(), n);
        for (qint64 f = 0; f < n; ++f) {
            // Both channels of each frame are written, so nothing stale from the prefix stays in
            // buffer.
            buffer[2 * f + selected] = mono[f];
            buffer[2 * f + other] = second[2 * f + other];
        }
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
    }
    // Tail: the selected channel from the first handle (shifted), the other
    // from the second, which ends first and then supplies silence.
    for (;;) {
        const qint64 n = source.read(buffer.data(), kBlockFrames);
        if (n <= 0) break;
        std::fill(second.begin(), second.end(), 0.0);
        unshifted.read(second.data(), n);
        // Only the other channel is replaced; the selected one keeps the source's sample, now late
        // by the insert's length.
        for (qint64 f = 0; f < n; ++f) buffer[2 * f + other] = second[2 * f + other];
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
    }
    // The loops stop on any n <= 0, so they cannot tell the end from an error; the failure flags
    // are checked here instead.
    const bool failed = source.failed() || unshifted.failed() || insert.failed();
    return failed ? AudioEditWriteFailed : AudioEditOk;
}

AudioEditResult ConvertMonoToStereo(const QString& sourcePath, const QString& destinationPath, qint64 start,
                                    qint64 end, int channelMode)
{
    CSoundFile source, destination;
    if (!source.openRead(sourcePath)) return AudioEditSourceNotOpened;
    if (source.channels() != 1) return AudioEditWrongLayout;
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath, 2);
    if (result != AudioEditOk) return result;
    start = std::max<qint64>(start, 0);
    // An empty range, or a start past the source's end, returns Ok after the destination was
    // opened, with no frames written.
    if (start >= end || start >= source.frames()) return AudioEditOk;
    if (start > 0 && !source.seek(start)) return AudioEditWriteFailed;
    std::vector<double> buffer = BlockBuffer(2);
    // The block arrives with mono samples that SpreadMono widens in place, which is why the buffer
    // is sized for two channels.
    return ProcessFrames(source, destination, buffer, end - start,
                         [&](double* block, qint64 n, qint64) { SpreadMono(block, n, channelMode); });
}

AudioEditResult ConvertStereoToMono(const QString& sourcePath, const QString& destinationPath, qint64 start,
                                    qint64 end)
{
    CSoundFile source, destination;
    if (!source.openRead(sourcePath)) return AudioEditSourceNotOpened;
    if (source.channels() != 2) return AudioEditWrongLayout;
    // The divisor comes from the whole file, not just the converted range.
    const double d = MixDivisor(sourcePath);
    AudioEditResult result = OpenSourceAndDestination(source, destination, sourcePath, destinationPath, 1);
    if (result != AudioEditOk) return result;
    start = std::max<qint64>(start, 0);
    if (start >= end || start >= source.frames()) return AudioEditOk;
    if (start > 0 && !source.seek(start)) return AudioEditWriteFailed;
    // Example: a frame (0.4, 0.2) gives 0.3 when both channels sound; if the right channel is
    // silent throughout, (0.4, 0.0) gives 0.4.
    return ReduceFrames(source, destination, end - start,
                        [d](const double* frame) { return (frame[0] + frame[1]) / d; });
}

void GetChannelSilence(const QString& path, bool* leftSilent, bool* rightSilent, bool* allSilent)
{
    // The flags stay true until a nonzero sample is found, so an unopened or empty file reports
    // every channel silent.
    bool left = true, right = true;
    bool all = true;
    CSoundFile file;
    if (file.openRead(path)) {
        const int channels = file.channels();
        std::vector<double> buffer = BlockBuffer(channels);
        for (;;) {
            const qint64 n = file.read(buffer.data(), kBlockFrames);
            if (n <= 0) break;
            for (qint64 f = 0; f < n; ++f) {
                for (int c = 0; c < channels; ++c) {
                    // An exact comparison: any nonzero value, however small, counts as sound;
                    // channels past the second affect only all.
                    if (buffer[f * channels + c] == 0.0) continue;
                    all = false;
                    if (c == 0) left = false;
                    if (c == 1) right = false;
                }
            }
        }
    }
    // Each output pointer may be null, in which case that result is not stored.
    if (leftSilent) *leftSilent = left;
    if (rightSilent) *rightSilent = right;
    if (allSilent) *allSilent = all;
}
