/*
 * Add keeps the segments strictly ascending by push start, which the binary search in InputFrameAt
 * relies on.
 */
#include "playbacksegments.h"

#include <algorithm>

void PlaybackSegments::Add(const PlaybackSegment& segment)
{
    while (!segments.empty() && segments.back().pushStart >= segment.pushStart) segments.pop_back();
    segments.push_back(segment);
}

double PlaybackSegments::InputFrameAt(std::int64_t pushFrame) const
{
    auto it = std::upper_bound(segments.begin(), segments.end(), pushFrame,
                               [](std::int64_t frame, const PlaybackSegment& s) { return frame < s.pushStart; });
    if (it == segments.begin()) return segments.empty() ? 0.0 : double(segments.front().inputStart);
    const PlaybackSegment& s = *(it - 1);
    if (s.timeFactor <= 0.0) return double(s.inputStart);
    // Example: pushStart 1000, inputStart 500, timeFactor 2; push frame 1400 gives 500 + 400 / 2 =
    // 700, capped at the larger of inputEnd and inputStart.
    const double frame = double(s.inputStart) + double(pushFrame - s.pushStart) / s.timeFactor;
    return std::min(frame, double(std::max(s.inputEnd, s.inputStart)));
}
