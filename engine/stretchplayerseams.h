// Seams in the engine's output: where one production ends at a loop end and
// the next is queued after it, or where a change while playing replaces the
// queued audio. Small helpers of the producer; the engine's seam methods
// (ContinueAfterCut, ReplaceQueued, StartProduction) live in the matching
// source file.
#pragma once

#include "lvaudio.h"

#include <QtGlobal>

#include <atomic>

// Length of the fade at a loop end, at the start after it, and of the
// crossfade of a change.
constexpr int kSeamFadeMs = 4;
// Audio kept playing when a change replaces the queue: the new production
// has this long to deliver its first block.
constexpr int kReplaceKeepMs = 50;
// A Play while playing to a position this close to the listener continues
// from what the listener hears (a change of sound); farther is a jump to
// that position, crossfaded in the same way.
constexpr double kReplaceJumpSeconds = 0.25;
// The first block after a seam is small, so it is ready in time.
constexpr int kSeamFirstRequest = 2048;
// A production after a seam starts this long before its position, and what
// it makes of that lead-in is dropped: the time-stretch starts with its
// windows filled, so the first sound is not late or faint.
constexpr int kSeamPreRollMs = 100;

int SeamFadeFrames(int rate);
// Fades in the first `fadeFrames` frames of a production; `firstFrame` is
// the production's frame index of buffers[.][0].
void FadeIn(float** buffers, int channels, int frames, quint64 firstFrame, int fadeFrames);
// Drops up to *toDrop leading frames of planar buffers (lowering *toDrop);
// returns the frames left, moved to the front.
int DropLeading(float** buffers, int channels, int frames, quint64* toDrop);
// Queues `frames` frames of silence through `buffer` (kStretchChunkFrames frames).
void PushSilence(lvaudio::Handle stream, qint16* buffer, int channels, int frames, const std::atomic<bool>* stop);
