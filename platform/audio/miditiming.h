// The timing of a Standard MIDI File, read without playing it: the time of its
// last event through the file's tempo map. The MIDI renderer takes the song's
// length from it, so a note that is never released or a tempo so slow that
// the song would last for days is known before anything is rendered.
//
// Plain C++, no library: it reads untrusted bytes and never reads past them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lvaudio {

struct MidiTiming {
    int format = 0;
    int tracks = 0;               // track chunks read
    std::uint64_t lastTick = 0;   // tick of the latest event of any track
    double lastEventSeconds = 0;  // that tick in seconds through the tempo map
};

// False when the bytes are not a MIDI file this reader understands (no
// header, a division of 0, no track). A track that breaks off (truncated
// chunk, a data byte without a status) ends where it breaks.
bool ReadMidiTiming(const unsigned char* data, std::size_t size, MidiTiming* out);

}  // namespace lvaudio
