/*
 * Reads a Standard MIDI File's header and track chunks straight from bytes to find the tick of its
 * latest event, then turns that tick into seconds. ReadMidiTiming checks the header and hands each
 * MTrk chunk to a TrackReader. The reader's walk decodes delta times and events, tracks running
 * status and collects tempo meta events into one list shared by all tracks. The largest last tick
 * is then converted, either through the SMPTE frame rate or by stepping through the tempo changes
 * sorted by tick. Every read is bounded by its chunk's end, and a track that breaks simply ends
 * there.
 */
#include "miditiming.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lvaudio {
namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 BPM)

// A tempo meta event: from this absolute tick on, each quarter note lasts microsPerQuarter
// microseconds.
struct TempoChange {
    std::uint64_t tick;
    std::uint32_t microsPerQuarter;
};

// Reads a big-endian value; for example, 0x07 0xA1 0x20 gives 500000. Callers pass at most 4
// bytes, so the result fits.
std::uint32_t BigEndian(const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Reads the bytes of one track chunk.
class TrackReader {
public:
    TrackReader(const unsigned char* begin, const unsigned char* end) : at_(begin), end_(end) {}

    // Walks the whole track: the tick of its last event, tempo changes into `tempos`.
    std::uint64_t walk(std::vector<TempoChange>& tempos)
    {
        std::uint64_t tick = 0, last = 0;
        // 0 means there is no running status; any meta or sysex event clears it.
        int running = 0;
        while (at_ < end_) {
            std::uint32_t delta = 0;
            if (!varLength(&delta)) break;
            tick += delta;
            if (at_ >= end_) break;
            int status = *at_;
            // A byte with the high bit set is a status and is consumed. Otherwise it is the first
            // data byte of the event and is left for that event to skip.
            if (status & 0x80) {
                ++at_;
            } else if (running) {
                status = running;  // running status: the byte is data
            } else {
                break;  // a data byte with no status to run on: the track is broken here
            }
            if (status == 0xFF) {
                running = 0;
                if (at_ >= end_) break;
                const int type = *at_++;
                std::uint32_t length = 0;
                // The meta event's length must fit in what is left of the chunk, so at_ never
                // moves past end_.
                if (!varLength(&length) || length > std::uint32_t(end_ - at_)) break;
                // Only a tempo event with exactly three data bytes is recorded, at the track's
                // absolute tick.
                if (type == 0x51 && length == 3) tempos.push_back({tick, BigEndian(at_, 3)});
                at_ += length;
                last = tick;
                if (type == 0x2F) break;  // end of track
            } else if (status == 0xF0 || status == 0xF7) {
                running = 0;
                std::uint32_t length = 0;
                if (!varLength(&length) || length > std::uint32_t(end_ - at_)) break;
                at_ += length;
                last = tick;
            } else if (status >= 0x80 && status < 0xF0) {
                running = status;
                // Program change and channel pressure carry one data byte; every other channel
                // message carries two.
                const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (end_ - at_ < dataBytes) break;
                at_ += dataBytes;
                last = tick;
            } else {
                break;  // system common or real-time bytes have no place in a file
            }
        }
        return last;
    }

private:
    // A variable-length quantity of at most four bytes.
    bool varLength(std::uint32_t* value)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_ >= end_) return false;
            const unsigned char b = *at_++;
            // Each byte adds seven bits; for example, 0x81 0x00 gives 128. A fifth continuation
            // byte makes the value fail.
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                *value = v;
                return true;
            }
        }
        return false;
    }

    const unsigned char* at_;
    const unsigned char* end_;
};

// Seconds of `tick` through the tempo changes (sorted by tick).
double TickSeconds(std::uint64_t tick, const std::vector<TempoChange>& tempos, int ticksPerQuarter)
{
    double seconds = 0.0;
    std::uint64_t from = 0;
    std::uint32_t tempo = kDefaultTempo;
    for (const TempoChange& change : tempos) {
        // Changes at or after the tick do not affect it; each earlier segment is timed at the
        // tempo then in force. Example: 960 ticks per quarter at the default tempo, tick 1920
        // gives 1920*500000/(1e6*960) = 1.0 s.
        if (change.tick >= tick) break;
        seconds += double(change.tick - from) * tempo / (1e6 * ticksPerQuarter);
        from = change.tick;
        tempo = change.microsPerQuarter;
    }
    return seconds + double(tick - from) * tempo / (1e6 * ticksPerQuarter);
}

}  // namespace

bool ReadMidiTiming(const unsigned char* data, std::size_t size, MidiTiming* out)
{
    // 14 bytes is the smallest header: 8 bytes of chunk header plus 6 of data, the last two being
    // the division.
    if (size < 14 || std::string(reinterpret_cast<const char*>(data), 4) != "MThd") return false;
    const std::uint32_t headerLength = BigEndian(data + 4, 4);
    // size is at least 14 here, so size - 8 cannot wrap; the header must fit in the bytes given.
    if (headerLength < 6 || headerLength > size - 8) return false;
    MidiTiming timing;
    timing.format = int(BigEndian(data + 8, 2));
    const std::uint32_t division = BigEndian(data + 12, 2);
    if (division == 0) return false;

    std::vector<TempoChange> tempos;
    std::size_t at = 8 + headerLength;
    while (size - at >= 8) {
        const unsigned char* chunk = data + at;
        const std::uint32_t length = BigEndian(chunk + 4, 4);
        // A chunk that claims more bytes than remain is cut to the bytes present, so a truncated
        // last track is still walked.
        const std::size_t available = std::min<std::size_t>(length, size - at - 8);
        if (std::string(reinterpret_cast<const char*>(chunk), 4) == "MTrk") {
            TrackReader track(chunk + 8, chunk + 8 + available);
            timing.lastTick = std::max(timing.lastTick, track.walk(tempos));
            ++timing.tracks;
        }
        // Moves past the chunk by what was present; the loop stops once fewer than 8 bytes, not
        // enough for a chunk header, remain.
        at += 8 + available;
    }
    if (timing.tracks == 0) return false;

    if (division & 0x8000) {
        // SMPTE time: frames per second (29 stands for 29.97) and ticks per frame.
        const int fps = -int(static_cast<signed char>(division >> 8));
        const int perFrame = int(division & 0xFF);
        if (fps <= 0 || perFrame == 0) return false;
        const double framesPerSecond = fps == 29 ? 29.97 : double(fps);
        // In SMPTE time tempo events do not change the timing, so ticks convert directly.
        timing.lastEventSeconds = double(timing.lastTick) / (framesPerSecond * perFrame);
    } else {
        // Tempo changes arrive from all tracks in file order. A stable sort by tick keeps changes
        // on the same tick in the order they were read, so TickSeconds applies the last of them.
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        timing.lastEventSeconds = TickSeconds(timing.lastTick, tempos, int(division));
    }
    *out = timing;
    return true;
}

}  // namespace lvaudio
