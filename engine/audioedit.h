// Block-wise file edits on a range of a song.
//
// Every edit reads the source WAV and writes a complete new destination file
// (never in place), block by block, with the source's sample rate and format.
// Positions are frame indices; the channel mode is 1 (left), 2 (right) or
// 3 (all channels); on a mono file every mode means its one channel.  Each
// edit returns an AudioEditResult; on a failure the source is untouched and
// the destination may remain as a partial file that the caller does not use.
#pragma once

#include "audioeditresult.h"
#include "soundfile.h"

#include <QString>
#include <QtGlobal>

class CEditProgress;

// Frames start to end - 1 of the selected channels multiplied by gain.
AudioEditResult ApplyGainToRange(const QString& source, const QString& destination, double gain,
                                 qint64 start, qint64 end, int channelMode);
// A linear fade over frames start to end inclusive: the level moves by one
// step per selected sample, from 0 up (fade in) or from 1 down (fade out).
AudioEditResult FadeInRange(const QString& source, const QString& destination, qint64 start, qint64 end,
                            int channelMode);
AudioEditResult FadeOutRange(const QString& source, const QString& destination, qint64 start, qint64 end,
                             int channelMode);
// Frames start to end inclusive into a new file; modes 1 and 2 write that
// channel alone as a mono file.
AudioEditResult CopyRangeToFile(const QString& source, const QString& destination, qint64 start, qint64 end,
                                int channelMode);
// Frames start to end inclusive removed.  Mode 3 shortens the file; modes 1
// and 2 move the later samples of that channel earlier and end it in silence.
AudioEditResult DeleteRange(const QString& source, const QString& destination, qint64 start, qint64 end,
                            int channelMode);
// Left and right exchanged in every frame; 1 for a file without two channels.
AudioEditResult SwapLeftRight(const QString& source, const QString& destination);
// Click and pop removal over frames start to end - 1, each selected channel
// cleaned on its own (ClickPopRemover).  Progress goes to `progress` (may be
// null); AudioEditCancelled when it asked to stop.
AudioEditResult RemoveClicksAndPops(const QString& source, const QString& destination, int threshold,
                                    int maxSpikeWidth, qint64 start, qint64 end, int channelMode,
                                    int sampleRate, CEditProgress* progress);

// Exchanges the two samples of each of n stereo frames in place.
void SwapFramePairs(double* frames, qint64 n);
