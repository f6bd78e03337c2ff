// The common frame of the block-wise file edits: open the source and create
// the destination, copy frames block by block, run a block function over a
// range.  Every helper returns an AudioEditResult.
#pragma once

#include "audioeditresult.h"
#include "soundfile.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace audioedit {

constexpr qint64 kBlockFrames = 44100;

// The channel a channel mode addresses in a file of `channels` channels:
// 0 (mode 1, left), 1 (mode 2, right) or -1 for all channels (mode 3, and
// every mode on a mono file).
int SelectedChannel(int channelMode, int channels);

// True when both paths name the same existing file: an edit never writes
// over what it reads.
bool SameFile(const QString& a, const QString& b);

// Opens the source (2) and creates the destination with the source's rate and
// format and `channels` channels, 0 meaning the source's count (3).
AudioEditResult OpenSourceAndDestination(CSoundFile& source, CSoundFile& destination,
                                         const QString& sourcePath, const QString& destinationPath,
                                         int channels = 0);

// Copies `frames` frames unchanged (fewer when the source ends first); a
// negative count copies everything that is left.  5 on a short write or a
// failed read.
AudioEditResult CopyFrames(CSoundFile& source, CSoundFile& destination, std::vector<double>& buffer,
                           qint64 frames = -1);

// Reads `frames` frames (fewer when the source ends) in blocks, calls
// fn(block, framesInBlock, offsetInRange) on each and writes it.
template <class Fn>
AudioEditResult ProcessFrames(CSoundFile& source, CSoundFile& destination, std::vector<double>& buffer,
                              qint64 frames, Fn fn)
{
    qint64 done = 0;
    while (done < frames) {
        const qint64 n = source.read(buffer.data(), std::min(kBlockFrames, frames - done));
        if (n <= 0) break;
        fn(buffer.data(), n, done);
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
        done += n;
    }
    return source.failed() ? AudioEditWriteFailed : AudioEditOk;
}

// Reads `frames` frames (fewer when the source ends) in blocks and writes one
// sample per frame, fn(frame) of its interleaved samples, to a mono destination.
template <class Fn>
AudioEditResult ReduceFrames(CSoundFile& source, CSoundFile& destination, qint64 frames, Fn fn)
{
    const int channels = source.channels();
    std::vector<double> buffer(static_cast<size_t>(kBlockFrames) * channels), mono(kBlockFrames);
    qint64 done = 0;
    while (done < frames) {
        const qint64 n = source.read(buffer.data(), std::min(kBlockFrames, frames - done));
        if (n <= 0) break;
        for (qint64 f = 0; f < n; ++f) mono[f] = fn(&buffer[f * channels]);
        if (!destination.write(mono.data(), n)) return AudioEditWriteFailed;
        done += n;
    }
    return source.failed() ? AudioEditWriteFailed : AudioEditOk;
}

// A block buffer of kBlockFrames frames of `channels` channels.
inline std::vector<double> BlockBuffer(int channels)
{
    return std::vector<double>(static_cast<size_t>(kBlockFrames) * std::max(channels, 1), 0.0);
}

}  // namespace audioedit
