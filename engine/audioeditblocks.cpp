/*
 * Provides the non-template helpers of the edits: turning a channel mode into a channel index,
 * refusing to write over the source, opening both files, and copying frames unchanged block by
 * block.
 */
#include "audioeditblocks.h"

#include <QFileInfo>

namespace audioedit {

int SelectedChannel(int channelMode, int channels)
{
    // A mono or channelless file gives -1 for every mode.
    if (channels < 2) return -1;
    if (channelMode == 1) return 0;
    if (channelMode == 2) return 1;
    // Any other mode, 3 or an unknown value, means all channels.
    return -1;
}

bool SameFile(const QString& a, const QString& b)
{
    // canonicalFilePath resolves links and relative parts and is empty for a file that does not
    // exist, so a destination that is not yet created never matches.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

AudioEditResult OpenSourceAndDestination(CSoundFile& source, CSoundFile& destination,
                                         const QString& sourcePath, const QString& destinationPath,
                                         int channels)
{
    if (!source.openRead(sourcePath)) return AudioEditSourceNotOpened;
    const int count = channels > 0 ? channels : source.channels();
    // This check comes after the source opens but before the destination is created, so the source
    // is never truncated.
    if (SameFile(sourcePath, destinationPath)) {
        source.close();
        return AudioEditDestinationNotCreated;
    }
    if (!destination.openWrite(destinationPath, source.sampleRate(), count, source.info().format)) {
        source.close();
        return AudioEditDestinationNotCreated;
    }
    return AudioEditOk;
}

AudioEditResult CopyFrames(CSoundFile& source, CSoundFile& destination, std::vector<double>& buffer,
                           qint64 frames)
{
    // The frames per block follow from the buffer size; a BlockBuffer gives kBlockFrames.
    const qint64 perBlock = static_cast<qint64>(buffer.size()) / std::max(source.channels(), 1);
    qint64 done = 0;
    while (frames < 0 || done < frames) {
        const qint64 want = frames < 0 ? perBlock : std::min(perBlock, frames - done);
        const qint64 n = source.read(buffer.data(), want);
        // The loop ends both at the end of the source and on a read error; failed() below tells
        // the two apart.
        if (n <= 0) break;
        if (!destination.write(buffer.data(), n)) return AudioEditWriteFailed;
        done += n;
    }
    return source.failed() ? AudioEditWriteFailed : AudioEditOk;
}

}  // namespace audioedit
