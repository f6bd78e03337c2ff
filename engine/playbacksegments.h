// Where each stretch of a push stream's audio came from: a list of segments,
// each starting at a push-stream frame with an input frame of the song and the
// time factor it was produced with. The engine maps what the device consumed
// back to a song position through it, also across seams (a loop repeat queued
// after the loop's end, a change crossfaded in at the play position, the
// silence of a pause before a repeat).
#pragma once

#include <cstdint>
#include <vector>

struct PlaybackSegment {
    std::int64_t pushStart = 0;   // push-stream frame where the segment begins
    std::int64_t inputStart = 0;  // song frame heard at pushStart
    std::int64_t inputEnd = 0;    // song frame where the segment's input stops
    double timeFactor = 1.0;      // output frames per input frame; 0: silence held at inputStart
};

class PlaybackSegments {
public:
    void Clear() { segments.clear(); }
    // Adds a segment; segments at or after its push start are replaced.
    void Add(const PlaybackSegment& segment);
    // The song frame heard at a push-stream frame (0 without segments).
    double InputFrameAt(std::int64_t pushFrame) const;
    // The push-stream frame where the last segment begins (0 without segments).
    std::int64_t LastStart() const { return segments.empty() ? 0 : segments.back().pushStart; }
    bool IsEmpty() const { return segments.empty(); }
    const std::vector<PlaybackSegment>& All() const { return segments; }

private:
    std::vector<PlaybackSegment> segments;
};
