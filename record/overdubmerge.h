// The last step of an overdub: the song's mono mixdown in the left channel
// and the take in the right, the take starting `offsetFrames` frames in (where
// the song was when the take began), written as a 16-bit stereo WAV as long
// as the longer of the two.
#pragma once

#include <QString>
#include <QtGlobal>

// 0 done; 2 a source cannot be opened or is not mono; 3 the result cannot be
// created; 5 a write failed (the result is removed).
int MergeOverdub(const QString& songMono, const QString& take, qint64 offsetFrames, const QString& result);
